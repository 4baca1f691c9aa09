/*
 * Writes light packs, light materials and flare packs as chunks, and reads the text description
 * that can supply them. ReadLightsDescription sorts its lines into a light pack, flares and
 * materials; the writers then copy such sources into zeroed records and hand them to the
 * ChunkWriter. Both packs are an outer chunk around a header and an array of records, and the
 * array is left out when there is nothing to store.
 */
#include "tools/lib/LightWriter.hpp"

#include "Nokra/bStringHash.hpp"
#include "tools/lib/AABBTreeWriter.hpp"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <sstream>

eLight MakeLight(const LightSource &s, int section) {
    eLight l;
    // Clears padding and the fields not set below, so equal sources give equal bytes.
    std::memset(&l, 0, sizeof(l));
    l.NameHash = bStringHash(s.Name.c_str());
    l.Type = s.Type;
    l.AttenuationType = s.Attenuation;
    l.Shape = ELIGHT_SHAPE_SPHERE;
    l.State = ELIGHT_STATE_ON;
    l.Colour = s.Colour;
    l.PositionX = s.Position[0];
    l.PositionY = s.Position[1];
    l.PositionZ = s.Position[2];
    l.Size = s.Size;
    l.DirectionX = s.Direction[0];
    l.DirectionY = s.Direction[1];
    l.DirectionZ = s.Direction[2];
    l.Intensity = s.Intensity;
    l.FarStart = s.FarStart;
    l.FarEnd = s.FarEnd;
    // The record keeps the section in 16 bits.
    l.ScenerySectionNumber = static_cast<int16_t>(section);
    // Copying at most one byte less than the field leaves its last zero as the terminator. A
    // longer name is cut here, while NameHash still covers the whole of it.
    std::strncpy(l.Name, s.Name.c_str(), sizeof(l.Name) - 1);
    return l;
}

void WriteLightPack(ChunkWriter &w, const LightPackSource &src) {
    w.BeginChunk(BCHUNK_LIGHT_PACK);
    eLightPack pack;
    std::memset(&pack, 0, sizeof(pack));
    pack.Version = static_cast<int16_t>(src.Version);
    pack.ScenerySectionNumber = src.Section;
    pack.NumLights = static_cast<int32_t>(src.Lights.size());
    w.AddAlignedChunk(BCHUNK_LIGHT_PACK_HEADER, &pack, sizeof(pack), 16);
    // One box per light, in the same order as the light records below. Each reaches Size from the
    // position on every axis: x = 10 with size 4 spans 6 to 14. An empty pack gets no tree.
    if (src.WithTree && !src.Lights.empty()) {
        std::vector<TreeItemBox> boxes;
        for (const LightSource &l : src.Lights)
            boxes.push_back({{l.Position[0] - l.Size, l.Position[1] - l.Size, l.Position[2] - l.Size},
                             {l.Position[0] + l.Size, l.Position[1] + l.Size, l.Position[2] + l.Size}});
        const std::vector<uint8_t> bytes = WriteLeafTree(boxes);
        w.AddAlignedChunk(BCHUNK_LIGHT_PACK_TREE, bytes.data(), bytes.size(), 16);
    }
    std::vector<eLight> lights;
    for (const LightSource &l : src.Lights)
        lights.push_back(MakeLight(l, src.Section));
    // Without lights the pack is a header whose NumLights is 0.
    if (!lights.empty())
        w.AddAlignedChunk(BCHUNK_LIGHT_PACK_LIGHTS, lights.data(), lights.size() * sizeof(eLight), 16);
    w.EndChunk();
}

void WriteLightMaterial(ChunkWriter &w, const std::string &name, const eLightMaterialData &data,
                        int version) {
    eLightMaterialRecord r;
    // Zeroing first also gives the name its terminator, as strncpy stops one byte short of the
    // field.
    std::memset(&r, 0, sizeof(r));
    r.NameHash = bStringHash(name.c_str());
    r.Version = version;
    std::strncpy(r.Name, name.c_str(), sizeof(r.Name) - 1);
    r.feData = data;
    w.AddChunk(BCHUNK_LIGHT_MATERIAL, &r, sizeof(r));
}

