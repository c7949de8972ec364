#pragma once

#include <QObject>
#include <QString>

// The hand-over between the fixed position card and the picker page it opens through the router:
// the card says where the picker starts and that it waits; the picker reads the start and, when
// the user saves, answers once. A picker closed without saving answers nothing. One per process,
// shared by the card and the page, which never see each other.
class FixedPositionChoice : public QObject {
    Q_OBJECT

public:
    struct Start {
        bool hasInitial = false;
        double latitude = 0;
        double longitude = 0;
        QString altitude;  // "" for none
    };

    static FixedPositionChoice& shared();

    // A card opens the picker at that start and waits for its answer.
    void ask(const Start& start);
    // Where the picker starts: the last asked start (none before the first).
    const Start& start() const { return _start; }
    // The picker's answer: `chosen` when a card waits for it (and it waits no more).
    void answer(double latitude, double longitude, bool hasAltitude, double altitude);
    bool waiting() const { return _waiting; }

signals:
    void chosen(double latitude, double longitude, bool hasAltitude, double altitude);

private:
    using QObject::QObject;

    Start _start;
    bool _waiting = false;
};
