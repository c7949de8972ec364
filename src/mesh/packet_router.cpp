#include "mesh/packet_router.h"

#include "core/async/future_outcome.h"
#include "core/proto/section_members.h"
#include "core/radio/journal.h"
#include "mesh/router_batch.h"
#include "store/app_database.h"
#include "store/tables/config_blobs_table.h"

#include <QMetaObject>
#include <QPromise>

#include <memory>
#include <stdexcept>

using namespace durazodaze;

namespace {

// Completes `promise` with the failures of the batch once the writes of its security sections
// (from `next` on) have their outcomes, adding the failures among them.
void _collectVaultWrites(AppDatabase* db, QList<RouterBatch::VaultSection> sections, QList<QFuture<qint64>> writes,
                         qsizetype next, QList<FrameFailure> failures,
                         std::shared_ptr<QPromise<QList<FrameFailure>>> promise) {
    if (next == writes.size()) {
        std::sort(failures.begin(), failures.end(),
                  [](const FrameFailure& a, const FrameFailure& b) { return a.index < b.index; });
        promise->addResult(failures);
        promise->finish();
        return;
    }
    QFuture<qint64> write = writes.at(next);
    // Taken from the event loop: writes that finished before their turn do not nest the rest of
    // the batch inside each other.
    whenFinished(write, db, [db, sections, writes, next, failures, promise](const QFuture<qint64>& f) mutable {
        try {
            resultOf(f);
        } catch (...) {
            const qsizetype index = sections.at(next).index;
            failures.append(FrameFailure{index, failureDetail(std::current_exception()), std::current_exception()});
        }
        _collectVaultWrites(db, std::move(sections), std::move(writes), next + 1, std::move(failures), promise);
    });
}

// Writes the security sections of a batch through the vault, then completes `promise` with all
// failures. The writes are handed to the database together, in frame order, so that the sections
// of a batch handed over later can never come between them.
void _writeVaultSections(AppDatabase* db, QList<RouterBatch::VaultSection> sections, QList<FrameFailure> failures,
                         std::shared_ptr<QPromise<QList<FrameFailure>>> promise) {
    QList<QFuture<qint64>> writes;
    writes.reserve(sections.size());
    for (const RouterBatch::VaultSection& section : std::as_const(sections))
        writes.append(db->configBlobs().upsert(section.row));
    _collectVaultWrites(db, std::move(sections), std::move(writes), 0, std::move(failures), std::move(promise));
}

}  // namespace

QString PacketRouter::sectionKey(const Config& config) {
    return QStringLiteral("config.") + variantName(payloadVariant(config));
}

QString PacketRouter::sectionKey(const ModuleConfig& config) {
    return QStringLiteral("module.") + variantName(payloadVariant(config));
}

PacketRouter::PacketRouter(AppDatabase& db, Journal* journal, Clock clock)
    : _db(db), _journal(journal), _clock(std::move(clock)) {}

QFuture<QList<FrameFailure>> PacketRouter::handleBatch(const QList<FromRadio>& frames) {
    const QDateTime now = _clock ? _clock() : QDateTime::currentDateTime();
    AppDatabase* db = &_db;
    AppDatabase* settingsDb = _db.appDb();
    QPointer<Journal> journal = _journal;
    auto promise = std::make_shared<QPromise<QList<FrameFailure>>>();
    promise->start();
    QFuture<QList<FrameFailure>> result = promise->future();
    // Every statement of a frame stands on its own (see RouterBatch): the batch needs no savepoint.
    _db.runStatement([frames, settingsDb, now](SqlConnection& c) {
           RouterBatch batch(c, settingsDb, now);
           for (qsizetype i = 0; i < frames.size(); ++i) batch.handle(i, frames.at(i));
           batch.boundNodes();
           return batch.take();
       })
        // Settled on the database's thread: a batch with nothing left to do completes there, and
        // the caller's continuation is the only hop back; journal lines and vault sections go to
        // the caller's thread first.
        .then(QtFuture::Launch::Sync, [db, journal, promise](QFuture<RouterBatch::Outcome> f) {
            auto outcome = std::make_shared<RouterBatch::Outcome>();
            try {
                *outcome = resultOf(f);
            } catch (...) {
                promise->setException(std::current_exception());
                promise->finish();
                return;
            }
            if (outcome->journal.isEmpty() && outcome->vaultSections.isEmpty()) {
                _writeVaultSections(db, {}, std::move(outcome->failures), promise);
                return;
            }
            QMetaObject::invokeMethod(
                db,
                [db, journal, promise, outcome] {
                    if (journal) {
                        for (const QString& line : outcome->journal) journal->add(JournalKind::app, line);
                    }
                    _writeVaultSections(db, std::move(outcome->vaultSections), std::move(outcome->failures), promise);
                },
                Qt::QueuedConnection);
        });
    return result;
}

QFuture<void> PacketRouter::handle(const FromRadio& frame) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> result = promise->future();
    handleBatch({frame}).then(&_db, [promise](QFuture<QList<FrameFailure>> f) {
        try {
            const QList<FrameFailure> failures = resultOf(f);
            if (!failures.isEmpty()) {
                if (failures.first().cause) std::rethrow_exception(failures.first().cause);
                throw std::runtime_error(failures.first().error.toStdString());
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return result;
}
