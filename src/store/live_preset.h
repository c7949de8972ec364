#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class LiveQuery;
class LiveSources;

// The modem preset of the radio's stored LoRa section ("config.lora" of the active node
// database), by its display name ("LongFast", "Custom", ...); none while no section is stored or
// while the stored bytes cannot be read. Follows node-database switches.
class LivePreset : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY changed)

public:
    explicit LivePreset(LiveSources& sources, QObject* parent = nullptr);
    ~LivePreset() override;

    bool ready() const { return _ready; }
    const std::optional<QString>& preset() const { return _preset; }
    // The name the chat list gives the unnamed primary channel: the preset, "LongFast" without one.
    QString presetName() const { return _preset.value_or(QStringLiteral("LongFast")); }

signals:
    void changed();

private:
    void _bind();

    LiveSources& _sources;
    std::unique_ptr<LiveQuery> _watch;
    std::optional<QString> _preset;
    bool _ready = false;
};
