#pragma once

#include "kit/context_link.h"

#include "mirror/mirror_config.h"
#include "settings/ui/settings_search_model.h"

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

class ProviderContainer;

class SettingsContext;

// The settings tab's root screen: the tree of settings pages, the search over every setting and
// the trailing text of the mirror row.
class SettingsPageModel : public QObject, public ContextLink<SettingsContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QList<QObject*> cards READ cards CONSTANT)
    Q_PROPERTY(SettingsSearchModel* search READ search CONSTANT)
    Q_PROPERTY(QString mirrorText READ mirrorText NOTIFY mirrorTextChanged)

public:
    // Over the context's provider container (made by QML: of the context attached to its engine).
    explicit SettingsPageModel(SettingsContext* context = nullptr, QObject* parent = nullptr);
    SettingsPageModel(ProviderContainer* providers, QObject* parent);

    QList<QObject*> cards() const { return _cards; }
    SettingsSearchModel* search() { return &_search; }
    QString mirrorText() const { return mirrorRowText(_mirror); }

    // "выкл." while the settings load or the mirror is off; else the host of the stored address,
    // or "" when it does not give a mirror address.
    static QString mirrorRowText(const std::optional<MirrorConfig>& config);

signals:
    void mirrorTextChanged();

private:
    void contextSet() override;
    void _bind(ProviderContainer* providers);
    QPointer<ProviderContainer> _providers;
    QList<QObject*> _cards;
    SettingsSearchModel _search;
    std::optional<MirrorConfig> _mirror;
};
