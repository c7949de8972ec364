#pragma once

#include "settings/own_device.h"
#include "settings/own_node.h"
#include "settings/stored_section.h"

#include <QHash>
#include <QObject>

class LiveSources;

// The radio's configuration and own-node facts as the settings screens, the MQTT wiring and the
// cards watch them: each stored section by name, the node texts, the own device and the own node.
// Per-name values are made on first use and kept for the run.
class RadioConfig : public QObject {
    Q_OBJECT
    Q_PROPERTY(OwnDevice* ownDevice READ ownDevice CONSTANT)
    Q_PROPERTY(OwnNode* ownNode READ ownNode CONSTANT)

public:
    explicit RadioConfig(LiveSources& sources, QObject* parent = nullptr);

    // "config." + section name ("lora", "device", ...).
    Q_INVOKABLE StoredSection* config(const QString& section);
    // "module." + module name ("mqtt", "statusmessage", ...).
    Q_INVOKABLE StoredSection* moduleConfig(const QString& module);
    // A node text by its key ("ringtone", "cannedMessages").
    Q_INVOKABLE StoredSection* nodeText(const QString& key);

    OwnDevice* ownDevice() const { return _ownDevice; }
    OwnNode* ownNode() const { return _ownNode; }

private:
    StoredSection* _section(StoredSection::Kind kind, const QString& key);

    LiveSources& _sources;
    QHash<QString, StoredSection*> _sections;
    OwnDevice* _ownDevice = nullptr;
    OwnNode* _ownNode = nullptr;
};
