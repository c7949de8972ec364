#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

// Readable test failure output for Qt texts and bytes.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << "0x" << bytes.toHex().toStdString(); }
