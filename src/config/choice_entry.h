#pragma once

#include <QList>
#include <QString>

// One entry of a drop-down: the text shown and the number stored.
struct ChoiceEntry {
    QString label;
    qint64 value = 0;

    bool operator==(const ChoiceEntry&) const = default;
};

using ChoiceEntries = QList<ChoiceEntry>;
