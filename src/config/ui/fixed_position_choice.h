#pragma once

#include <QObject>

// The hand-over between the fixed position card and the picker page it opens through the router:
// the card says that it waits; when the user saves, the picker answers once. A picker closed
// without saving answers nothing. One per process, shared by the card and the page, which never
// see each other.
class FixedPositionChoice : public QObject {
    Q_OBJECT

public:
    static FixedPositionChoice& shared();

    // A card opens the picker and waits for its answer.
    void ask();
    // The picker's answer: `chosen` when a card waits for it (and it waits no more).
    void answer(double latitude, double longitude, bool hasAltitude, double altitude);
    bool waiting() const { return _waiting; }

signals:
    void chosen(double latitude, double longitude, bool hasAltitude, double altitude);

private:
    using QObject::QObject;

    bool _waiting = false;
};
