#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>

#include <optional>

class FormField;

// One card of the form view: a run of shown fields with the same group title.
struct FormCard {
    std::optional<QString> title;
    QList<FormField*> fields;
    bool operator==(const FormCard&) const = default;
};

// The cards of the form view. When fields are shown or hidden, the cards that stay equal are
// kept and only the changed stretch is removed and inserted.
class FormCardsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the form view")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    // title: the card's title ("" without one); group: the group title the card's run has ("" without
    // one), for the views placed after it; fields: its FormField objects in order.
    enum Role { TitleRole = Qt::UserRole + 1, GroupRole, FieldsRole };

    explicit FormCardsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<FormCard>& cards() const { return _cards; }
    // Cards of fields without a group get this title.
    void setDefaultTitle(const std::optional<QString>& title);
    void setCards(const QList<FormCard>& cards);

signals:
    void countChanged();

private:
    QList<FormCard> _cards;
    std::optional<QString> _defaultTitle;
};
