#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// Files that hold secrets (node databases with channel keys and passwords, the application
// database with image delete tokens, the journal, settings and key backup exports) are readable by
// their owner only: mode 0600 on Unix. On Windows the user's profile folder is already private, and
// nothing is changed.
//
// None of these functions writes through a symbolic link or changes the mode of the file a link
// points to: a file is opened without following a link and its mode is set on the open
// descriptor. A path that is a link, or that is not a regular file, is refused (create,
// restrictToOwner, append) or replaced as a whole (write).
namespace privatefile {

// What stands at a path, not following a link.
enum class Kind { missing, regular, link, other };
Kind kindOf(const QString& path);

// Makes an empty file at the path, readable by the owner only, unless a regular file is there
// already. False when it could not be made, or when a link or something else stands there.
bool create(const QString& path);
// Limits an existing regular file to its owner; false when that failed or when the path is a link
// or not a regular file (true where nothing is changed).
bool restrictToOwner(const QString& path);
// Appends the bytes to the regular file at the path (made owner-only when missing; an existing one
// is limited to its owner) and pushes them to the disk. All or nothing: when not every byte could
// be written, the file is cut back to its length before, so that no partial line stays in it. The
// failure's text, or an empty text on success.
QString append(const QString& path, const QByteArray& bytes);
// Writes the bytes to the file through a temporary file in the same folder that takes its name once
// complete; the temporary file is created readable by the owner only, so the content is never
// open to others. A link at the path is replaced by the file, never followed. The failure's text,
// or an empty text on success.
QString write(const QString& path, const QByteArray& bytes);

}  // namespace privatefile

// A file that could not be written; the message is the reason, ready to follow
// "Не удалось сохранить: ".
class FileWriteError : public std::runtime_error {
public:
    explicit FileWriteError(const QString& reason) : std::runtime_error(reason.toStdString()) {}
};

// Writes the bytes to the path as a whole or not at all (privatefile::write): on a failure nothing
// is left behind and an existing file at the path stays as it was (FileWriteError).
void writePrivateFile(const QString& path, const QByteArray& bytes);
