// The node screens' controllers over a provider container in a temporary folder: each page and
// sheet refreshes its typed properties when the node's row, the shared filter or a setting
// changes (what the screens bind to), and the commands keep to the page being shown.
#include "app/provider_container.h"
#include "core/proto/wire.h"
#include "core/radio/journal.h"
#include "core/transport/fakes/future_wait.h"
#include "nodes/node_filter_state.h"
#include "nodes/node_list_model.h"
#include "nodes/node_providers.h"
#include "nodes/ui/node_actions_controller.h"
#include "nodes/ui/node_filter_controller.h"
#include "nodes/ui/node_layout_controller.h"
#include "nodes/ui/node_list_controller.h"
#include "nodes/ui/node_page_controller.h"
#include "nodes/ui/node_row_controller.h"
#include "nodes/ui/nodes_context.h"
#include "nodes/ui/telemetry_summary_controller.h"
#include "nodes/ui/telemetry_view.h"
#include "store/app_database.h"
#include "store/live_settings.h"
#include "store/live_sources.h"
#include "store/sql/sql_connection.h"
#include "store/tables/nodes_table.h"
#include "store/tables/sql_expr.h"
#include "store/tables/telemetry_log_table.h"
#include "support/held_clock.h"
#include "support/memory_secret_store.h"
#include "support/temp_dir.h"
#include "support/toast_log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

#include <functional>
#include <memory>

namespace {

constexpr qint64 kAlpha = 0x11aa22bb;
constexpr qint64 kBravo = 0x33cc44dd;

class NodeControllersTest : public TempDirTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(path("Documents")));
        ProviderContainer::Options options;
        options.documentsFolder = path("Documents");
        options.journalFolder = path("logs");
        options.nodeDbCloseDelay = std::chrono::milliseconds(200);
        options.secretStore = std::make_shared<MemorySecretStore>();
        if (clock) options.clock = clock;
        providers = std::make_unique<ProviderContainer>(options);
        ASSERT_TRUE(waitForFuture(providers->prepareNodeDb()));
        ASSERT_TRUE(waitUntil([&] { return providers->liveSettings().ready(); }));
        context = std::make_unique<NodesContext>(*providers);
        NodeListModel& list = *providers->nodeProviders().nodes();
        ASSERT_TRUE(waitUntil([&] { return list.ready() && providers->nodeProviders().filter()->loaded(); }));
        // Every node whenever it was heard.
        NodeFilterState& filter = *providers->nodeProviders().filter();
        filter.setFilter(filter.filter().copyWith({.onlineHours = std::optional<int>()}));
        write(kAlpha, [](NodesCompanion& row) {
            row.longName = QStringLiteral("Альфа");
            row.shortName = QStringLiteral("АЛФ");
            row.role = qint64(2);
        });
        write(kBravo, [](NodesCompanion& row) { row.longName = QStringLiteral("Браво"); });
        ASSERT_TRUE(waitUntil([&] { return list.count() == 2; }));
    }
    void TearDown() override {
        context.reset();
        providers.reset();
    }

    // Writes (inserts or changes) a node heard on the radio.
    void write(qint64 num, const std::function<void(NodesCompanion&)>& fill) {
        NodesCompanion row;
        row.num = num;
        row.onRadio = true;
        row.lastHeard = QDateTime::currentDateTime();
        fill(row);
        ASSERT_TRUE(waitForFuture(providers->databaseProvider().nodes().upsert(row)));
    }

    void removeNode(qint64 num) {
        ASSERT_TRUE(waitForFuture(
            providers->databaseProvider().nodes().remove(SqlExpr(QStringLiteral("\"num\" = ?"), {QVariant(num)}))));
    }

    // The program's clock when a test holds it (set before SetUp); the system's otherwise.
    std::shared_ptr<HeldClock> clock;
    std::unique_ptr<ProviderContainer> providers;
    std::unique_ptr<NodesContext> context;
};

// The node controllers with the program's clock held, and moved on by the test.
class HeldTimeControllersTest : public NodeControllersTest {
protected:
    void SetUp() override {
        clock = std::make_shared<HeldClock>(QDateTime::currentDateTime());
        NodeControllersTest::SetUp();
    }
};

}  // namespace

