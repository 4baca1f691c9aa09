/*
 * Reads plain-text descriptions of scenes, a scene directory and world animations into source
 * structs, and writes such structs out as chunks. The record functions build byte vectors through
 * the Put helpers, so the order of those calls is the binary layout. Scene entities reach
 * WriteAnimSceneContainer as finished records, which the scene reader builds itself, while
 * WriteWorldAnimSection builds its node records as it writes. The readers fill their output as
 * they go and return false at the first bad line, so after a failure it may be partly filled.
 */
#include "tools/lib/AnimSceneWriter.hpp"

#include "Nokra/bStringHash.hpp"
#include "tools/lib/ChunkWriter.hpp"

#include <cstdio>
#include <iterator>
#include <cstring>
#include <cstdlib>
#include <sstream>

namespace {

// Lowest byte first, whatever the byte order of the host: 0x37020 goes out as 20 70 03 00.
void Put32(std::vector<uint8_t> &b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutF(std::vector<uint8_t> &b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, v);
}
void Put16(std::vector<uint8_t> &b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Writes exactly field bytes, because the data behind it sits at fixed offsets. The last byte is
// kept zero: in a field of 20, a 25-character name keeps its first 19 characters, and a short one
// is filled up with zeros.
void PutName(std::vector<uint8_t> &b, const std::string &s, size_t field) {
    for (size_t i = 0; i < field; ++i)
        b.push_back(i + 1 < field && i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

constexpr uint32_t kScene = 0x80037020, kHeader = 0x37030, kEntity = 0x37040, kClip = 0x37045;
constexpr uint32_t kDirectory = 0x80037050, kLoadData = 0x37060, kCandidates = 0x37070;
constexpr uint32_t kWAHeader = 0x37220, kWAKeys = 0x37240, kWANode = 0x37250, kWATree = 0x37260;

} // namespace

// The first 96 bytes have the shape of a prop's record: four words, the matrix, four models. The
// leading word is 1 here and 2 for a prop, and the remaining 44 bytes are the character's own.
std::vector<uint8_t> AnimCharacterRecord(const AnimCharacterSource &c) {
    std::vector<uint8_t> b;
    Put32(b, 1);
    Put32(b, c.InstanceHash);
    Put32(b, 0);
    Put32(b, c.PlayFlags);
    for (float f : c.Matrix)
        PutF(b, f);
    for (uint32_t m : c.Models)
        Put32(b, m);
    for (uint32_t h : {c.Translation, c.Rotation, c.Scale, c.AltTranslation, c.Skeleton})
        Put32(b, h);
    PutF(b, c.TimeScale);
    PutF(b, c.MasterDelay);
    Put32(b, 0);
    Put32(b, static_cast<uint32_t>(c.LoopStart));
    Put32(b, static_cast<uint32_t>(c.LoopEnd));
    Put32(b, static_cast<uint32_t>(c.GroundGroup));
    return b;
}

std::vector<uint8_t> AnimPropRecord(uint32_t instanceHash, const float matrix[16], const uint32_t models[4]) {
    std::vector<uint8_t> b;
    Put32(b, 2);
    Put32(b, instanceHash);
    Put32(b, 0);
    Put32(b, 0);
    for (int i = 0; i < 16; ++i)
        PutF(b, matrix[i]);
    for (int i = 0; i < 4; ++i)
        Put32(b, models[i]);
    return b;
}

void WriteAnimSceneContainer(ChunkWriter &w, const AnimSceneSource &s) {
    w.AlignPayload(16);
    w.BeginChunk(kScene);
    std::vector<uint8_t> h;
    Put32(h, bStringHash(s.Name.c_str()));
    PutName(h, s.Name, 20);
    Put32(h, 0); // the description's place, not written
    Put16(h, static_cast<uint16_t>(s.Type));
    Put16(h, 0);
    Put32(h, 0);
    Put32(h, s.HaveCarAnimation ? 1 : 0);
    Put32(h, static_cast<uint32_t>(s.VanishFrame));
    PutName(h, s.Overlay, 16);
    // The fixed part ends at byte 60 and the description follows, with a closing zero and padding
    // to a multiple of 4: five characters give 60 + 5 + 1 = 66 bytes, padded to 68. An empty
    // description still adds four zero bytes.
    for (char c : s.Description)
        h.push_back(static_cast<uint8_t>(c));
    h.push_back(0);
    while (h.size() % 4)
        h.push_back(0);
    w.AddChunk(kHeader, h);
    for (const auto &e : s.Entities)
        w.AddAlignedChunk(kEntity, e.data(), e.size(), 16);
    for (const AnimClipSource &c : s.Clips) {
        std::vector<uint8_t> b;
        Put32(b, c.EntityHash);
        Put16(b, c.ClipStart);
        Put16(b, c.SceneStart);
        Put16(b, c.Duration);
        Put16(b, 0);
        w.AddAlignedChunk(kClip, b.data(), b.size(), 16);
    }
    w.EndChunk();
}

// The load data has a fixed layout: the scene count, 256 slots of 12 bytes, the file count, then
// 256 names of 64 bytes. Slots refer to names by index, so the file list is gathered while the
// slots are written and can only follow them.
void WriteAnimDirectory(ChunkWriter &w, const std::vector<AnimDirectoryScene> &scenes) {
    std::vector<std::string> files;
    std::vector<uint8_t> d;
    Put32(d, static_cast<uint32_t>(scenes.size()));
    for (size_t i = 0; i < 256; ++i) {
        if (i < scenes.size()) {
            Put32(d, bStringHash(scenes[i].Name.c_str()));
            d.push_back(0); // shared files
            d.push_back(0);
            d.push_back(static_cast<uint8_t>(scenes[i].Files.size()));
            // Index of the scene's first file, so it must be taken before its own files are
            // appended. If scene 0 has two files and scene 1 has three, scene 1 stores count 3 and
            // start 2.
            d.push_back(static_cast<uint8_t>(files.size()));
            d.push_back(0);
            d.push_back(scenes[i].Cars ? 1 : 0);
            Put16(d, static_cast<uint16_t>(scenes[i].Context));
            for (const std::string &f : scenes[i].Files)
                files.push_back(f);
        } else {
            d.insert(d.end(), 12, 0);
        }
    }
    Put32(d, static_cast<uint32_t>(files.size()));
    for (size_t i = 0; i < 256; ++i)
        PutName(d, i < files.size() ? files[i] : std::string(), 64);
    w.AlignPayload(16);
    w.BeginChunk(kDirectory);
    w.AddChunk(kLoadData, d);
    std::vector<uint8_t> candidates(3736, 0);
    // The moment table closes the candidate tables: its count, then its
    // 64 (scene, marker kind) pairs.
    constexpr size_t kMomentCount = 20, kMoments = 3736 - 64 * 8;
    uint32_t moments = 0;
    // Scenes without a marker take no pair, so the pairs are packed: the first goes to byte 3224,
    // the next to 3232. The limit of 64 keeps the last copy inside the block, since 3224 + 64 * 8
    // is 3736.
    for (const AnimDirectoryScene &s : scenes)
        if (s.MomentMarker >= 0 && moments < 64) {
            const uint32_t pair[2] = {bStringHash(s.Name.c_str()), static_cast<uint32_t>(s.MomentMarker)};
            std::memcpy(&candidates[kMoments + moments * 8], pair, 8);
            ++moments;
        }
    std::memcpy(&candidates[kMomentCount], &moments, 4);
    w.AddChunk(kCandidates, candidates);
    w.EndChunk();
}

std::vector<uint8_t> WorldAnimNodeRecord(const WorldAnimNodeSource &n) {
    std::vector<uint8_t> b;
    for (float f : n.Matrix)
        PutF(b, f);
    Put32(b, n.Mesh);
    b.push_back(n.Parent);
    b.push_back(n.Speed);
    b.push_back(n.Properties);
    b.push_back(0);
    for (uint32_t l : n.Lods)
        Put32(b, l);
    Put32(b, n.SmackableID);
    Put32(b, n.SceneryGUID);
    for (float f : n.RotateSpeed)
        PutF(b, f);
    // An override of 0 or more replaces the real count, so a node can claim a number of keys that
    // differs from its key chunk; at -1 the count is that of Keys.
    Put32(b, static_cast<uint32_t>(n.NumKeysOverride >= 0 ? n.NumKeysOverride
                                                          : static_cast<int>(n.Keys.size())));
    // Both flags share this word: a default node, looping without ping-pong, gives 0x80000000, and
    // one with both gives 0xC0000000.
    Put32(b, (n.Loop ? 0x80000000u : 0u) | (n.PingPong ? 0x40000000u : 0u));
    PutF(b, n.Range);
    Put16(b, static_cast<uint16_t>(n.Variance));
    Put16(b, n.Pause);
    Put16(b, n.AnimType);
    Put16(b, n.Section);
    Put32(b, n.ParentNameHash);
    Put32(b, n.DefaultLod);
    Put32(b, 0);
    Put32(b, 0);
    return b;
}

// Writes a flat run of chunks: the header, then for each tree its count and its nodes, with a
// node's key frames right behind it. A key chunk holds only matrices, so its place after the node
// is what ties the two together.
void WriteWorldAnimSection(ChunkWriter &w, const WorldAnimSectionSource &s) {
    std::vector<uint8_t> h;
    Put32(h, 0);
    // The header goes out first, so the nodes of all trees are counted beforehand. This total is
    // of the real nodes and ignores NodeCountOverride.
    uint32_t instances = 0;
    for (const auto &t : s.Trees)
        instances += static_cast<uint32_t>(t.Nodes.size());
    Put32(h, instances);
    Put32(h, s.Section);
    Put32(h, static_cast<uint32_t>(s.Trees.size()));
    w.AddAlignedChunk(kWAHeader, h.data(), h.size(), 16);
    for (const WorldAnimTreeSource &t : s.Trees) {
        std::vector<uint8_t> count;
        Put32(count, static_cast<uint32_t>(t.NodeCountOverride >= 0 ? t.NodeCountOverride
                                                                    : static_cast<int>(t.Nodes.size())));
        w.AddAlignedChunk(kWATree, count.data(), count.size(), 16);
        for (const WorldAnimNodeSource &n : t.Nodes) {
            const std::vector<uint8_t> node = WorldAnimNodeRecord(n);
            w.AddAlignedChunk(kWANode, node.data(), node.size(), 16);
            // A node without keys gets no key chunk at all, not an empty one.
            if (n.Keys.empty())
                continue;
            std::vector<uint8_t> keys;
            // Each key takes 16 floats: a shorter vector is filled up with zeros and a longer one
            // is cut, so the chunk length stays a multiple of 64 bytes.
            for (const auto &k : n.Keys)
                for (int i = 0; i < 16; ++i)
                    PutF(keys, i < static_cast<int>(k.size()) ? k[i] : 0.0f);
            w.AddAlignedChunk(kWAKeys, keys.data(), keys.size(), 16);
        }
    }
}

namespace {

// True only if the whole text is a number: "1.5" passes, while "1.5x" stops strtof at the x and
// fails. out is written even when the result is false.
bool Number(const std::string &text, float &out) {
    char *end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return !text.empty() && end && *end == 0;
}

} // namespace

bool ReadWorldAnimDescription(const std::vector<std::string> &lines, int firstLine,
                              WorldAnimSectionSource &out, std::string &error) {
    int number = firstLine - 1;
    auto fail = [&](const std::string &why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    for (const std::string &line : lines) {
        ++number;
        std::istringstream words(line);
        std::string op;
        if (!(words >> op) || op[0] == '#')
            continue;
        if (op == "section") {
            float v;
            std::string arg;
            if (!(words >> arg) || !Number(arg, v))
                return fail("section needs a number");
            out.Section = static_cast<uint32_t>(v);
        } else if (op == "tree") {
            out.Trees.emplace_back();
        } else if (op == "node") {
            if (out.Trees.empty())
                return fail("node before any tree");
            WorldAnimNodeSource n;
            // Copied as it is now, so the section line has to stand above the nodes it applies to.
            n.Section = static_cast<uint16_t>(out.Section);
            std::string kv;
            // Pairs are split at blanks, so a vector is written without them: "at=1,2,3" is one
            // word, but "at=1, 2, 3" would be three.
            while (words >> kv) {
                const size_t eq = kv.find('=');
                if (eq == std::string::npos)
                    return fail("\"" + kv + "\" is not key=value");
                const std::string key = kv.substr(0, eq), value = kv.substr(eq + 1);
                float v = 0.0f;
                // Worked out for every key but tested only after the model and vector keys, whose
                // values are not single numbers. The keys below that test can then use v directly.
                const bool isNumber = Number(value, v);
                if (key == "model") {
                    n.Mesh = n.Lods[0] = bStringHash(value.c_str());
                } else if (key == "at") {
                    float x, y, z;
                    if (std::sscanf(value.c_str(), "%f,%f,%f", &x, &y, &z) != 3)
                        return fail("at needs x,y,z");
                    n.Matrix[12] = x;
                    n.Matrix[13] = y;
                    n.Matrix[14] = z;
                } else if (key == "scale") {
                    if (std::sscanf(value.c_str(), "%f,%f,%f", &n.Matrix[0], &n.Matrix[5], &n.Matrix[10]) !=
                        3)
                        return fail("scale needs x,y,z");
                } else if (key == "speeds") {
                    if (std::sscanf(value.c_str(), "%f,%f,%f", &n.RotateSpeed[0], &n.RotateSpeed[1],
                                    &n.RotateSpeed[2]) != 3)
                        return fail("speeds needs x,y,z");
                } else if (!isNumber) {
                    return fail("\"" + key + "\" needs a number");
                } else if (key == "type") {
                    n.AnimType = static_cast<uint16_t>(v);
                } else if (key == "parent") {
                    n.Parent = static_cast<uint8_t>(v);
                } else if (key == "speed") {
                    n.Speed = static_cast<uint8_t>(v);
                } else if (key == "range") {
                    n.Range = v;
                } else if (key == "pause") {
                    n.Pause = static_cast<uint16_t>(v);
                } else if (key == "variance") {
                    n.Variance = static_cast<int16_t>(v);
                } else if (key == "loop") {
                    n.Loop = v != 0.0f;
                } else if (key == "pingpong") {
                    n.PingPong = v != 0.0f;
                } else if (key == "prop") {
                    n.SmackableID = static_cast<uint32_t>(v);
                } else {
                    return fail("unknown key \"" + key + "\"");
                }
            }
            // Added only when the whole line has been read, so a line that fails leaves no
            // half-filled node.
            out.Trees.back().Nodes.push_back(n);
        } else if (op == "key") {
            if (out.Trees.empty() || out.Trees.back().Nodes.empty())
                return fail("key before any node");
            WorldAnimNodeSource &n = out.Trees.back().Nodes.back();
            // A key starts as a copy of the node's matrix and replaces only the translation. With
            // scale=2,2,2 on the node, "key 5 0 1" keeps 2 at elements 0, 5 and 10 and puts 5, 0,
            // 1 at elements 12 to 14.
            std::vector<float> m(n.Matrix, n.Matrix + 16);
            for (int i = 12; i < 15; ++i) {
                std::string arg;
                if (!(words >> arg) || !Number(arg, m[i]))
                    return fail("key needs x y z");
            }
            n.Keys.push_back(m);
        } else {
            return fail("unknown \"" + op + "\"");
        }
    }
    if (out.Trees.empty())
        return fail("no tree");
    return true;
}

bool ReadAnimDirectoryDescription(const std::vector<std::string> &lines, std::vector<AnimDirectoryScene> &out,
                                  std::string &error) {
    int number = 0;
    for (const std::string &line : lines) {
        ++number;
        std::istringstream words(line);
        std::string op;
        if (!(words >> op) || op[0] == '#')
            continue;
        AnimDirectoryScene s;
        if (op != "scene" || !(words >> s.Name)) {
            error = "line " + std::to_string(number) + ": expected \"scene NAME [cars] FILE ...\"";
            return false;
        }
        for (std::string w; words >> w;) {
            if (w == "cars")
                s.Cars = true;
            else if (w.rfind("context=", 0) == 0)
                s.Context = std::atoi(w.c_str() + 8);
            else if (w.rfind("marker=", 0) == 0) {
                static const char *const kMarkerNames[] = {
#include "Animation/MarkerNames.inc"
                };
                // The index in the name table is the value stored, and WriteAnimDirectory writes
                // it out, so the order of the included names matters. The comparison starts at
                // character 7, just past "marker=", and the rest must match in full.
                for (int i = 0; i < static_cast<int>(std::size(kMarkerNames)); ++i)
                    if (w.compare(7, std::string::npos, kMarkerNames[i]) == 0)
                        s.MomentMarker = i;
                if (s.MomentMarker < 0) {
                    error = "line " + std::to_string(number) + ": no marker kind \"" + w.substr(7) + "\"";
                    return false;
                }
            }
            else if (w.size() < 64)
                s.Files.push_back(w);
            else {
                error = "line " + std::to_string(number) + ": a file name is longer than 63 characters";
                return false;
            }
        }
        out.push_back(s);
    }
    return true;
}

// Each branch only sets ok, and the test at the end of the loop turns a false one into the error.
// Overlay and Description are not read here and keep what the caller gave them.
bool ReadAnimSceneDescription(const std::vector<std::string> &lines, AnimSceneSource &out,
                              std::string &error) {
    int number = 0;
    bool haveScene = false;
    for (const std::string &line : lines) {
        ++number;
        std::istringstream words(line);
        std::string op;
        if (!(words >> op) || op[0] == '#')
            continue;
        bool ok = true;
        if (op == "scene") {
            std::string cars;
            ok = static_cast<bool>(words >> out.Name >> out.Type >> out.VanishFrame) && out.Name.size() < 20;
            if (words >> cars)
                out.HaveCarAnimation = cars == "cars";
            haveScene = ok;
        } else if (op == "prop") {
            std::string name, model;
            float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            ok = static_cast<bool>(words >> name >> model >> m[12] >> m[13] >> m[14]);
            const uint32_t models[4] = {bStringHash(model.c_str()), 0, 0, 0};
            if (ok)
                out.Entities.push_back(AnimPropRecord(bStringHash(name.c_str()), m, models));
        } else if (op == "character") {
            std::string name, skeleton, model, anim, alt;
            AnimCharacterSource c;
            ok = static_cast<bool>(words >> name >> skeleton >> model >> anim >> alt >> c.Matrix[12] >>
                                   c.Matrix[13] >> c.Matrix[14]);
            if (ok) {
                // A clip line refers to its entity by this same hash of the name, so the two lines
                // may come in either order.
                c.InstanceHash = bStringHash(name.c_str());
                c.Skeleton = bStringHash(skeleton.c_str());
                c.Models[0] = bStringHash(model.c_str());
                c.Translation = c.Rotation = bStringHash(anim.c_str());
                c.AltTranslation = alt == "-" ? 0 : bStringHash(alt.c_str());
                out.Entities.push_back(AnimCharacterRecord(c));
            }
        } else if (op == "clip") {
            std::string entity;
            unsigned a = 0, b = 0, c = 0;
            ok = static_cast<bool>(words >> entity >> a >> b >> c) && a < 65536 && b < 65536 && c < 65536;
            if (ok)
                out.Clips.push_back({bStringHash(entity.c_str()), static_cast<uint16_t>(a),
                                     static_cast<uint16_t>(b), static_cast<uint16_t>(c)});
        } else {
            ok = false;
        }
        if (!ok) {
            error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    if (!haveScene) {
        error = "no \"scene\" line";
        return false;
    }
    return true;
}
