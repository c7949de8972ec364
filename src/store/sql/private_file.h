#pragma once

#include <QByteArray>
#include <QString>

// Files that hold secrets (node databases with channel keys and passwords, the application
// database with image delete tokens, settings and key backup exports) are readable by their
// owner only: mode 0600 on Unix. On Windows the user's profile folder is already private, and
// nothing is changed.
namespace privatefile {

// Makes an empty file at the path, readable by the owner only, unless a file is there already.
// False when it could not be made.
bool create(const QString& path);
// Limits an existing file to its owner; false when that failed (true where nothing is changed).
bool restrictToOwner(const QString& path);
// Writes the bytes to the file through a temporary file in the same folder that takes its name once
// complete; the temporary file is created readable by the owner only, so the content is never
// open to others. The failure's text, or an empty text on success.
QString write(const QString& path, const QByteArray& bytes);

}  // namespace privatefile
