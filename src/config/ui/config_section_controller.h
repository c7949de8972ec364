#pragma once

#include "config/settings_pages.h"
#include "config/ui/section_page_state.h"
#include "config/ui/settings_form_model.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class LiveQuery;
class StoredSection;

// The controller of one radio section page ("/settings/lora"): follows the stored section, the
// own device and node, the channel slots and whether the radio can send; makes the section's
// form once, in the first state that reaches editing, and reloads it from a newly stored section
// while it has no unsaved edits; saves through the section; and tells the page which of the
// section's extra views to show.
class ConfigSectionController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QString title READ title NOTIFY addressChanged)
    Q_PROPERTY(QString prompt READ prompt NOTIFY addressChanged)
    Q_PROPERTY(Extras extras READ extras NOTIFY addressChanged)
    // The group after whose card the fixed position card stands ("" on other pages).
    Q_PROPERTY(QString inlineGroup READ inlineGroup NOTIFY addressChanged)
    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(SettingsFormModel* form READ form NOTIFY formChanged)
    // The extra views' conditions.
    Q_PROPERTY(bool showFixedPosition READ showFixedPosition NOTIFY changed)
    Q_PROPERTY(bool timeZoneActive READ timeZoneActive NOTIFY changed)
    Q_PROPERTY(bool showNetworkNotice READ showNetworkNotice NOTIFY changed)
    Q_PROPERTY(bool showSignatureNote READ showSignatureNote NOTIFY changed)
    Q_PROPERTY(bool showAdminKeyNote READ showAdminKeyNote NOTIFY changed)
    Q_PROPERTY(bool showDutyCycleNote READ showDutyCycleNote NOTIFY changed)
    Q_PROPERTY(bool showProxyCard READ showProxyCard NOTIFY changed)
    Q_PROPERTY(bool proxyWanted READ proxyWanted NOTIFY changed)
    Q_PROPERTY(bool showServerNote READ showServerNote NOTIFY changed)
    Q_PROPERTY(bool showRangeTestNote READ showRangeTestNote NOTIFY changed)
    Q_PROPERTY(bool showTakNote READ showTakNote NOTIFY changed)
    Q_PROPERTY(bool showFirmwareNote READ showFirmwareNote NOTIFY changed)
    Q_PROPERTY(QColor sampleColor READ sampleColor NOTIFY changed)

public:
    enum State { NotConnected, Failed, NotReported, Waiting, Editing };
    Q_ENUM(State)
    enum Extras {
        NoExtras,
        DeviceExtras,
        NetworkExtras,
        SecurityExtras,
        MqttExtras,
        ExternalNotificationExtras,
        StoreForwardExtras,
        RangeTestExtras,
        CannedMessageExtras,
        AmbientLightingExtras,
        TakExtras,
        TrafficManagementExtras
    };
    Q_ENUM(Extras)

    // The values of what the page watches, as the extra views need them.
    struct View {
        SectionPageView page;
        bool canSend = false;
        bool showFixedPosition = false;
        bool timeZoneActive = false;
        bool showNetworkNotice = false;
        bool showSignatureNote = false;
        bool showAdminKeyNote = false;
        bool showDutyCycleNote = false;
        bool showProxyCard = false;
        bool proxyWanted = false;
        bool showServerNote = false;
        bool showRangeTestNote = false;
        bool showTakNote = false;
        bool showFirmwareNote = false;
        QColor sampleColor;
        bool operator==(const View&) const = default;
    };

    // Over the installed context (configui::context()).
    explicit ConfigSectionController(QObject* parent = nullptr);
    ~ConfigSectionController() override;

    const QString& address() const { return _address; }
    // Chooses the section by the address's last segment; only the first address counts.
    void setAddress(const QString& address);
    const ConfigSectionSpec* spec() const { return _spec; }
    QString title() const { return _spec ? _spec->title : QString(); }
    QString prompt() const { return _spec ? _spec->prompt : QString(); }
    Extras extras() const;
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
    bool timeZoneActive() const { return _view.timeZoneActive; }
    bool showNetworkNotice() const { return _view.showNetworkNotice; }
    bool showSignatureNote() const { return _view.showSignatureNote; }
    bool showAdminKeyNote() const { return _view.showAdminKeyNote; }
    bool showDutyCycleNote() const { return _view.showDutyCycleNote; }
    bool showProxyCard() const { return _view.showProxyCard; }
    bool proxyWanted() const { return _view.proxyWanted; }
    bool showServerNote() const { return _view.showServerNote; }
    bool showRangeTestNote() const { return _view.showRangeTestNote; }
    bool showTakNote() const { return _view.showTakNote; }
    bool showFirmwareNote() const { return _view.showFirmwareNote; }
    QColor sampleColor() const { return _view.sampleColor; }

    // Saves the form through the section (the user confirmed); the outcome shows in the save bar.
    Q_INVOKABLE void save();
    // Sets the form's time zone to the computer's.
    Q_INVOKABLE void usePhoneTimeZone();

signals:
    void addressChanged();
    void changed();
    void formChanged();

private:
    void _bind();
    void _bindChannels();
    void _rebuild();
    void _reloadLater(const ValuesMap& values);

    QString _address;
    const ConfigSectionSpec* _spec = nullptr;
    StoredSection* _section = nullptr;
    StoredSection* _lora = nullptr;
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
