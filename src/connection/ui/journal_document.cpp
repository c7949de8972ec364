/*
 * Mirrors a list model into a text document and reads ranges of it back as plain text. A changed
 * model, document, colour or emoji font leads to _rebuild, which writes everything again, while
 * inserted and removed rows edit just their own paragraphs through _insert and _remove. These
 * three keep _lines equal to the number of rows written, which also tells an empty document from
 * one holding a single empty line. Model and document are held by guarded pointers, and either may
 * be absent.
 */
#include "connection/ui/journal_document.h"

#include "connection/ui/journal_model.h"
#include "kit/kit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>

void JournalDocument::setModel(JournalModel* model) {
    if (model == _model) return;
    // Without this the old model's row changes would still edit the text written from the new one.
    if (_model) disconnect(_model, nullptr, this, nullptr);
    _model = model;
    if (_model) {
        connect(_model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { _insert(first, last); });
        connect(_model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex&, int first, int last) { _remove(first, last); });
        connect(_model, &QAbstractItemModel::modelReset, this, &JournalDocument::_rebuild);
        connect(_model, &QAbstractItemModel::dataChanged, this, &JournalDocument::_rebuild);
        // A QPointer is cleared before destroyed is emitted, so the rebuild sees no model and
        // empties the text.
        connect(_model, &QObject::destroyed, this, &JournalDocument::_rebuild);
    }
    _rebuild();
    emit modelChanged();
}

void JournalDocument::setDocument(QQuickTextDocument* document) {
    if (document == _document) return;
    _document = document;
    setTextDocument(document ? document->textDocument() : nullptr);
    emit documentChanged();
}

void JournalDocument::setTextDocument(QTextDocument* document) {
    _text = document;
    // The journal is read, never edited: no undo history to grow with every line.
    if (_text) _text->setUndoRedoEnabled(false);
    _rebuild();
}

void JournalDocument::_setColor(QColor& slot, const QColor& color) {
    if (slot == color) return;
    slot = color;
    // Colours are written into the character formats, so lines already in the document change only
    // by being written again.
    _rebuild();
    emit colorsChanged();
}

void JournalDocument::setAppColor(const QColor& color) { _setColor(_appColor, color); }
void JournalDocument::setRadioColor(const QColor& color) { _setColor(_radioColor, color); }
void JournalDocument::setNodeColor(const QColor& color) { _setColor(_nodeColor, color); }
void JournalDocument::setErrorColor(const QColor& color) { _setColor(_errorColor, color); }

void JournalDocument::setEmojiFamily(const QString& family) {
    if (family == _emojiFamily) return;
    _emojiFamily = family;
    _rebuild();
    emit colorsChanged();
}

QColor JournalDocument::colorOf(const QString& kind) const {
    if (kind == QLatin1String("app")) return _appColor;
    if (kind == QLatin1String("radio")) return _radioColor;
    if (kind == QLatin1String("error")) return _errorColor;
    return _nodeColor;
}

void JournalDocument::_rebuild() {
    if (!_text) return;
    _text->clear();
    const int before = _lines;
    // Zeroed before _insert, which compares row numbers with _lines to choose between appending
    // and inserting.
    _lines = 0;
    const int rows = _model ? _model->rowCount() : 0;
    if (rows > 0)
        _insert(0, rows - 1);
    else if (before != 0)
        emit lineCountChanged();
}

