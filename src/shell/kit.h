#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>

#include <optional>

class QJSEngine;
class QQmlEngine;

// The rules behind the shared views, for QML and for tests.
namespace kit {

// The one width rule: two panes and the side rail from 840 logical pixels on.
inline constexpr int wideFrom = 840;
bool isWide(double windowWidth);

// Width of the list pane of a two-pane view: 30 % of the window, held between 260 and 380;
// none when the window is not wide (the list is shown alone).
std::optional<int> splitListWidth(double windowWidth);

// A node's colour: red, green and blue from bits 16–23, 8–15 and 0–7 of its number.
QColor nodeColor(quint32 nodeNum);
// Black on light fills (0.299 r + 0.587 g + 0.114 b above 0.6), white otherwise.
QColor avatarTextColor(const QColor& fill);
// Whether an avatar of this fill needs a thin ring to stand out from the surface behind it: the
// two differ by less than 0.15 in luma (0.299 r + 0.587 g + 0.114 b), e.g. a black avatar on the
// black theme.
bool avatarNeedsRing(const QColor& fill, const QColor& surface);
// The short name without surrounding blanks, or "?" when nothing is left.
QString avatarText(const QString& shortName);

// A count on a badge: "" for none, the number up to 99, "99+" above.
QString badgeText(int count);

}  // namespace kit

class Kit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int wideFrom READ wideFrom CONSTANT)

public:
    using QObject::QObject;
    static Kit* create(QQmlEngine* engine, QJSEngine* script);

    int wideFrom() const { return kit::wideFrom; }
    Q_INVOKABLE bool isWide(double windowWidth) const { return kit::isWide(windowWidth); }
    // 0 when the list is shown alone.
    Q_INVOKABLE int splitListWidth(double windowWidth) const { return kit::splitListWidth(windowWidth).value_or(0); }
    Q_INVOKABLE QColor nodeColor(double nodeNum) const;
    Q_INVOKABLE QColor avatarTextColor(const QColor& fill) const { return kit::avatarTextColor(fill); }
    Q_INVOKABLE bool avatarNeedsRing(const QColor& fill, const QColor& surface) const {
        return kit::avatarNeedsRing(fill, surface);
    }
    Q_INVOKABLE QString avatarText(const QString& shortName) const { return kit::avatarText(shortName); }
    Q_INVOKABLE QString badgeText(int count) const { return kit::badgeText(count); }
};
