#pragma once

#include "kit/context_link.h"

#include "core/radio/journal_line.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QPointer>

#include <deque>

class Journal;

class ConnectionContext;

// The journal screen's lines, oldest first: every line of the journal, or only the radio's own
// log while `nodeOnly` is on. New lines are appended and lines dropped from the front as row
// changes, so the list keeps its place. Copying takes every line whatever the filter; clearing
// empties the journal in memory only.
//
// The rows hold the numbers of the journal's lines they show, not copies of them: a new line costs
// the rows that come and go, never a pass over the whole journal.
class JournalModel : public QAbstractListModel, public ContextLink<ConnectionContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool nodeOnly READ nodeOnly WRITE setNodeOnly NOTIFY nodeOnlyChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { TextRole = Qt::UserRole + 1, KindRole };
    Q_ENUM(Role)

    // Over the journal of the context (made by QML: of the context attached to its engine).
    explicit JournalModel(ConnectionContext* context = nullptr, QObject* parent = nullptr);
    explicit JournalModel(Journal& journal, QObject* parent = nullptr);

    bool nodeOnly() const { return _nodeOnly; }
    void setNodeOnly(bool on);
    int count() const { return rowCount(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // "HH:mm:ss" and the screen text.
    static QString lineText(const JournalLine& line);
    // Every line of the journal, oldest first, one per line.
    Q_INVOKABLE QString copyText() const;
    // Puts copyText() on the clipboard.
    Q_INVOKABLE void copyAll() const;
    Q_INVOKABLE void clear();

signals:
    void nodeOnlyChanged();
    void countChanged();

private:
    void contextSet() override;
    void _follow();
    void _sync();
    bool _shows(const JournalLine& line) const;

    QPointer<Journal> _journal;
    bool _nodeOnly = false;
    // The numbers of the journal's lines that the rows show, oldest first.
    std::deque<qint64> _shown;
    // The number after the newest line taken into account.
    qint64 _seen = 0;
};