// Rows map to paragraphs one to one; the document of no rows is empty.
void JournalDocument::_insert(int first, int last) {
    if (!_text || !_model || first > last) return;
    QTextCursor cursor(_text);
    cursor.beginEditBlock();
    // Rows at the end are appended, each after a paragraph break: with 3 lines, rows 3 to 4 make
    // 5. Before an existing line, each row is written and then followed by a break, which pushes
    // that line down.
    const bool atEnd = first >= _lines;
    if (atEnd)
        cursor.movePosition(QTextCursor::End);
    else
        cursor.setPosition(_text->findBlockByNumber(first).position());
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = _model->index(row);
        QTextCharFormat format;
        format.setForeground(colorOf(_model->data(index, JournalModel::KindRole).toString()));
        // Expected to hold no line break: insertText would turn one into a further paragraph, and
        // block numbers would no longer match rows.
        const QString text = _model->data(index, JournalModel::TextRole).toString();
        if (atEnd) {
            // A new paragraph after the last one, except for the very first line.
            if (_lines > 0 || row > first) cursor.insertBlock();
            _insertLine(cursor, text, format);
        } else {
            _insertLine(cursor, text, format);
            cursor.insertBlock();
        }
    }
    cursor.endEditBlock();
    _lines += last - first + 1;
    emit lineCountChanged();
}

// The line in its format; its emoji, each a run of emoji parts, in the emoji font.
void JournalDocument::_insertLine(QTextCursor& cursor, const QString& text, const QTextCharFormat& format) const {
    if (_emojiFamily.isEmpty()) {
        cursor.insertText(text, format);
        return;
    }
    QTextCharFormat emoji = format;
    emoji.setFontFamilies(QStringList{_emojiFamily});
    qsizetype start = 0;
    bool inEmoji = false;
    // Walks by code point and writes out a run whenever its type changes: in "Hi 😀!" units 0 to 2
    // go out in the plain format, 3 to 4 in the emoji one, and the rest after the loop.
    for (qsizetype i = 0; i < text.size();) {
        const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size()
                               ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                               : char32_t(text.at(i).unicode());
        // A joiner or selector alone does not start an emoji.
        const bool part = kit::isEmojiPart(c) && (inEmoji || (c != 0x200D && c != 0xFE0F && c != 0x20E3));
        if (part != inEmoji) {
            if (i > start) cursor.insertText(text.mid(start, i - start), inEmoji ? emoji : format);
            start = i;
            inEmoji = part;
        }
        i += c > 0xFFFF ? 2 : 1;
    }
    if (text.size() > start) cursor.insertText(text.mid(start), inEmoji ? emoji : format);
}

void JournalDocument::_remove(int first, int last) {
    // rowsRemoved arrives after the model has dropped its rows, so the range is checked against
    // _lines, not against the model.
    if (!_text || first > last || first >= _lines) return;
    last = std::min(last, _lines - 1);
    const int count = last - first + 1;
    if (count >= _lines) {
        _text->clear();
        _lines = 0;
        emit lineCountChanged();
        return;
    }
    QTextCursor cursor(_text);
    cursor.beginEditBlock();
    if (last + 1 < _lines) {
        // The paragraphs with the mark that ends them.
        cursor.setPosition(_text->findBlockByNumber(first).position());
        cursor.setPosition(_text->findBlockByNumber(last + 1).position(), QTextCursor::KeepAnchor);
    } else {
        // The last paragraphs with the mark before them.
        const QTextBlock before = _text->findBlockByNumber(first - 1);
        cursor.setPosition(before.position() + before.length() - 1);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
    cursor.endEditBlock();
    _lines -= count;
    emit lineCountChanged();
}

QString JournalDocument::plainText(int start, int end) const {
    if (!_text) return {};
    if (start > end) std::swap(start, end);
    // characterCount includes the final paragraph mark, which a cursor cannot pass: "ab" and "cd"
    // count 6, so the last position is 5. An empty document gives 0, and the result is empty.
    const int size = _text->characterCount() - 1;
    start = std::clamp(start, 0, size);
    end = std::clamp(end, 0, size);
    if (start == end) return {};
    QTextCursor cursor(_text);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    // selectedText marks paragraph ends with U+2029 and line breaks with U+2028 instead of "\n".
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void JournalDocument::copy(int start, int end) const {
    const QString text = plainText(start, end);
    if (text.isEmpty()) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}
