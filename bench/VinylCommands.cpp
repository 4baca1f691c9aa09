// Replaying 40 pending vinyl layer commands (twenty layers placed, ten
// moves, ten deletions) onto a preview ride: goal at least 10,000 replays a
// second.
#include "Frontend/MenuScreens/Customize/SelectableParts/VinylCommandInvoker.hpp"
#include "World/RideInfo.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_ReplayFortyVinylCommands(benchmark::State &state) {
    DBCarPart vinyl{};
    vinyl.isValid = 1;
    vinyl.AttributeTableOffset = 0xFFFF;
    VinylCommandInvoker invoker;
    // Twenty layers placed, ten moves, ten deletions.
    for (int i = 0; i < 20; ++i)
        invoker.AddCommand(new EditLayerCommand(VinylSelectablePart(i, &vinyl)));
    for (int i = 0; i < 10; ++i)
        invoker.AddCommand(new MoveLayerCommand(i, true, false));
    for (int i = 0; i < 10; ++i)
        invoker.AddCommand(new DeleteLayerCommand(19 - i, false));
    RideInfo ride;
    for (auto _ : state) {
        ride.DeleteAllVinylLayers();
        invoker.ExecuteCommands(&ride);
        benchmark::DoNotOptimize(ride.GetNumVinylLayers());
    }
    state.counters["layers"] = ride.GetNumVinylLayers();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReplayFortyVinylCommands);

} // namespace
