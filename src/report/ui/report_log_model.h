#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

// The lines of a report's journal tail (up to 2 MiB), one row per line, cut out of the text only
// when a row is drawn.
class ReportLogModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { TextRole = Qt::UserRole + 1 };

    explicit ReportLogModel(QObject* parent = nullptr);

    void setText(const QString& text);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{TextRole, "text"}}; }

private:
    QString _text;
    QList<qsizetype> _starts;  // where each line begins
};
