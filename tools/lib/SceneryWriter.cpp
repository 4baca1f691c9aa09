/*
 * Builds scenery chunks from plain source structures and reads such a structure from text.
 * ReadSceneryDescription fills a ScenerySectionSource, and WriteScenerySection turns it into
 * nested chunks: header, infos, instances, then the optional tree, preculler records, override
 * hookups and culling records. The tree and the culling records refer to instances by index, so
 * they are derived from the finished instance array. Overrides and groups are written by separate
 * functions as chunks of their own.
 */
#include "tools/lib/SceneryWriter.hpp"

#include "Nokra/bStringHash.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <sstream>

namespace {

void Aligned(ChunkWriter &w, uint32_t id, const void *data, size_t size) {
    w.BeginChunk(id);
    w.AlignData(16);
    w.Write(data, size);
    w.EndChunk();
}

// Gives a node the box around instances first to last - 1 and leaves its child fields zero for the
// caller. An empty range keeps the inside-out starting box.
SceneryTreeNode Node(const std::vector<SceneryInstance> &in, size_t first, size_t last) {
    SceneryTreeNode n;
    std::memset(&n, 0, sizeof(n));
    for (int a = 0; a < 3; ++a) {
        n.BBoxMin[a] = FLT_MAX;
        n.BBoxMax[a] = -FLT_MAX;
    }
    for (size_t i = first; i < last; ++i)
        for (int a = 0; a < 3; ++a) {
            n.BBoxMin[a] = std::min(n.BBoxMin[a], in[i].BBoxMin[a]);
            n.BBoxMax[a] = std::max(n.BBoxMax[a], in[i].BBoxMax[a]);
        }
    return n;
}

// Offset of a box side from the position in eighths of a unit, rounded
// outwards and held to 16 bits.
uint16_t Packed(float offset, bool up) {
    // 1.3 rounded up gives 10.4, then 11; -1.3 rounded down gives -11, stored as 0xFFF5. The cast
    // passes through int16_t because converting a negative float straight to an unsigned type is
    // undefined.
    const float eighths = up ? std::ceil(offset * 8.0f) : std::floor(offset * 8.0f);
    const float held = std::max(-32768.0f, std::min(32767.0f, eighths));
    return static_cast<uint16_t>(static_cast<int16_t>(held));
}

// The static part of a view's exclusion bits: what the view is, not what the
// frame holds (split screen, racing, hidden and disabled groups).
int ViewKindBits(int view) {
    if (view == 1 || view == 2)
        return 0x8002;
    if (view == 27 || view == 28)
        return 0x8100;
    if (view >= 41 && view <= 46)
        return 0x2180;
    return 0;
}

// The views whose lists the vectorised cullers read: the players', the
// shadow maps' and the environment maps'.
constexpr int kListViews[] = {1, 2, 27, 28, 33, 34, 41, 42, 43, 44, 45, 46};

// Writes the instances twice: per view, in groups of four lanes with a matching entry list, and
// once more as single records in instance order. The instance list must not be empty, since
// padding lanes copy the position of a real instance.
void WriteVectorizedRecords(ChunkWriter &w, const std::vector<SceneryInstance> &instances,
                            const std::vector<SceneryInfo> &infos) {
    // Damaged sections are written too (to be refused): an info outside the table has no radius.
    auto radius = [&infos](const SceneryInstance &in) {
        const size_t i = static_cast<size_t>(in.SceneryInfoNumber);
        return in.SceneryInfoNumber >= 0 && i < infos.size() ? infos[i].Radius : 0.0f;
    };
    eVectorizedCullHeader header;
    std::memset(&header, 0, sizeof(header));
    std::vector<eVectorizedCullInfo4> groups;
    std::vector<eVectorizedInstanceInfo> entries;
    // Padding lanes name an instance that is drawn only at its size, with an
    // inside-out box, so that they come out too small to draw.
    size_t pad_instance = 0;
    for (size_t i = 0; i < instances.size(); ++i)
        if (!(instances[i].InstanceFlags & 0x2000000)) {
            pad_instance = i;
            break;
        }
    for (int view : kListViews) {
        std::vector<size_t> list;
        // Just the low byte of the view bits can match here. Flags 0x82 become 0x42 after the XOR:
        // views 1 and 2 test 0x02 and leave the instance out, while views 41 to 46 test 0x80 and
        // keep it. The XOR turns bit 0x80 round, so those views drop instances without it. Views
        // 27, 28, 33 and 34 test nothing in this byte and list everything.
        for (size_t i = 0; i < instances.size(); ++i)
            if (!(((instances[i].InstanceFlags & 0xFF) ^ 0xC0) & static_cast<uint32_t>(ViewKindBits(view))))
                list.push_back(i);
        eVectorizedViewCullInfo &e = header.mViewCullInfo[view];
        e.mViewId = view;
        e.mCount = static_cast<int32_t>(list.size());
        // The two offsets count different things, groups of four and single entries, and must be
        // taken before this view adds its own.
        e.mCullInfoOffset = static_cast<int32_t>(groups.size());
        e.mInstanceInfosOffset = static_cast<int32_t>(entries.size());
        const int read = e.EntriesRead();
        e.mPadCount = read - e.mCount;
        for (int k = 0; k < read; ++k) {
            const bool pad = k >= e.mCount;
            const size_t index = pad ? pad_instance : list[static_cast<size_t>(k)];
            const SceneryInstance &in = instances[index];
            // Entry k of a view belongs to lane k % 4 of its group k / 4, so k = 5 is lane 1 of
            // the second group. Lanes and entries have to be added in step.
            if (k % 4 == 0) {
                eVectorizedCullInfo4 g;
                std::memset(&g, 0, sizeof(g));
                groups.push_back(g);
            }
            eVectorizedCullInfo4 &g = groups.back();
            const int lane = k % 4;
            g.mPositionX[lane] = in.Position[0];
            g.mPositionY[lane] = in.Position[1];
            g.mPositionZ[lane] = in.Position[2];
            g.mRadius[lane] = pad ? 0.0f : radius(in);
            uint16_t *mins[3] = {g.mPackedMinX, g.mPackedMinY, g.mPackedMinZ};
            uint16_t *maxs[3] = {g.mPackedMaxX, g.mPackedMaxY, g.mPackedMaxZ};
            for (int a = 0; a < 3; ++a) {
                // Read as signed values, 0x7FFF is 32767 and 0x8000 is -32768, so a padding lane's
                // minimum lies above its maximum.
                mins[a][lane] = pad ? 0x7FFF : Packed(in.BBoxMin[a] - in.Position[a], false);
                maxs[a][lane] = pad ? 0x8000 : Packed(in.BBoxMax[a] - in.Position[a], true);
            }
            eVectorizedInstanceInfo v;
            std::memset(&v, 0, sizeof(v));
            v.mSceneryInstance = static_cast<uint32_t>(index);
            v.mSceneryInfo = static_cast<uint32_t>(in.SceneryInfoNumber);
            entries.push_back(v);
        }
    }
    // One record per instance regardless of view, with the radius in the fourth position
    // component.
    std::vector<eVectorizedCullInfo> single(instances.size());
    std::memset(single.data(), 0, single.size() * sizeof(eVectorizedCullInfo));
    for (size_t i = 0; i < instances.size(); ++i) {
        const SceneryInstance &in = instances[i];
        eVectorizedCullInfo &c = single[i];
        for (int a = 0; a < 3; ++a)
            c.mPosition[a] = in.Position[a];
        c.mPosition[3] = radius(in);
        c.min = {Packed(in.BBoxMin[0] - in.Position[0], false), Packed(in.BBoxMin[1] - in.Position[1], false),
                 Packed(in.BBoxMin[2] - in.Position[2], false), 0};
        c.max = {Packed(in.BBoxMax[0] - in.Position[0], true), Packed(in.BBoxMax[1] - in.Position[1], true),
                 Packed(in.BBoxMax[2] - in.Position[2], true), 0};
    }
    Aligned(w, BCHUNK_VECTORIZED_CULL_HEADER, &header, sizeof(header));
    Aligned(w, BCHUNK_VECTORIZED_CULL_INFOS, single.data(), single.size() * sizeof(eVectorizedCullInfo));
    Aligned(w, BCHUNK_VECTORIZED_CULL_INFOS4, groups.data(), groups.size() * sizeof(eVectorizedCullInfo4));
    Aligned(w, BCHUNK_VECTORIZED_INSTANCE_INFOS, entries.data(),
            entries.size() * sizeof(eVectorizedInstanceInfo));
}

} // namespace

