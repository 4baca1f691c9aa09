// The option tree: the children of the options branch into a fresh list and
// freeing them (goal: at least 300,000 times per second).
#include "Frontend/MenuScreens/Common/FETreeData.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_TreeChildrenOfTheOptionsBranch(benchmark::State &state) {
    for (auto _ : state) {
        FETreeDataList list;
        FETreeData::GetChildren(FEOPTION_OPTIONS, &list);
        benchmark::DoNotOptimize(list.GetHead());
    }
    state.counters["per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TreeChildrenOfTheOptionsBranch);

} // namespace
