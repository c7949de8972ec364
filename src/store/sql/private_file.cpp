#include "store/sql/private_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace privatefile {

namespace {

const QString _linkRefused = QStringLiteral("на этом месте ссылка, а не файл");
const QString _otherRefused = QStringLiteral("на этом месте не обычный файл");

}  // namespace

#ifdef Q_OS_UNIX

namespace {

constexpr mode_t _ownerOnly = S_IRUSR | S_IWUSR;

// Opens without following a link; a FIFO or device does not hold the call up.
int _openNoFollow(const QByteArray& name, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The text of a failed open: a link or something else than a file is named as such.
QString _openError(int error, const QString& path) {
    if (error == ELOOP) return _linkRefused;
    if (error == ENXIO || error == EISDIR) return _otherRefused;
    if (kindOf(path) == Kind::link) return _linkRefused;
    return qt_error_string(error);
}

bool _writeAll(int fd, const QByteArray& bytes, int* error) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = errno;
            return false;
        }
        done += n;
    }
    return true;
}

}  // namespace

Kind kindOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return Kind::missing;
    if (S_ISLNK(info.st_mode)) return Kind::link;
    return S_ISREG(info.st_mode) ? Kind::regular : Kind::other;
}

bool create(const QString& path) {
    // Made with its final mode: there is no moment when others may open it. O_EXCL does not
    // follow a link either: a link at the path fails with EEXIST, and is not taken for a file.
    const int fd = _openNoFollow(QFile::encodeName(path), O_WRONLY | O_CREAT | O_EXCL, _ownerOnly);
    if (fd >= 0) {
        // A umask may have taken the owner's own bits.
        const bool ok = ::fchmod(fd, _ownerOnly) == 0;
        ::close(fd);
        return ok;
    }
    return errno == EEXIST && kindOf(path) == Kind::regular;
}

bool restrictToOwner(const QString& path) {
    const int fd = _openNoFollow(QFile::encodeName(path), O_RDONLY);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok && (info.st_mode & 0777) != _ownerOnly) ok = ::fchmod(fd, _ownerOnly) == 0;
    ::close(fd);
    return ok;
}

QString append(const QString& path, const QByteArray& bytes) {
    const int fd = _openNoFollow(QFile::encodeName(path), O_WRONLY | O_APPEND | O_CREAT, _ownerOnly);
    if (fd < 0) return _openError(errno, path);
    const auto fail = [fd](const QString& reason) {
        ::close(fd);
        return reason;
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(qt_error_string(errno));
    if (!S_ISREG(info.st_mode)) return fail(_otherRefused);
    if ((info.st_mode & 0777) != _ownerOnly && ::fchmod(fd, _ownerOnly) != 0) return fail(qt_error_string(errno));
    int error = 0;
    if (!_writeAll(fd, bytes, &error) || ::fsync(fd) != 0) {
        if (error == 0) error = errno;
        // What did get in is taken out again: a later append starts on a line of its own.
        while (::ftruncate(fd, info.st_size) != 0 && errno == EINTR) {
        }
        return fail(qt_error_string(error));
    }
    if (::close(fd) != 0) return qt_error_string(errno);
    return QString();
}

QString write(const QString& path, const QByteArray& bytes) {
    // The bytes go to a temporary file next to the target, made owner-only by the call that
    // creates it (no moment when others may open it, whatever the umask), then take its name. The
    // name is the path's own: a link there is replaced, and the file it points to stays as it was.
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = target + ".tmp" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = _openNoFollow(temporary, O_WRONLY | O_CREAT | O_EXCL, _ownerOnly);
        if (fd < 0 && (errno != EEXIST || attempt == 100)) return qt_error_string(errno);
    }
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        return qt_error_string(error);
    };
    // A umask may have taken the owner's own bits: the file is exactly the owner's to read and write.
    if (::fchmod(fd, _ownerOnly) != 0) return fail(errno);
    int error = 0;
    if (!_writeAll(fd, bytes, &error)) return fail(error);
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        const int closeError = errno;
        ::unlink(temporary.constData());
        return qt_error_string(closeError);
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.constData());
        return qt_error_string(renameError);
    }
    return QString();
}

#else

Kind kindOf(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink()) return Kind::link;
    if (!info.exists()) return Kind::missing;
    return info.isFile() ? Kind::regular : Kind::other;
}

bool create(const QString& path) {
    const Kind kind = kindOf(path);
    if (kind != Kind::missing) return kind == Kind::regular;
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

bool restrictToOwner(const QString& path) { return kindOf(path) == Kind::regular; }

QString append(const QString& path, const QByteArray& bytes) {
    const Kind kind = kindOf(path);
    if (kind == Kind::link) return _linkRefused;
    if (kind == Kind::other) return _otherRefused;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return file.errorString();
    const qint64 start = file.size();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.resize(start);
        return reason;
    }
    return QString();
}

QString write(const QString& path, const QByteArray& bytes) {
    if (kindOf(path) == Kind::link) QFile::remove(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) return file.errorString();
    return QString();
}

#endif

}  // namespace privatefile

void writePrivateFile(const QString& path, const QByteArray& bytes) {
    const QString failure = privatefile::write(path, bytes);
    if (!failure.isEmpty()) throw FileWriteError(failure);
}
