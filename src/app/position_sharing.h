#pragma once

#include <QObject>
#include <QString>

#include <memory>

class LiveSources;
class PositionService;
class PositionSharer;
class PositionSource;
class RadioSession;
class SettingValues;

// Runs the position service exactly while "position.share" is "true" and the radio can send:
// builds a PositionSharer for the active node database and the radio session and a
// PositionService with the chosen interval, and starts it. Any change of the flag, the interval,
// the radio's readiness or the active node database disposes the running service and builds a
// new one (or none).
class PositionSharing : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY serviceChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)

public:
    PositionSharing(LiveSources& sources, SettingValues& settings, RadioSession& radio, PositionSource& source,
                    QObject* parent = nullptr);
    ~PositionSharing() override;

    // The running service; null when there is none.
    PositionService* service() const { return _service.get(); }
    bool running() const { return _service != nullptr; }
    // The settings page's status line ("Ждём подключения к ноде" without a service).
    QString statusText() const;

signals:
    void serviceChanged();
    void statusChanged();

private:
    void _rebuild();

    LiveSources& _sources;
    SettingValues& _settings;
    RadioSession& _radio;
    PositionSource& _source;
    std::unique_ptr<PositionSharer> _sharer;
    std::unique_ptr<PositionService> _service;
};
