/*
 * Puts a masking layer between Qt's accessibility and the text inputs of Qt Quick. install()
 * registers two callbacks: _factory wraps Qt's own description of an input in a
 * HiddenTextAccessible, and _onUpdate rewrites the change events on their way out. Both paths ask
 * hides() and shownText() at each use, so a change of the echo mode takes effect without a new
 * description. The callbacks share makingInner and previousHandler, plain variables without a
 * lock, so they rely on being called from one thread.
 */
#include "kit/hidden_text_accessible.h"

#include <QColor>
#include <QRect>
#include <QVariant>
#include <algorithm>

namespace {

// The echo modes of a Qt Quick text input (TextInput.Normal, TextInput.NoEcho).
constexpr int normalEcho = 0;
constexpr int noEcho = 1;

// The mask a hidden input shows when it names none.
constexpr char16_t defaultMask = u'\u2022';

// Asks by class name, since QQuickTextInput is a private class of Qt; types derived from it match
// too.
bool isTextInput(const QObject* object) { return object && object->inherits("QQuickTextInput"); }

// Whether the factory is asking Qt Quick for its own description of an input.
bool makingInner = false;

// The handler found at install time, null when there was none. forward() passes events on to it,
// so that both see them.
QAccessible::UpdateHandler previousHandler = nullptr;

void forward(QAccessibleEvent* event) {
    if (previousHandler) {
        previousHandler(event);
        return;
    }
    // Qt hands an event to the platform (the screen readers' bus) only while no handler is set.
    const QAccessible::UpdateHandler self = QAccessible::installUpdateHandler(nullptr);
    // With this layer's handler still set, the call would come straight back to _onUpdate and
    // recurse without end. The handler has to be put back right after, or later events would go
    // out unmasked.
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(self);
}

}  // namespace

void HiddenTextAccessible::install() {
    // The static's initialiser runs once, so a second install() cannot register _onUpdate as its
    // own previous handler, which would make forward() loop.
    static const bool installed = [] {
        QAccessible::installFactory(&HiddenTextAccessible::_factory);
        previousHandler = QAccessible::installUpdateHandler(&HiddenTextAccessible::_onUpdate);
        return true;
    }();
    (void)installed;
}

// Echo modes other than normal all count as hiding, including those that show a mask. A null
// object hides nothing.
bool HiddenTextAccessible::hides(const QObject* object) {
    return isTextInput(object) && object->property("echoMode").toInt() != normalEcho;
}

// Built from the length alone, without reading the text: a length of 6 gives six mask characters.
// Only the first character of a longer mask is used.
QString HiddenTextAccessible::shownText(const QObject* object) {
    if (!object || object->property("echoMode").toInt() == noEcho) return {};
    const QString mask = object->property("passwordCharacter").toString();
    return QString(object->property("length").toInt(), mask.isEmpty() ? QChar(defaultMask) : mask.at(0));
}

// Returning null tells Qt to go on to its other factories, which is how other objects get their
// usual description.
QAccessibleInterface* HiddenTextAccessible::_factory(const QString&, QObject* object) {
    if (makingInner || !isTextInput(object)) return nullptr;
    // The query below calls this factory again for the same object. The flag makes that inner call
    // step aside, so Qt Quick's description comes back instead of an endless recursion. It must be
    // cleared at once: left set, later inputs would get no masking layer.
    makingInner = true;
    QAccessibleInterface* inner = QAccessible::queryAccessibleInterface(object);
    makingInner = false;
    if (!inner) return nullptr;
    return new HiddenTextAccessible(object, inner);
}

