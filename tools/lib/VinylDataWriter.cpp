#include "tools/lib/VinylDataWriter.hpp"

#include <algorithm>
#include <cstring>

void WriteVinylChunk(ChunkWriter &w, const VinylSource &source, const VinylChunkOptions &o) {
    using namespace VinylSystem;
    const uint32_t count = o.NumPathSetsOverride >= 0 ? static_cast<uint32_t>(o.NumPathSetsOverride)
                                                      : static_cast<uint32_t>(source.PathSets.size());
    uint8_t record[32] = {};
    std::memcpy(record + 8, &count, 4);
    std::memcpy(record + 16, &o.NameHash, 4);
    std::memcpy(record + 20, &o.Center.x, 4);
    std::memcpy(record + 24, &o.Center.y, 4);
    std::memcpy(record + 28, &o.AspectRatio, 4);
    const size_t recordSize =
        o.RecordSizeOverride >= 0 ? static_cast<size_t>(o.RecordSizeOverride) : sizeof(record);
    const std::vector<uint8_t> table(
        4 * static_cast<size_t>(o.TableWordsOverride >= 0 ? o.TableWordsOverride : count));
    std::vector<uint8_t> recordBytes(recordSize);
    std::memcpy(recordBytes.data(), record, std::min(recordSize, sizeof(record)));
    w.AlignPayload(16);
    w.BeginChunk(kVinylChunkID);
    if (o.TableFirst)
        w.AddChunk(kVinylPathSetTableID, table);
    w.AddChunk(kVinylHeaderID, recordBytes);
    if (!o.TableFirst)
        w.AddChunk(kVinylPathSetTableID, table);
    for (const VinylPathSetSource &set : source.PathSets)
        WriteVinylPathSet(w, set);
    w.EndChunk();
}

void WriteVinylMetadataChunk(ChunkWriter &w, std::vector<VinylSystem::VinylMetadata> records) {
    std::sort(records.begin(), records.end(),
              [](const auto &a, const auto &b) { return a.vinylNameHash < b.vinylNameHash; });
    w.AlignPayload(16);
    w.AddChunk(VinylSystem::kVinylMetadataID, records.data(), records.size() * sizeof(records[0]));
}

namespace {

template <class T> void Append(std::vector<uint8_t> &out, const std::vector<T> &v) {
    const size_t at = out.size();
    out.resize(at + v.size() * sizeof(T));
    if (!v.empty())
        std::memcpy(out.data() + at, v.data(), v.size() * sizeof(T));
}

std::vector<int32_t> Order(const std::vector<int32_t> &given, size_t n) {
    if (!given.empty())
        return given;
    std::vector<int32_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = static_cast<int32_t>(i);
    return order;
}

} // namespace

std::vector<uint8_t> SkinRegionImage(const SkinRegionTables &t) {
    std::vector<uint8_t> out;
    VinylSystem::SkinRegionDatabase::BlockDataHeader header{t.Signature,
                                                            static_cast<int32_t>(t.Skins.size()),
                                                            static_cast<int32_t>(t.Layouts.size()),
                                                            static_cast<int32_t>(t.Regions.size()),
                                                            static_cast<int32_t>(t.Liveries.size()),
                                                            static_cast<int32_t>(t.Placements.size())};
    Append(out, std::vector<decltype(header)>{header});
    Append(out, t.Skins);
    Append(out, t.Layouts);
    Append(out, t.Regions);
    Append(out, Order(t.RegionOrder, t.Regions.size()));
    Append(out, t.Liveries);
    Append(out, t.Placements);
    Append(out, Order(t.PlacementOrder, t.Placements.size()));
    out.resize(out.size() + static_cast<size_t>(std::max(0, t.ExtraBytes)));
    return out;
}

void WriteSkinRegionChunk(ChunkWriter &w, const SkinRegionTables &tables) {
    w.AlignPayload(16);
    w.AddChunk(VinylSystem::kSkinRegionDatabaseID, SkinRegionImage(tables));
}
