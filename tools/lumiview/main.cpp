// Draws a texture or a model of a bundle through the game's drawing path
// (the strip programs and the GS on the host) and writes the picture as a
// PNG file.
//
//   lumiview <bundle> (--model <name> | --texture <name>) --out <png>
//            [--eye x,y,z] [--at x,y,z] [--up x,y,z] [--fov <degrees>]
//            [--near <z>] [--far <z>] [--size <w>x<h>]
//   lumiview <disc.iso> --pack <solid pack> [--textures <texture pack>] ...
//   lumiview <region bundle> --stream <stream file> --section <n> [--section <n>]...
//            [--model <name>] --out <png> [camera options]
//   lumiview <disc.iso> --car <name> [--level <0-3>] [--lights on] [--glass broken]
//            --out <png> [camera options]
//
// With --car a sample car's stock ride is loaded from the disc's car packs
// (its geometry and textures and the shared parts' packs) and drawn by the
// car renderer at the origin with its ground shadow, at the given level of
// detail (0 unless given), seen from the front left unless the camera is
// given. "--lights on" switches the head and brake lamps on and draws
// their glows; "--glass broken" cracks every window.
//
// With --stream the sections of that number (the region bundle's section
// table says where they lie in the stream) are loaded, and the road solid
// of the last one ("<region>_<section>_ROAD") is drawn unless --model
// names another, seen from above its centre unless the camera is given;
// their collision packs are left out (no collision world is opened).
//
// Names are the game's (hashed with bStringHash) or hashes written 0x....
// The bundles of the sample disc are in <build>/bundles after mkdisc; with
// a disc image, streaming packs of the disc (such as
// "CARS\KESTREL\GEOMETRY.BIN") are loaded whole instead.
#include "Host/display/FrameCapture.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Misc/LZCompress.hpp"
#include "Render/View.hpp"
#include "World/CarInfo.hpp"
#include "World/CarRenderInfo.hpp"
#include "World/SunAndSky.hpp"
#include "Misc/AttribAsset.hpp"
#include "Render/LightMaterial.hpp"
#include "Nokra/bMemory.hpp"
#include "World/VehicleFX.hpp"
#include "World/RideInfo.hpp"
#include "World/TrackStreamer.hpp"
#include "World/common/WCollision.hpp"
#include "tools/lib/CarGen.hpp"
#include "tools/lib/CarInfoWriter.hpp"
#include "tools/lib/DiscCars.hpp"
#include "tools/lib/DiscMount.hpp"
#include "tools/lib/ModelPicture.hpp"

#include <cstring>
#include <strings.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: lumiview <bundle> (--model <name> | --texture <name>) --out <png>\n"
                 "                [--eye x,y,z] [--at x,y,z] [--up x,y,z] [--fov <degrees>]\n"
                 "                [--near <z>] [--far <z>] [--size <w>x<h>]\n"
                 "       lumiview <disc.iso> --pack <solid pack> [--textures <texture pack>] ...\n"
                 "       lumiview <region bundle> --stream <file> --section <n> [--section <n>]...\n"
                 "                [--model <name>] --out <png> [camera options]\n"
                 "       lumiview <disc.iso> --car <name> [--level <0-3>] [--lights on] [--glass broken]\n"
                 "                --out <png> [camera options]\n");
    return 2;
}

