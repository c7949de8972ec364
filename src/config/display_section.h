#pragma once

#include "config/field_shape.h"
#include "core/proto/messages.h"

#include <QFuture>

class AdminSettings;
class AppDatabase;

// The node's screen settings (the "display" section).
class DisplaySection {
public:
    DisplaySection() = delete;

    static QString name() { return QStringLiteral("display"); }

    static ValuesMap read(const durazodaze::Config_DisplayConfig& display);
    static FieldShapes fields();
    static durazodaze::Config_DisplayConfig apply(const durazodaze::Config_DisplayConfig& display,
                                                  const ValuesMap& values);
    [[nodiscard]] static QFuture<bool> save(const AdminSettings& admin, AppDatabase& database,
                                            const durazodaze::Config_DisplayConfig& display, const ValuesMap& values);

    // "Всегда включен" for a year (31536000 s), else Intervals::label.
    static QString screenOnLabel(qint64 seconds);
    // "Выключено" for 0, else Intervals::label.
    static QString carouselLabel(qint64 seconds);
};
