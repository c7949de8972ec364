#pragma once

#include "connection/ui/journal_model.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

// The journal screen's text: the rows of a JournalModel written into the document of one text
// item, a paragraph a row in the colour of its kind, so that the user selects and copies across
// lines as in any text. It follows the model's row changes (appended lines, lines dropped at
// the front, a new filter); a selection held meanwhile moves with its text. Emoji in a line are
// written in `emojiFamily` (the colour emoji font), as the chat draws them.
class JournalDocument : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(JournalModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QColor appColor MEMBER _appColor WRITE setAppColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor radioColor MEMBER _radioColor WRITE setRadioColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor nodeColor MEMBER _nodeColor WRITE setNodeColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor errorColor MEMBER _errorColor WRITE setErrorColor NOTIFY colorsChanged)
    Q_PROPERTY(QString emojiFamily MEMBER _emojiFamily WRITE setEmojiFamily NOTIFY colorsChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY lineCountChanged)

public:
    using QObject::QObject;

    JournalModel* model() const { return _model; }
    void setModel(JournalModel* model);
    QQuickTextDocument* document() const { return _document; }
    void setDocument(QQuickTextDocument* document);
    // For tests and hosts without a text item.
    void setTextDocument(QTextDocument* document);
    void setAppColor(const QColor& color);
    void setRadioColor(const QColor& color);
    void setNodeColor(const QColor& color);
    void setErrorColor(const QColor& color);
    void setEmojiFamily(const QString& family);

    int lineCount() const { return _lines; }
    QColor colorOf(const QString& kind) const;

    // The plain text from `start` to `end` (document positions, either order): the lines joined
    // by "\n", without the paragraph marks a rich text selection carries.
    Q_INVOKABLE QString plainText(int start, int end) const;
    // Puts plainText(start, end) on the clipboard; nothing when the range is empty.
    Q_INVOKABLE void copy(int start, int end) const;

signals:
    void modelChanged();
    void documentChanged();
    void colorsChanged();
    void lineCountChanged();

private:
    void _rebuild();
    void _insert(int first, int last);
    void _remove(int first, int last);
    void _insertLine(QTextCursor& cursor, const QString& text, const QTextCharFormat& format) const;
    void _setColor(QColor& slot, const QColor& color);

    QPointer<JournalModel> _model;
    QPointer<QQuickTextDocument> _document;
    QPointer<QTextDocument> _text;
    QColor _appColor{Qt::darkCyan};
    QColor _radioColor{Qt::darkGray};
    QColor _nodeColor{Qt::black};
    QColor _errorColor{Qt::red};
    QString _emojiFamily;
    int _lines = 0;
};
