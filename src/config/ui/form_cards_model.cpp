/*
 * Serves the form's cards as list rows and turns a new set of cards into the smallest single
 * stretch of removed and inserted rows. Cards compare by title and by their field pointers, so the
 * same FormField objects must be passed again for a card to count as unchanged and keep its
 * delegate.
 */
#include "config/ui/form_cards_model.h"

#include "config/ui/form_field.h"

FormCardsModel::FormCardsModel(QObject* parent) : QAbstractListModel(parent) {}

int FormCardsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_cards.size()); }

QVariant FormCardsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _cards.size()) return {};
    const FormCard& card = _cards[index.row()];
    switch (role) {
        case TitleRole:
            // A card without a group falls back to the default title, while the group role below
            // stays empty for it.
            return card.title ? *card.title : _defaultTitle.value_or(QString());
        case GroupRole:
            return card.title.value_or(QString());
        case FieldsRole: {
            QList<QObject*> fields;
            for (FormField* field : card.fields) fields.append(field);
            return QVariant::fromValue(fields);
        }
        default:
            return {};
    }
}

QHash<int, QByteArray> FormCardsModel::roleNames() const {
    return {{TitleRole, "title"}, {GroupRole, "group"}, {FieldsRole, "fields"}};
}

void FormCardsModel::setDefaultTitle(const std::optional<QString>& title) {
    if (_defaultTitle == title) return;
    _defaultTitle = title;
    if (!_cards.isEmpty()) emit dataChanged(index(0), index(int(_cards.size()) - 1), {TitleRole});
}

void FormCardsModel::setCards(const QList<FormCard>& cards) {
    if (cards == _cards) return;
    // The equal cards at both ends stay; the stretch between them is replaced.
    qsizetype head = 0;
    while (head < _cards.size() && head < cards.size() && _cards[head] == cards[head]) ++head;
    // Stops at the head, so no card is counted twice: from [A, A] to [A], head is 1 and tail 0,
    // and row 1 is removed.
    qsizetype tail = 0;
    while (tail < _cards.size() - head && tail < cards.size() - head &&
           _cards[_cards.size() - 1 - tail] == cards[cards.size() - 1 - tail])
        ++tail;
    const int oldCount = int(_cards.size());
    // From [A, B, C] to [A, C], head and tail are 1: removeLast is 1, so B goes, and insertLast is
    // 0, below head, so nothing is inserted.
    const int removeLast = oldCount - int(tail) - 1;
    if (removeLast >= head) {
        beginRemoveRows({}, int(head), removeLast);
        _cards.remove(head, removeLast - head + 1);
        endRemoveRows();
    }
    const int insertLast = int(cards.size() - tail) - 1;
    if (insertLast >= head) {
        beginInsertRows({}, int(head), insertLast);
        for (qsizetype i = head; i <= insertLast; ++i) _cards.insert(i, cards[i]);
        endInsertRows();
    }
    // Replacing cards one for one leaves the count, and its signal, alone.
    if (oldCount != _cards.size()) emit countChanged();
}
