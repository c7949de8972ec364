#pragma once

#include "config/ui/config_link.h"
#include "config/ui/section_page_state.h"
#include "config/ui/settings_form_model.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <memory>

class LiveQuery;
class StoredSection;

// The controller of the user page ("/settings/user"): the own node's long and short name, the
// unmessagable flag and, where the firmware has it, the status message. Follows the own node's
// row, the own device and the stored status section like a section page: messages instead of
// the form while data is missing, the form made once and reloaded only while clean, fields
// locked while the radio cannot send.
class UserConfigController : public QObject, public ConfigLink {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(SettingsFormModel* form READ form NOTIFY formChanged)
    Q_PROPERTY(QString nodeId READ nodeId NOTIFY changed)
    Q_PROPERTY(QString hardwareModel READ hardwareModel NOTIFY changed)
    Q_PROPERTY(QString prompt READ prompt NOTIFY changed)
    Q_PROPERTY(QString note READ note CONSTANT)

public:
    enum State { NotConnected, Failed, NotReported, Waiting, Editing };
    Q_ENUM(State)

    explicit UserConfigController(ConfigContext* context = nullptr, QObject* parent = nullptr);
    ~UserConfigController() override;

    State state() const { return State(int(_page.state)); }
    const QString& message() const { return _page.message; }
    bool canSend() const { return _canSend; }
    SettingsFormModel* form() const { return _formModel.get(); }
    SettingsForm* settingsForm() const { return _form.get(); }
    // "!" + the own node's number in hex, of the row of the latest build.
    const QString& nodeId() const { return _nodeId; }
    // The hardware model's schema name, or its number when the schema has none.
    const QString& hardwareModel() const { return _hardwareModel; }
    // The save question, naming the long name or, without one, the node id.
    const QString& prompt() const { return _prompt; }
    QString note() const { return QStringLiteral("После сохранения значений нода перезагрузится."); }

    // The name of a hardware model number.
    static QString hardwareModelName(qint64 hwModel);

    Q_INVOKABLE void save();

signals:
    void changed();
    void formChanged();

private:
    void contextSet() override;
    void _bindRow();
    void _rebuild();
    // Whether the firmware and the stored status section give the status message field.
    bool _statusSupported() const;
    // The form's values from the own node's row and the stored status (editing state only).
    ValuesMap _storedValues() const;

    StoredSection* _status = nullptr;
    std::unique_ptr<LiveQuery> _rowWatch;
    bool _rowReady = false;
    QString _rowError;
    std::optional<Node> _row;
    SectionPageView _page;
    bool _canSend = false;
    QString _nodeId;
    QString _hardwareModel;
    QString _prompt;
    std::unique_ptr<SettingsForm> _form;
    std::unique_ptr<SettingsFormModel> _formModel;
    bool _reloadQueued = false;
};
