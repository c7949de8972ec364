#pragma once

// The nodes the benchmarks fill a database with: numbered from 0x20000000, heard 20 seconds
// apart back from now, on a grid of 0.01° steps around 55° N 37° E.

#include "bench_timing.h"

#include "store/app_database.h"
#include "store/sql/sql_connection.h"
#include "store/tables/nodes_table.h"

#include <QDateTime>

#include <functional>

namespace bench {

// Stores `count` nodes in one transaction; `more` adds the benchmark's own fields to each row.
inline void fillNodes(AppDatabase& db, int count, std::function<void(NodesCompanion&, int)> more = {}) {
    const QDateTime now = QDateTime::currentDateTime();
    wait(db.transaction([count, now, more = std::move(more)](SqlConnection& c) {
        for (int i = 0; i < count; ++i) {
            NodesCompanion row;
            row.num = 0x20000000 + i;
            row.longName = QStringLiteral("Узел %1").arg(i);
            row.shortName = QStringLiteral("N%1").arg(i % 1000);
            row.onRadio = true;
            row.lastHeard = now.addSecs(-i * 20);
            row.snr = double(i % 40) / 4 - 5;
            row.hopsAway = i % 5;
            row.latitude = 55.0 + (i % 100) * 0.01;
            row.longitude = 37.0 + (i / 100) * 0.01;
            if (more) more(row, i);
            NodesTable::insertOn(c, row);
        }
    }));
}

}  // namespace bench
