// Timings of the settings search as the search field runs it: the first search of a run (the
// index built from every section's fields, then ranked) and each further keystroke (ranking over
// the built index and the row changes of the results list).
#include "settings/ui/settings_index.h"
#include "settings/ui/settings_search_model.h"

#include <benchmark/benchmark.h>

namespace {

// The first search of a run: the index is built, then the first letter is ranked.
void FirstSearchWithIndexBuild(benchmark::State& state) {
    for (auto _ : state) {
        const QList<SettingsEntry> index = settingsindex::build();
        benchmark::DoNotOptimize(searchSettings(index, QStringLiteral("l")));
    }
}
BENCHMARK(FirstSearchWithIndexBuild)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

// A keystroke over the built index: ranking only, for short and long queries.
void KeystrokeRanking(benchmark::State& state) {
    const QList<SettingsEntry>& index = settingsIndex();
    const QStringList queries{"l", "lo", "lora", "р", "ре", "режим", "интервал отправки", "ещё"};
    const QString query = queries.at(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(searchSettings(index, query));
    state.SetLabel(query.toStdString());
}
BENCHMARK(KeystrokeRanking)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

// What the field does per keystroke: the query set on the results model, whose rows change row
// by row, typing "интервал" letter by letter and deleting it again.
void KeystrokeThroughTheResultsModel(benchmark::State& state) {
    settingsIndex();
    const QString word = QStringLiteral("интервал");
    SettingsSearchModel model;
    for (auto _ : state) {
        for (int i = 1; i <= word.size(); ++i) model.setQuery(word.left(i));
        for (int i = word.size() - 1; i >= 0; --i) model.setQuery(word.left(i));
    }
    state.SetItemsProcessed(state.iterations() * (2 * word.size()));
}
BENCHMARK(KeystrokeThroughTheResultsModel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
