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

bool create(const QString& path) {
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    // Made with its final mode: there is no moment when others may open it.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == EEXIST;
#else
    if (QFile::exists(path)) return true;
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
#endif
}

bool restrictToOwner(const QString& path) {
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if ((info.st_mode & 0777) == (S_IRUSR | S_IWUSR)) return true;
    return ::chmod(name.constData(), S_IRUSR | S_IWUSR) == 0;
#else
    (void)path;
    return true;
#endif
}

QString write(const QString& path, const QByteArray& bytes) {
#ifdef Q_OS_UNIX
    // The bytes go to a temporary file next to the target, made owner-only by the call that
    // creates it (no moment when others may open it, whatever the umask), then take its name.
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.isSymLink() ? info.symLinkTarget() : path);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = target + ".tmp" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0 && (errno != EEXIST || attempt == 100)) return qt_error_string(errno);
    }
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        return qt_error_string(error);
    };
    // A umask may have taken the owner's own bits: the file is exactly the owner's to read and write.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) return fail(errno);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        done += n;
    }
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return qt_error_string(error);
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return qt_error_string(error);
    }
    return QString();
#else
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) return file.errorString();
    return QString();
#endif
}

}  // namespace privatefile