// Each line's first word chooses what it describes, and results are added to out as they are read,
// so after a failure the earlier lines remain in it. Repeated section lines keep the last number.
bool ReadLightsDescription(const std::vector<std::string> &lines, int first_line, LightsDescription &out,
                           std::string &error) {
    // One below the first line, since the loop counts up before it looks at a line. Blank and
    // comment lines count as well, which keeps messages in step with the source.
    int number = first_line - 1;
    for (const std::string &line : lines) {
        ++number;
        std::istringstream words(line);
        std::string op;
        if (!(words >> op) || op[0] == '#')
            continue;
        // Returns false so that a bad line can set the message and leave the function in one
        // statement.
        auto fail = [&](const char *what) {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        if (op == "section") {
            if (!(words >> out.Pack.Section))
                return fail("\"section\" takes a section number");
        } else if (op == "omni" || op == "spot" || op == "ambient") {
            LightSource l;
            l.Type = op == "omni" ? ELIGHT_OMNI : op == "spot" ? ELIGHT_FREE_SPOT : ELIGHT_AMBIENT;
            std::string colour;
            if (!(words >> l.Name >> l.Position[0] >> l.Position[1] >> l.Position[2] >> l.Size >>
                  l.FarStart >> colour))
                return fail("a light takes a name, a position, a size, a far start and a colour");
            // Base 0 goes by the prefix: "0x10" and "16" give the same colour, and a leading 0
            // means octal.
            l.Colour = static_cast<uint32_t>(std::stoul(colour, nullptr, 0));
            std::string word;
            // Extras may come in any order, and a repeated one replaces the earlier value. A known
            // word with bad numbers falls through to the same message as an unknown word.
            while (words >> word) {
                if (word == "dir" && (words >> l.Direction[0] >> l.Direction[1] >> l.Direction[2]))
                    continue;
                // The cone angle is kept in FarEnd, which MakeLight copies unchanged.
                if (word == "cone" && (words >> l.FarEnd))
                    continue;
                return fail("a light's extras are \"dir x y z\" and \"cone radians\"");
            }
            out.Pack.Lights.push_back(l);
        } else if (op == "flare") {
            FlareSource f{};
            if (!(words >> f.Type >> f.X >> f.Y >> f.Z))
                return fail("\"flare\" takes a type and a position");
            std::string word;
            // A flare faces straight down the Z axis; the text has no word to turn it.
            f.Direction[0] = f.Direction[1] = 0.0f;
            f.Direction[2] = -1.0f;
            if (words >> word) {
                if (word != "two-sided")
                    return fail("a flare's extra is \"two-sided\"");
                f.Flags = ELF_BIDIRECTIONAL;
            }
            out.Flares.push_back(f);
        } else if (op == "material") {
            std::string name;
            eLightMaterialData d{};
            if (!(words >> name >> d.DiffusePower >> d.SpecularPower >> d.EnvmapPower))
                return fail("\"material\" takes a name and three powers");
            // The diffuse range runs from the floor (faces turned from every
            // light) to full colour at full light; without a clamp the lit
            // strips would show only the floor, and without alpha they would
            // be see-through.
            d.DiffuseClamp = 1.0f;
            d.DiffuseMinScale = d.DiffuseMaxScale = d.SpecularMaxScale = d.EnvmapMaxScale = 1.0f;
            d.DiffuseMinA = d.DiffuseMaxA = 1.0f;
            // A skin's vinyls (and a rim's texture) over the paint take the
            // light as a white paint would.
            d.VinylLuminanceMaxScale = 1.0f;
            // Without extras the material is white and its floor is black.
            float floor = 0.0f, colour[3] = {1.0f, 1.0f, 1.0f};
            std::string word;
            while (words >> word) {
                if (word == "floor") {
                    if (!(words >> floor) || floor < 0.0f || floor > 1.0f)
                        return fail("a material's floor is 0 to 1");
                } else if (word == "colour") {
                    int rgb[3];
                    if (!(words >> rgb[0] >> rgb[1] >> rgb[2]) || rgb[0] < 0 || rgb[0] > 255 || rgb[1] < 0 ||
                        rgb[1] > 255 || rgb[2] < 0 || rgb[2] > 255)
                        return fail("a material's colour is three numbers of 0 to 255");
                    // Scales 0-255 to 0-1, so 255 gives exactly 1.
                    for (int k = 0; k < 3; ++k)
                        colour[k] = static_cast<float>(rgb[k]) / 255.0f;
                } else {
                    return fail("a material's extras are \"floor <0 to 1>\" and \"colour <r g b>\"");
                }
            }
            // The maximum is the colour itself and the minimum is the colour scaled by the floor.
            // Floor 0.25 with colour 255 0 0 runs red from 0.25 to 1 and leaves green and blue at
            // 0.
            d.DiffuseMaxR = colour[0], d.DiffuseMaxG = colour[1], d.DiffuseMaxB = colour[2];
            d.DiffuseMinR = floor * colour[0], d.DiffuseMinG = floor * colour[1],
            d.DiffuseMinB = floor * colour[2];
            // Uses the floor without the colour, matching the white maximum set above.
            d.VinylLuminanceMinScale = floor;
            out.Materials.emplace_back(name, d);
        } else {
            return fail("unknown line");
        }
    }
    return true;
}

void WriteLightFlarePack(ChunkWriter &w, int section, const std::vector<FlareSource> &flares) {
    w.BeginChunk(BCHUNK_LIGHT_FLARE_PACK);
    eLightFlarePackHeader h;
    std::memset(&h, 0, sizeof(h));
    h.Version = kLightFlarePackVersion;
    // The header counts flares in 16 bits.
    h.NumLightFlares = static_cast<uint16_t>(flares.size());
    h.ScenerySectionNumber = static_cast<uint32_t>(section);
    // Starts the box inside out, so the first flare sets both ends on every axis. With no flares
    // it is written in this inverted state.
    for (int a = 0; a < 3; ++a) {
        h.BBoxMin[a] = FLT_MAX;
        h.BBoxMax[a] = -FLT_MAX;
    }
    for (const FlareSource &f : flares) {
        const float p[3] = {f.X, f.Y, f.Z};
        for (int a = 0; a < 3; ++a) {
            // Leaves one unit around each position, so even a single flare has a box with volume:
            // x = 5 spans 4 to 6.
            h.BBoxMin[a] = std::min(h.BBoxMin[a], p[a] - 1.0f);
            h.BBoxMax[a] = std::max(h.BBoxMax[a], p[a] + 1.0f);
        }
    }
    w.AddAlignedChunk(BCHUNK_LIGHT_FLARE_PACK_HEADER, &h, sizeof(h), 16);
    // The header had to be complete before its chunk was added, hence a second pass over the
    // flares for the records.
    std::vector<eLightFlare> records;
    for (const FlareSource &f : flares) {
        eLightFlare r;
        std::memset(&r, 0, sizeof(r));
        r.Type = static_cast<uint8_t>(f.Type);
        r.Flags = f.Flags;
        r.PositionX = f.X;
        r.PositionY = f.Y;
        r.PositionZ = f.Z;
        r.ReflectPosZ = 999.0f;
        r.DirectionX = f.Direction[0];
        r.DirectionY = f.Direction[1];
        r.DirectionZ = f.Direction[2];
        // Every flare repeats the pack's section, here in 16 bits where the header uses 32.
        r.ScenerySectionNumber = static_cast<int16_t>(section);
        records.push_back(r);
    }
    if (!records.empty())
        w.AddAlignedChunk(BCHUNK_LIGHT_FLARE_PACK_FLARES, records.data(),
                          records.size() * sizeof(eLightFlare), 16);
    w.EndChunk();
}
