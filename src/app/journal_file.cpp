#include "app/journal_file.h"

#include "app/journal_file_error.h"
#include "core/async/future_outcome.h"
#include "store/sql/private_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QStandardPaths>

#include <memory>
#include <utility>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

const QString _currentName = QStringLiteral("journal.log");
const QString _previousName = QStringLiteral("journal.1.log");

// Pushes what was written down to the disk, not only to the system's cache.
bool _syncToDisk(QFile& file) {
    if (!file.flush()) {
        return false;
    }
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

// Appends the bytes to the file and pushes them to the disk; false when that failed.
bool _append(const QString& path, const char* bytes, qsizetype size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return false;
    }
    if (file.write(bytes, size) != size) {
        return false;
    }
    return _syncToDisk(file);
}

// Appends one batch, line by line: a line that would take the file past the limit (its bytes and
// the line's UTF-16 units) first moves it to the previous generation. So a file passes the limit
// by its last line at most; a single line longer than the limit goes whole into a new file.
// Failures end the write quietly.
void _write(const QString& folder, const QString& text) {
    if (!QDir().mkpath(folder)) {
        return;
    }
    const QDir dir(folder);
    const QString current = dir.filePath(_currentName);
    const QString previous = dir.filePath(_previousName);
    // The journal tells who was heard and when: like the databases, both generations are their
    // owner's only, also when an older run left them readable by others.
    if (QFile::exists(previous) && !privatefile::restrictToOwner(previous)) {
        return;
    }
    const QByteArray bytes = text.toUtf8();
    const QFileInfo info(current);
    qint64 size = info.exists() ? info.size() : 0;
    qsizetype unit = 0;  // where the next line starts in `text`
    qsizetype byte = 0;  // and in `bytes`
    while (byte < bytes.size()) {
        // The lines that fit into the file as it is.
        const qsizetype firstByte = byte;
        while (byte < bytes.size()) {
            const qsizetype unitEnd = text.indexOf(QLatin1Char('\n'), unit);
            const qsizetype byteEnd = bytes.indexOf('\n', byte);
            const qsizetype units = (unitEnd < 0 ? text.size() : unitEnd + 1) - unit;
            const qsizetype lineBytes = (byteEnd < 0 ? bytes.size() : byteEnd + 1) - byte;
            if (size > 0 && size + units > JournalFile::maxBytes) {
                break;
            }
            size += lineBytes;
            unit += units;
            byte += lineBytes;
        }
        if (byte == firstByte) {
            // The next line does not fit: the file becomes the previous generation.
            if (QFile::exists(previous) && !QFile::remove(previous)) {
                return;
            }
            if (!QFile::rename(current, previous)) {
                return;
            }
            size = 0;
            continue;
        }
        if (!privatefile::create(current) || !privatefile::restrictToOwner(current)) {
            return;
        }
        if (!_append(current, bytes.constData() + firstByte, byte - firstByte)) {
            return;
        }
    }
}

// Reads one generation whole; a missing file reads as nothing.
QString _read(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw JournalFileError(QStringLiteral("не удалось прочитать ") + QDir::toNativeSeparators(path) +
                               QStringLiteral(": ") + file.errorString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw JournalFileError(QStringLiteral("не удалось прочитать ") + QDir::toNativeSeparators(path) +
                               QStringLiteral(": ") + file.errorString());
    }
    return QString::fromUtf8(bytes);
}

}  // namespace

JournalFile::JournalFile(QString folder, std::chrono::milliseconds flushDelay, QObject* parent)
    : QObject(parent), _folder(std::move(folder)), _writeChain(QtFuture::makeReadyFuture()) {
    // One disk thread: writes and reads run one after another, in the order they were queued.
    _disk.setMaxThreadCount(1);
    _disk.setExpiryTimeout(-1);
    _flushTimer.setSingleShot(true);
    _flushTimer.setInterval(flushDelay);
    connect(&_flushTimer, &QTimer::timeout, this, [this] { ignoreOutcome(flush()); });
    if (auto* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { flush().waitForFinished(); });
    }
}

JournalFile::~JournalFile() { _disk.waitForDone(); }

QString JournalFile::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/logs");
}

void JournalFile::add(const JournalLine& line) {
    if (_last && line.kind() == _last->kind() && line.fileText() == _last->fileText()) {
        ++_repeats;
        _lastRepeat = line.time();
    } else {
        _closeRepeats();
        _buffer += line.fileLine();
        _buffer += QLatin1Char('\n');
        _last = line;
    }
    if (!_flushTimer.isActive()) {
        _flushTimer.start();
    }
}

void JournalFile::_closeRepeats() {
    if (_repeats == 0) {
        return;
    }
    _buffer +=
        JournalLine(_lastRepeat, _last->kind(), JournalLine::withRepeats(_last->fileText(), _repeats)).fileLine();
    _buffer += QLatin1Char('\n');
    _repeats = 0;
}

QFuture<void> JournalFile::flush() {
    _flushTimer.stop();
    _closeRepeats();
    if (_buffer.isEmpty()) {
        return _writeChain;
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    _writeChain = promise->future();
    _disk.start([promise, folder = _folder, text = std::exchange(_buffer, QString())] {
        _write(folder, text);
        promise->finish();
    });
    return _writeChain;
}

QFuture<QString> JournalFile::readAll() {
    // The disk thread runs the write before the read queued after it.
    ignoreOutcome(flush());
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    QFuture<QString> answer = promise->future();
    _disk.start([promise, folder = _folder] {
        const QDir dir(folder);
        try {
            promise->addResult(_read(dir.filePath(_previousName)) + _read(dir.filePath(_currentName)));
        } catch (const JournalFileError& error) {
            promise->setException(error);
        }
        promise->finish();
    });
    return answer;
}
