/*
 * Gathers a report in three steps that run one after another. First the program, system and radio
 * sections are built in the caller's thread and the database read is started; when that read is
 * done the node section is appended; then the journal is read and its tail completes the report.
 * One shared promise runs through all steps, and a failure in one of them ends it with that
 * exception. The section order app, system, radio, node comes from this sequence.
 */
#include "report/report_collector.h"

#include "app/journal_file.h"
#include "app/provider_container.h"
#include "core/async/future_outcome.h"
#include "core/radio/radio_session.h"
#include "core/radio/radio_state.h"
#include "report/node_info_section.h"
#include "report/utc_offset.h"
#include "store/app_database.h"
#include "store/tables/channels_table.h"
#include "store/tables/config_blob.h"
#include "store/tables/config_blobs_companion.h"
#include "store/tables/my_node_table.h"
#include "store/tables/nodes_table.h"
#include "store/tables/store_table.h"

#include <QPointer>
#include <QPromise>

#include <memory>

namespace {

using Value = DiagnosticReport::Value;

// What the report reads from the node database, in one piece of work on its thread.
struct StoredFacts {
    std::optional<MyNodeRecord> myNode;
    std::optional<Node> ownNode;
    std::optional<QByteArray> loraBlob;
    std::optional<QByteArray> deviceBlob;
    qint64 nodesKnown = 0;
    qint64 nodesOnRadio = 0;
    qint64 channels = 0;
};

// The two configuration sections read here never hold the private key, so they are read as
// stored, without the secure store.
using PlainConfigBlobs = StoreTable<ConfigBlob, ConfigBlobsCompanion>;

// Works on the one connection it is handed and returns plain copies, so nothing of the database is
// needed once it is done.
StoredFacts readStored(SqlConnection& c, std::optional<quint32> ownNum) {
    StoredFacts facts;
    facts.myNode = MyNodeTable::selectOneOn(c, SqlExpr(QStringLiteral("id = ?"), {0}));
    // The lookup uses the session's number alone. Without it ownNode stays none, so the report has
    // no hardware model, and the role can come from the stored device configuration only.
    if (ownNum) facts.ownNode = NodesTable::selectOneOn(c, SqlExpr(QStringLiteral("num = ?"), {qint64(*ownNum)}));
    for (const ConfigBlob& blob :
         PlainConfigBlobs::selectOn(c, SqlExpr(QStringLiteral("key IN (?, ?)"),
                                               {QStringLiteral("config.lora"), QStringLiteral("config.device")}))) {
        // The query asks for two keys, so whatever is not config.lora is config.device. A third
        // key in the query would need a branch of its own.
        if (blob.key == QLatin1String("config.lora"))
            facts.loraBlob = blob.data;
        else
            facts.deviceBlob = blob.data;
    }
    // One pass over the whole table yields both counts, so nodesOnRadio cannot exceed nodesKnown.
    for (const Node& node : NodesTable::selectOn(c)) {
        ++facts.nodesKnown;
        if (node.onRadio) ++facts.nodesOnRadio;
    }
    for (const MeshChannel& channel : ChannelsTable::selectOn(c))
        if (channel.role != 0) ++facts.channels;
    return facts;
}

// Bytes that do not parse are treated like a missing section: the report goes on without them
// instead of failing.
std::optional<durazodaze::Config> decodeConfig(const std::optional<QByteArray>& blob) {
    if (!blob) return std::nullopt;
    durazodaze::Config config;
    if (!config.ParseFromArray(blob->constData(), int(blob->size()))) return std::nullopt;
    return config;
}

DiagnosticReport::Section appSection(const PlatformFacts& platform) {
    return {QStringLiteral("app"),
            {{QStringLiteral("name"), platform.name},
             {QStringLiteral("version"), platform.version},
             {QStringLiteral("build"), platform.build ? Value(*platform.build) : Value()}}};
}

DiagnosticReport::Section systemSection(const PlatformFacts& platform) {
    return {QStringLiteral("system"),
            {{QStringLiteral("platform"), platform.platform},
             {QStringLiteral("osVersion"), platform.osVersion},
             {QStringLiteral("device"), platform.device ? Value(*platform.device) : Value()},
             {QStringLiteral("locale"), platform.locale},
             {QStringLiteral("utcOffset"), utcOffset(platform.utcOffset)}}};
}

DiagnosticReport::Section radioSection(const RadioSession& radio, bool mirrorActive) {
    // Starts as std::monostate and stays so while there is no valid connection time.
    Value connectedSince;
    if (radio.connectedAt() && radio.connectedAt()->isValid()) {
        const QDateTime local = radio.connectedAt()->toLocalTime();
        // A local QDateTime is written in ISO form without its offset. Converting it to a fixed
        // offset adds it, as in "12:00:00.000+03:00", so a reader elsewhere can place the time.
        connectedSince = local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
    }
    return {QStringLiteral("radio"),
            {{QStringLiteral("state"), radioStateName(radio.state())},
             {QStringLiteral("target"), radio.target() ? Value(radio.target()->title()) : Value()},
             {QStringLiteral("attempts"), qint64(radio.attempt())},
             {QStringLiteral("disconnects"), qint64(radio.dropCount())},
             {QStringLiteral("connectedSince"), connectedSince},
             {QStringLiteral("mirror"), mirrorActive}}};
}

// Merges the live session with the stored rows; where two sources exist, the order of the checks
// below decides which one wins.
DiagnosticReport::Section nodeSection(const StoredFacts& stored, std::optional<quint32> sessionNum) {
    NodeInfoFacts facts;
    facts.channels = stored.channels;
    if (stored.myNode) {
        facts.firmware = stored.myNode->firmwareVersion;
        facts.rebootCount = stored.myNode->rebootCount;
    }
    if (stored.ownNode) facts.hwModel = stored.ownNode->hwModel;
    if (const auto lora = decodeConfig(stored.loraBlob)) facts.lora = lora->lora();
    facts.ownNum = sessionNum;
    // The number the radio reported in this session goes first; the stored one fills in while the
    // session has none.
    if (!facts.ownNum && stored.myNode) facts.ownNum = quint32(stored.myNode->myNodeNum);
    facts.nodesKnown = stored.nodesKnown;
    facts.nodesOnRadio = stored.nodesOnRadio;
    // The stored device configuration outranks the node's row. The row's role is used when that
    // configuration is absent or does not parse.
    if (const auto device = decodeConfig(stored.deviceBlob))
        facts.role = qint64(device->device().role());
    else if (stored.ownNode)
        facts.role = stored.ownNode->role;
    return nodeInfoSection(facts);
}

}  // namespace

