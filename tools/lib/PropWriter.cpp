/*
 * Turns the text description of a section's props into spawner and override records, and writes
 * such records as two chunks. ReadPropsDescription fills a PropsDescription, whose section and two
 * lists are what the chunk writers take as arguments. The writers put out fields one by one in a
 * fixed order, so that order is the file layout and does not follow the structs. The reader works
 * top to bottom, and a section line affects the spawners below it.
 */
#include "tools/lib/PropWriter.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Nokra/bStringHash.hpp"
#include "tools/lib/ChunkWriter.hpp"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {
constexpr uint32_t kSpawnerPackChunk = 0x34027;
constexpr uint32_t kOverrideChunk = 0x34108;

// The cast keeps the bits, so a negative value goes out in two's complement: -1 is written as
// 0xFFFF.
void WriteI16(ChunkWriter &w, int16_t v) {
    w.WriteU16(static_cast<uint16_t>(v));
}

// The whole word must be a number: "12" passes, while "12m" stops strtod before the end of the
// word and is refused. Hexadecimal such as 0x20 passes too, which suits flags.
bool Number(const std::string &word, double &out) {
    char *end = nullptr;
    out = std::strtod(word.c_str(), &end);
    return !word.empty() && end && *end == 0;
}
} // namespace

// After the alignment comes a 16-byte head (two words, four half words), then 64 bytes a spawner,
// so two spawners take 144 bytes. A numSpawners other than -1 changes only the count in the head;
// the loop still writes every record.
void WriteSpawnerPackChunk(ChunkWriter &w, int16_t section, const std::vector<SpawnerRecord> &spawners,
                           int numSpawners) {
    w.BeginChunk(kSpawnerPackChunk);
    w.AlignData(16);
    w.WriteU32(0);
    w.WriteU32(0);
    WriteI16(w, section);
    WriteI16(w, static_cast<int16_t>(numSpawners == -1 ? static_cast<int>(spawners.size()) : numSpawners));
    WriteI16(w, 0);
    WriteI16(w, 0);
    for (const SpawnerRecord &s : spawners) {
        for (float f : s.Orientation)
            w.WriteF32(f);
        for (float f : s.Position)
            w.WriteF32(f);
        w.WriteU32(s.Model);
        w.WriteU32(s.CollisionName);
        w.WriteU32(s.Attributes);
        w.WriteU16(s.OverrideNumber);
        w.WriteU16(s.SpawnFlags);
        w.WriteU32(s.UniqueID);
        w.WriteU32(s.ExcludeFlags);
        w.WriteU32(s.SimModel);
        w.WriteU32(s.AnimHandle);
        WriteI16(w, s.ScenerySection);
        WriteI16(w, s.SceneryInstance);
    }
    w.EndChunk();
}

// Six bytes a record and no count, so three overrides make 18 bytes of payload.
void WriteSceneryOverrideChunk(ChunkWriter &w, const std::vector<SceneryOverrideRecord> &overrides) {
    w.BeginChunk(kOverrideChunk);
    for (const SceneryOverrideRecord &o : overrides) {
        WriteI16(w, o.SectionNumber);
        WriteI16(w, o.InstanceNumber);
        w.WriteU16(o.ExcludeFlags);
    }
    w.EndChunk();
}

bool ReadPropsDescription(const std::vector<std::string> &lines, int firstLine, PropsDescription &out,
                          std::string &error) {
    out = PropsDescription();
    uint32_t nextID = 1;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::istringstream words(lines[i]);
        std::string op;
        if (!(words >> op) || op[0] == '#')
            continue;
        const std::string where = "line " + std::to_string(firstLine + static_cast<int>(i)) + ": ";
        std::vector<std::string> args;
        for (std::string a; words >> a;)
            args.push_back(a);
        std::vector<double> values;
        if (op == "section" && args.size() == 1) {
            double v;
            if (!Number(args[0], v)) {
                error = where + "a section number is wanted";
                return false;
            }
            out.Section = static_cast<int16_t>(v);
        } else if (op == "override" && (args.size() == 2 || args.size() == 3)) {
            // The third number is optional and stays 0, which leaves the exclude flags empty.
            double v[3] = {0, 0, 0};
            for (size_t k = 0; k < args.size(); ++k)
                if (!Number(args[k], v[k])) {
                    error = where + "numbers are wanted";
                    return false;
                }
            out.Overrides.push_back(
                {static_cast<int16_t>(v[0]), static_cast<int16_t>(v[1]), static_cast<uint16_t>(v[2])});
        } else if (op == "spawner" && args.size() >= 5 && args.size() % 2 == 1) {
            SpawnerRecord s;
            s.CollisionName = stringhash32(args[0].c_str());
            s.Attributes = Attrib::StringToKey(args[1].c_str());
            // The counter moves on for every spawner, even one that sets "id" later in its line.
            // With id 50 on the second spawner, the third still gets 3.
            s.UniqueID = nextID++;
            // By default a spawner's override number is its index in the list, from 0; the
            // "override" key replaces it.
            s.OverrideNumber = static_cast<uint16_t>(out.Spawners.size());
            for (int k = 0; k < 3; ++k) {
                double v;
                if (!Number(args[2 + k], v)) {
                    error = where + "a position is wanted";
                    return false;
                }
                s.Position[k] = static_cast<float>(v);
            }
            for (size_t k = 5; k + 1 < args.size(); k += 2) {
                double v;
                const std::string &key = args[k];
                // A model is a name to hash, so it has to be handled before the number check
                // below.
                if (key == "model") {
                    s.Model = stringhash32(args[k + 1].c_str());
                    continue;
                }
                if (!Number(args[k + 1], v)) {
                    error = where + "\"" + key + "\" wants a number";
                    return false;
                }
                if (key == "yaw") {
                    // Half the turn about y, in radians.
                    const double half = v * 3.14159265358979323846;
                    // A yaw of 0.25 is a quarter turn: half is 0.785, and y and w both become
                    // 0.707. x and z stay 0.
                    s.Orientation[1] = static_cast<float>(std::sin(half));
                    s.Orientation[3] = static_cast<float>(std::cos(half));
                } else if (key == "override") {
                    s.OverrideNumber = static_cast<uint16_t>(v);
                } else if (key == "id") {
                    s.UniqueID = static_cast<uint32_t>(v);
                } else if (key == "exclude") {
                    s.ExcludeFlags = static_cast<uint32_t>(v);
                } else if (key == "flags") {
                    s.SpawnFlags = static_cast<uint16_t>(v);
                } else if (key == "instance") {
                    s.SceneryInstance = static_cast<int16_t>(v);
                } else {
                    error = where + "unknown key \"" + key + "\"";
                    return false;
                }
            }
            // Taken from the latest section line above, or 0 if there was none yet.
            s.ScenerySection = out.Section;
            out.Spawners.push_back(s);
        } else {
            error = where + "cannot read \"" + lines[i] + "\"";
            return false;
        }
    }
    return true;
}
