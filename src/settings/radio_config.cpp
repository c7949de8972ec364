/*
 * Hands out one shared StoredSection for each full key, so repeated calls give the same object,
 * owned by this one through its parent.
 */
#include "settings/radio_config.h"

RadioConfig::RadioConfig(LiveSources& sources, QObject* parent) : QObject(parent), _sources(sources) {
    _ownDevice = new OwnDevice(sources, this);
    _ownNode = new OwnNode(sources, this);
}

StoredSection* RadioConfig::_section(StoredSection::Kind kind, const QString& key) {
    // For a new key operator[] inserts a null pointer, and the reference lets the next line fill
    // that slot. The kind counts only then: a later call with the same key gets the existing
    // section.
    StoredSection*& section = _sections[key];
    if (!section) section = new StoredSection(_sources, kind, key, this);
    return section;
}

StoredSection* RadioConfig::config(const QString& section) {
    return _section(StoredSection::Kind::config, QStringLiteral("config.") + section);
}

StoredSection* RadioConfig::moduleConfig(const QString& module) {
    return _section(StoredSection::Kind::module, QStringLiteral("module.") + module);
}

StoredSection* RadioConfig::nodeText(const QString& key) {
    // A text key that names a section would be read as text: the kinds never share a key.
    if (key.startsWith(QLatin1String("config.")) || key.startsWith(QLatin1String("module."))) return nullptr;
    return _section(StoredSection::Kind::text, key);
}
