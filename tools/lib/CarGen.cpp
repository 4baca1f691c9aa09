#include "tools/lib/CarGen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Nokra/bStringHash.hpp"
#include "VinylSystem/BitMap.hpp"
#include "VinylSystem/Rasterizer.hpp"
#include "World/CarInfo.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarSkinManager.hpp"
#include "World/RideInfo.hpp"
#include "World/CarSlotID.hpp"
#include "Render/Flares.hpp"
#include "World/CarRenderInfo.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/MemoryFileWriter.hpp"
#include "tools/lib/StreamingPackWriter.hpp"

namespace {
#include "World/CarLightTables.inc"
}

namespace CarGen {

#include "tools/lib/CarTextureNames.inc"

namespace {

using CarInfoWriter::CarDescription;

std::string Printed(const char *format, const std::string &base) {
    char text[96];
    std::snprintf(text, sizeof(text), format, base.c_str());
    return text;
}

std::string Upper(std::string s) {
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A box by centre and half sizes in car space (x forward, y left, z up),
// each face its own strip of two triangles.
void AddBox(SolidSource &solid, int texture, float cx, float cy, float cz, float hx, float hy, float hz) {
    struct Face {
        float n[3], u[3], v[3];
    };
    static const Face faces[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
    };
    const float h[3] = {hx, hy, hz}, c[3] = {cx, cy, cz};
    for (const Face &f : faces) {
        StripSource strip;
        strip.TextureNumber = texture;
        const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (const auto &k : corners) {
            StripVertex v;
            float p[3];
            for (int i = 0; i < 3; ++i)
                p[i] = c[i] + (f.n[i] + f.u[i] * k[0] + f.v[i] * k[1]) * h[i];
            v.x = p[0], v.y = p[1], v.z = p[2];
            v.s = (k[0] + 1) * 0.5f, v.t = (1 - k[1]) * 0.5f;
            v.nx = f.n[0], v.ny = f.n[1], v.nz = f.n[2];
            strip.Vertices.push_back(v);
        }
        solid.Strips.push_back(std::move(strip));
    }
}

// A prism about the y axis (wheels, tyres, rotors): n side quads in one
// strip and the two caps as fans folded into strips.
void AddDisc(SolidSource &solid, int texture, float radius, float halfWidth, int n) {
    StripSource side;
    side.TextureNumber = texture;
    for (int i = 0; i <= n; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        const float x = std::cos(a) * radius, z = std::sin(a) * radius;
        for (int e = 0; e < 2; ++e) {
            StripVertex v;
            v.x = x, v.y = e ? -halfWidth : halfWidth, v.z = z;
            v.s = static_cast<float>(i) / static_cast<float>(n), v.t = static_cast<float>(e);
            v.nx = std::cos(a), v.ny = 0, v.nz = std::sin(a);
            side.Vertices.push_back(v);
        }
    }
    solid.Strips.push_back(std::move(side));
    for (int e = 0; e < 2; ++e) {
        StripSource cap;
        cap.TextureNumber = texture;
        // Zig-zag across the polygon: 0, 1, n-1, 2, n-2, ...
        for (int k = 0, lo = 0, hi = n; k < n; ++k) {
            const int i = k % 2 ? --hi : lo++;
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
            StripVertex v;
            v.x = std::cos(a) * radius, v.y = e ? -halfWidth : halfWidth, v.z = std::sin(a) * radius;
            v.s = 0.5f + std::cos(a) * 0.5f, v.t = 0.5f + std::sin(a) * 0.5f;
            v.nx = 0, v.ny = e ? -1.0f : 1.0f, v.nz = 0;
            cap.Vertices.push_back(v);
        }
        solid.Strips.push_back(std::move(cap));
    }
}

void AddMarker(SolidSource &solid, uint32_t hash, float x, float y, float z) {
    PositionMarkerSource m;
    m.NameHash = hash;
    m.Matrix =
        bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(x, y, z, 1)};
    solid.Markers.push_back(m);
}

void AddMarker(SolidSource &solid, const char *name, float x, float y, float z) {
    AddMarker(solid, bStringHash(name), x, y, z);
}

// A lamp's marker: its z axis is the lamp's beam, ahead of the car or behind
// it, which is the way its glow faces.
void AddLampMarker(SolidSource &solid, uint32_t hash, float x, float y, float z, bool ahead) {
    const float d = ahead ? 1.0f : -1.0f;
    PositionMarkerSource m;
    m.NameHash = hash;
    m.Matrix =
        bMatrix4{bVector4(0, 0, -d, 0), bVector4(0, 1, 0, 0), bVector4(d, 0, 0, 0), bVector4(x, y, z, 1)};
    solid.Markers.push_back(m);
}

void AddLampMarker(SolidSource &solid, const char *name, float x, float y, float z, bool ahead) {
    AddLampMarker(solid, bStringHash(name), x, y, z, ahead);
}

// The marker an effect position is found by.
uint32_t FXMarker(CarEffectPosition p) {
    return kFXMarkerNameHashMappings[p].Hashes[0];
}

int AddTexture(SolidSource &solid, const std::string &name) {
    const uint32_t hash = bStringHash(name.c_str());
    for (size_t i = 0; i < solid.Textures.size(); ++i)
        if (solid.Textures[i] == hash)
            return static_cast<int>(i);
    solid.Textures.push_back(hash);
    return static_cast<int>(solid.Textures.size() - 1);
}

// The part of one slot at one level: its boxes, textures and markers.
void BuildPart(const CarDescription &car, int slot, int level, SolidSource &s) {
    const std::string base = car.Type.BaseModelName;
    const float L = car.Length * 0.5f, W = car.Width * 0.5f, H = car.Height;
    const float wb = car.Wheelbase * 0.5f, tr = car.Track * 0.5f, r = car.WheelRadius;
    const float sill = r * 0.9f, belt = H * 0.62f;
    const int skin = AddTexture(s, Printed("%s_SKIN1", base));
    auto tex = [&](const char *format) { return AddTexture(s, Printed(format, base)); };
    const bool low = level >= 2; // the far levels drop the small details
    switch (slot) {
    case CARSLOTID_BASE:
        AddBox(s, tex("%s_MISC"), 0, 0, sill * 0.8f, wb + r, tr - car.WheelWidth * 0.5f, r * 0.15f);
        AddMarker(s, "DRIVER_POSITION", -0.1f * L, 0.3f * W, sill + 0.1f);
        AddMarker(s, "HAND_POSITION", 0.1f * L, 0.3f * W, belt - 0.1f);
        AddMarker(s, "SEAT_LEFT", -0.1f * L, 0.3f * W, sill);
        AddMarker(s, "SEAT_RIGHT", -0.1f * L, -0.3f * W, sill);
        AddMarker(s, "SPOILER", -0.92f * L, 0, belt);
        AddMarker(s, "SPOILER2", -0.9f * L, 0, belt + 0.05f);
        AddMarker(s, "ROOF_SCOOP", 0, 0, H);
        break;
    case CARSLOTID_BODY:
        // Lower body between the wheel arches, the cabin above it.
        AddBox(s, skin, 0, 0, (sill + belt) * 0.5f, L * 0.8f, W, (belt - sill) * 0.5f);
        AddBox(s, skin, -0.1f * L, 0, (belt + H) * 0.5f, L * 0.4f, W * 0.85f, (H - belt) * 0.5f);
        if (!low)
            AddBox(s, tex("%s_BADGING"), 0.8f * L + 0.01f, 0, belt - 0.08f, 0.01f, 0.1f, 0.04f);
        break;
    case CARSLOTID_BUMPER_FRONT:
        AddBox(s, skin, 0.9f * L, 0, sill + 0.12f, 0.1f * L, W * 0.95f, 0.16f);
        AddMarker(s, "FRONT_LICENSE_PLATE", L + 0.01f, 0, sill + 0.12f);
        AddLampMarker(s, kCarFlareMarkers[2].NameHash, L + 0.02f, 0, sill + 0.25f, true); // the fog lamp
        break;
    case CARSLOTID_BUMPER_REAR:
        AddBox(s, skin, -0.9f * L, 0, sill + 0.12f, 0.1f * L, W * 0.95f, 0.16f);
        AddMarker(s, "LICENSE_PLATE_REAR", -L - 0.01f, 0, sill + 0.2f);
        AddMarker(s, "EXHAUST_LEFT", -L, 0.6f * W, sill);
        AddMarker(s, "EXHAUST_RIGHT", -L, -0.6f * W, sill);
        AddMarker(s, "EXHAUST_CENTER", -L, 0, sill);
        AddMarker(s, FXMarker(CARFXPOS_EXHAUST), -L - 0.05f, 0.6f * W, sill);
        break;
    case CARSLOTID_HOOD:
        AddBox(s, skin, 0.5f * L, 0, belt + 0.01f, 0.3f * L, W * 0.85f, 0.02f);
        AddMarker(s, FXMarker(CARFXPOS_ENGINE), 0.5f * L, 0, belt - 0.1f);
        if (car.LightBar) {
            // Police lamps along the roof: the five that light only while
            // the police lights are on. The amber lamp glows whenever the
            // car is drawn, so a racing car carrying the bar would wear it
            // through every race: the bar has none.
            for (int i = 0; i < 5; ++i)
                AddMarker(s, kCarFlareMarkers[12 + i].NameHash, -0.05f * L, W * 0.5f * (1.0f - 0.4f * i),
                          H + 0.02f);
        }
        break;
    case CARSLOTID_SPOILER:
        AddBox(s, skin, -0.85f * L, 0, belt + 0.2f, 0.08f * L, W * 0.8f, 0.02f);
        if (!low) {
            AddBox(s, skin, -0.85f * L, 0.6f * W, belt + 0.1f, 0.02f * L, 0.02f, 0.1f);
            AddBox(s, skin, -0.85f * L, -0.6f * W, belt + 0.1f, 0.02f * L, 0.02f, 0.1f);
        }
        AddLampMarker(s, "BRAKELIGHT_CENTRE", -0.85f * L - 0.09f * L, 0, belt + 0.2f, false);
        break;
    case CARSLOTID_DOOR_LEFT:
    case CARSLOTID_DOOR_RIGHT: {
        const float side = slot == CARSLOTID_DOOR_LEFT ? 1.0f : -1.0f;
        AddBox(s, skin, -0.05f * L, side * (W + 0.01f), (sill + belt) * 0.5f, 0.25f * L, 0.01f,
               (belt - sill) * 0.5f);
        if (!low)
            AddBox(s, tex("%s_DOOR_HANDLE"), 0.05f * L, side * (W + 0.025f), belt - 0.08f, 0.05f, 0.01f,
                   0.015f);
        break;
    }
    case CARSLOTID_SIDE_MIRROR_LEFT:
    case CARSLOTID_SIDE_MIRROR_RIGHT: {
        const float side = slot == CARSLOTID_SIDE_MIRROR_LEFT ? 1.0f : -1.0f;
        AddBox(s, skin, 0.25f * L, side * (W + 0.08f), belt + 0.08f, 0.06f, 0.08f, 0.05f);
        break;
    }
    case CARSLOTID_WINDOW_FRONT: {
        // All the car's glass: the textures are the shared names the window
        // table swaps for cracked glass, each pane with its effect marker.
        AddBox(s, AddTexture(s, "WINDOW_FRONT"), 0.3f * L + 0.01f, 0, (belt + H) * 0.5f, 0.01f, W * 0.8f,
               (H - belt) * 0.45f);
        AddBox(s, AddTexture(s, "REAR_DEFROSTER"), -0.5f * L - 0.01f, 0, (belt + H) * 0.5f, 0.01f, W * 0.75f,
               (H - belt) * 0.4f);
        AddMarker(s, FXMarker(CARFXPOS_WINDOW_REAR), -0.5f * L - 0.02f, 0, (belt + H) * 0.5f);
        const struct {
            const char *Texture;
            CarEffectPosition Fx;
            float X, Side;
        } panes[4] = {{"WINDOW_LEFT_FRONT", CARFXPOS_WINDOW_LEFT_FRONT, 0.1f, 1.0f},
                      {"WINDOW_RIGHT_FRONT", CARFXPOS_WINDOW_RIGHT_FRONT, 0.1f, -1.0f},
                      {"WINDOW_LEFT_REAR", CARFXPOS_WINDOW_LEFT_REAR, -0.3f, 1.0f},
                      {"WINDOW_RIGHT_REAR", CARFXPOS_WINDOW_RIGHT_REAR, -0.3f, -1.0f}};
        for (const auto &p : panes) {
            const float y = p.Side * (W * 0.85f + 0.01f);
            if (!low)
                AddBox(s, AddTexture(s, p.Texture), p.X * L, y, (belt + H) * 0.5f, 0.12f * L, 0.005f,
                       (H - belt) * 0.38f);
            AddMarker(s, FXMarker(p.Fx), p.X * L, y + p.Side * 0.02f, (belt + H) * 0.5f);
        }
        break;
    }
    case CARSLOTID_HEADLIGHT_LEFT:
    case CARSLOTID_HEADLIGHT_RIGHT: {
        const float side = slot == CARSLOTID_HEADLIGHT_LEFT ? 1.0f : -1.0f;
        AddBox(s, tex("%s_KIT00_HEADLIGHT_ON"), 0.8f * L, side * 0.65f * W, belt - 0.1f, 0.02f, 0.15f, 0.05f);
        if (!low)
            AddBox(s, tex("%s_KIT00_HEADLIGHT_GLASS_ON"), 0.8f * L + 0.025f, side * 0.65f * W, belt - 0.1f,
                   0.005f, 0.16f, 0.06f);
        AddLampMarker(s, side > 0 ? "HEADLIGHT_LEFT" : "HEADLIGHT_RIGHT", 0.8f * L + 0.03f, side * 0.65f * W,
                      belt - 0.1f, true);
        AddMarker(s, FXMarker(side > 0 ? CARFXPOS_HEADLIGHT_LEFT : CARFXPOS_HEADLIGHT_RIGHT),
                  0.8f * L + 0.03f, side * 0.65f * W, belt - 0.1f);
        break;
    }
    case CARSLOTID_BRAKELIGHT_LEFT:
    case CARSLOTID_BRAKELIGHT_RIGHT: {
        const float side = slot == CARSLOTID_BRAKELIGHT_LEFT ? 1.0f : -1.0f;
        AddBox(s, tex("%s_KIT00_BRAKELIGHT_OFF"), -0.8f * L, side * 0.7f * W, belt - 0.1f, 0.02f, 0.12f,
               0.05f);
        if (!low)
            AddBox(s, tex("%s_KIT00_BRAKELIGHT_GLASS_OFF"), -0.8f * L - 0.025f, side * 0.7f * W, belt - 0.1f,
                   0.005f, 0.13f, 0.06f);
        AddLampMarker(s, side > 0 ? "BRAKELIGHT_LEFT" : "BRAKELIGHT_RIGHT", -0.8f * L - 0.03f,
                      side * 0.7f * W, belt - 0.1f, false);
        AddLampMarker(s, side > 0 ? "REVERSE_LEFT" : "REVERSE_RIGHT", -0.8f * L - 0.03f, side * 0.55f * W,
                      belt - 0.1f, false);
        // The extra lamps beside it (the two naming schemes of the art).
        AddLampMarker(s, kCarFlareMarkers[side > 0 ? 6 : 7].NameHash, -0.8f * L - 0.03f, side * 0.82f * W,
                      belt - 0.1f, false);
        AddLampMarker(s, kCarFlareMarkers[side > 0 ? 8 : 9].NameHash, -0.8f * L - 0.03f, side * 0.7f * W,
                      belt - 0.16f, false);
        break;
    }
    case CARSLOTID_SEAT_LEFT:
    case CARSLOTID_SEAT_RIGHT: {
        // At the origin: drawn on the base's seat markers.
        const int interior = tex("%s_INTERIOR");
        AddBox(s, interior, 0, 0, 0.08f, 0.25f, 0.25f, 0.08f);
        AddBox(s, interior, -0.22f, 0, 0.4f, 0.05f, 0.25f, 0.3f);
        break;
    }
    case CARSLOTID_DRIVER:
        // At the origin: drawn on the base's driver marker.
        AddBox(s, tex("%s_DRIVER"), 0, 0, 0.35f, 0.15f, 0.2f, 0.3f);
        if (!low)
            AddBox(s, tex("%s_DRIVER"), 0, 0, 0.8f, 0.1f, 0.1f, 0.12f);
        break;
    case CARSLOTID_EXHAUST:
        // At the origin: drawn on the rear bumper's exhaust markers.
        AddBox(s, tex("%s_MISC"), -0.05f, 0, 0, 0.08f, 0.04f, 0.04f);
        break;
    case CARSLOTID_ENGINE_PACKAGE:
        // The engine block under the hood.
        AddBox(s, tex("%s_MISC"), 0.5f * L, 0, (sill + belt) * 0.5f, 0.2f * L, W * 0.5f,
               (belt - sill) * 0.35f);
        break;
    default:
        AddBox(s, skin, 0, 0, belt, 0.1f, 0.1f, 0.1f);
        break;
    }
}

std::vector<uint8_t> Pixels(int size, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> image(static_cast<size_t>(size * size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // A darker border keeps the boxes' edges visible.
            const bool edge = x == 0 || y == 0 || x == size - 1 || y == size - 1;
            uint8_t *p = &image[static_cast<size_t>(y * size + x) * 4];
            p[0] = edge ? static_cast<uint8_t>(r / 2) : r;
            p[1] = edge ? static_cast<uint8_t>(g / 2) : g;
            p[2] = edge ? static_cast<uint8_t>(b / 2) : b;
            p[3] = 0x80;
        }
    return image;
}

TextureSource Texture(const std::string &name, const std::array<uint8_t, 3> &c) {
    TextureSource t;
    // The stored name is a debugging aid of at most 34 characters; the hash
    // is of the whole name.
    t.Name = name.substr(0, 34);
    t.NameHash = bStringHash(name.c_str());
    t.Width = t.Height = 16;
    t.Image = Pixels(16, c[0], c[1], c[2]);
    return t;
}

// A rim's tint mask, the size and format of its wheel texture: green is how
// much of the rim paint each pixel takes (a ring inside the rim's edge).
TextureSource WheelMask(const std::string &name) {
    TextureSource t = Texture(name, {0, 0, 0});
    for (int y = 0; y < t.Height; ++y)
        for (int x = 0; x < t.Width; ++x) {
            uint8_t *p = &t.Image[static_cast<size_t>(y * t.Width + x) * 4];
            const float dx = static_cast<float>(x) + 0.5f - t.Width * 0.5f,
                        dy = static_cast<float>(y) + 0.5f - t.Height * 0.5f;
            const float d = std::sqrt(dx * dx + dy * dy) / (t.Width * 0.5f);
            p[0] = 0;
            p[1] = d >= 0.35f && d < 0.9f ? 0xFF : 0;
            p[2] = 0;
            p[3] = 0x80;
        }
    return t;
}

// The colour of a car texture by its name.
std::array<uint8_t, 3> ColourOf(const CarDescription &car, const std::string &suffix) {
    // Skins are white: the paint material gives the body its colour.
    if (suffix.rfind("_SKIN", 0) == 0)
        return {255, 255, 255};
    const bool on = suffix.find("_ON") != std::string::npos,
               damaged = suffix.find("DAMAGE") != std::string::npos;
    if (suffix.find("HEADLIGHT") != std::string::npos)
        return damaged ? std::array<uint8_t, 3>{60, 60, 50}
               : on    ? std::array<uint8_t, 3>{255, 250, 220}
                       : std::array<uint8_t, 3>{170, 170, 160};
    if (suffix.find("BRAKELIGHT") != std::string::npos)
        return damaged ? std::array<uint8_t, 3>{50, 10, 10}
               : on    ? std::array<uint8_t, 3>{255, 30, 30}
                       : std::array<uint8_t, 3>{120, 20, 20};
    if (suffix == "_LICENSE_PLATE")
        return {230, 230, 210};
    if (suffix.find("SHADOW") != std::string::npos)
        return {20, 20, 20};
    if (suffix == "_MISC")
        return car.Glass;
    // The neon glow (the wind tunnel's trails wear it): a violet that no
    // paint, screen or stage of the disc shows.
    if (suffix == "_NEON")
        return {170, 60, 255};
    return car.Trim;
}

// The skinned panels take the body's paint material, which the ride's
// custom paint replaces; the other strips the default material.
void NamePaintMaterial(const CarDescription &car, SolidSource &s) {
    constexpr uint32_t kBodyPaintMaterial = 0xD6D6080Au;
    const uint32_t skin = bStringHash(Printed("%s_SKIN1", car.Type.BaseModelName).c_str());
    bool painted = false;
    for (StripSource &strip : s.Strips) {
        const bool panel = strip.TextureNumber >= 0 &&
                           static_cast<size_t>(strip.TextureNumber) < s.Textures.size() &&
                           s.Textures[static_cast<size_t>(strip.TextureNumber)] == skin;
        strip.LightMaterialIndex = panel ? 0 : -1;
        painted = painted || panel;
    }
    if (painted)
        s.LightMaterials.assign(1, kBodyPaintMaterial);
}

} // namespace

namespace {

// A sculptable part's morph targets: "<car>_KIT00_<SLOT>_T<k>_<level>",
// T0 the source (the part as built) and T1 to Tn each pushing the part's
// faces out along one way: ahead or behind and down, sideways, up.
void AddMorphTargets(const CarDescription &car, int slot, int level, int targets, SolidSource &part,
                     SolidListSource &list) {
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const StripSource &strip : part.Strips)
        for (const StripVertex &v : strip.Vertices) {
            const float p[3] = {v.x, v.y, v.z};
            for (int i = 0; i < 3; ++i)
                lo[i] = std::min(lo[i], p[i]), hi[i] = std::max(hi[i], p[i]);
        }
    const std::string name =
        std::string(car.Type.BaseModelName) + "_KIT00_" + GetCarSlotNameFromID(slot) + "_T";
    part.Morphable = true;
    for (int k = 0; k <= targets; ++k) {
        SolidSource t = part;
        t.Name = name + std::to_string(k) + "_" + static_cast<char>('A' + level);
        t.Markers.clear();
        t.MorphTargets.clear();
        const int way = (k - 1) % 3;
        for (StripSource &strip : t.Strips)
            for (StripVertex &v : strip.Vertices) {
                if (k == 0)
                    continue;
                float *p[3] = {&v.x, &v.y, &v.z};
                const float mid = (lo[way] + hi[way]) * 0.5f;
                if (way == 0) {
                    // Away from the car's middle, and lower.
                    if ((*p[0] > mid) == (mid > 0))
                        *p[0] += mid > 0 ? 0.3f : -0.3f;
                    if (*p[2] < (lo[2] + hi[2]) * 0.5f)
                        *p[2] -= 0.1f;
                } else {
                    *p[way] = mid + (*p[way] - mid) * 1.6f;
                }
            }
        part.MorphTargets.push_back(bStringHash(t.Name.c_str()));
        list.Solids.push_back(std::move(t));
    }
}

// A wind-tunnel trail: streaks of air coming at the car's front and
// running back over its bumper, hood and roof; its one morph target lifts
// the streaks ahead of the car (the sculpted part turning the air).
void AddWindTrail(const CarDescription &car, int slot, int type, int level, SolidListSource &list) {
    const std::string stem = std::string(car.Type.BaseModelName) + "_KIT00_" +
                             CarInfoWriter::WindTrailName(slot, type) + "_";
    const char lod = static_cast<char>('A' + level);
    const float L = car.Length * 0.5f, W = car.Width * 0.5f, H = car.Height;
    const float belt = H * 0.62f;
    // The streaks' path: x from well ahead to behind, and its height.
    const float xs[] = {L + 1.6f, L + 0.6f, L, 0.5f * L, 0.1f * L, -0.5f * L, -L, -L - 0.8f};
    // Over the bumper, not across it: the sculpted bumper stays in sight.
    const float zs[] = {belt + 0.1f, belt + 0.12f, belt + 0.14f, belt + 0.14f,
                        H + 0.12f,   H + 0.12f,    belt + 0.1f,  belt};
    const int streaks = level >= 2 ? 3 : 5;
    SolidSource s;
    s.Name = stem + lod;
    // The loader brings in only the car's textures its usage list names, so
    // the trails glow in the car's neon.
    const int tex = AddTexture(s, Printed("%s_NEON", car.Type.BaseModelName));
    // Each streak is a thin bar along the path: its top and its two sides,
    // each one long strip, sampled finely enough to follow the climb.
    const int steps = level >= 1 ? 12 : 32;
    auto heightAt = [&](float x) {
        for (size_t i = 0; i + 1 < std::size(xs); ++i)
            if (x >= xs[i + 1])
                return zs[i] + (zs[i + 1] - zs[i]) * (xs[i] - x) / (xs[i] - xs[i + 1]);
        return zs[std::size(zs) - 1];
    };
    const float step = (xs[0] - xs[std::size(xs) - 1]) / static_cast<float>(steps);
    constexpr float kHalfWidth = 0.02f, kHalfHeight = 0.02f;
    for (int k = 0; k < streaks; ++k) {
        const float y = W * 0.8f * (2.0f * static_cast<float>(k) / static_cast<float>(streaks - 1) - 1.0f);
        // Top (across the bar), then the left and the right side (up it).
        const float across[3][3] = {{0, kHalfWidth, kHalfHeight}, {0, kHalfWidth, kHalfHeight},
                                    {0, -kHalfWidth, kHalfHeight}};
        const float normals[3][3] = {{0, 0, 1}, {0, 1, 0}, {0, -1, 0}};
        for (int side = 0; side < 3; ++side) {
            StripSource strip;
            strip.TextureNumber = tex;
            for (int i = 0; i <= steps; ++i) {
                const float x = xs[0] - step * static_cast<float>(i), z = heightAt(x);
                for (int e = 0; e < 2; ++e) {
                    StripVertex v;
                    v.x = x;
                    if (side == 0)
                        v.y = y + (e ? -across[0][1] : across[0][1]), v.z = z + across[0][2];
                    else
                        v.y = y + across[side][1], v.z = z + (e ? -kHalfHeight : kHalfHeight);
                    v.s = static_cast<float>(i) / static_cast<float>(steps), v.t = static_cast<float>(e);
                    v.nx = normals[side][0], v.ny = normals[side][1], v.nz = normals[side][2];
                    strip.Vertices.push_back(v);
                }
            }
            s.Strips.push_back(std::move(strip));
        }
    }
    for (StripSource &strip : s.Strips)
        strip.LightMaterialIndex = -1;
    s.Morphable = true;
    for (int k = 0; k <= 1; ++k) {
        SolidSource t = s;
        t.Name = stem + "T" + std::to_string(k) + "_" + lod;
        t.MorphTargets.clear();
        for (StripSource &strip : t.Strips)
            for (StripVertex &v : strip.Vertices)
                if (k == 1 && v.x > L * 0.5f)
                    v.z += 0.35f * std::min(1.0f, (v.x - L * 0.5f) / L);
        s.MorphTargets.push_back(bStringHash(t.Name.c_str()));
        list.Solids.push_back(std::move(t));
    }
    list.Solids.push_back(std::move(s));
}

} // namespace

std::string ModelName(const CarDescription &car, int slot, int level) {
    const char *slotName = GetCarSlotNameFromID(slot);
    return std::string(car.Type.BaseModelName) + "_KIT00_" + (slotName ? slotName : "") + "_" +
           static_cast<char>('A' + level);
}

SolidListSource BuildCarGeometry(const CarDescription &car) {
    SolidListSource list;
    list.Filename = car.Type.GeometryFilename;
    list.GroupName = Upper(car.Name);
    for (int slot : car.Slots)
        for (int level = 0; level < kNumLevels; ++level) {
            SolidSource s;
            s.Name = ModelName(car, slot, level);
            BuildPart(car, slot, level, s);
            NamePaintMaterial(car, s);
            const auto sculpted = car.Sculpted.find(slot);
            if (sculpted != car.Sculpted.end())
                AddMorphTargets(car, slot, level, sculpted->second, s, list);
            list.Solids.push_back(std::move(s));
        }
    // The trails at the finest level only: the tunnel draws no other.
    for (int slot : car.WindTrails)
        for (int type = 1; type <= 10; ++type)
            AddWindTrail(car, slot, type, 0, list);
    // Packages with a model: the part lists look for it in this pack.
    for (const CarDescription::Package &p : car.Packages)
        for (int level = 0; p.Model && level < kNumLevels; ++level) {
            SolidSource s;
            s.Name = std::string(car.Type.BaseModelName) + "_KIT00_" + p.Name + "_" +
                     static_cast<char>('A' + level);
            BuildPart(car, p.Slot, level, s);
            NamePaintMaterial(car, s);
            list.Solids.push_back(std::move(s));
        }
    return list;
}

std::vector<std::string> CarTextureNames(const CarDescription &car) {
    const std::string base = car.Type.BaseModelName;
    std::vector<std::string> names;
    for (const char *format : kCarOwnTextureNames)
        names.push_back(Printed(format, base));
    for (const char *light : kCarLightTextureBases)
        for (const char *suffix : kCarLightTextureSuffixes)
            names.push_back(Printed(light, base) + suffix);
    return names;
}

TexturePackSource BuildCarTextures(const CarDescription &car) {
    TexturePackSource pack;
    pack.Name = Upper(car.Name);
    pack.Filename = "CARS\\" + Upper(car.Name) + "\\TEXTURES.BIN";
    const std::string base = car.Type.BaseModelName;
    for (const std::string &name : CarTextureNames(car))
        pack.Textures.push_back(Texture(name, ColourOf(car, name.substr(base.size()))));
    // What a skinnable car wears while it has no skin layers: white, as
    // an unskinned one, under its paint.
    if (car.Type.Skinnable)
        pack.Textures.push_back(Texture("DEFAULT_SKIN", ColourOf(car, "_SKIN1")));
    return pack;
}

std::vector<SharedPack> BuildSharedGeometry() {
    std::vector<SharedPack> packs;
    for (const CarInfoWriter::SharedPart &part : CarInfoWriter::SharedParts()) {
        const std::string folder = std::string(part.Pack).substr(5); // past "CARS\\"
        const std::string type = CarInfoWriter::SharedPartType(part);
        SharedPack p;
        p.Filename = std::string(part.Pack) + "\\GEOMETRY.BIN";
        p.Solids.Filename = p.Filename;
        p.Solids.GroupName = folder;
        for (int level = 0; level < kNumLevels; ++level) {
            SolidSource s;
            s.Name = CarInfoWriter::SharedModelName(part, level);
            const int texture = AddTexture(s, CarInfoWriter::SharedTextureName(part));
            // Fewer sides at the far levels; unit-sized, the car renderer
            // scales wheels to each car's.
            const int fewer = level / 2;
            switch (part.Slot) {
            case CARSLOTID_WHEEL_FRONT:
                AddDisc(s, texture, 0.7f, 0.45f, std::max(6, 12 >> fewer));
                AddDisc(s, AddTexture(s, type + "_TIRE"), 1.0f, 0.5f, std::max(6, 16 >> fewer));
                AddMarker(s, "BRAKE_FRONT", 0, 0.2f, 0);
                AddMarker(s, "BRAKE_REAR", 0, 0.2f, 0);
                break;
            case CARSLOTID_BRAKE_CALIPER_FRONT:
                AddDisc(s, texture, 0.35f, 0.12f, 6);
                break;
            case CARSLOTID_BRAKE_ROTOR_FRONT:
                AddDisc(s, texture, 0.6f, 0.05f, std::max(6, 12 >> fewer));
                break;
            default:
                // A plate at the origin, facing along x: drawn on the plate
                // markers of the bumpers.
                AddBox(s, texture, 0, 0, 0, 0.005f, 0.26f, 0.06f);
                break;
            }
            p.Solids.Solids.push_back(std::move(s));
        }
        packs.push_back(std::move(p));
    }
    return packs;
}

std::vector<TexturePackSource> BuildSharedPartTextures() {
    std::vector<TexturePackSource> packs;
    for (const CarInfoWriter::SharedPart &part : CarInfoWriter::SharedParts()) {
        TexturePackSource pack;
        pack.Name = std::string(part.Pack).substr(5);
        pack.Filename = std::string(part.Pack) + "\\TEXTURES.BIN";
        pack.Textures.push_back(Texture(CarInfoWriter::SharedTextureName(part), {150, 150, 156}));
        if (part.Slot == CARSLOTID_WHEEL_FRONT) {
            pack.Textures.push_back(Texture(CarInfoWriter::SharedPartType(part) + "_TIRE", {28, 28, 30}));
            pack.Textures.push_back(WheelMask(CarInfoWriter::SharedPartType(part) + "_WHEEL_INNER_MASK"));
        }
        if (part.Slot == CARSLOTID_LICENSE_PLATE)
            pack.Textures.back() = Texture(CarInfoWriter::SharedTextureName(part), {230, 230, 210});
        packs.push_back(std::move(pack));
    }
    return packs;
}

namespace {

// A blank texture of a hash: 8-bit with a black palette, or 32-bit.
TextureSource Blank(const std::string &name, uint32_t hash, int w, int h, bool eightBit) {
    TextureSource t;
    t.Name = name.substr(0, 34);
    t.NameHash = hash;
    t.Width = w;
    t.Height = h;
    t.Compression = eightBit ? TEXCOMP_8BIT : TEXCOMP_32BIT;
    t.Image.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * (eightBit ? 1 : 4), 0);
    if (eightBit)
        t.Palette.assign(256 * 4, 0);
    return t;
}

// An 8-bit skin the compositor fills: it writes the GS's own layout.
TextureSource Skin8(const std::string &name, int side) {
    TextureSource t = Blank(name, bStringHash(name.c_str()), side, side, true);
    t.Swizzled = true;
    return t;
}

// A 32-bit buffer 64 pixels wide holding at least bytes bytes.
TextureSource Buffer(const char *name, uint32_t hash, int bytes) {
    int h = 1;
    while (h * 64 * 4 < bytes)
        h *= 2;
    return Blank(name, hash, 64, h, false);
}

} // namespace

