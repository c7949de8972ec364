/*
 * Carries the announced release from the update badge to the banner and its notes sheet. Each
 * `badgeChanged` leads to `_update`, which reads the badge afresh, stores version, page and parsed
 * notes, and signals only on a difference. Dismissing takes the same way back: it changes the
 * badge, not the banner's own fields.
 */
#include "settings/ui/update_banner_model.h"

#include "app/provider_container.h"
#include "settings/ui/about_model.h"
#include "settings/ui/settings_context.h"
#include "settings/update_badge.h"

void ReleaseNotesModel::setNotes(const ReleaseNotes& notes) {
    if (notes.blocks() == _blocks) return;
    // Old rows leave and new ones arrive as two separate steps. Going from 3 blocks to 2 removes
    // rows 0 to 2, then inserts 0 to 1. An empty side is skipped, as its range would end at -1.
    if (!_blocks.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, int(_blocks.size()) - 1);
        _blocks.clear();
        endRemoveRows();
    }
    if (!notes.blocks().isEmpty()) {
        beginInsertRows(QModelIndex(), 0, int(notes.blocks().size()) - 1);
        _blocks = notes.blocks();
        endInsertRows();
    }
}

int ReleaseNotesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_blocks.size()); }

QVariant ReleaseNotesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _blocks.size()) return {};
    const NotesBlock& block = _blocks.at(index.row());
    if (role == KindRole) {
        switch (block.kind) {
            case NotesBlock::Kind::heading:
                return QStringLiteral("heading");
            case NotesBlock::Kind::bullet:
                return QStringLiteral("bullet");
            case NotesBlock::Kind::paragraph:
                return QStringLiteral("paragraph");
        }
    }
    if (role == TextRole || role == Qt::DisplayRole) return block.text;
    return {};
}

QHash<int, QByteArray> ReleaseNotesModel::roleNames() const { return {{KindRole, "kind"}, {TextRole, "text"}}; }

UpdateBannerModel::UpdateBannerModel(SettingsContext* context, QObject* parent) : QObject(parent) { link(context); }

UpdateBannerModel::UpdateBannerModel(ProviderContainer* providers, QObject* parent) : QObject(parent) {
    _bind(providers);
}

void UpdateBannerModel::contextSet() { _bind(&context()->container()); }

void UpdateBannerModel::_bind(ProviderContainer* providers) {
    if (!providers) return;
    _badge = &providers->updateBadgeProvider();
    connect(_badge, &UpdateBadge::badgeChanged, this, &UpdateBannerModel::_update);
    // The badge may have found a release before this model was bound, and no signal would repeat
    // it.
    _update();
}

void UpdateBannerModel::_update() {
    const std::optional<AppRelease> release = _badge ? _badge->badge() : std::nullopt;
    const QString version = release ? release->version : QString();
    const QUrl page = release ? release->pageUrl : QUrl();
    const ReleaseNotes notes = release ? ReleaseNotes::parse(release->notes) : ReleaseNotes();
    // The page and the notes are compared as well, since they can differ while the version stays
    // the same.
    if (version == _version && page == _page && notes.blocks() == _notes.blocks()) return;
    _version = version;
    _page = page;
    _notes = notes;
    // The rows are replaced before `changed` goes out, so a handler that reads `notes` finds them
    // matching the version.
    _notesModel.setNotes(notes);
    emit changed();
}

void UpdateBannerModel::dismiss() {
    if (_badge) _badge->dismiss();
}

void UpdateBannerModel::download() { openReleasePage(_page); }
