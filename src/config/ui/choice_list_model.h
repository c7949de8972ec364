#pragma once

#include "config/choice_entry.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>

// The entries of one drop-down (label and number), changed row by row when the offered entries
// change.
class ChoiceListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the form view")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { LabelRole = Qt::UserRole + 1, ValueRole };

    explicit ChoiceListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const ChoiceEntries& entries() const { return _entries; }
    // Takes the new entries: changed rows are announced, rows beyond the shorter list are
    // inserted or removed.
    void setEntries(const ChoiceEntries& entries);
    // The row of a value, -1 when it is not offered.
    int indexOf(qint64 value) const;

signals:
    void countChanged();

private:
    ChoiceEntries _entries;
};