std::vector<TextureSource> SkinTextures(int size) {
    std::vector<TextureSource> out;
    auto numbered = [&](const char *base, int count, int side, bool eightBit) {
        for (int i = 1; i <= count; ++i) {
            const std::string name = std::string(base) + std::to_string(i);
            out.push_back(eightBit ? Skin8(name, side)
                                   : Blank(name, bStringHash(name.c_str()), side, side, false));
        }
    };
    numbered("DUMMY_SKIN", 8, size, true);
    numbered("DUMMY_SKIN_FE", 2, size, false);
    numbered("DUMMY_SKIN_LITE", 30, size / 2, true);
    VinylSystem::Rasterizer r;
    r.Initialize(size, size);
    const int bits = r.m_FillBitField.GetBufferSize();
    const int blend = std::max(r.m_BlurCanvas.GetBufferSize(), 2 * VinylSystem::kCompressWorkspaceSize);
    out.push_back(Blank("SKIN_CANVAS", kSkinCanvasTexture, size, size, false));
    out.push_back(Blank("SKIN_LOWER_LAYERS", kSkinLowerLayersTexture, size, size, false));
    out.push_back(Blank("SKIN_LOWER_LAYERS_COMPRESSED", kSkinLowerLayersCompressedTexture, size, size, true));
    out.push_back(Buffer("SKIN_FILL_BUFFER", kSkinFillBufferTexture, bits));
    out.push_back(Buffer("SKIN_LINE_BUFFER", kSkinLineBufferTexture, bits));
    out.push_back(Buffer("SKIN_STROKE_BUFFER", kSkinStrokeBufferTexture, bits));
    out.push_back(Buffer("SKIN_BLEND_BUFFER", kSkinBlendBufferTexture, blend));
    return out;
}

