#include "store/sql/private_file.h"

#include <QFile>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace privatefile {

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace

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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
#ifdef Q_OS_UNIX
    // The temporary file gets the mode before any byte is in it; the name passes on with it.
    if (!file.setPermissions(ownerOnly)) {
        file.cancelWriting();
        return QStringLiteral("не удалось закрыть файл от других пользователей");
    }
#endif
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) return file.errorString();
    return QString();
}

}  // namespace privatefile
