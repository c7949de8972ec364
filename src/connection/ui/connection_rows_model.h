/*
 * Exposes connection rows to QML as a keyed list with named roles and a bindable count.
 */
#pragma once

#include "connection/ui/connection_row.h"
#include "store/keyed_list_model.h"

#include <optional>

// A list of the connection screen; new lists arrive as row-level changes.
class ConnectionRowsModel : public KeyedListModel<ConnectionRow, QString> {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // Starts above Qt::UserRole, so the values stay clear of Qt's built-in roles.
    enum Role { TitleRole = Qt::UserRole + 1, SubtitleRole, DetailRole, KindRole, AddressRole, NameRole, LinesRole };
    Q_ENUM(Role)

    explicit ConnectionRowsModel(QObject* parent = nullptr);

    void setRows(const QList<ConnectionRow>& rows);
    std::optional<ConnectionRow> at(int row) const;
    int count() const { return rowCount(); }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

protected:
    // Identifies a row to the base model by its key alone, so a changed title or subtitle does not
    // make it another row.
    QString keyOf(const ConnectionRow& row) const override { return row.key; }
};
