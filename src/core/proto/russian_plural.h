#pragma once

#include <QString>

// The Russian word form for a count: `one` for 1, 21, 101 …, `few` for 2–4, 22–24 …, `many`
// for the rest (0, 5–20, 25–30 …, 111–114).
QString russianPlural(qint64 count, const QString& one, const QString& few, const QString& many);

// A count of hops with its word: "1 хоп", "2 хопа", "5 хопов", "11 хопов", "21 хоп".
QString hopCount(qint64 hops);
