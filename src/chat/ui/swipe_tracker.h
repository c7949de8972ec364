#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointF>

#include <optional>

// Swipe to reply on one bubble: a leftward drag moves the bubble up to 96 pixels and, let go at
// 64 or more, answers the message. A drag that first goes right or more up/down than sideways is
// given up after 9 pixels, so the list keeps its vertical scrolling.
class SwipeTracker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal offset READ offset NOTIFY offsetChanged)
    Q_PROPERTY(bool armed READ armed NOTIFY offsetChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)
    Q_PROPERTY(qreal iconOpacity READ iconOpacity NOTIFY offsetChanged)
    Q_PROPERTY(qreal iconScale READ iconScale NOTIFY offsetChanged)
    // Nothing going on: no pointer held, no offset and nothing to spring back (reset() would
    // change nothing).
    Q_PROPERTY(bool atRest READ atRest NOTIFY restChanged)

public:
    static constexpr qreal maxOffset = 96;
    static constexpr qreal replyOffset = 64;
    static constexpr qreal slop = 9;

    enum class Decision { undecided, giveUp, drag };

    explicit SwipeTracker(QObject* parent = nullptr) : QObject(parent) {}

    // The offset after a horizontal movement (negative: to the left).
    static qreal offsetAfter(qreal offset, qreal dx);
    // What a pointer's movement from where it went down decides.
    static Decision decide(QPointF movement);

    qreal offset() const { return _offset; }
    bool armed() const { return _offset >= replyOffset; }
    bool dragging() const { return _dragging; }
    qreal iconOpacity() const;
    qreal iconScale() const { return 0.6 + 0.4 * iconOpacity(); }
    bool atRest() const { return !_down && !_givenUp && !_dragging && _offset == 0 && _releasedAt == 0; }

    Q_INVOKABLE void press(qreal x, qreal y);
    // False once the pointer has been given up (the list takes it).
    Q_INVOKABLE bool move(qreal x, qreal y);
    // The drag ends: true when it answers the message. The offset is then to spring back.
    Q_INVOKABLE bool release();
    // The spring-back's frame: the offset from where it was let go towards 0.
    Q_INVOKABLE void springBack(qreal progress);
    // Back at rest at once, whatever was going on (the bubble now shows another message).
    Q_INVOKABLE void reset();

signals:
    void offsetChanged();
    void draggingChanged();
    void restChanged();

private:
    void _setOffset(qreal offset);
    bool _move(qreal x, qreal y);
    // Tells a change of atRest since `before`.
    void _tellRest(bool before);

    std::optional<QPointF> _down;
    QPointF _last;
    bool _dragging = false;
    bool _givenUp = false;
    qreal _offset = 0;
    qreal _releasedAt = 0;
};
