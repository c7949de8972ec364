/*
 * Stateless rules shared by the channel controllers for which slots are shown, in what order, and
 * how they are titled and marked.
 */
#include "config/ui/channel_titles.h"

#include <algorithm>

QList<MeshChannel> ChannelTitles::active(const QList<MeshChannel>& rows) {
    QList<MeshChannel> active;
    for (const MeshChannel& row : rows)
        if (row.role > 0) active.append(row);
    // Ascending order is what ChannelRowsModel::setRows depends on.
    std::stable_sort(active.begin(), active.end(),
                     [](const MeshChannel& a, const MeshChannel& b) { return a.index < b.index; });
    return active;
}

QString ChannelTitles::title(const MeshChannel& row, const std::optional<QString>& preset) {
    if (!row.name.isEmpty()) return row.name;
    if (row.role == 1) return preset.value_or(QStringLiteral("LongFast"));
    return QStringLiteral("Channel ") + QString::number(row.index);
}

QString ChannelTitles::roleText(qint64 role) {
    return role == 1 ? QStringLiteral("Первичный") : QStringLiteral("Второй");
}

// Goes by key length alone: a missing, empty or one-byte key is open, and two bytes or more count
// as locked.
bool ChannelTitles::locked(const std::optional<QByteArray>& psk) { return psk && psk->size() >= 2; }
