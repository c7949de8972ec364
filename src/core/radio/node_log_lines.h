#pragma once

#include <QString>
#include <QStringList>

// Assembles the radio's raw debug text, which arrives in arbitrary chunks, into clean lines:
// complete lines are returned without terminal colour sequences and surrounding white space, the
// unfinished rest waits for the next chunk. A radio that never writes a line break is shown in
// pieces of just over `maxPartial` characters. Lives as long as its session and is never reset, so
// a partial line left by one connection joins the first text of the next.
class NodeLogLines {
public:
    static constexpr int maxPartial = 2000;

    // Adds a chunk; answers the lines it completed, in order (empty lines left out).
    QStringList add(const QString& text);

private:
    QString _partial;
};