TexturePackSource BuildSharedTextures() {
    TexturePackSource pack;
    pack.Name = "CARS";
    pack.Filename = "CARS\\TEXTURES.BIN";
    for (const char *name : kCarSharedTextureNames)
        pack.Textures.push_back(Texture(name, {96, 96, 100}));
    // Glass whole and cracked, the ground shadow and the headlight pool.
    // (The side panes' own names need no texture: the window table always
    // shows "WINDOW_FRONT" or the cracked glass there.)
    // Glass is blended over what lies behind it, in the depth-sorted pass;
    // cracked glass lets less through.
    auto glass = [&](const char *name, const std::array<uint8_t, 3> &c, uint8_t alpha) {
        TextureSource t = Texture(name, c);
        for (size_t i = 3; i < t.Image.size(); i += 4)
            t.Image[i] = alpha;
        t.AlphaUsage = TEXUSAGE_MODULATED;
        t.AlphaBlend = TEXBLEND_BLEND;
        t.AlphaSort = 1;
        pack.Textures.push_back(std::move(t));
    };
    for (const char *name : {"WINDOW_FRONT", "REAR_DEFROSTER"})
        glass(name, {40, 55, 80}, 0x48);
    glass("WINDOW_DAMAGE0", {205, 215, 225}, 0x70);
    pack.Textures.push_back(Texture("CARSHADOW", {20, 20, 20}));
    pack.Textures.push_back(Texture("2PLAYERHEADLIGHT1", {255, 250, 220}));
    for (TextureSource &t : SkinTextures(kSkinSize))
        pack.Textures.push_back(std::move(t));
    return pack;
}

