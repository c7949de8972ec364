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

#include <functional>
#include <memory>
#include <utility>

namespace {

const QString _currentName = QStringLiteral("journal.log");
const QString _previousName = QStringLiteral("journal.1.log");

// Ends the file's last line when an earlier run stopped in the middle of one, so that the batch
// does not run on from it.
bool _endsMidLine(const QString& path, qint64 size) {
    if (size <= 0) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(size - 1)) return false;
    char last = '\n';
    return file.getChar(&last) && last != '\n';
}

// Appends one batch. When the file's bytes and the batch's UTF-16 units pass the limit, the file
// first becomes the previous generation, and the whole batch goes into a new file: a batch is never
// split, so a file passes the limit by the UTF-8 surplus of its last batch, and a batch longer than
// the limit goes whole into a new file. An empty file is not rotated: that would only replace the
// previous generation with nothing.
//
// The journal never writes through a link: a link where one of the files should be is removed (the
// file it points to stays as it was) and reported, and the file is made anew; something else that
// is not a regular file is reported and left alone. Other failures end the write quietly; an
// append that fails leaves no part of the batch in the file.
void _write(const QString& folder, const QString& text, const std::function<void(const QString&)>& report) {
    if (!QDir().mkpath(folder)) {
        return;
    }
    const QDir dir(folder);
    const QString current = dir.filePath(_currentName);
    const QString previous = dir.filePath(_previousName);
    bool canRotate = true;
    for (const QString& path : {current, previous}) {
        const QString shown = QDir::toNativeSeparators(path);
        switch (privatefile::kindOf(path)) {
            case privatefile::Kind::link:
                if (!QFile::remove(path)) {
                    report(QStringLiteral("Журнал: «%1» — ссылка, и удалить её не удалось; журнал в неё не пишется")
                               .arg(shown));
                    return;
                }
                report(QStringLiteral("Журнал: «%1» был ссылкой на другой файл; ссылка удалена, журнал пишется в "
                                      "новый файл")
                           .arg(shown));
                break;
            case privatefile::Kind::other:
                report(QStringLiteral("Журнал: «%1» — не обычный файл; журнал в него не пишется").arg(shown));
                if (path == current) return;
                canRotate = false;
                break;
            case privatefile::Kind::regular:
                // The journal tells who was heard and when: like the databases, both generations are
                // their owner's only, also when an older run left them readable by others.
                if (!privatefile::restrictToOwner(path)) return;
                break;
            case privatefile::Kind::missing:
                break;
        }
    }
    QByteArray bytes = text.toUtf8();
    const QFileInfo info(current);
    const qint64 size = info.exists() ? info.size() : 0;
    if (canRotate && size > 0 && size + text.size() > JournalFile::maxBytes) {
        // The file takes its owner-only mode with it (set above), whether or not anything is
        // written after it.
        if (QFile::exists(previous) && !QFile::remove(previous)) {
            return;
        }
        if (!QFile::rename(current, previous)) {
            return;
        }
    } else if (_endsMidLine(current, size)) {
        bytes.prepend('\n');
    }
    privatefile::append(current, bytes);
}

// Reads one generation whole; a missing file reads as nothing.
QString _read(const QString& path) {
    // A link is not the journal's: what it points to is not read into a report.
    const privatefile::Kind kind = privatefile::kindOf(path);
    if (kind == privatefile::Kind::missing || kind == privatefile::Kind::link) {
        return {};
    }
    QFile file(path);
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
    // Told on the journal file's own thread; the destructor waits for the disk thread, and a call
    // queued for an object that is gone is dropped.
    const auto report = [this](const QString& text) {
        QMetaObject::invokeMethod(
            this, [this, text] { _report(text); }, Qt::QueuedConnection);
    };
    _disk.start([promise, folder = _folder, text = std::exchange(_buffer, QString()), report] {
        _write(folder, text, report);
        promise->finish();
    });
    return _writeChain;
}

void JournalFile::_report(const QString& text) {
    if (_reported.contains(text)) return;
    _reported.insert(text);
    emit problem(text);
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
