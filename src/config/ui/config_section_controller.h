#pragma once

#include "config/settings_pages.h"
#include "config/ui/config_link.h"
#include "config/ui/section_page_state.h"
#include "config/ui/settings_form_model.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class LiveQuery;
class OwnDevice;
class StoredSection;

// The controller of one radio section page ("/settings/lora"): follows the stored section, the
// own device and node, the channel slots and whether the radio can send; makes the section's
// form once, in the first state that reaches editing, and reloads it from a newly stored section
// while it has no unsaved edits; saves through the section; and names the section's extra view
// (its row's), whose facts (SectionExtraFacts) read what the page watches from here.
class ConfigSectionController : public QObject, public ConfigLink {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QString title READ title NOTIFY addressChanged)
    Q_PROPERTY(QString prompt READ prompt NOTIFY addressChanged)
    // The QML type of the section's extra view in this module ("" for none), as its row names it.
    Q_PROPERTY(QString extraView READ extraView NOTIFY addressChanged)
    // The group after whose card the fixed position card stands ("" on other pages).
    Q_PROPERTY(QString inlineGroup READ inlineGroup NOTIFY addressChanged)
    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(SettingsFormModel* form READ form NOTIFY formChanged)
    // The fixed position card after the group inlineGroup.
    Q_PROPERTY(bool showFixedPosition READ showFixedPosition NOTIFY changed)

public:
    enum State { NotConnected, Failed, NotReported, Waiting, Editing };
    Q_ENUM(State)
    // The values of what the page shows.
    struct View {
        SectionPageView page;
        bool canSend = false;
        bool showFixedPosition = false;
        bool operator==(const View&) const = default;
    };

    explicit ConfigSectionController(ConfigContext* context = nullptr, QObject* parent = nullptr);
    ~ConfigSectionController() override;

    const QString& address() const { return _address; }
    // Chooses the section by the address's last segment; the first address that names a section
    // counts, later ones are ignored.
    void setAddress(const QString& address);
    const ConfigSectionSpec* spec() const { return _spec; }
    QString title() const { return _spec ? _spec->title : QString(); }
    QString prompt() const { return _spec ? _spec->prompt : QString(); }
    QString extraView() const { return _spec ? _spec->extraView : QString(); }
    QString inlineGroup() const;

    const View& view() const { return _view; }
    State state() const { return State(int(_view.page.state)); }
    const QString& message() const { return _view.page.message; }
    bool canSend() const { return _view.canSend; }
    SettingsFormModel* form() const { return _formModel.get(); }
    SettingsForm* settingsForm() const { return _form.get(); }
    // The capabilities of the latest build, given to the section's save.
    const DeviceCapabilities& capabilities() const { return _caps; }
    // How often the section's field list was built (once per page at most).
    int fieldBuilds() const { return _fieldBuilds; }

    bool showFixedPosition() const { return _view.showFixedPosition; }

    // What an extra view's facts read. The form's values (none before the form is made), the
    // stored section, the own device and node, the channel slots (none until read).
    ValuesMap values() const { return _form ? _form->values() : ValuesMap(); }
    bool saving() const { return _form && _form->saving(); }
    const StoredSection* storedSection() const { return _section; }
    const OwnDevice* ownDevice() const;
    const std::optional<Node>& ownNode() const;
    const std::optional<QList<MeshChannel>>& channels() const { return _channels; }

    // Saves the form through the section (the user confirmed); the outcome shows in the save bar.
    Q_INVOKABLE void save();
    // Sets the form's time zone to the computer's.
    Q_INVOKABLE void usePhoneTimeZone();

signals:
    void addressChanged();
    void changed();
    void formChanged();
    // Something the extra views' facts read may have changed.
    void inputsChanged();

private:
    void _bind();
    void _bindChannels();
    void _rebuild();
    void _reloadLater(const ValuesMap& values);

    QString _address;
    const ConfigSectionSpec* _spec = nullptr;
    StoredSection* _section = nullptr;
    std::unique_ptr<LiveQuery> _channelsWatch;
    std::optional<QList<MeshChannel>> _channels;
    SectionPayload _payload;
    DeviceCapabilities _caps;
    std::unique_ptr<SettingsForm> _form;
    std::unique_ptr<SettingsFormModel> _formModel;
    int _fieldBuilds = 0;
    bool _reloadQueued = false;
    View _view;
};