// The infos and instances are built as arrays first and kept, because the tree and the culling
// records further down are worked out from them. Instance, tree and culling chunks are left out
// when there are no instances.
void WriteScenerySection(ChunkWriter &w, const ScenerySectionSource &src) {
    w.BeginChunk(BCHUNK_SCENERY_SECTION);
    ScenerySectionHeader h;
    std::memset(&h, 0, sizeof(h));
    h.SectionNumber = src.Section;
    Aligned(w, BCHUNK_SCENERY_SECTION_HEADER, &h, sizeof(h));
    std::vector<SceneryInfo> infos;
    for (const SceneryInfoSource &s : src.Infos) {
        SceneryInfo i;
        std::memset(&i, 0, sizeof(i));
        // The record was zeroed and the copy stops one byte short, so a long name is cut but still
        // ends in a zero.
        std::strncpy(i.DebugName, s.Name.c_str(), sizeof(i.DebugName) - 1);
        std::memcpy(i.NameHash, s.Models, sizeof(i.NameHash));
        i.Radius = s.Radius;
        i.mHeirarchyNameHash = s.Heirarchy;
        infos.push_back(i);
    }
    w.AddChunk(BCHUNK_SCENERY_INFOS, infos.data(), infos.size() * sizeof(SceneryInfo));
    std::vector<SceneryInstance> instances;
    for (const SceneryInstanceSource &s : src.Instances) {
        SceneryInstance i;
        std::memset(&i, 0, sizeof(i));
        for (int a = 0; a < 3; ++a) {
            // The box is position plus and minus half size along the world axes. Yaw does not
            // widen it, so HalfSize has to cover the turned object.
            i.BBoxMin[a] = s.Position[a] - s.HalfSize[a];
            i.BBoxMax[a] = s.Position[a] + s.HalfSize[a];
            i.Position[a] = s.Position[a];
        }
        i.InstanceFlags = s.Flags;
        i.PrecullerInfoIndex = static_cast<int16_t>(s.Preculler);
        i.SceneryInfoNumber = static_cast<int16_t>(s.Info);
        i.SceneryGUID = s.GUID;
        i.LodGroup = static_cast<int8_t>(s.LodGroup);
        // A turn about the z axis: a yaw of 90 degrees gives the rows (0, 1, 0), (-1, 0, 0) and
        // (0, 0, 1).
        const float c = std::cos(s.Yaw), sn = std::sin(s.Yaw);
        i.Rotation0[0] = c;
        i.Rotation0[1] = sn;
        i.Rotation1[0] = -sn;
        i.Rotation1[1] = c;
        i.Rotation2[2] = 1.0f;
        i.PcaVertexColourIndexLOD0 = s.Pca[0];
        i.PcaVertexColourIndexLOD1 = s.Pca[1];
        i.PcaVertexColourIndexLOD2 = s.Pca[2];
        i.PcaVertexColourIndexLOD3 = s.Pca[3];
        instances.push_back(i);
    }
    if (!instances.empty())
        Aligned(w, BCHUNK_SCENERY_INSTANCES, instances.data(), instances.size() * sizeof(SceneryInstance));
    if (src.WithTree && !instances.empty()) {
        std::vector<SceneryTreeNode> nodes;
        // Instances are split into runs of ten in list order, not by position. Up to ten fit
        // straight into the root; 25 give three leaves, the last with 5 children, below a root
        // whose box covers all 25.
        const size_t leaves = (instances.size() + 9) / 10;
        nodes.push_back(Node(instances, 0, instances.size()));
        if (leaves == 1) {
            nodes[0].NumChildren = static_cast<int16_t>(instances.size());
            for (size_t i = 0; i < instances.size(); ++i)
                nodes[0].ChildCodes[i] = static_cast<int16_t>(i);
        } else {
            nodes[0].NumChildren = static_cast<int16_t>(std::min<size_t>(leaves, 10));
            for (size_t l = 0; l < leaves && l < 10; ++l) {
                const size_t first = l * 10, last = std::min(instances.size(), first + 10);
                SceneryTreeNode n = Node(instances, first, last);
                n.NumChildren = static_cast<int16_t>(last - first);
                for (size_t i = first; i < last; ++i)
                    n.ChildCodes[i - first] = static_cast<int16_t>(i);
                // A negative code names a node and a code from 0 up names an instance. The leaf is
                // about to be added at index nodes.size(), so the first gets -1. The root, at
                // index 0, is no one's child, so 0 is free to mean the first instance.
                nodes[0].ChildCodes[l] = static_cast<int16_t>(-static_cast<int>(nodes.size()));
                nodes.push_back(n);
            }
        }
        Aligned(w, BCHUNK_SCENERY_TREE_NODES, nodes.data(), nodes.size() * sizeof(SceneryTreeNode));
    }
    if (!src.Precullers.empty()) {
        std::vector<uint8_t> bytes;
        for (const auto &p : src.Precullers) {
            std::vector<uint8_t> cell = p;
            // Cut or padded with zeros to 512 bytes, so record k starts at 512 * k.
            cell.resize(512);
            bytes.insert(bytes.end(), cell.begin(), cell.end());
        }
        w.AddChunk(BCHUNK_SCENERY_PRECULLER_INFOS, bytes.data(), bytes.size());
    }
    if (!src.Hookups.empty())
        w.AddChunk(BCHUNK_SCENERY_OVERRIDE_HOOKUPS, src.Hookups.data(),
                   src.Hookups.size() * sizeof(SceneryOverrideInfoHookup));
    if (src.WithCullingRecords && !instances.empty())
        WriteVectorizedRecords(w, instances, infos);
    w.EndChunk();
}

