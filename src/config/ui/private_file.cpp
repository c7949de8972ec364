/*
 * Turns the failure text of the lower-level writer into an exception; an empty text means success.
 */
#include "config/ui/private_file.h"

#include "store/sql/private_file.h"

void writePrivateFile(const QString& path, const QByteArray& bytes) {
    const QString failure = privatefile::write(path, bytes);
    if (!failure.isEmpty()) throw FileWriteError(failure);
}
