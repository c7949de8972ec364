/*
 * Builds the tree cards once, starts the search index in the background, and follows the mirror
 * setting once a container is bound. Until then `_mirror` is empty and the row reads as switched
 * off.
 */
#include "settings/ui/settings_page_model.h"

#include "app/provider_container.h"
#include "settings/ui/settings_context.h"
#include "settings/ui/settings_index.h"
#include "settings/ui/settings_tree.h"

// The cast picks the container overload, since a bare null would fit both constructors. Cards
// therefore exist before the context is linked.
SettingsPageModel::SettingsPageModel(SettingsContext* context, QObject* parent)
    : SettingsPageModel(static_cast<ProviderContainer*>(nullptr), parent) {
    link(context);
}

SettingsPageModel::SettingsPageModel(ProviderContainer* providers, QObject* parent) : QObject(parent) {
    for (SettingsTreeCard* card : SettingsTreeCard::makeTree(this)) _cards.append(card);
    // The search's index is made while the page is read, not at the first key.
    settingsindex::prepareAhead();
    _bind(providers);
}

void SettingsPageModel::contextSet() { _bind(&context()->container()); }

void SettingsPageModel::_bind(ProviderContainer* providers) {
    _providers = providers;
    if (!_providers) return;
    _mirror = _providers->mirrorConfigProvider();
    connect(_providers, &ProviderContainer::mirrorConfigProviderChanged, this, [this](const MirrorConfig& config) {
        const QString before = mirrorText();
        _mirror = config;
        // Compares the shown text, not the config: going from not loaded to disabled gives the
        // same text and no signal.
        if (mirrorText() != before) emit mirrorTextChanged();
    });
}

QString SettingsPageModel::mirrorRowText(const std::optional<MirrorConfig>& config) {
    if (!config || !config->enabled) return QStringLiteral("выкл.");
    const std::optional<QUrl> base = config->baseUrl();
    return base ? base->host() : QString();
}
