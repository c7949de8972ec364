#pragma once

#include "kit/context_link.h"

#include "store/app_settings.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QFuture>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class ProviderContainer;

// The seven accent colours, in their order, for the colour dots.
class AccentListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { KeyRole = Qt::UserRole + 1, LabelRole, ColorRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

class SettingsContext;

// The application settings page: every control writes its setting at once and shows the value
// read back from the settings, so the page follows changes made elsewhere. The switches bind
// to the typed settings directly; this model adds the choices, texts and actions around them.
class AppSettingsModel : public QObject, public ContextLink<SettingsContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString theme READ theme NOTIFY settingsChanged)
    Q_PROPERTY(int themeIndex READ themeIndex NOTIFY settingsChanged)
    Q_PROPERTY(QString accent READ accent NOTIFY settingsChanged)
    // The mention colour's accent key; "off" when mentions are not highlighted.
    Q_PROPERTY(QString mentionColor READ mentionColor NOTIFY settingsChanged)
    Q_PROPERTY(AccentListModel* accents READ accents CONSTANT)
    // The switches bind to the settings' own properties (settings.notifyDirect, ...).
    Q_PROPERTY(AppSettings* settings READ settings CONSTANT)
    Q_PROPERTY(QString mentionSubtitle READ mentionSubtitle NOTIFY ownNodeChanged)
    Q_PROPERTY(QString showImagesSubtitle READ showImagesSubtitle CONSTANT)
    Q_PROPERTY(QString radiusText READ radiusText NOTIFY settingsChanged)
    Q_PROPERTY(QString centreText READ centreText NOTIFY settingsChanged)
    Q_PROPERTY(int intervalMin READ intervalMin NOTIFY settingsChanged)
    Q_PROPERTY(QString shareStatus READ shareStatus NOTIFY shareStatusChanged)
    Q_PROPERTY(QString cacheSubtitle READ cacheSubtitle NOTIFY cacheChanged)
    Q_PROPERTY(bool canClearCache READ canClearCache NOTIFY cacheChanged)

public:
    // The theme names in segment order and their labels.
    static const QStringList& themeNames();
    static const QStringList& themeLabels();
    Q_INVOKABLE static QStringList themeLabelList() { return themeLabels(); }
    // The interval chips in minutes.
    Q_INVOKABLE static QList<int> intervals() { return {5, 15, 30, 60}; }

    struct Hooks {
        // Asks the desktop notifier for permission to show notifications.
        std::function<void()> requestPermission;
        // The tile cache folder, its size and its removal (the tile layers start over); the
        // removal's future finishes once the folder is gone.
        std::function<qint64()> measureCache;
        std::function<QFuture<void>()> clearCache;
    };

    explicit AppSettingsModel(SettingsContext* context = nullptr, QObject* parent = nullptr);
    AppSettingsModel(ProviderContainer* providers, Hooks hooks, QObject* parent);

    QString theme() const;
    int themeIndex() const { return int(themeNames().indexOf(theme())); }
    QString accent() const;
    QString mentionColor() const;
    AccentListModel* accents() { return &_accents; }
    // The application settings; none without a provider container.
    AppSettings* settings() const { return _settings; }
    QString mentionSubtitle() const;
    static QString showImagesSubtitle();
    QString radiusText() const;
    QString centreText() const;
    int intervalMin() const;
    QString shareStatus() const;
    QString cacheSubtitle() const;
    bool canClearCache() const { return _cacheBytes && *_cacheBytes > 0; }

    Q_INVOKABLE void setTheme(int index);
    Q_INVOKABLE void setAccent(const QString& key);
    // An accent key, or "off" for no highlight.
    Q_INVOKABLE void setMentionColor(const QString& key);
    // A notification switch was turned by the user: turned on, it asks for permission.
    Q_INVOKABLE void notificationSwitched(bool on);
    // The radius field's Enter: only a whole number above 0 is written. Returns whether it was.
    Q_INVOKABLE bool submitRadius(const QString& text);
    Q_INVOKABLE void setInterval(int minutes);
    // Measures the tile cache (the row was shown).
    Q_INVOKABLE void measureCache();
    // "Очистить": removes the tile cache and measures again once it is gone.
    Q_INVOKABLE void clearCache();

signals:
    void settingsChanged();
    void ownNodeChanged();
    void shareStatusChanged();
    void cacheChanged();

private:
    void contextSet() override;
    void _bind(ProviderContainer* providers);
    QPointer<ProviderContainer> _providers;
    QPointer<AppSettings> _settings;
    Hooks _hooks;
    AccentListModel _accents;
    std::optional<qint64> _cacheBytes;
    int _measureGeneration = 0;
};
