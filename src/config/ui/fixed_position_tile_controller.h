#pragma once

#include "config/ui/config_link.h"

#include "core/proto/messages.h"

#include <QtQml/qqmlregistration.h>
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class StoredSection;

// The fixed position card of the position page: the switch (on while the stored position
// section has a fixed position, or while the user has just switched it on and chosen no position
// yet), setting the position from the computer's location service or by hand, and removing it
// after the page asked.
class FixedPositionTileController : public QObject, public ConfigLink {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool on READ on NOTIFY changed)
    Q_PROPERTY(bool pending READ pending NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool commandsEnabled READ commandsEnabled NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)

public:
    explicit FixedPositionTileController(ConfigContext* context = nullptr, QObject* parent = nullptr);

    bool stored() const;
    bool on() const { return stored() || _pending; }
    bool pending() const { return _pending; }
    bool busy() const { return _busy; }
    bool commandsEnabled() const;
    QString subtitle() const;

    // The user flipped the switch. Returns true when the page must ask before removing the
    // stored position (then `remove` follows on "Удалить").
    Q_INVOKABLE bool toggle(bool on);
    Q_INVOKABLE void remove();
    Q_INVOKABLE void fromPhone();
    // The picker page is opened: its saved result comes back to this card (setManual).
    Q_INVOKABLE void askManual();
    // The picker's result: degrees and metres as typed (the altitude may be empty).
    Q_INVOKABLE void setManual(double latitude, double longitude, bool hasAltitude, double altitude);

signals:
    void changed();
    // A failure or a refusal, as an error toast.
    void failed(const QString& text);

private:
    void contextSet() override;
    void _send(std::function<QFuture<std::optional<durazodaze::Position>>()> source);

    StoredSection* _section = nullptr;
    bool _pending = false;
    bool _busy = false;
};