void HiddenTextAccessible::_onUpdate(QAccessibleEvent* event) {
    QObject* object = event->object();
    // An event made for an interface carries no object, so the object is taken from the interface.
    // If there is none either, hides() is false and the event goes on unchanged.
    if (!object) {
        if (QAccessibleInterface* iface = event->accessibleInterface()) object = iface->object();
    }
    if (!hides(object)) {
        forward(event);
        return;
    }
    // A change of a hidden text tells its place and its length, never its characters.
    const QChar mask = shownText(object).isEmpty() ? QChar(defaultMask) : shownText(object).at(0);
    // Keeps the length: three typed characters become three mask characters, and an input without
    // echo gives an empty string. The mask falls back to the default when shownText is empty, as
    // after the last character was deleted, because at(0) needs a character.
    const auto masked = [&](const QString& text) {
        return object->property("echoMode").toInt() == noEcho ? QString() : QString(text.size(), mask);
    };
    switch (event->type()) {
        case QAccessible::TextInserted: {
            const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
            // The replacement lives on the stack, which is enough because forward() has finished
            // with it when it returns. The original event is left as it was and goes no further.
            QAccessibleTextInsertEvent safe(object, inserted->changePosition(), masked(inserted->textInserted()));
            forward(&safe);
            return;
        }
        case QAccessible::TextRemoved: {
            const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
            QAccessibleTextRemoveEvent safe(object, removed->changePosition(), masked(removed->textRemoved()));
            forward(&safe);
            return;
        }
        case QAccessible::TextUpdated: {
            const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
            // Each side keeps its own length: replacing three characters by five tells three masks
            // removed and five inserted.
            QAccessibleTextUpdateEvent safe(object, updated->changePosition(), masked(updated->textRemoved()),
                                            masked(updated->textInserted()));
            forward(&safe);
            return;
        }
        case QAccessible::ValueChanged:
            // The value of a hidden text is its mask, which its text events already tell.
            return;
        // Types not listed above go on as they are, so an event type that carries text needs a
        // case of its own.
        default:
            forward(event);
    }
}

// uniqueId also registers the inner description with Qt if it has no id yet. The destructor needs
// the id to find out whether that description still exists.
HiddenTextAccessible::HiddenTextAccessible(QObject* input, QAccessibleInterface* inner)
    : _input(input), _inner(inner), _innerId(QAccessible::uniqueId(inner)) {}

HiddenTextAccessible::~HiddenTextAccessible() {
    // Qt's cache may be deleting every description at once, the inner one among them.
    if (QAccessible::accessibleInterface(_innerId) == _inner) QAccessible::deleteAccessibleInterface(_innerId);
}

QAccessibleTextInterface* HiddenTextAccessible::_innerText() const { return _inner->textInterface(); }

// Handing out _inner itself would let a client read the real text around this layer. The
// const_cast is needed because Qt's const methods return non-const interfaces.
QAccessibleInterface* HiddenTextAccessible::_outer(QAccessibleInterface* iface) const {
    return iface == _inner ? const_cast<HiddenTextAccessible*>(this) : iface;
}

// _input turns null by itself when the input is destroyed, and is tested first so that the inner
// description is not asked about an object that is gone.
bool HiddenTextAccessible::isValid() const { return _input && _inner->isValid(); }
QObject* HiddenTextAccessible::object() const { return _input; }
QWindow* HiddenTextAccessible::window() const { return _inner->window(); }
QList<QPair<QAccessibleInterface*, QAccessible::Relation>> HiddenTextAccessible::relations(
    QAccessible::Relation match) const {
    return _inner->relations(match);
}
// Qt's description never stands for the input itself: where it would name itself, this one does.
QAccessibleInterface* HiddenTextAccessible::focusChild() const { return _outer(_inner->focusChild()); }
QAccessibleInterface* HiddenTextAccessible::childAt(int x, int y) const { return _outer(_inner->childAt(x, y)); }
QAccessibleInterface* HiddenTextAccessible::parent() const { return _inner->parent(); }
QAccessibleInterface* HiddenTextAccessible::child(int index) const { return _inner->child(index); }
int HiddenTextAccessible::childCount() const { return _inner->childCount(); }
int HiddenTextAccessible::indexOfChild(const QAccessibleInterface* child) const { return _inner->indexOfChild(child); }