bool MakeCarFiles(const std::vector<CarDescription> &cars, std::map<std::string, std::vector<uint8_t>> &files,
                  std::string &error) {
    auto discName = [](std::string name) {
        std::replace(name.begin(), name.end(), '\\', '/');
        return Upper(name);
    };
    auto solids = [&](const SolidListSource &list, std::vector<uint8_t> &out) {
        std::string why;
        if (WriteStreamingSolidPack(list, {}, out, nullptr, &why))
            return true;
        error = list.Filename + ": " + why;
        return false;
    };
    auto textures = [&](const TexturePackSource &pack) {
        std::string why;
        std::vector<uint8_t> out;
        if (!WriteStreamingTexturePack(pack, {}, out, nullptr, &why)) {
            error = pack.Filename + ": " + why;
            return false;
        }
        files[discName(pack.Filename)] = std::move(out);
        return true;
    };
    for (const CarDescription &car : cars) {
        std::vector<uint8_t> out;
        const SolidListSource geometry = BuildCarGeometry(car);
        if (!solids(geometry, out) || !textures(BuildCarTextures(car)))
            return false;
        files[discName(geometry.Filename)] = std::move(out);
    }
    if (!textures(BuildSharedTextures()))
        return false;
    // The plates are bundles the loader reads whole; the other shared packs
    // stream, their headers (the first read of each) kept in memory.
    auto isPlates = [](const std::string &filename) { return filename.rfind(kPlatesFolder, 0) == 0; };
    for (const TexturePackSource &pack : BuildSharedPartTextures()) {
        if (!isPlates(pack.Filename)) {
            if (!textures(pack))
                return false;
            continue;
        }
        ChunkWriter w;
        std::string why;
        if (!WriteTexturePack(w, pack, nullptr, &why)) {
            error = pack.Filename + ": " + why;
            return false;
        }
        files[discName(pack.Filename)] = w.Bytes();
    }
    MemoryFileWriter headers;
    for (const SharedPack &p : BuildSharedGeometry()) {
        std::vector<uint8_t> out;
        if (isPlates(p.Filename)) {
            ChunkWriter w;
            std::string why;
            if (!WriteSolidList(w, p.Solids, nullptr, &why)) {
                error = p.Filename + ": " + why;
                return false;
            }
            files[discName(p.Filename)] = w.Bytes();
            continue;
        }
        if (!solids(p.Solids, out))
            return false;
        headers.AddFile(p.Filename, out, static_cast<int>(std::min<size_t>(out.size(), kSharedHeaderBytes)));
        files[discName(p.Filename)] = std::move(out);
    }
    files["GLOBAL/CARHEADERSMEMORYFILE.BIN"] = headers.Build();
    return true;
}

