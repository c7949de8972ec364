#pragma once

#include "kit/context_link.h"

#include <QtQml/qqmlregistration.h>
#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class ConversationController;

class ChatContext;

// The input area of a conversation: the text being typed (kept per chat for the run), its byte
// and part counts at the chosen glyph compression level, sending part by part four seconds apart,
// the compression level button and a picture's address added to the text after its upload.
// Everything it needs from outside comes through its ports, so tests drive it without drawing.
class ComposerController : public QObject, public ContextLink<ChatContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    Q_PROPERTY(ConversationController* conversation READ conversation WRITE setConversation NOTIFY conversationChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int cursorPosition READ cursorPosition WRITE setCursorPosition NOTIFY cursorPositionChanged)
    Q_PROPERTY(int level READ level WRITE setLevel NOTIFY levelChanged)
    Q_PROPERTY(bool canSend READ canSend WRITE setCanSend NOTIFY canSendChanged)
    Q_PROPERTY(int byteCount READ byteCount NOTIFY shapeChanged)
    Q_PROPERTY(int partCount READ partCount NOTIFY shapeChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY shapeChanged)
    Q_PROPERTY(bool counterError READ counterError NOTIFY shapeChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY shapeChanged)
    Q_PROPERTY(bool sendEnabled READ sendEnabled NOTIFY shapeChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY canSendChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY progressChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY uploadingChanged)
    Q_PROPERTY(bool canAttach READ canAttach NOTIFY portsChanged)
    Q_PROPERTY(int zipLevel READ zipLevel NOTIFY levelChanged)
    Q_PROPERTY(QString zipTooltip READ zipTooltip NOTIFY levelChanged)

public:
    // One part handed to the conversation: true when it went to sending.
    using SendStep = std::function<QFuture<bool>(const QString& part, bool first)>;
    // Runs `then` after the pause (the composer's own pacing; tests give a fake clock).
    using Delay = std::function<void(std::chrono::milliseconds pause, QObject* context, std::function<void()> then)>;

    struct Ports {
        std::function<QString(const QString& chatId)> draft;
        std::function<void(const QString& chatId, const QString& text)> setDraft;
        // Stores "chat.glyphZipLevel".
        std::function<void(int level)> writeLevel;
        // Whether the radio can send, read when sending starts.
        std::function<bool()> canSendNow;
        SendStep send;
        Delay delay;
        // Uploads a picture file and gives its address; fails with the error's text (a
        // std::exception or ImageError). Empty when there is no image service.
        std::function<QFuture<QString>(const QString& path)> upload;
    };

    static constexpr std::chrono::milliseconds partPause{4000};
    static constexpr std::chrono::milliseconds refocusPause{400};

    explicit ComposerController(QObject* parent = nullptr);
    ComposerController(Ports ports, QObject* parent = nullptr);

    const QString& chatId() const { return _chatId; }
    void setChatId(const QString& chatId);
    ConversationController* conversation() const { return _conversation; }
    void setConversation(ConversationController* conversation);
    const QString& text() const { return _text; }
    void setText(const QString& text);
    // Where the field's cursor is. The field tells each move; where the composer changes the text
    // itself (a picture's address added, a sent text taken out), it moves the cursor to where that
    // change leaves it, and the field follows.
    int cursorPosition() const { return _cursor; }
    void setCursorPosition(int position);
    int level() const { return _level; }
    void setLevel(int level);
    bool canSend() const { return _canSend; }
    void setCanSend(bool canSend);

    // The trimmed text compressed at the level.
    QString outgoing() const;
    QStringList parts() const;
    // The outgoing text's UTF-8 length and the messages it goes out in, as measured once for the
    // text and level (see Shape).
    int byteCount() const { return _shape.bytes; }
    int partCount() const { return _shape.parts; }
    QString counterText() const;
    bool counterError() const { return _shape.parts > maxParts; }
    bool valid() const { return _shape.parts >= 1 && _shape.parts <= maxParts; }
    bool sendEnabled() const { return _canSend && valid() && !sending(); }
    QString hint() const;
    bool sending() const { return _total > 0; }
    QString progressText() const;
    bool uploading() const { return _uploading; }
    bool canAttach() const { return bool(_ports.upload); }
    int zipLevel() const;
    QString zipTooltip() const;

    static constexpr int maxParts = 5;

    // What a text takes as it goes out: the UTF-8 length of the outgoing text and the messages it
    // is split into, more than maxParts told as maxParts + 1 (not counted further). A text that
    // may fit in maxParts messages is measured whole, exactly as it is sent. One that certainly
    // does not (more non-blank characters than maxParts messages can carry) is measured only as
    // far as that was certain: its bytes are then those of the outgoing text up to there, at most
    // the whole one's (only "too long" is shown for it).
    struct Shape {
        int bytes = 0;
        int parts = 0;
        // The characters of the text that were measured (compressed, and split when it may fit).
        qsizetype measured = 0;
    };
    static Shape shapeOf(const QString& text, int level);
    // Counter text for the byte and part counts; empty for an empty text.
    static QString counterTextFor(int bytes, int parts);
    // The level a tap on the level button stores: (level + 1) modulo 4, never negative.
    static int nextZipLevel(int level);
    // The text with the picture address added: directly after a blank or line break (or into an
    // empty text), otherwise after one blank.
    static QString withAddress(const QString& text, const QString& address);
    // The field's text once `sent` (the field's text when sending began) has gone out whole. When
    // the field still begins with it (white space at its end aside: that was not sent), what was
    // typed after it, without the white space it begins with; empty when nothing was. Otherwise
    // the user changed what was sent, and the text stays as it is.
    static QString afterSent(const QString& text, const QString& sent);

    // Enter without modifiers: sends when the text is valid and the radio can send.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void cycleZip();
    // Uploads the picture file and adds its address to the text.
    Q_INVOKABLE void attachFile(const QString& path);
    // A file dialog closed without a file: the field gets the focus back a little later.
    Q_INVOKABLE void pickerClosed();

signals:
    void chatIdChanged();
    void conversationChanged();
    void textChanged();
    void cursorPositionChanged();
    void levelChanged();
    void canSendChanged();
    void shapeChanged();
    void progressChanged();
    void uploadingChanged();
    void portsChanged();
    // The page shows a toast: kind 0 information, 1 success, 2 error.
    void toast(const QString& text, int kind);
    void focusRequested();
    void blurRequested();

private:
    void contextSet() override;
    void _usePorts(Ports ports);
    void _sendFrom(int index);
    void _finish();
    void _refocusLater();
    void _moveCursor(int position);
    // Measures the text at the level again; true when what it takes changed.
    bool _measure();

    Ports _ports;
    bool _ownPorts = false;
    QString _chatId;
    ConversationController* _conversation = nullptr;
    QString _text;
    int _cursor = 0;
    int _level = 0;
    bool _canSend = false;
    Shape _shape;
    // The sequence under way.
    QStringList _sendingParts;
    QString _sentText;
    int _sent = 0;
    int _total = 0;
    bool _uploading = false;
};