TEST_F(NodeControllersTest, TheRowThePageAndTheActionsFollowTheirNodesRow) {
    NodeRowController row(context.get());
    NodePageController page(context.get());
    NodeActionsController actions(context.get());
    row.setNodeNum(double(kAlpha));
    page.setNodeNum(double(kAlpha));
    actions.setNodeNum(double(kAlpha));
    ASSERT_TRUE(waitUntil([&] { return row.exists() && page.exists(); }));
    EXPECT_EQ(row.title(), "Альфа");
    EXPECT_EQ(row.shortName(), "АЛФ");
    EXPECT_FALSE(row.favorite());
    EXPECT_EQ(page.title(), "Альфа");
    EXPECT_EQ(page.idText(), "!11aa22bb");
    EXPECT_FALSE(page.loading());
    EXPECT_FALSE(page.favorite());
    EXPECT_FALSE(actions.own());
    EXPECT_FALSE(actions.canTraceroute()) << "no radio to send with";
    EXPECT_FALSE(actions.deleteShown());

    // The radio made it a favourite and gave it a new name: every view of the node changes, each
    // announcing it.
    QSignalSpy rowChanged(&row, &NodeRowController::changed);
    QSignalSpy pageChanged(&page, &NodePageController::changed);
    write(kAlpha, [](NodesCompanion& r) {
        r.longName = QStringLiteral("Альфа-2");
        r.isFavorite = true;
        r.hopsAway = qint64(0);
    });
    ASSERT_TRUE(waitUntil([&] { return row.favorite() && page.favorite(); }));
    EXPECT_EQ(row.title(), "Альфа-2");
    EXPECT_EQ(page.title(), "Альфа-2");
    EXPECT_TRUE(page.headerLine().contains("напрямую")) << page.headerLine().toStdString();
    EXPECT_GE(rowChanged.count(), 1);
    EXPECT_GE(pageChanged.count(), 1);

    // Another node's change leaves the row as it is and announces nothing.
    rowChanged.clear();
    write(kBravo, [](NodesCompanion& r) { r.longName = QStringLiteral("Браво-2"); });
    NodeRowController bravo(context.get());
    bravo.setNodeNum(double(kBravo));
    ASSERT_TRUE(waitUntil([&] { return bravo.title() == "Браво-2"; }));
    EXPECT_EQ(rowChanged.count(), 0);

    // Deleted while the page is open: "Нода не найдена" (the page stays, its title the id).
    removeNode(kAlpha);
    ASSERT_TRUE(waitUntil([&] { return !page.exists() && !row.exists(); }));
    EXPECT_FALSE(page.loading());
    EXPECT_EQ(page.error(), "");
    EXPECT_EQ(page.title(), "!11aa22bb");
}

// The page reads the row with its number whatever the row's source: a node known only from the
// mirror, opened from its avatar while the mirror is off (so the node list leaves it out), shows
// its facts, not "Нода не найдена"; other nodes' changes do not reach it.
TEST_F(NodeControllersTest, ThePageShowsItsNodeWhateverItsSource) {
    constexpr qint64 kMirrored = 0x20000001;
    NodesCompanion mirrored;
    mirrored.num = kMirrored;
    mirrored.onRadio = false;
    mirrored.onMirror = true;
    mirrored.longName = QStringLiteral("Облачный");
    ASSERT_TRUE(waitForFuture(providers->databaseProvider().nodes().upsert(mirrored)));
    ASSERT_FALSE(providers->liveSources().mirrorActive());
    NodePageController page(context.get());
    page.setNodeNum(double(kMirrored));
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
    EXPECT_TRUE(page.exists()) << "a stored node known only from the mirror reads as missing";
    EXPECT_EQ(page.title(), "Облачный");
    EXPECT_FALSE(page.onRadio());
    EXPECT_EQ(providers->nodeProviders().nodes()->count(), 2) << "the node list shows the mirror's node";

    QSignalSpy pageChanged(&page, &NodePageController::changed);
    write(kBravo, [](NodesCompanion& r) { r.longName = QStringLiteral("Браво-3"); });
    ASSERT_TRUE(waitUntil([&] { return context->node(kBravo)->longName == "Браво-3"; }));
    EXPECT_EQ(pageChanged.count(), 0);
    mirrored.longName = QStringLiteral("Облачный-2");
    ASSERT_TRUE(waitForFuture(providers->databaseProvider().nodes().upsert(mirrored)));
    ASSERT_TRUE(waitUntil([&] { return page.title() == "Облачный-2"; }));
}

