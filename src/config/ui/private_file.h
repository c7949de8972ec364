#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// A file that could not be written; the message is the reason, ready to follow
// "Не удалось сохранить: ".
class FileWriteError : public std::runtime_error {
public:
    explicit FileWriteError(const QString& reason) : std::runtime_error(reason.toStdString()) {}
};

// Writes the bytes to the path as a whole or not at all: into a temporary file beside it, readable
// and writable by the owner only, which then replaces the path. On a failure nothing is left
// behind and an existing file at the path stays as it was (FileWriteError).
void writePrivateFile(const QString& path, const QByteArray& bytes);
