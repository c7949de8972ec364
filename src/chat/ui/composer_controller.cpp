#include "chat/ui/composer_controller.h"

#include "chat/glyph_zip.h"
#include "chat/ui/chat_context.h"
#include "chat/ui/conversation_controller.h"
#include "core/async/future_outcome.h"
#include "mesh/message_bytes.h"
#include "mesh/message_split.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// Every non-blank character of the outgoing text goes out in one of its parts (a split drops only
// the blanks at its cuts), and a part of a split text carries at most this many bytes of it: the
// shortest number in front, "[k/n] ", takes six. Compression puts one UTF-16 unit in the place of
// each, a blank for a blank and a non-blank for a non-blank, and every non-blank unit takes at
// least one byte in UTF-8. So a text with more non-blank units than maxParts parts can carry goes
// out in more than maxParts messages at every level, whatever the rest of it is.
constexpr int partTextBytes = maxMessageBytes - 6;
constexpr qsizetype mostNonBlank = qsizetype(ComposerController::maxParts) * partTextBytes;

void defaultDelay(std::chrono::milliseconds pause, QObject* context, std::function<void()> then) {
    QTimer::singleShot(pause, context, std::move(then));
}

}  // namespace

ComposerController::ComposerController(QObject* parent) : ComposerController(Ports(), parent) {}

ComposerController::ComposerController(Ports ports, QObject* parent) : QObject(parent), ContextLink(nullptr) {
    _usePorts(std::move(ports));
}

void ComposerController::contextSet() { _usePorts(context()->composerPorts()); }

void ComposerController::_usePorts(Ports ports) {
    _ports = std::move(ports);
    if (!_ports.delay) _ports.delay = defaultDelay;
    emit portsChanged();
}

void ComposerController::setChatId(const QString& chatId) {
    if (chatId == _chatId) return;
    _chatId = chatId;
    emit chatIdChanged();
    // Each chat has its own unsent text.
    const QString draft = _ports.draft ? _ports.draft(chatId) : QString();
    if (draft != _text) {
        _text = draft;
        const bool reshaped = _measure();
        emit textChanged();
        if (reshaped) emit shapeChanged();
    }
}

void ComposerController::setConversation(ConversationController* conversation) {
    if (conversation == _conversation) return;
    _conversation = conversation;
    emit conversationChanged();
}

void ComposerController::setText(const QString& text) {
    if (text == _text) return;
    _text = text;
    if (_ports.setDraft && !_chatId.isEmpty()) _ports.setDraft(_chatId, text);
    const bool reshaped = _measure();
    emit textChanged();
    if (reshaped) emit shapeChanged();
}

void ComposerController::setCursorPosition(int position) {
    if (position == _cursor) return;
    _cursor = position;
    emit cursorPositionChanged();
}

void ComposerController::_moveCursor(int position) { setCursorPosition(std::clamp(position, 0, int(_text.size()))); }

void ComposerController::setLevel(int level) {
    if (level == _level) return;
    _level = level;
    const bool reshaped = _measure();
    emit levelChanged();
    if (reshaped) emit shapeChanged();
}

bool ComposerController::_measure() {
    const Shape shape = shapeOf(_text, _level);
    const bool changed = shape.bytes != _shape.bytes || shape.parts != _shape.parts;
    _shape = shape;
    return changed;
}

ComposerController::Shape ComposerController::shapeOf(const QString& text, int level) {
    qsizetype nonBlank = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text.at(at).isSpace() || ++nonBlank <= mostNonBlank) continue;
        // Certainly more than maxParts: the rest is not looked at. A surrogate pair stays whole.
        qsizetype end = at + 1;
        if (end < text.size() && text.at(at).isHighSurrogate() && text.at(end).isLowSurrogate()) ++end;
        return {messageBytes(GlyphZip::apply(text.first(end).trimmed(), level)), maxParts + 1, end};
    }
    const QString outgoing = GlyphZip::apply(text.trimmed(), level);
    const int parts = int(MessageSplit::split(outgoing).size());
    return {messageBytes(outgoing), std::min(parts, maxParts + 1), text.size()};
}

void ComposerController::setCanSend(bool canSend) {
    if (canSend == _canSend) return;
    _canSend = canSend;
    emit canSendChanged();
    emit shapeChanged();
}

QString ComposerController::outgoing() const { return GlyphZip::apply(_text.trimmed(), _level); }

QStringList ComposerController::parts() const { return MessageSplit::split(outgoing()); }

QString ComposerController::counterTextFor(int bytes, int parts) {
    if (bytes <= 0) return {};
    if (parts > maxParts) return QStringLiteral("Слишком длинно: больше 5 сообщений");
    if (parts <= 1) return QStringLiteral("%1 / %2").arg(bytes).arg(maxMessageBytes);
    return QStringLiteral("%1 байт · уйдёт %2 сообщениями").arg(bytes).arg(parts);
}

QString ComposerController::counterText() const { return counterTextFor(_shape.bytes, _shape.parts); }

QString ComposerController::hint() const {
    return _canSend ? QStringLiteral("Сообщение") : QStringLiteral("Подключитесь к ноде, чтобы писать");
}

