#include "app/journal_file.h"

#include "app/journal_file_error.h"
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

// Appends one batch. The size check counts the batch in UTF-16 units, not in its UTF-8 bytes, so
// the file may end a little above the limit; a batch larger than the limit still goes whole into
// a new file. Failures end the write quietly.
void _write(const QString& folder, const QString& text) {
    if (!QDir().mkpath(folder)) {
        return;
    }
    const QDir dir(folder);
    const QString current = dir.filePath(_currentName);
    const QFileInfo info(current);
    if (info.exists() && info.size() + text.size() > JournalFile::maxBytes) {
        const QString previous = dir.filePath(_previousName);
        if (QFile::exists(previous) && !QFile::remove(previous)) {
            return;
        }
        if (!QFile::rename(current, previous)) {
            return;
        }
    }
    // The journal tells who was heard and when: like the databases, it is its owner's only, also
    // when an older run left it readable by others.
    if (!privatefile::create(current) || !privatefile::restrictToOwner(current)) {
        return;
    }
    QFile file(current);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return;
    }
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        return;
    }
    _syncToDisk(file);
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
    connect(&_flushTimer, &QTimer::timeout, this, [this] { flush(); });
    if (auto* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { flush().waitForFinished(); });
    }
}

JournalFile::~JournalFile() { _disk.waitForDone(); }

QString JournalFile::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/logs");
}

void JournalFile::add(const JournalLine& line) {
    _buffer += line.fileLine();
    _buffer += QLatin1Char('\n');
    if (!_flushTimer.isActive()) {
        _flushTimer.start();
    }
}

QFuture<void> JournalFile::flush() {
    _flushTimer.stop();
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
    flush();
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
