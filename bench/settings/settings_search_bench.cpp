// Timings of the settings search's parts: making the index (every section's fields, their texts in
// the search's form; done once per run on a worker thread while the settings page is read), the
// ranking of one key over the made index, and what the results model does per key. The figure as
// the user meets it, key to frame, is settings_search_frame_bench's.
#include "settings/ui/settings_index.h"
#include "settings/ui/settings_search_model.h"

#include <benchmark/benchmark.h>

namespace {

// Making the index of a run, off the UI thread.
void IndexMaking(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(SettingsSearchIndex(settingsindex::build()));
}
BENCHMARK(IndexMaking)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

// A keystroke over the made index: ranking only, for short and long queries.
void KeystrokeRanking(benchmark::State& state) {
    const SettingsSearchIndex& index = settingsSearchIndex();
    const QStringList queries{"l", "lo", "lora", "р", "ре", "режим", "интервал отправки", "ещё"};
    const QString query = queries.at(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(index.search(query));
    state.SetLabel(query.toStdString());
}
BENCHMARK(KeystrokeRanking)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

// What the field does per keystroke: the query set on the results model, whose rows change row
// by row, typing "интервал" letter by letter and deleting it again.
void KeystrokeThroughTheResultsModel(benchmark::State& state) {
    settingsSearchIndex();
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