int InstallGeneratedParts(RideInfo &ride) {
    const CarTypeInfo *type = GetCarTypeInfo(ride.Type);
    if (!type)
        return 0;
    int filled = 0;
    const int search = static_cast<int>(ride.Type);
    for (int slot = CARSLOTID_MODEL_FIRST; slot <= CARSLOTID_MODEL_LAST; ++slot) {
        // The two seats share a part kind: the name tells them apart.
        const uint32_t name =
            bStringHash((std::string(type->BaseModelName) + "_KIT00_" + GetCarSlotNameFromID(slot)).c_str());
        DBCarPart *part = CarPartDB.GetFirstCarPart(nullptr, search, slot, 0, -1);
        while (part && part->GetPartNameHash() != name)
            part = CarPartDB.GetNextCarPart(nullptr, part, search, slot, 0, -1);
        if (part) {
            ride.SetPart(slot, part, false);
            ++filled;
        }
    }
    for (const CarInfoWriter::SharedPart &shared : CarInfoWriter::SharedParts()) {
        const int kind = static_cast<int>(bStringHash(CarInfoWriter::SharedPartType(shared).c_str()));
        const uint32_t name = bStringHash(CarInfoWriter::SharedPartName(shared).c_str());
        if (DBCarPart *part = CarPartDB.GetFirstCarPart(nullptr, kind, shared.Slot, name, -1)) {
            ride.SetPart(shared.Slot, part, false);
            ++filled;
        }
    }
    ride.UpdatePartsEnabled();
    return filled;
}

} // namespace CarGen