// Only the value holds the typed text; name, description and the other kinds come from Qt even
// while the input hides.
QString HiddenTextAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value && _hides()) return shownText(_input);
    return _inner->text(t);
}

void HiddenTextAccessible::setText(QAccessible::Text t, const QString& text) { _inner->setText(t, text); }
QRect HiddenTextAccessible::rect() const { return _inner->rect(); }
QAccessible::Role HiddenTextAccessible::role() const { return _inner->role(); }
QAccessible::State HiddenTextAccessible::state() const { return _inner->state(); }
QColor HiddenTextAccessible::foregroundColor() const { return _inner->foregroundColor(); }
QColor HiddenTextAccessible::backgroundColor() const { return _inner->backgroundColor(); }

// The cast to the text base matters: with two base classes its address differs from that of this
// object, and the caller gets a bare void pointer. Returning null for an input without a text
// interface also protects the methods below, which use _innerText() unchecked.
void* HiddenTextAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface)
        return _innerText() ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
    return _inner->interface_cast(type);
}

// Selection and cursor offsets pass through without conversion, since a mask has one character for
// each character of the text: offset 3 means the same place in both.
void HiddenTextAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    _innerText()->selection(selectionIndex, startOffset, endOffset);
}
int HiddenTextAccessible::selectionCount() const { return _innerText()->selectionCount(); }
void HiddenTextAccessible::addSelection(int startOffset, int endOffset) {
    _innerText()->addSelection(startOffset, endOffset);
}
void HiddenTextAccessible::removeSelection(int selectionIndex) { _innerText()->removeSelection(selectionIndex); }
void HiddenTextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    _innerText()->setSelection(selectionIndex, startOffset, endOffset);
}
int HiddenTextAccessible::cursorPosition() const { return _innerText()->cursorPosition(); }
void HiddenTextAccessible::setCursorPosition(int position) { _innerText()->setCursorPosition(position); }

// Limits the range to the mask, and a negative end means up to its end. With six characters, (2,
// -1) gives four masks, (-3, 2) gives two, and (4, 2) gives none because the end is raised to the
// start.
QString HiddenTextAccessible::text(int startOffset, int endOffset) const {
    if (!_hides()) return _innerText()->text(startOffset, endOffset);
    const QString shown = shownText(_input);
    const int start = std::clamp(startOffset, 0, int(shown.size()));
    const int end = endOffset < 0 ? int(shown.size()) : std::clamp(endOffset, start, int(shown.size()));
    return shown.mid(start, end - start);
}

// The boundaries of a hidden text are found in its mask (the base class reads text() and
// characterCount(), which give the mask).
QString HiddenTextAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                               int* endOffset) const {
    // Naming the base class calls its version directly; a plain call would land in this override
    // again. Searching the mask also keeps the word boundaries of the real text from showing.
    if (!_hides()) return _innerText()->textBeforeOffset(offset, boundaryType, startOffset, endOffset);
    return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
}

QString HiddenTextAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                              int* endOffset) const {
    if (!_hides()) return _innerText()->textAfterOffset(offset, boundaryType, startOffset, endOffset);
    return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset, endOffset);
}

QString HiddenTextAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                           int* endOffset) const {
    if (!_hides()) return _innerText()->textAtOffset(offset, boundaryType, startOffset, endOffset);
    return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
}

// Has to agree with text(), since the boundary searches use both; it is 0 for an input without
// echo.
int HiddenTextAccessible::characterCount() const {
    return _hides() ? int(shownText(_input).size()) : _innerText()->characterCount();
}

QRect HiddenTextAccessible::characterRect(int offset) const { return _innerText()->characterRect(offset); }
int HiddenTextAccessible::offsetAtPoint(const QPoint& point) const { return _innerText()->offsetAtPoint(point); }
void HiddenTextAccessible::scrollToSubstring(int startIndex, int endIndex) {
    _innerText()->scrollToSubstring(startIndex, endIndex);
}
QString HiddenTextAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    return _innerText()->attributes(offset, startOffset, endOffset);
}