TEST_F(NodeControllersTest, ThePageShowsItsReadFailingAndComingBack) {
    NodePageController page(context.get());
    page.setNodeNum(double(kBravo));
    ASSERT_TRUE(waitUntil([&] { return page.exists(); }));
    // The table goes away under the page: its query fails with the database's text.
    const auto rename = [&](const char* from, const char* to) {
        ASSERT_TRUE(waitForFuture(providers->databaseProvider().run([from, to](SqlConnection& c) {
            c.exec(QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(QLatin1String(from), QLatin1String(to)));
            c.notifyTablesChanged({QStringLiteral("nodes")});
        })));
    };
    rename("nodes", "nodes_away");
    ASSERT_TRUE(waitUntil([&] { return page.error() != ""; }));
    EXPECT_FALSE(page.exists());
    EXPECT_FALSE(page.loading());
    // The page shows the failure's own text (in the user's words: the one every toast and page
    // gives); the database's own text goes to the journal, once.
    EXPECT_EQ(page.error(), "Ошибка базы данных.");
    EXPECT_EQ(page.title(), "!33cc44dd");
    QStringList logged;
    for (const JournalLine& line : providers->journalProvider().lines())
        if (line.kind() == JournalKind::error && line.text().startsWith("!33cc44dd: ")) logged.append(line.text());
    ASSERT_EQ(logged.size(), 1) << "one line for one failure: " << logged.join(" | ").toStdString();
    EXPECT_TRUE(logged[0].startsWith("!33cc44dd: Ошибка базы данных. (")) << logged[0].toStdString();
    EXPECT_TRUE(logged[0].contains("nodes"))
        << "the database's text is not in the journal: " << logged[0].toStdString();
    rename("nodes_away", "nodes");
    ASSERT_TRUE(waitUntil([&] { return page.exists(); }));
    EXPECT_EQ(page.error(), "");
    EXPECT_EQ(page.title(), "Браво");
}

TEST_F(NodeControllersTest, NoteAndMuteAreStoredAndReadBack) {
    NodePageController page(context.get());
    NodeActionsController actions(context.get());
    page.setNodeNum(double(kBravo));
    actions.setNodeNum(double(kBravo));
    ASSERT_TRUE(waitUntil([&] { return page.exists(); }));
    EXPECT_EQ(page.note(), "");
    page.setNote(QStringLiteral("  у реки, антенна на крыше \n"));
    ASSERT_TRUE(waitUntil([&] { return page.note() == "у реки, антенна на крыше"; })) << page.note().toStdString();
    page.setNote(QStringLiteral("   "));
    ASSERT_TRUE(waitUntil([&] { return page.note().isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] {
        return providers->liveSettings().value(QStringLiteral("node.note.") + QString::number(kBravo)) == QString();
    }));

    EXPECT_FALSE(actions.muted());
    actions.setMuted(true);
    ASSERT_TRUE(waitUntil([&] { return actions.muted(); }));
    EXPECT_TRUE(waitUntil([&] {
        return providers->liveSettings().value(QStringLiteral("node.mute.") + QString::number(kBravo)) == "true";
    }));
}

TEST_F(NodeControllersTest, TheDeleteRunsOnlyWhileItsPageAndButtonAreShown) {
    NodeActionsController actions(context.get());
    actions.setNodeNum(double(kBravo));
    ToastLog toasts;
    // No radio to send with: the button is gone, so a late "yes" runs nothing.
    EXPECT_FALSE(actions.deleteShown());
    EXPECT_FALSE(actions.remove());
    actions.setShown(false);
    EXPECT_FALSE(actions.remove());
    drainEvents();
    EXPECT_TRUE(toasts.texts().isEmpty()) << toasts.joined();
}