void WriteSceneryOverrides(ChunkWriter &w, const std::vector<SceneryOverrideInfo> &overrides) {
    w.AddChunk(BCHUNK_SCENERY_OVERRIDE_INFOS, overrides.data(),
               overrides.size() * sizeof(SceneryOverrideInfo));
}

// Group records follow one another in a single chunk, their size depending on the override count.
// From offset 20 come the 2-byte override numbers: three of them sit at 20, 22 and 24. Bytes 0 to
// 7 stay zero.
void WriteSceneryGroups(ChunkWriter &w, const std::vector<SceneryGroupSource> &groups) {
    w.BeginChunk(BCHUNK_SCENERY_GROUP);
    for (const SceneryGroupSource &g : groups) {
        std::vector<uint8_t> r(
            static_cast<size_t>(SceneryGroup::RecordSize(static_cast<int>(g.Overrides.size()))));
        auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&r[at], &v, 2); };
        const uint32_t hash = bStringHash(g.Name.c_str());
        std::memcpy(&r[8], &hash, 4);
        put16(12, static_cast<uint16_t>(g.GroupNumber));
        put16(14, static_cast<uint16_t>(g.Overrides.size()));
        r[16] = g.Barrier ? 1 : 0;
        r[17] = g.DriveThrough ? 1 : 0;
        put16(18, static_cast<uint16_t>(g.RaceSpecificSection));
        for (size_t i = 0; i < g.Overrides.size(); ++i)
            put16(20 + 2 * i, g.Overrides[i]);
        w.Write(r.data(), r.size());
    }
    w.EndChunk();
}

