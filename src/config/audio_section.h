#pragma once

#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

class AdminSettings;
class AppDatabase;

// The radio's audio module (the "audio" module section): Codec2 voice, its bit rate and five GPIO
// pins, hidden while Codec2 is off. A bit rate the enumeration does not list keeps the stored one.
class AudioSection {
public:
    AudioSection() = delete;

    static QString name() { return QStringLiteral("audio"); }

    static ValuesMap read(const durazodaze::ModuleConfig_AudioConfig& section);
    static FieldShapes fields();
    static durazodaze::ModuleConfig_AudioConfig apply(const durazodaze::ModuleConfig_AudioConfig& section,
                                                      const ValuesMap& values);
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::ModuleConfig_AudioConfig& section,
                                            const ValuesMap& values);
};
