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

namespace {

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
        emit textChanged();
        emit shapeChanged();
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
    emit textChanged();
    emit shapeChanged();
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
    emit levelChanged();
    emit shapeChanged();
}

void ComposerController::setCanSend(bool canSend) {
    if (canSend == _canSend) return;
    _canSend = canSend;
    emit canSendChanged();
    emit shapeChanged();
}

QString ComposerController::outgoing() const { return GlyphZip::apply(_text.trimmed(), _level); }

QStringList ComposerController::parts() const { return MessageSplit::split(outgoing()); }

int ComposerController::byteCount() const { return messageBytes(outgoing()); }

bool ComposerController::valid() const {
    const qsizetype count = parts().size();
    return count >= 1 && count <= maxParts;
}

QString ComposerController::counterTextFor(int bytes, int parts) {
    if (bytes <= 0) return {};
    if (parts > maxParts) return QStringLiteral("Слишком длинно: больше 5 сообщений");
    if (parts <= 1) return QStringLiteral("%1 / %2").arg(bytes).arg(maxMessageBytes);
    return QStringLiteral("%1 байт · уйдёт %2 сообщениями").arg(bytes).arg(parts);
}

QString ComposerController::counterText() const {
    const QStringList all = parts();
    return counterTextFor(messageBytes(outgoing()), int(all.size()));
}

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
