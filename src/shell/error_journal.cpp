/*
 * Writes unhandled errors to the journal together with the call stack, which is available with
 * glibc only.
 */
#include "shell/error_journal.h"

#include "core/radio/journal.h"

#include <QStringList>

#include <cstdlib>

#if defined(__GLIBC__)
#include <execinfo.h>
#endif

QString stackText() {
#if defined(__GLIBC__)
    // Deeper stacks are cut to their innermost 64 frames.
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols) return {};
    QStringList lines;
    for (int i = 0; i < count; ++i) lines << QString::fromLocal8Bit(symbols[i]);
    // backtrace_symbols allocates one block, so the single strings must not be freed.
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
#else
    return {};
#endif
}

void journalError(Journal& journal, const QString& text) {
    journal.add(JournalKind::error, text + QLatin1Char('\n') + stackText());
}
