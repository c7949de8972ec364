#include "config/ui/private_file.h"

#include <QFileDevice>
#include <QSaveFile>

void writePrivateFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // The temporary file is made owner-only before anything is written into it.
    if (!file.open(QIODevice::WriteOnly)) throw FileWriteError(file.errorString());
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileWriteError(reason);
    }
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileWriteError(reason);
    }
    if (!file.commit()) throw FileWriteError(file.errorString());
}
