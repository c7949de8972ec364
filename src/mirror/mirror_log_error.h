#pragma once

#include <QString>

#include <exception>

// A failure as the mirror's journal lines name it: the screen line shows its message, the
// journal file only its type name (the file never holds the message).
struct MirrorLogError {
    QString message;
    QString typeName;

    // The message and type name of a caught failure.
    static MirrorLogError of(const std::exception_ptr& error);
};