QString ComposerController::progressText() const {
    return sending() ? QStringLiteral("%1/%2").arg(_sent).arg(_total) : QString();
}

int ComposerController::zipLevel() const { return std::clamp(_level, 0, 3); }

QString ComposerController::zipTooltip() const {
    static const char* const tips[] = {"GlyphZip выключен", "Уровень 1: безопасные замены",
                                       "Уровень 2: + похожие символы", "Уровень 3: максимальное сжатие"};
    return QString::fromUtf8(tips[zipLevel()]);
}

int ComposerController::nextZipLevel(int level) {
    // Counted wide: the stored text may be the largest int, whose next one does not fit.
    const int next = int((qint64(level) + 1) % 4);
    return next < 0 ? next + 4 : next;
}

QString ComposerController::withAddress(const QString& text, const QString& address) {
    if (text.isEmpty() || text.endsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char('\n')) ||
        text.endsWith(QLatin1Char('\t')) || text.endsWith(QLatin1Char('\r')))
        return text + address;
    return text + QLatin1Char(' ') + address;
}

QString ComposerController::afterSent(const QString& text, const QString& sent) {
    qsizetype sentEnd = sent.size();
    while (sentEnd > 0 && sent.at(sentEnd - 1).isSpace()) --sentEnd;
    if (!text.startsWith(QStringView(sent).first(sentEnd))) return text;
    // The blanks and line breaks that parted the next text from the sent one go with it (a text
    // goes out trimmed: they would not be sent either).
    qsizetype start = sentEnd;
    while (start < text.size() && text.at(start).isSpace()) ++start;
    return text.mid(start);
}

void ComposerController::cycleZip() {
    if (_ports.writeLevel) _ports.writeLevel(nextZipLevel(_level));
}

void ComposerController::submit() {
    if (sending() || !valid()) return;
    const bool radioReady = _ports.canSendNow ? _ports.canSendNow() : _canSend;
    if (!radioReady) return;
    _sendingParts = parts();
    _sentText = _text;
    _sent = 0;
    _total = int(_sendingParts.size());
    emit progressChanged();
    emit shapeChanged();
    _sendFrom(0);
}

void ComposerController::_sendFrom(int index) {
    if (index >= _sendingParts.size()) {
        _finish();
        return;
    }
    QPointer<ComposerController> self(this);
    auto sendPart = [self, index] {
        if (!self) return;  // the composer went away: the rest is not sent, the text stays a draft
        const QString& part = self->_sendingParts.at(index);
        QFuture<bool> answer;
        if (self->_conversation)
            answer = self->_conversation->sendPart(part, index == 0);
        else if (self->_ports.send)
            answer = self->_ports.send(part, index == 0);
        else
            answer = QtFuture::makeReadyFuture(false);
        onOutcome(answer, self.data(), [self, index](std::optional<bool> handed, const std::exception_ptr&) {
            if (!handed.value_or(false)) {
                self->_finish();
                return;
            }
            ++self->_sent;
            emit self->progressChanged();
            self->_sendFrom(index + 1);
        });
    };
    if (index == 0)
        sendPart();
    else
        _ports.delay(partPause, this, sendPart);
}

void ComposerController::_finish() {
    const int sent = _sent;
    const int total = _total;
    _total = 0;
    _sent = 0;
    _sendingParts.clear();
    emit progressChanged();
    emit shapeChanged();
    if (sent == total && total > 0) {
        // Only the text that was sent is taken out: the field stays editable while the parts go
        // out, and what was typed meanwhile is kept, the cursor where it was in it.
        const QString kept = afterSent(_text, _sentText);
        if (kept != _text) {
            const int cursor = _cursor - int(_text.size() - kept.size());
            setText(kept);
            _moveCursor(cursor);
        }
    } else if (sent > 0) {
        emit toast(QStringLiteral("Отправлено %1 из %2").arg(sent).arg(total), 0);
    }
    _sentText.clear();
    emit focusRequested();
}

void ComposerController::attachFile(const QString& chosen) {
    if (!_ports.upload) return;
    // The file dialog gives an address; tests and callers may give a path.
    const QString path = chosen.startsWith(QLatin1String("file:")) ? QUrl(chosen).toLocalFile() : chosen;
    emit blurRequested();
    if (path.isEmpty()) {
        pickerClosed();
        return;
    }
    _uploading = true;
    emit uploadingChanged();
    QPointer<ComposerController> self(this);
    onOutcome(_ports.upload(path), this, [self](std::optional<QString> address, const std::exception_ptr& failure) {
        if (address) {
            self->setText(withAddress(self->_text, *address));
            self->_moveCursor(int(self->_text.size()));
            emit self->toast(QStringLiteral("Картинка загружена, хранится 3 дня"), 1);
        } else {
            emit self->toast(failureMessage(failure), 2);
        }
        self->_uploading = false;
        emit self->uploadingChanged();
        self->_refocusLater();
    });
}

void ComposerController::pickerClosed() { _refocusLater(); }

void ComposerController::_refocusLater() {
    QPointer<ComposerController> self(this);
    _ports.delay(refocusPause, this, [self] {
        if (self) emit self->focusRequested();
    });
}
