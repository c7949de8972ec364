#pragma once

#include <QObject>
#include <QString>

// What the program cannot keep, as the user is shown it until it is mended: frames from the radio
// that wait in memory because the node database does not take them (a full disk, a damaged or
// unreadable file), and an application database that cannot be read (its settings and recent
// connections are then not loaded). A damaged file is never repaired or replaced by the program:
// the message says it is left as it is.
class StoreStatus : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The lasting message with its reason, "" while everything is kept.
    QString message() const;

    // Frames wait for the node database since it failed with `error`; "" once they are stored again.
    void setFramesWaiting(const QString& error);
    // The active node database's file is known to be damaged (whoever met the damage first):
    // nothing received is stored into it from then on.
    void setNodeDatabaseDamaged(bool damaged);
    // The application database could not be read (`error`); "" once it was.
    void setAppDatabaseFailed(const QString& error);

    // The reason of a failure in words: "на диске нет места", "файл базы повреждён", or the
    // error's own text.
    static QString reasonOf(const QString& error);

signals:
    void changed();

private:
    QString _frames;
    bool _nodeDamaged = false;
    QString _appDatabase;
};
