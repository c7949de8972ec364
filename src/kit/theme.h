#pragma once

#include "kit/color_scheme.h"
#include "settings/appearance.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

class QJSEngine;
class QQmlEngine;

// The colours and text sizes every screen draws with. The scheme follows the theme choice
// ("app.theme"), the accent colour ("app.accent") and, for the choice "system", the desktop's
// colour scheme. Until the settings are read it is the system mode with the teal accent.
// Holds tokens only; the root view hands them to the Material style.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString choice READ choice NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(bool black READ black NOTIFY changed)
    Q_PROPERTY(QColor seed READ seed NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY changed)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)
    Q_PROPERTY(QColor tertiaryContainer READ tertiaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onTertiaryContainer READ onTertiaryContainer NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor onError READ onError NOTIFY changed)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerLowest READ surfaceContainerLowest NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainer READ surfaceContainer NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY changed)
    // The hint an empty field shows: plainly lighter than entered text, still readable (3:1).
    Q_PROPERTY(QColor placeholder READ placeholder NOTIFY changed)
    // The one look of what cannot be used now: the label, value and icon of every disabled
    // control or row. Plainly fainter than enabled text, yet readable (3:1) on every surface and on
    // a disabled button's container.
    Q_PROPERTY(QColor disabledContent READ disabledContent NOTIFY changed)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface NOTIFY changed)
    Q_PROPERTY(QColor inverseOnSurface READ inverseOnSurface NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor bar READ bar NOTIFY changed)
    // The bubble colour of messages addressed to the user, from the mention colour setting.
    Q_PROPERTY(QColor mentionBubble READ mentionBubble NOTIFY changed)
    // Orange of notes and warnings, green of good news (a node heard just now, a key that
    // matches), each dark enough on the light theme and light enough on the dark ones to be read.
    Q_PROPERTY(QColor warning READ warning NOTIFY changed)
    Q_PROPERTY(QColor success READ success NOTIFY changed)
    // Duration of the change from one theme to another.
    Q_PROPERTY(int animationMs READ animationMs CONSTANT)
    // Text sizes of the type scale.
    Q_PROPERTY(int titleLarge READ titleLarge CONSTANT)
    Q_PROPERTY(int titleMedium READ titleMedium CONSTANT)
    Q_PROPERTY(int bodyLarge READ bodyLarge CONSTANT)
    Q_PROPERTY(int bodyMedium READ bodyMedium CONSTANT)
    Q_PROPERTY(int bodySmall READ bodySmall CONSTANT)
    Q_PROPERTY(int labelLarge READ labelLarge CONSTANT)
    Q_PROPERTY(int labelMedium READ labelMedium CONSTANT)
    Q_PROPERTY(int labelSmall READ labelSmall CONSTANT)
    // Corner radii of cards and text fields.
    Q_PROPERTY(int cardRadius READ cardRadius CONSTANT)
    Q_PROPERTY(int fieldRadius READ fieldRadius CONSTANT)

public:
    static inline const QColor defaultSeed = QColor(0x2E, 0x9E, 0x8F);
    static QColor defaultMentionSeed();

    // Not default-constructible, so that QML takes the process's theme from create().
    explicit Theme(QObject* parent);

    static Theme* create(QQmlEngine* engine, QJSEngine* script);

    void setChoice(AppTheme choice);
    void setSeed(const QColor& seed);
    // The desktop prefers a dark scheme (used by the choice "system").
    void setSystemDark(bool dark);
    // The accent that highlights messages addressed to the user ("app.mentionColor"; green
    // until the settings are read).
    void setMentionSeed(const QColor& seed);
    QColor mentionSeed() const { return _mentionSeed; }

    AppTheme appTheme() const { return _choice; }
    QString choice() const { return appThemeName(_choice); }
    bool dark() const { return _scheme.dark; }
    bool black() const { return _choice == AppTheme::black; }
    QColor seed() const { return _seed; }
    bool systemDark() const { return _systemDark; }
    const ColorScheme& scheme() const { return _scheme; }

    QColor primary() const { return _scheme.primary; }
    QColor onPrimary() const { return _scheme.onPrimary; }
    QColor primaryContainer() const { return _scheme.primaryContainer; }
    QColor onPrimaryContainer() const { return _scheme.onPrimaryContainer; }
    QColor secondaryContainer() const { return _scheme.secondaryContainer; }
    QColor onSecondaryContainer() const { return _scheme.onSecondaryContainer; }
    QColor tertiary() const { return _scheme.tertiary; }
    QColor tertiaryContainer() const { return _scheme.tertiaryContainer; }
    QColor onTertiaryContainer() const { return _scheme.onTertiaryContainer; }
    QColor error() const { return _scheme.error; }
    QColor onError() const { return _scheme.onError; }
    QColor errorContainer() const { return _scheme.errorContainer; }
    QColor surface() const { return _scheme.surface; }
    QColor onSurface() const { return _scheme.onSurface; }
    QColor onSurfaceVariant() const { return _scheme.onSurfaceVariant; }
    QColor surfaceContainerLowest() const { return _scheme.surfaceContainerLowest; }
    QColor surfaceContainerLow() const { return _scheme.surfaceContainerLow; }
    QColor surfaceContainer() const { return _scheme.surfaceContainer; }
    QColor surfaceContainerHigh() const { return _scheme.surfaceContainerHigh; }
    QColor surfaceContainerHighest() const { return _scheme.surfaceContainerHighest; }
    QColor outline() const { return _scheme.outline; }
    QColor outlineVariant() const { return _scheme.outlineVariant; }
    QColor placeholder() const { return _scheme.outline; }
    QColor disabledContent() const { return _disabledContent; }
    // What disabled content is drawn on: the page, the bars, the cards, sheets and menus, and a
    // disabled button's container (the text colour at 12 % over a card or the page).
    static QList<QColor> disabledBackgrounds(const ColorScheme& scheme);
    QColor inverseSurface() const { return _scheme.inverseSurface; }
    QColor inverseOnSurface() const { return _scheme.inverseOnSurface; }
    QColor background() const { return _scheme.background; }
    QColor bar() const { return _scheme.bar; }
    QColor mentionBubble() const { return _mentionBubble; }
    QColor warning() const { return _scheme.dark ? QColor(0xFF, 0xB7, 0x4D) : QColor(0x9A, 0x4A, 0x00); }
    QColor success() const { return _scheme.dark ? QColor(0x81, 0xC7, 0x84) : QColor(0x1B, 0x6E, 0x20); }

    int animationMs() const { return 200; }
    int titleLarge() const { return 22; }
    int titleMedium() const { return 16; }
    int bodyLarge() const { return 16; }
    int bodyMedium() const { return 14; }
    int bodySmall() const { return 12; }
    int labelLarge() const { return 14; }
    int labelMedium() const { return 12; }
    int labelSmall() const { return 11; }
    int cardRadius() const { return 16; }
    int fieldRadius() const { return 12; }

signals:
    void changed();

private:
    void _rebuild();

    AppTheme _choice = AppTheme::system;
    QColor _seed = defaultSeed;
    bool _systemDark = false;
    ColorScheme _scheme;
    QColor _mentionSeed = defaultMentionSeed();
    QColor _mentionBubble;
    QColor _disabledContent;
};