bool ReadWhole(const std::string &path, std::vector<uint8_t> &out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The section's record in the region bundle's section table (the top-level
// chunk 0x34110), read by copy with every size checked.
bool FindStreamSection(const std::vector<uint8_t> &bundle, int number, TrackStreamingSection &out,
                       std::string &error) {
    size_t at = 0;
    while (at + 8 <= bundle.size()) {
        uint32_t id, size;
        std::memcpy(&id, &bundle[at], 4);
        std::memcpy(&size, &bundle[at + 4], 4);
        if (size > bundle.size() - at - 8) {
            error = "a chunk runs past the end of the file";
            return false;
        }
        if (id == BCHUNK_TRACKSTREAMER_SECTIONS)
            for (size_t r = 0; r + sizeof(out) <= size; r += sizeof(out)) {
                std::memcpy(&out, &bundle[at + 8 + r], sizeof(out));
                if (out.SectionNumber == number)
                    return true;
            }
        at += 8 + size;
    }
    error = "has no section " + std::to_string(number) + " in its section table";
    return false;
}

// The section's bytes from the stream, unpacked when stored packed.
bool StreamSectionBytes(const std::vector<uint8_t> &stream, const TrackStreamingSection &s,
                        std::vector<uint8_t> &out, std::string &error) {
    if (s.FileOffset < 0 || s.CompressedSize < 0 || s.Size < 0 || s.CompressedSize > s.Size ||
        static_cast<size_t>(s.FileOffset) > stream.size() ||
        static_cast<size_t>(s.CompressedSize) > stream.size() - static_cast<size_t>(s.FileOffset)) {
        error = "section " + std::to_string(s.SectionNumber) + " lies outside the stream";
        return false;
    }
    const uint8_t *from = stream.data() + s.FileOffset;
    if (s.CompressedSize == s.Size) {
        out.assign(from, from + s.Size);
        return true;
    }
    out.resize(static_cast<size_t>(s.Size));
    if (LZDecompressBounded(from, s.CompressedSize, out.data(), s.Size) != s.Size) {
        error = "section " + std::to_string(s.SectionNumber) + " does not unpack to its size";
        return false;
    }
    return true;
}

// The viewer opens no collision world: a section's collision packs become
// alignment filler, so their loader is not handed packs it has no world for.
void LeaveOutCollisionPacks(std::vector<uint8_t> &section) {
    for (size_t at = 0; section.size() - at >= 8;) {
        uint32_t id, size;
        std::memcpy(&id, &section[at], sizeof(id));
        std::memcpy(&size, &section[at + 4], sizeof(size));
        if (id == WCollisionPackFormat::kChunkID)
            std::memset(&section[at], 0, sizeof(id));
        if (size > section.size() - at - 8)
            break;
        at += 8 + size;
    }
}

bool ParseVector(const char *text, bVector3 *out) {
    float v[3];
    char tail = 0;
    if (std::sscanf(text, "%f,%f,%f%c", &v[0], &v[1], &v[2], &tail) != 3)
        return false;
    *out = bVector3(v[0], v[1], v[2]);
    return true;
}

bool ParseFloat(const char *text, float *out) {
    char *end = nullptr;
    *out = std::strtof(text, &end);
    return end && end != text && *end == 0;
}

// What the loaders print while the bundle loads: their refusals, passed on
// to the user and counted.
int gRefusals = 0;
int PassOn(int, const char *text) {
    std::fputs(text, stderr);
    for (const char *c = text; *c; ++c)
        gRefusals += *c == '\n';
    return 1;
}

unsigned int HashOf(const std::string &name) {
    if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        char *end = nullptr;
        const unsigned long v = std::strtoul(name.c_str(), &end, 16);
        if (end && *end == 0)
            return static_cast<unsigned int>(v);
    }
    return bStringHash(name.c_str());
}

bool WritePicture(const ModelPicture::Picture &picture, const std::string &out) {
    Host::Display::Picture png;
    png.Width = static_cast<uint32_t>(picture.Width);
    png.Height = static_cast<uint32_t>(picture.Height);
    png.Pixels = picture.Rgba;
    if (!Host::Display::WritePng(out.c_str(), png))
        return false;
    std::printf("lumiview: wrote %s (%dx%d)\n", out.c_str(), picture.Width, picture.Height);
    return true;
}

// A sample car of the disc drawn through the car renderer.
int DrawCar(const std::string &iso, const std::string &name, int level, bool lightsOn, bool glassBroken,
            bool cameraGiven, ModelPicture::Camera camera, int width, int height, const std::string &out) {
    if (out.empty() || iso.size() < 4 || iso.compare(iso.size() - 4, 4, ".iso") != 0)
        return Usage();
    ModelPicture::Start();
    DiscMount mount;
    if (!mount.Mount(iso, "lumiview"))
        return 1;
    std::string error;
    if (!DiscCars::LoadShared(mount, &error)) {
        std::fprintf(stderr, "lumiview: %s: %s\n", iso.c_str(), error.c_str());
        return 1;
    }
    const CarTypeInfo *type = DiscCars::FindCarType(name);
    if (!type) {
        std::fprintf(stderr, "lumiview: the disc has no car \"%s\"\n", name.c_str());
        return 1;
    }
    if (!DiscCars::LoadCar(*type, &error)) {
        std::fprintf(stderr, "lumiview: %s\n", error.c_str());
        return 1;
    }
    const std::unique_ptr<RideInfo> ride = DiscCars::StockRide(*type, level);
    if (!ride) {
        std::fprintf(stderr, "lumiview: car \"%s\" has no parts on the disc\n", name.c_str());
        return 1;
    }
    CarRenderInfo info(ride.get());
    if (lightsOn)
        DiscCars::SwitchLampsOn(info);
    if (glassBroken)
        DiscCars::CrackAllGlass(info);
    if (!cameraGiven)
        camera = DiscCars::FrontLeftCamera(info);
    const bMatrix4 identity = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                               bVector4(0, 0, 0, 1)};
    ModelPicture::Picture picture;
    const bool drawn = ModelPicture::DrawScene(
        [&](View *view, std::string *why) {
            view->PixelMinSize = 0;
            if (DiscCars::Render(info, view, identity, lightsOn))
                return true;
            *why = "the car is not in the camera's view";
            return false;
        },
        camera, width, height, &picture, &error);
    if (!drawn) {
        std::fprintf(stderr, "lumiview: %s\n", error.c_str());
        return 1;
    }
    return WritePicture(picture, out) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    // The loaders' refusals are the user's to see.
    EnableReleasePrintf = 1;
    if (argc < 2)
        return Usage();
    const std::string bundle = argv[1];
    std::string model, texture, out, stream, car;
    bool lightsOn = false, glassBroken = false;
    int level = 0;
    std::vector<int> sections;
    std::vector<std::string> solidPacks, texturePacks;
    bool cameraGiven = false;
    ModelPicture::Camera camera;
    int width = 256, height = 224;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v)
            return Usage();
        ++i;
        float f = 0.0f;
        bool ok = true;
        cameraGiven = cameraGiven || a == "--eye" || a == "--at" || a == "--up";
        if (a == "--model")
            model = v;
        else if (a == "--pack")
            solidPacks.push_back(v);
        else if (a == "--textures")
            texturePacks.push_back(v);
        else if (a == "--stream")
            stream = v;
        else if (a == "--section") {
            char *end = nullptr;
            sections.push_back(static_cast<int>(std::strtol(v, &end, 0)));
            ok = end && end != v && *end == 0;
        } else if (a == "--texture")
            texture = v;
        else if (a == "--car")
            car = v;
        else if (a == "--lights") {
            lightsOn = std::strcmp(v, "on") == 0;
            ok = lightsOn || std::strcmp(v, "off") == 0;
        } else if (a == "--glass") {
            glassBroken = std::strcmp(v, "broken") == 0;
            ok = glassBroken || std::strcmp(v, "whole") == 0;
        } else if (a == "--level") {
            char *end = nullptr;
            level = static_cast<int>(std::strtol(v, &end, 10));
            ok = end && end != v && *end == 0 && level >= 0 && level < CARPART_LOD_NUM;
        } else if (a == "--out")
            out = v;
        else if (a == "--eye")
            ok = ParseVector(v, &camera.Eye);
        else if (a == "--at")
            ok = ParseVector(v, &camera.Target);
        else if (a == "--up")
            ok = ParseVector(v, &camera.Up);
        else if (a == "--fov") {
            ok = ParseFloat(v, &f) && f > 0.0f && f < 180.0f;
            camera.FieldOfView = static_cast<uint16_t>(static_cast<int>(f * 65536.0f / 360.0f));
        } else if (a == "--near")
            ok = ParseFloat(v, &camera.NearZ) && camera.NearZ > 0.0f;
        else if (a == "--far")
            ok = ParseFloat(v, &camera.FarZ);
        else if (a == "--size")
            ok = std::sscanf(v, "%dx%d", &width, &height) == 2;
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "lumiview: cannot read %s %s\n", a.c_str(), v);
            return 2;
        }
    }
    // A stream's sections: each is loaded as a bundle of its own.
    std::vector<std::string> pieces;
    if (!stream.empty()) {
        std::vector<uint8_t> table, bytes, piece;
        std::string why;
        if (sections.empty() || !texture.empty() || out.empty() || !solidPacks.empty() ||
            !texturePacks.empty())
            return Usage();
        if (!ReadWhole(bundle, table) || !ReadWhole(stream, bytes)) {
            std::fprintf(stderr, "lumiview: cannot read %s\n",
                         ReadWhole(bundle, table) ? stream.c_str() : bundle.c_str());
            return 1;
        }
        TrackStreamingSection s{};
        for (int n : sections) {
            if (!FindStreamSection(table, n, s, why)) {
                std::fprintf(stderr, "lumiview: %s: %s\n", bundle.c_str(), why.c_str());
                return 1;
            }
            if (!StreamSectionBytes(bytes, s, piece, why)) {
                std::fprintf(stderr, "lumiview: %s: %s\n", stream.c_str(), why.c_str());
                return 1;
            }
            LeaveOutCollisionPacks(piece);
            const std::string path =
                (std::filesystem::temp_directory_path() /
                 ("lumiview_" + std::to_string(getpid()) + "_" + std::to_string(n) + ".bin"))
                    .string();
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char *>(piece.data()),
                       static_cast<std::streamsize>(piece.size()));
            pieces.push_back(path);
        }
        if (model.empty()) {
            std::string region = std::filesystem::path(stream).stem().string();
            if (region.rfind("STREAM", 0) == 0)
                region = region.substr(6);
            char name[9] = {};
            std::memcpy(name, s.SectionName, 8);
            model = region + "_" + name + "_ROAD";
        }
        if (!cameraGiven) {
            const float r = s.Radius > 1.0f ? s.Radius : 10.0f;
            camera.Target = bVector3(s.Centre.x, s.Centre.y, 0.0f);
            camera.Eye = bVector3(s.Centre.x, s.Centre.y - 1.2f * r, 0.9f * r);
            camera.Up = bVector3(0.0f, 0.0f, 1.0f);
            camera.FarZ = 6.0f * r;
        }
    }
    if (!car.empty())
        return DrawCar(bundle, car, level, lightsOn, glassBroken, cameraGiven, camera, width, height, out);
    if (out.empty() || model.empty() == texture.empty())
        return Usage();
    if (!(camera.FarZ > camera.NearZ)) {
        std::fprintf(stderr, "lumiview: the far plane must lie beyond the near plane\n");
        return 2;
    }

    const bool disc = bundle.size() > 4 && bundle.compare(bundle.size() - 4, 4, ".iso") == 0;
    if (disc != !solidPacks.empty() || (!disc && !texturePacks.empty()))
        return Usage();
    std::string skipped, error;
    DiscMount mount;
    // The file layer keeps its names in the renderer's shared strings.
    if (disc)
        ModelPicture::Start();
    if (disc && !mount.Mount(bundle, "lumiview"))
        return 1;
    const bUserPutStringFunction previous = bGetUserPutStringFunction();
    bSetUserPutStringFunction(PassOn);
    bool loaded = true;
    if (disc) {
        for (const std::string &p : solidPacks)
            loaded = loaded && ModelPicture::LoadStreamingPack(p, false, &error);
        for (const std::string &p : texturePacks)
            loaded = loaded && ModelPicture::LoadStreamingPack(p, true, &error);
    } else if (pieces.empty()) {
        loaded = ModelPicture::LoadBundle(bundle, &skipped, &error);
    } else {
        for (const std::string &p : pieces) {
            loaded = loaded && ModelPicture::LoadBundle(p, &skipped, &error);
            std::remove(p.c_str());
        }
    }
    bSetUserPutStringFunction(previous);
    if (!loaded) {
        std::fprintf(stderr, "lumiview: %s\n", error.c_str());
        return 1;
    }
    // What was asked for and is not there was refused when the loaders
    // refused anything; else the bundle has none of that name.
    const char *missing = gRefusals > 0 ? "was refused by its loader (see above)" : "is not in the bundle";
    if (!skipped.empty())
        std::fprintf(
            stderr,
            "lumiview: %s: chunks not loaded here (nothing a picture needs; the game loads them): %s\n",
            bundle.c_str(), skipped.c_str());

    ModelPicture::Picture picture;
    bool drawn = false;
    if (!model.empty()) {
        // In the arena, as the model lists link their models by offset.
        auto m = std::make_unique<eModel>();
        m->Init(HashOf(model));
        if (!m->GetSolid()) {
            std::fprintf(stderr, "lumiview: %s has no model \"%s\": it %s\n", bundle.c_str(), model.c_str(),
                         missing);
            return 1;
        }
        // A refused texture of the model's would be drawn as the default one.
        const eSolid *solid = m->GetSolid();
        const eTextureEntry *table = solid->GetTextureTable();
        for (int i = 0; gRefusals > 0 && table && i < solid->NumTextureTableEntries; ++i) {
            const TextureInfo *t = GetTextureInfo(table[i].NameHash, 0, 0);
            if (!t || t->NameHash != table[i].NameHash) {
                std::fprintf(stderr, "lumiview: model \"%s\" uses texture 0x%08X, which %s\n", model.c_str(),
                             table[i].NameHash, missing);
                return 1;
            }
        }
        drawn = ModelPicture::DrawModel(m.get(), nullptr, camera, width, height, &picture, &error);
        m->UnInit();
    } else {
        const unsigned int hash = HashOf(texture);
        TextureInfo *t = GetTextureInfo(hash, 0, 0);
        if (!t || t->NameHash != hash) {
            std::fprintf(stderr, "lumiview: %s has no texture \"%s\": it %s\n", bundle.c_str(),
                         texture.c_str(), missing);
            return 1;
        }
        drawn = ModelPicture::DrawTexture(t, width, height, &picture, &error);
    }
    if (!drawn) {
        std::fprintf(stderr, "lumiview: %s\n", error.c_str());
        return 1;
    }
    return WritePicture(picture, out) ? 0 : 1;
}
