#pragma once

#include <QObject>

#include <functional>
#include <optional>

class AppDatabase;
class StoredNodes;

// What the live data of the screens follows: the active node database, whether rows known only
// from the mirror service are shown, the radio's own node number and whether the radio can send.
// The provider container keeps it up to date; lists, counts and values of the screens bind to it
// and re-read their rows from the new database after every switch, so nothing keeps reading a
// replaced handle. Tests drive it directly.
class LiveSources : public QObject {
    Q_OBJECT

public:
    // Gives the active node database (opened on first use by the container).
    using DatabaseGetter = std::function<AppDatabase&()>;

    explicit LiveSources(DatabaseGetter database, QObject* parent = nullptr);
    ~LiveSources() override;

    AppDatabase& database() const { return _database(); }
    // The number whose node database is active (0: no radio identified yet).
    quint32 activeNodeNum() const { return _activeNodeNum; }
    bool mirrorActive() const { return _mirrorActive; }
    // The radio's own node number; none before it reported itself and after a disconnection.
    std::optional<quint32> ownNodeNum() const { return _ownNodeNum; }
    bool canSend() const { return _canSend; }
    // The stored nodes of the active database, read once for all the lists that show them; made
    // (and first read, unless held) on the first call.
    StoredNodes& storedNodes();
    // Holds the stored nodes' first reading back until askStoredNodes() (see StoredNodes); before
    // anything made them.
    void holdStoredNodes();
    // The stored nodes for a screen that shows them: their reading starts if it was held back.
    StoredNodes& askStoredNodes();

    // The active node database was replaced (its number is given).
    void setDatabaseChanged(quint32 activeNodeNum);
    void setActiveNodeNum(quint32 activeNodeNum) { _activeNodeNum = activeNodeNum; }
    void setMirrorActive(bool active);
    void setOwnNodeNum(std::optional<quint32> nodeNum);
    void setCanSend(bool canSend);

signals:
    void databaseChanged();
    void mirrorActiveChanged(bool active);
    void ownNodeNumChanged();
    void canSendChanged(bool canSend);

private:
    DatabaseGetter _database;
    quint32 _activeNodeNum = 0;
    bool _mirrorActive = false;
    std::optional<quint32> _ownNodeNum;
    bool _canSend = false;
    StoredNodes* _storedNodes = nullptr;
};
