#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPointer>

// What a screen reader reads of a text input: Qt Quick gives every client of the accessibility
// tree the real text of a hidden input (a password or a key, echo mode other than Normal) through
// the text interface and the text-change events, as if it were shown. This layer stands in front
// of Qt Quick's own description of each text input: while the input hides its text, the value,
// the text interface and the change events carry only what the screen shows (one mask character
// a character, nothing for an input without echo); everything else (role, name, state, children,
// actions) is Qt's. A shown input is read as it is.
class HiddenTextAccessible : public QAccessibleInterface, public QAccessibleTextInterface {
public:
    // Puts the layer in place for every text input made from now on (idempotent).
    static void install();

    // Whether the object is a text input that hides its text now.
    static bool hides(const QObject* object);
    // What the screen shows of the input's text: its mask, or nothing without echo.
    static QString shownText(const QObject* object);

    ~HiddenTextAccessible() override;

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match = QAccessible::AllRelations) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QColor foregroundColor() const override;
    QColor backgroundColor() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    HiddenTextAccessible(QObject* input, QAccessibleInterface* inner);
    static QAccessibleInterface* _factory(const QString& className, QObject* object);
    static void _onUpdate(QAccessibleEvent* event);

    bool _hides() const { return hides(_input); }
    // Qt's own text interface of the input; null when it has none.
    QAccessibleTextInterface* _innerText() const;
    // This description in place of Qt's own.
    QAccessibleInterface* _outer(QAccessibleInterface* iface) const;

    QPointer<QObject> _input;
    // Qt Quick's description of the input, kept in Qt's cache under its own id and removed with
    // this one.
    QAccessibleInterface* _inner;
    QAccessible::Id _innerId;
};
