/*
 * Lists the sections a plan contains and tracks which of them are chosen. The plan and the rows
 * are fixed in the constructor; afterwards only `_chosen` moves, through `setChosen`. Row texts
 * and notes are computed from the plan on each request, so there is no cached text to keep in step
 * with the choice.
 */
#include "config/ui/profile_review.h"

#include <QStringList>

ProfileReview::ProfileReview(const ProfilePlan& plan, QObject* parent) : QAbstractListModel(parent), _plan(plan) {
    const QSet<ProfileSection> present = plan.sections();
    // Walks the enum's values, so the rows follow the enum's order and not that of the plan's
    // items. This relies on `owner` being the first value, `channels` the last and no gaps
    // between; a section added after `channels` would get no row.
    for (int s = int(ProfileSection::owner); s <= int(ProfileSection::channels); ++s) {
        const auto section = ProfileSection(s);
        if (!present.contains(section)) continue;
        _sections.append(section);
        // Security has to be chosen by hand. A plan that holds nothing else starts with an empty
        // choice, and `canWrite` is false until its row is ticked.
        if (section != ProfileSection::security) _chosen.insert(section);
    }
}

QString ProfileReview::label(ProfileSection section) {
    switch (section) {
        case ProfileSection::owner:
            return QStringLiteral("Владелец");
        case ProfileSection::device:
            return QStringLiteral("Настройки устройства");
        case ProfileSection::modules:
            return QStringLiteral("Настройки модуля");
        case ProfileSection::personalization:
            return QStringLiteral("Рингтон и сохраненные сообщения");
        case ProfileSection::fixedPosition:
            return QStringLiteral("Фиксированная позиция");
        case ProfileSection::network:
            return QStringLiteral("Сеть");
        case ProfileSection::security:
            return QStringLiteral("Безопасность");
        case ProfileSection::channels:
            return QStringLiteral("Каналы и LoRa");
    }
    return {};
}

QString ProfileReview::securityNote() const {
    // Depends on the section being in the plan, not on its being chosen, so the warning can be
    // read before the row is ticked.
    if (!_sections.contains(ProfileSection::security)) return {};
    return QStringLiteral(
        "Безопасность меняет ключи и админ-доступ ноды — включайте, только если это копия этой же "
        "ноды.");
}

QString ProfileReview::lastNote() const {
    QStringList titles;
    bool chosenLate = false;
    for (const ProfileItem& item : _plan.items) {
        if (!item.afterCommit) continue;
        titles << item.title;
        chosenLate = chosenLate || _chosen.contains(item.section);
    }
    if (!chosenLate) return {};
    return QStringLiteral("Последними записываются: ") + titles.join(QStringLiteral(", ")) +
           QStringLiteral(". После них нода перезагрузится, связь ненадолго прервётся.");
}

QString ProfileReview::skippedNote() const {
    if (_plan.skipped.isEmpty()) return {};
    return QStringLiteral("Пропущено: ") + _plan.skipped.join(QStringLiteral("; "));
}

void ProfileReview::setChosen(int row, bool chosen) {
    // The row comes from QML, so a number outside the list is ignored.
    if (row < 0 || row >= _sections.size()) return;
    const ProfileSection section = _sections[row];
    // Repeating the present choice sends no signals.
    if (chosen == _chosen.contains(section)) return;
    if (chosen)
        _chosen.insert(section);
    else
        _chosen.remove(section);
    // `dataChanged` updates the tick of the row, while `changed` updates `lastNote` and
    // `canWrite`, which are properties of the whole model and not roles.
    emit dataChanged(index(row), index(row), {ChosenRole});
    emit changed();
}

int ProfileReview::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_sections.size()); }

QVariant ProfileReview::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _sections.size()) return {};
    const ProfileSection section = _sections[index.row()];
    switch (role) {
        case SectionRole:
            return int(section);
        // The label answers the standard display role too, for views that do not ask by role name.
        case Qt::DisplayRole:
        case LabelRole:
            return label(section);
        // Steps "A" and "B" with the review lines "x" and "y" give "A, B", then "x" and "y" on
        // lines of their own; without review lines the titles stand alone, with no trailing line
        // break.
        case StepsRole: {
            QStringList titles;
            QStringList review;
            for (const ProfileItem& item : _plan.items) {
                if (item.section != section) continue;
                titles << item.title;
                review << item.review;
            }
            // What a step changes that the user must see before choosing it (the admin keys).
            QString text = titles.join(QStringLiteral(", "));
            if (!review.isEmpty()) text += QLatin1Char('\n') + review.join(QLatin1Char('\n'));
            return text;
        }
        case ChosenRole:
            return _chosen.contains(section);
    }
    return {};
}

QHash<int, QByteArray> ProfileReview::roleNames() const {
    return {{SectionRole, "section"}, {LabelRole, "label"}, {StepsRole, "steps"}, {ChosenRole, "chosen"}};
}