// A command's outcome is told only while the page that ran it is shown: hidden below another page,
// or left and its controller gone, the page tells nothing, though the command runs to its end.
// Without a radio, "Игнорировать" stores the mark and is confirmed; a traceroute fails for want of
// a link. Each case then runs the same command from a page that stays: its toast is the only one,
// and since the same commands end in the order they began, the first one had ended by then.
TEST_F(NodeControllersTest, ACommandsOutcomeIsToldOnlyWhileItsPageIsShown) {
    const auto ignored = [&] {
        const std::optional<Node> row = context->node(quint32(kBravo));
        return row && row->isIgnored;
    };
    struct Case {
        const char* what;
        std::function<void(NodeActionsController&)> run;
        bool destroyed;  // the page left (its controller gone), else only hidden
        bool ignoredAfter;
        QString toast;
    };
    const Case cases[] = {
        {"ignore, page hidden", [](NodeActionsController& a) { a.setIgnored(true); }, false, true, "Нода игнорируется"},
        {"unignore, page left", [](NodeActionsController& a) { a.setIgnored(false); }, true, false,
         "Нода больше не игнорируется"},
        {"traceroute, page hidden", [](NodeActionsController& a) { a.traceroute(); }, false, false,
         "Bad state: нет соединения с нодой"},
        {"traceroute, page left", [](NodeActionsController& a) { a.traceroute(); }, true, false,
         "Bad state: нет соединения с нодой"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToastLog toasts;
        auto actions = std::make_unique<NodeActionsController>(context.get());
        actions->setNodeNum(double(kBravo));
        c.run(*actions);
        // Left before the command could end: its outcome comes through the event loop.
        if (c.destroyed)
            actions.reset();
        else
            actions->setShown(false);
        // The command ran to its end all the same.
        EXPECT_TRUE(waitUntil([&] { return ignored() == c.ignoredAfter; }));

        NodeActionsController shown(context.get());
        shown.setNodeNum(double(kBravo));
        c.run(shown);
        EXPECT_TRUE(waitUntil([&] { return toasts.contains(c.toast); })) << toasts.joined();
        drainEvents();
        EXPECT_EQ(toasts.joined(), c.toast.toStdString());
    }
}

TEST_F(NodeControllersTest, TheFilterSheetFollowsTheSharedFilter) {
    NodeFilterController sheet(context.get());
    NodeListController list(context.get());
    NodeFilterState& shared = *providers->nodeProviders().filter();
    EXPECT_EQ(sheet.sort(), "lastHeard");
    EXPECT_EQ(sheet.onlineHours(), -1);
    EXPECT_TRUE(sheet.noRoleChosen());

    // Changed elsewhere (the map's filter button opens the same sheet): the sheet shows it.
    QSignalSpy changed(&sheet, &NodeFilterController::filterChanged);
    shared.setFilter(shared.filter().copyWith({.favoritesOnly = true, .sort = NodeSort::name}));
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(sheet.sort(), "name");
    EXPECT_TRUE(sheet.favoritesOnly());
    EXPECT_TRUE(sheet.active());
    EXPECT_TRUE(list.filterActive());

    // Each switch and chip writes the shared filter at once.
    struct Case {
        const char* property;
        QVariant value;
        std::function<bool(const NodeFilter&)> holds;
    };
    const Case cases[] = {
        {"onlineHours", 2, [](const NodeFilter& f) { return f.onlineHours == 2; }},
        {"maxHops", 0, [](const NodeFilter& f) { return f.maxHops == 0; }},
        {"source", "radio", [](const NodeFilter& f) { return f.source == NodeSource::radio; }},
        {"encryptedOnly", true, [](const NodeFilter& f) { return f.encryptedOnly; }},
        {"signedOnly", true, [](const NodeFilter& f) { return f.signedOnly; }},
        {"hideMqtt", true, [](const NodeFilter& f) { return f.hideMqtt; }},
        {"showIgnored", true, [](const NodeFilter& f) { return f.showIgnored; }},
        {"sort", "snr", [](const NodeFilter& f) { return f.sort == NodeSort::snr; }},
        {"sort", "no such sort", [](const NodeFilter& f) { return f.sort == NodeSort::snr; }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(sheet.setProperty(c.property, c.value)) << c.property;
        EXPECT_TRUE(c.holds(shared.filter())) << c.property << " " << c.value.toString().toStdString();
    }

    // The role chips: the roles present, the chosen one marked.
    const auto chip = [&](int role) {
        for (const QVariant& value : sheet.roleChips())
            if (value.toMap().value("role").toInt() == role) return value.toMap();
        return QVariantMap();
    };
    ASSERT_FALSE(chip(2).isEmpty());
    EXPECT_FALSE(chip(2).value("chosen").toBool());
    QSignalSpy chips(&sheet, &NodeFilterController::roleChipsChanged);
    sheet.setRoleChosen(2, true);
    EXPECT_TRUE(chip(2).value("chosen").toBool());
    EXPECT_FALSE(sheet.noRoleChosen());
    EXPECT_GE(chips.count(), 1);

    // "Сбросить фильтры" keeps the query and the sort.
    list.setQuery(QStringLiteral("альф"));
    sheet.reset();
    EXPECT_EQ(shared.filter().query, "альф");
    EXPECT_EQ(sheet.sort(), "snr");
    EXPECT_EQ(sheet.onlineHours(), 24);
    EXPECT_TRUE(sheet.noRoleChosen());
    EXPECT_FALSE(sheet.favoritesOnly());
}

TEST_F(NodeControllersTest, TheLayoutSheetStoresAFieldAndTheRowsFollow) {
    NodeLayoutController sheet(context.get());
    NodeRowController row(context.get());
    row.setNodeNum(double(kAlpha));
    ASSERT_TRUE(waitUntil([&] { return row.exists(); }));
    EXPECT_GE(sheet.previewNode(), 0);
    const auto shown = [&](const QString& name) {
        for (const QVariant& field : sheet.fields())
            if (field.toMap().value("name") == name) return field.toMap().value("shown").toBool();
        return false;
    };
    EXPECT_TRUE(row.firstLine().contains("!11aa22bb")) << "the default layout shows the id";
    EXPECT_TRUE(shown("id"));
    EXPECT_FALSE(shown("hardware"));
    QSignalSpy fieldsChanged(&sheet, &NodeLayoutController::fieldsChanged);
    sheet.setFieldShown(QStringLiteral("id"), false);
    ASSERT_TRUE(waitUntil([&] { return !shown("id"); }));
    EXPECT_GE(fieldsChanged.count(), 1);
    ASSERT_TRUE(waitUntil([&] { return !row.firstLine().contains("!11aa22bb"); })) << row.firstLine().toStdString();
    const QString keyMark = row.keyMark();
    sheet.setFieldShown(QStringLiteral("publicKey"), !shown("publicKey"));
    ASSERT_TRUE(waitUntil([&] { return row.keyMark() != keyMark; }));
}

// The telemetry card and screen are drawn again when their node's row changes, and what they show
// then counts to the clock's time: the card's age grows, and "1Ч" drops a sample that has grown
// older than an hour, though no telemetry came in.
TEST_F(HeldTimeControllersTest, TheTelemetryViewsFollowTheClockWhenTheNodeChanges) {
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(clock->now().time_since_epoch().count() / 1000);
    durazodaze::Telemetry report;
    report.mutable_device_metrics()->set_battery_level(70);
    ASSERT_TRUE(waitForFuture(providers->databaseProvider().telemetryLog().insert(TelemetryLogCompanion::insert(
        kAlpha, start.addSecs(-50 * 60), QStringLiteral("deviceMetrics"), writeToBuffer(report)))));
    TelemetrySummaryController card(context.get());
    card.setNodeNum(double(kAlpha));
    TelemetryView screen(context.get());
    screen.setNodeNum(double(kAlpha));
    screen.setPeriod(0);
    const auto age = [&] {
        return card.kinds().isEmpty() ? QString() : card.kinds().first().toMap().value("age").toString();
    };
    ASSERT_TRUE(waitUntil([&] { return age() == "50 мин назад" && screen.sampleCount() == 1; }))
        << age().toStdString() << ", " << screen.sampleCount() << " samples";

    clock->set(start.addSecs(20 * 60));
    write(kAlpha, [](NodesCompanion& row) { row.snr = 6.5; });
    EXPECT_TRUE(waitUntil([&] { return age() == "1 ч назад"; })) << age().toStdString();
    EXPECT_TRUE(waitUntil([&] { return screen.sampleCount() == 0; })) << "the hour-old sample is still in \"1Ч\"";
}

TEST(NodePageMapAddress, TheWebMapGetsTheQueryParameterQ) {
    struct Case {
        const char* base;
        double lat;
        double lon;
        const char* address;
    };
    const Case cases[] = {
        {"https://maps.example.org/", 56.80123456789, 35.9, "https://maps.example.org/?q=56.80123456789,35.9"},
        {"https://maps.example.org/search", -33.5, -70.25, "https://maps.example.org/search?q=-33.5,-70.25"},
        {"", 56.8, 35.9, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NodePageController::mapSearchAddress(QString::fromLatin1(c.base), c.lat, c.lon),
                  QString::fromLatin1(c.address))
            << c.base;
}

// Each program counts from its own clock: two of them running side by side, their clocks held
// hours apart, show the same node heard at the same moment with the ages of their own times, in
// its row, on its page and in a node list that keeps the nodes heard within two hours.
class ProgramClocks : public TempDirTest {};

TEST_F(ProgramClocks, TwoProgramsSideBySideCountFromTheirOwn) {
    const QDateTime heard = QDateTime::fromSecsSinceEpoch(1773489600);
    struct Case {
        const char* name;
        qint64 secondsLater;  // the program's clock after the node was heard
        const char* age;
        bool recent;
        bool listed;
    };
    const Case cases[] = {
        {"soon", 5 * 60, "5 мин назад", true, true},
        {"later", 3 * 3600, "3 ч назад", false, false},
    };
    struct Program {
        std::unique_ptr<ProviderContainer> providers;
        std::unique_ptr<NodesContext> context;
        std::unique_ptr<NodeRowController> row;
        std::unique_ptr<NodePageController> page;
    };
    std::vector<Program> programs;
    for (const Case& c : cases) {
        const QString folder = path(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Documents")));
        ProviderContainer::Options options;
        options.documentsFolder = folder + QStringLiteral("/Documents");
        options.journalFolder = folder + QStringLiteral("/logs");
        options.secretStore = std::make_shared<MemorySecretStore>();
        options.clock = std::make_shared<HeldClock>(heard.addSecs(c.secondsLater));
        Program& program = programs.emplace_back();
        program.providers = std::make_unique<ProviderContainer>(options);
        ProviderContainer& providers = *program.providers;
        ASSERT_TRUE(waitForFuture(providers.prepareNodeDb()));
        program.context = std::make_unique<NodesContext>(providers);
        NodeFilterState& filter = *providers.nodeProviders().filter();
        ASSERT_TRUE(waitUntil([&] { return providers.nodeProviders().nodes()->ready() && filter.loaded(); }));
        filter.setFilter(filter.filter().copyWith({.onlineHours = 2}));
        NodesCompanion node;
        node.num = kAlpha;
        node.onRadio = true;
        node.longName = QStringLiteral("Альфа");
        node.lastHeard = heard;
        ASSERT_TRUE(waitForFuture(providers.databaseProvider().nodes().upsert(node)));
        program.row = std::make_unique<NodeRowController>(program.context.get());
        program.page = std::make_unique<NodePageController>(program.context.get());
        program.row->setNodeNum(double(kAlpha));
        program.page->setNodeNum(double(kAlpha));
    }
    for (Program& program : programs)
        ASSERT_TRUE(waitUntil([&] {
            return program.row->exists() && program.page->exists() &&
                   program.providers->nodeProviders().nodes()->totalCount() == 1;
        }));

    for (std::size_t i = 0; i < programs.size(); ++i) {
        const Case& c = cases[i];
        const Program& program = programs[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(program.row->lastHeard().toStdString(), c.age);
        EXPECT_EQ(program.row->recent(), c.recent);
        EXPECT_EQ(program.page->headerLine().toStdString(), c.age);
        EXPECT_TRUE(program.page->details().contains(
            QVariant(QVariantList{QStringLiteral("Слышали"), QString::fromUtf8(c.age)})));
        EXPECT_EQ(program.providers->nodeProviders().nodes()->rowOfNode(kAlpha) == 0, c.listed);
    }
}

// A node list whose very first reading fails says so in words, not a spinner for
// ever; a reading that works again brings the rows.
using NodeListFailureTest = TempDirTest;

TEST_F(NodeListFailureTest, TheFirstReadingFailingShowsItsText) {
    ASSERT_TRUE(QDir().mkpath(path("Documents")));
    ProviderContainer::Options options;
    options.documentsFolder = path("Documents");
    options.journalFolder = path("logs");
    options.secretStore = std::make_shared<MemorySecretStore>();
    ProviderContainer providers(options);
    ASSERT_TRUE(waitForFuture(providers.prepareNodeDb()));
    ASSERT_TRUE(waitUntil([&] { return providers.liveSettings().ready(); }));
    const auto rename = [&](const char* from, const char* to) {
        ASSERT_TRUE(waitForFuture(providers.databaseProvider().run([from, to](SqlConnection& c) {
            c.exec(QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(QLatin1String(from), QLatin1String(to)));
            c.notifyTablesChanged({QStringLiteral("nodes")});
        })));
    };
    // Before anything reads the nodes.
    rename("nodes", "nodes_away");
    NodesContext context(providers);
    NodeListController list(&context);
    ASSERT_TRUE(waitUntil([&] { return list.error() != ""; }));
    EXPECT_FALSE(list.loading()) << "no spinner for ever";
    EXPECT_EQ(list.emptyText(), list.error());
    // The user's sentence for the SQL error (the journal keeps the raw text).
    EXPECT_EQ(list.error(), "Ошибка базы данных.");
    EXPECT_EQ(list.title(), "Ноды");

    rename("nodes_away", "nodes");
    ASSERT_TRUE(waitUntil([&] { return list.error() == "" && !list.loading(); }));
    EXPECT_EQ(list.emptyText(), "Нод пока нет.\nПодключитесь к своей ноде.");
}
