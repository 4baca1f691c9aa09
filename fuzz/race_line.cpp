// The racing-line table chunk and line files: byte 0 is the chunk's
// payload size, that many bytes follow as its records, the rest is one line
// file read against every record the loader took. A line that parses is
// taken whole, split into its runs, and laid onto a ring of gates.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AI/DriveLine/DriveLineSync.hpp"
#include "Support/BoundsSupport.hpp"
#include "World/WRoadNetwork/WRaceLine.hpp"

namespace {

// Builds twelve gates 3 units apart, at y from 0 to 33, each reaching from -4 to 4, then lays the
// line's left and right sides over them. Each resulting left offset must stay within its gate.
void LayOnGates(const WRaceLine &line) {
    driveline::gate_vector<78> gates;
    for (int i = 0; i < 12; ++i) {
        driveline::road_gate g;
        g.position = driveline::math::vector_2<float>(0.0f, 3.0f * static_cast<float>(i));
        g.direction = driveline::math::vector_2<float>(1.0f, 0.0f);
        g.left = -4.0f;
        g.right = 4.0f;
        gates.push_back(g);
    }
    int lc = 0, rc = 0;
    driveline::copy_lines_to_gates(gates, 0, 12, line.GetLeft(), line.GetRight(), lc, rc, true, false);
    // The self-comparison is false only for NaN, so a NaN offset is let through while any other
    // value outside the gate aborts: 5 fails, -4 passes.
    for (std::size_t i = 0; i < gates.size(); ++i)
        if (!(gates[i].leftline >= gates[i].left && gates[i].leftline <= gates[i].right) &&
            gates[i].leftline == gates[i].leftline)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    // Limits the claimed size to what is there: a first byte of 200 in an input of 101 bytes gives
    // a payload of 100 and an empty line file.
    const size_t payload = data[0] < size - 1 ? data[0] : size - 1;
    std::vector<uint8_t> chunk(8 + payload);
    const uint32_t id = RaceLineChunkID();
    const int32_t n = static_cast<int32_t>(payload);
    std::memcpy(chunk.data(), &id, 4);
    std::memcpy(chunk.data() + 4, &n, 4);
    if (payload)
        std::memcpy(chunk.data() + 8, data + 1, payload);
    // Declared before the manager and so destroyed after it, which keeps the chunk's memory valid
    // for the manager's whole life.
    GuardedBytes memory(chunk, 0);
    bChunk *loaded = reinterpret_cast<bChunk *>(memory.Data());
    WRaceLineManager manager;
    if (manager.Loader(loaded) != 1)
        std::abort();
    const uint8_t *file = data + 1 + payload;
    const int fileSize = static_cast<int>(size - 1 - payload);
    std::vector<uint8_t> fileBytes(file, file + fileSize);
    // Keeps the vector non-empty so that data() points at real storage even for an empty file. The
    // extra byte is not counted in fileSize.
    fileBytes.push_back(0);
    GuardedBytes fileMemory(fileBytes.data(), static_cast<size_t>(fileSize), 0);
    for (int i = 0; i < manager.mInfoTableCount; ++i) {
        WRaceLinePointVector left, right, best;
        WRaceLineHeightVector hl, hr, hb;
        if (!ParseRaceLineFile(manager.mRaceLineInfoTable[i], fileMemory.Data(), fileSize, left, right, best,
                               hl, hr, hb))
            continue;
        // A parsed line must have as many left points as its record says, and one height for each
        // best point.
        if (left.size() != manager.mRaceLineInfoTable[i].mCountLeft || hb.size() != best.size())
            std::abort();
        WRaceLine line;
        line.SetLine(manager.mRaceLineInfoTable[i].mKey, left, right, best, hl, hr, hb);
        int points = 0;
        // The runs must cover the best line without gaps or overlaps in number: 5 points may split
        // into 3 and 2, but the sum has to be 5.
        for (const corner_line_range &r : line.GetCornerLineRanges())
            points += r.count;
        if (points != static_cast<int>(best.size()))
            std::abort();
        LayOnGates(line);
    }
    manager.Unloader(loaded);
    if (manager.mRaceLineInfoTable)
        std::abort();
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    // One record of 3 left, 3 right and 2 best points, and its file.
    const uint32_t record[4] = {0x1234, 3, 3, 2};
    // The 16 is the payload size, one record of four 32-bit words. The line file after it is 96
    // bytes: 8 points of two floats, then 8 heights.
    std::vector<uint8_t> seed = {16};
    seed.insert(seed.end(), reinterpret_cast<const uint8_t *>(record),
                reinterpret_cast<const uint8_t *>(record) + 16);
    const float xy[16] = {-3, -6, -3, 0, -3, 6, 3, -6, 3, 0, 3, 6, 0, -6, 0, 20};
    const float h[8] = {0, 0, 0, 0, 0, 0, 0, 1};
    seed.insert(seed.end(), reinterpret_cast<const uint8_t *>(xy),
                reinterpret_cast<const uint8_t *>(xy) + sizeof(xy));
    seed.insert(seed.end(), reinterpret_cast<const uint8_t *>(h),
                reinterpret_cast<const uint8_t *>(h) + sizeof(h));
    add(seed.data(), seed.size());
}