QFuture<DiagnosticReport> collectReport(ProviderContainer& providers, const PlatformFacts& platform) {
    // QPromise can be moved but not copied, so it is shared: the fail helper and both
    // continuations below each hold it.
    auto promise = std::make_shared<QPromise<DiagnosticReport>>();
    promise->start();
    // Call this from inside a catch block only, since std::current_exception() is null elsewhere.
    // It also finishes the promise, so the caller must return without finishing it again.
    const auto fail = [promise] {
        promise->setException(std::current_exception());
        promise->finish();
    };

    QList<DiagnosticReport::Section> sections;
    QFuture<StoredFacts> stored;
    JournalFile* journal = nullptr;
    std::optional<quint32> ownNum;
    // Covers the providers as well as the start of the read, so an exception from any of them
    // reaches the caller through the future rather than being thrown out of this function.
    try {
        AppDatabase& db = providers.databaseProvider();
        RadioSession& radio = providers.radioProvider();
        ownNum = radio.myNodeNum();
        sections = {appSection(platform), systemSection(platform),
                    radioSection(radio, providers.mirrorActiveProvider())};
        // The number is captured by value, so the work on the database thread does not touch the
        // radio session.
        stored = db.run([ownNum](SqlConnection& c) { return readStored(c, ownNum); });
        journal = &providers.journalFileProvider();
    } catch (...) {
        fail();
        return promise->future();
    }

    QPointer<JournalFile> journalFile(journal);
    // The lambda is mutable because it appends the node section to its own copy of the list.
    whenFinished(stored, journal, [promise, fail, sections, ownNum, journalFile](QFuture<StoredFacts> done) mutable {
        try {
            sections.append(nodeSection(resultOf(done), ownNum));
        } catch (...) {
            fail();
            return;
        }
        // The journal may be destroyed while the database read runs. The promise is then let go
        // unfinished, and QPromise cancels the future when its last holder is gone.
        if (!journalFile) return;
        whenFinished(journalFile->readAll(), journalFile.data(), [promise, fail, sections](QFuture<QString> text) {
            try {
                // The tail is taken here, before the report is made, which keeps the report within
                // maxTailBytes.
                promise->addResult(DiagnosticReport(sections, DiagnosticReport::tail(resultOf(text))));
            } catch (...) {
                fail();
                return;
            }
            promise->finish();
        });
    });
    return promise->future();
}
