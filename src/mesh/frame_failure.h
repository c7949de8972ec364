#pragma once

#include <QString>
#include <QtGlobal>

#include <exception>

// A frame of a batch that could not be stored: its position in the batch, the error's text and
// the error itself.
struct FrameFailure {
    qsizetype index = 0;
    QString error;
    std::exception_ptr cause;

    bool operator==(const FrameFailure& other) const { return index == other.index && error == other.error; }
};