bool ReadSceneryDescription(const std::vector<std::string> &lines, int first_line, ScenerySectionSource &out,
                            std::string &error) {
    std::vector<std::string> names;
    int number = first_line - 1;
    for (const std::string &line : lines) {
        // Counted before blank and comment lines are skipped, so messages give the true line.
        ++number;
        std::istringstream words(line);
        std::string op;
        if (!(words >> op) || op[0] == '#')
            continue;
        auto fail = [&](const std::string &what) {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        if (op == "section") {
            if (!(words >> out.Section))
                return fail("\"section\" takes a section number");
        } else if (op == "info") {
            SceneryInfoSource info;
            std::string model, word;
            if (!(words >> info.Name >> model))
                return fail("\"info\" takes a name and a model");
            const uint32_t hash = bStringHash(model.c_str());
            for (uint32_t &m : info.Models)
                m = hash;
            while (words >> word) {
                if (word == "radius" && (words >> info.Radius))
                    continue;
                return fail("an info's extra is \"radius r\"");
            }
            names.push_back(info.Name);
            out.Infos.push_back(info);
        } else if (op == "instance") {
            SceneryInstanceSource in;
            std::string name, word;
            if (!(words >> name >> in.Position[0] >> in.Position[1] >> in.Position[2]))
                return fail("\"instance\" takes an info name and a position");
            // Infos must come before the instances that use them. If two infos share a name, the
            // first is taken.
            const auto at = std::find(names.begin(), names.end(), name);
            if (at == names.end())
                return fail("no info \"" + name + "\" before this instance");
            in.Info = static_cast<int>(at - names.begin());
            while (words >> word) {
                float degrees = 0;
                std::string bits;
                if (word == "yaw" && (words >> degrees)) {
                    in.Yaw = degrees * 3.14159265f / 180.0f;
                    continue;
                }
                if (word == "half" && (words >> in.HalfSize[0] >> in.HalfSize[1] >> in.HalfSize[2]))
                    continue;
                if (word == "flags" && (words >> bits)) {
                    in.Flags = static_cast<uint32_t>(std::stoul(bits, nullptr, 0));
                    continue;
                }
                // The override record that switches it (its scenery group's).
                int record = -1;
                if (word == "override" && (words >> record) && record >= 0 && record <= 0xFFFF) {
                    // The instance is added after its extras are read, so the present size of the
                    // list is the index it will get.
                    out.Hookups.push_back({static_cast<uint16_t>(record), static_cast<uint16_t>(out.Instances.size())});
                    continue;
                }
                int set = -1;
                if (word == "pca" && (words >> set) && set >= 0 && set < 0x8000) {
                    for (int16_t &p : in.Pca)
                        p = static_cast<int16_t>(set);
                    continue;
                }
                // A known word with a bad value ends up here too, as its test fails and no other
                // matches.
                return fail("an instance's extras are \"yaw\", \"half\", \"flags\", \"pca\" and \"override\"");
            }
            // The fourth instance of section 12 gets 12003. The section line must come before the
            // instances, because its number is used as it stands at this moment.
            in.GUID = static_cast<uint32_t>(out.Section * 1000 + static_cast<int>(out.Instances.size()));
            out.Instances.push_back(in);
        } else {
            return fail("unknown line");
        }
    }
    return true;
}
