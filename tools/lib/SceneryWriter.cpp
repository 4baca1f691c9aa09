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

} // namespace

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
            i.BBoxMin[a] = s.Position[a] - s.HalfSize[a];
            i.BBoxMax[a] = s.Position[a] + s.HalfSize[a];
            i.Position[a] = s.Position[a];
        }
        i.InstanceFlags = s.Flags;
        i.PrecullerInfoIndex = static_cast<int16_t>(s.Preculler);
        i.SceneryInfoNumber = static_cast<int16_t>(s.Info);
        i.SceneryGUID = s.GUID;
        const float c = std::cos(s.Yaw), sn = std::sin(s.Yaw);
        i.Rotation0[0] = c;
        i.Rotation0[1] = sn;
        i.Rotation1[0] = -sn;
        i.Rotation1[1] = c;
        i.Rotation2[2] = 1.0f;
        i.PcaVertexColourIndexLOD0 = i.PcaVertexColourIndexLOD1 = -1;
        i.PcaVertexColourIndexLOD2 = i.PcaVertexColourIndexLOD3 = -1;
        instances.push_back(i);
    }
    if (!instances.empty())
        Aligned(w, BCHUNK_SCENERY_INSTANCES, instances.data(), instances.size() * sizeof(SceneryInstance));
    if (src.WithTree && !instances.empty()) {
        std::vector<SceneryTreeNode> nodes;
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
            cell.resize(512);
            bytes.insert(bytes.end(), cell.begin(), cell.end());
        }
        w.AddChunk(BCHUNK_SCENERY_PRECULLER_INFOS, bytes.data(), bytes.size());
    }
    if (!src.Hookups.empty())
        w.AddChunk(BCHUNK_SCENERY_OVERRIDE_HOOKUPS, src.Hookups.data(),
                   src.Hookups.size() * sizeof(SceneryOverrideInfoHookup));
    if (src.WithCullingRecords && !instances.empty()) {
        std::vector<eVectorizedInstanceInfo> v(instances.size());
        std::memset(v.data(), 0, v.size() * sizeof(eVectorizedInstanceInfo));
        for (size_t i = 0; i < instances.size(); ++i) {
            v[i].mSceneryInstance = static_cast<uint32_t>(i);
            v[i].mSceneryInfo = static_cast<uint32_t>(instances[i].SceneryInfoNumber);
        }
        Aligned(w, BCHUNK_VECTORIZED_INSTANCE_INFOS, v.data(), v.size() * sizeof(eVectorizedInstanceInfo));
    }
    w.EndChunk();
}

void WriteSceneryOverrides(ChunkWriter &w, const std::vector<SceneryOverrideInfo> &overrides) {
    w.AddChunk(BCHUNK_SCENERY_OVERRIDE_INFOS, overrides.data(),
               overrides.size() * sizeof(SceneryOverrideInfo));
}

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
                return fail("an instance's extras are \"yaw\", \"half\" and \"flags\"");
            }
            in.GUID = static_cast<uint32_t>(out.Section * 1000 + static_cast<int>(out.Instances.size()));
            out.Instances.push_back(in);
        } else {
            return fail("unknown line");
        }
    }
    return true;
}
