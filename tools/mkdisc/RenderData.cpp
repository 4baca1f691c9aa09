/*
 * Reads line-based descriptions of textures, meshes, suns and weather and hands the results to the
 * chunk and streaming pack writers. ReadTexturePack and ReadSolidList fill a source object and,
 * beside it, a list with one packing per texture or solid in the same order. AddTexturePack and
 * AddSolidList write a chunk from the source and drop the packings, while MakeStreamingPack passes
 * both on. A line that cannot be read ends the work with false and an error text, and the writers
 * run only after the whole description has been read.
 */
#include "tools/mkdisc/RenderData.hpp"

#include "tools/mkdisc/FontData.hpp"

#include "Lumivex/Texture.hpp"
#include "Nokra/bStringHash.hpp"
#include "tools/lib/SolidListWriter.hpp"
#include "tools/lib/StreamingPackWriter.hpp"
#include "tools/lib/SunWriter.hpp"
#include "tools/lib/WeatherWriter.hpp"
#include "tools/lib/TexturePackWriter.hpp"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <fstream>
#include <map>
#include <png.h>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rgba {
    std::vector<uint8_t> Pixels;
    int Width = 0;
    int Height = 0;
};

// The first libpng call reads the header for the size, the second delivers the pixels as four
// bytes each, whatever layout the file has. Alpha is then halved, rounding up: 255 becomes 128, 1
// stays 1 and 0 stays 0. The picture in out is complete only when the result is true.
bool ReadPng(const fs::path &path, Rgba &out, std::string &error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = path.string() + ": " + image.message;
        return false;
    }
    // This has to be set between the two calls: PNG_IMAGE_SIZE and the layout of the decoded
    // pixels both follow from it.
    image.format = PNG_FORMAT_RGBA;
    out.Width = static_cast<int>(image.width);
    out.Height = static_cast<int>(image.height);
    out.Pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.Pixels.data(), 0, nullptr)) {
        error = path.string() + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    // The GS's full alpha is 128.
    for (size_t i = 3; i < out.Pixels.size(); i += 4)
        out.Pixels[i] = static_cast<uint8_t>((out.Pixels[i] + 1) / 2);
    return true;
}

// A palettised image of at most 2^bits colours, in the linear order the
// game keeps; false when the picture has more colours.
bool Palettise(const Rgba &rgba, int bits, TextureSource &t) {
    const int colours = 1 << bits;
    // The key is all four bytes of a pixel, so one colour at two alphas takes two entries. Indices
    // are given out in order of first appearance.
    std::map<uint32_t, int> index;
    std::vector<uint8_t> indices;
    // The palette gets its full size at once, and entries past the last colour found stay zero.
    t.Palette.assign(static_cast<size_t>(colours) * 4, 0);
    for (size_t p = 0; p < rgba.Pixels.size(); p += 4) {
        uint32_t c;
        std::memcpy(&c, &rgba.Pixels[p], 4);
        auto it = index.find(c);
        if (it == index.end()) {
            // Tested only for a colour not seen before, so at 4 bits a picture with exactly 16
            // colours passes and the seventeenth fails. The palette in t is filled by then, but
            // the image is not.
            if (static_cast<int>(index.size()) == colours)
                return false;
            const int n = static_cast<int>(index.size());
            std::memcpy(&t.Palette[static_cast<size_t>(n) * 4], &c, 4);
            it = index.emplace(c, n).first;
        }
        indices.push_back(static_cast<uint8_t>(it->second));
    }
    if (bits == 8) {
        t.Image = indices;
    } else {
        // Two texels a byte, the first in the low nibble.
        t.Image.assign(static_cast<size_t>((rgba.Width + 1) / 2 * rgba.Height), 0);
        for (int y = 0; y < rgba.Height; ++y)
            for (int x = 0; x < rgba.Width; ++x) {
                // Each row starts on a whole byte: a width of 5 takes 3 bytes, the last with its
                // high nibble left at zero. Neighbouring indices 3 and 10 give 0xA3. The |= relies
                // on the image having been zeroed above.
                const uint8_t v = indices[static_cast<size_t>(y * rgba.Width + x)];
                t.Image[static_cast<size_t>(y * ((rgba.Width + 1) / 2) + x / 2)] |=
                    static_cast<uint8_t>(x & 1 ? v << 4 : v);
            }
    }
    return true;
}

// Levels 1 and up of a 32-bit texture, each the average of 2 x 2 texels of
// the one before, after the base level in the image.
void AddMipLevels(const Rgba &base, TextureSource &t) {
    // t.Image must already hold the base level, since the smaller ones are appended to it. A 4 x 2
    // base gives 2 x 1, then 1 x 1, and any further level stays at 1 x 1.
    std::vector<uint8_t> level = base.Pixels;
    int w = base.Width, h = base.Height;
    for (int l = 1; l < t.MipLevels; ++l) {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        std::vector<uint8_t> next(static_cast<size_t>(nw * nh * 4));
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx) {
                            // The clamp matters once a side is down to 1: the same row or column
                            // is then read twice, so the sum still has four terms. A longer odd
                            // side loses its last texel: 5 columns give 2, made from columns 0 to
                            // 3.
                            const int sx = std::min(w - 1, 2 * x + dx), sy = std::min(h - 1, 2 * y + dy);
                            sum += level[static_cast<size_t>((sy * w + sx) * 4 + c)];
                        }
                    // Adding 2 rounds to the nearest value: 10, 10, 11 and 11 sum to 42 and give
                    // 11, while a sum of 41 gives 10.
                    next[static_cast<size_t>((y * nw + x) * 4 + c)] = static_cast<uint8_t>((sum + 2) / 4);
                }
        t.Image.insert(t.Image.end(), next.begin(), next.end());
        // The next round averages this level, not the base, so w and h have to change together
        // with it.
        level = std::move(next);
        w = nw, h = nh;
    }
}

// Base 0 reads 0x20 as hexadecimal, 040 as octal and 32 as decimal. An empty word, trailing
// characters or a value above 32 bits is refused, and out then keeps its old value.
bool ParseHash(const std::string &text, uint32_t &out) {
    char *end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || !end || *end || v > 0xFFFFFFFFul)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

std::string Where(const fs::path &file, int line) {
    return file.string() + ":" + std::to_string(line) + ": ";
}

} // namespace

// An unknown word leaves out as it was. Callers set it to Plain beforehand, so a line without
// "stream" means a plain entry.
bool ParsePacking(const std::string &word, StreamEntryPacking &out) {
    if (word == "plain")
        out = StreamEntryPacking::Plain;
    else if (word == "lz")
        out = StreamEntryPacking::Compressed;
    else if (word == "inplace")
        out = StreamEntryPacking::InPlace;
    else
        return false;
    return true;
}

// Textures and packings must stay in step, so the "font" and "texture" branches push to both lists
// as their last act; "anim" adds no packing. PNG files come from textures/ under root, while fonts
// are looked up from the folder above root. On false, both lists may hold entries from the lines
// before the bad one.
bool ReadTexturePack(const fs::path &description, const fs::path &root, TexturePackSource &pack,
                     std::vector<StreamEntryPacking> &packing, std::string &error) {
    std::ifstream in(description);
    if (!in) {
        error = "cannot read " + description.string();
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string op;
        if (!(words >> op) || op[0] == '#')
            continue;
        if (op == "pack") {
            if (!(words >> pack.Name >> pack.Filename)) {
                error = Where(description, number) + "pack <name> <file name>";
                return false;
            }
            continue;
        }
        if (op == "anim") {
            TextureAnimSource a;
            std::string frame;
            if (!(words >> a.Name >> a.FramesPerSecond >> a.TimeBase)) {
                error =
                    Where(description, number) + "anim <name> <frames per second> <time base> <texture>...";
                return false;
            }
            // Frames are kept as hashes of the texture names. They are not compared with the
            // textures of this pack, so the order of the lines does not matter.
            while (words >> frame)
                a.Frames.push_back(bStringHash(frame.c_str()));
            pack.Animations.push_back(std::move(a));
            continue;
        }
        if (op == "font") {
            // A font's glyph atlas: coverage as alpha over white, 8-bit
            // palettised, blended over the screen.
            std::string file, word, value;
            StreamEntryPacking packed = StreamEntryPacking::Plain;
            // The packing is optional, but a second word, once present, must be "stream" followed
            // by a known packing.
            if (!(words >> file) ||
                ((words >> word) && !(word == "stream" && words >> value && ParsePacking(value, packed)))) {
                error = Where(description, number) + "font <font description> [stream plain|lz|inplace]";
                return false;
            }
            const FontBuild *font = BuildFont(root.parent_path(), file, error);
            if (!font) {
                error = Where(description, number) + error;
                return false;
            }
            Rgba rgba;
            rgba.Width = font->Raster.Width;
            rgba.Height = font->Raster.Height;
            // The atlas is turned into RGBA so that Palettise can serve it too. Only alpha varies,
            // from 0 to 128, which makes at most 129 entries and fits 8 bits. The halving is
            // repeated here because this picture does not pass through ReadPng.
            for (uint8_t c : font->Raster.Coverage)
                rgba.Pixels.insert(rgba.Pixels.end(), {255, 255, 255, static_cast<uint8_t>((c + 1) / 2)});
            TextureSource t;
            t.Name = font->TextureName;
            // BuildFont has already checked that this hash belongs to the name.
            t.NameHash = font->TextureHash;
            t.Width = rgba.Width;
            t.Height = rgba.Height;
            t.Compression = 8;
            t.AlphaBlend = TEXBLEND_BLEND;
            if (!Palettise(rgba, 8, t)) {
                error = Where(description, number) + file + ": the atlas has more than 256 shades";
                return false;
            }
            pack.Textures.push_back(std::move(t));
            packing.push_back(packed);
            continue;
        }
        if (op != "texture") {
            error = Where(description, number) + "cannot read \"" + line + "\"";
            return false;
        }
        TextureSource t;
        std::string word, png;
        int format = 32;
        StreamEntryPacking packed = StreamEntryPacking::Plain;
        if (!(words >> t.Name)) {
            error = Where(description, number) + "texture <name> ...";
            return false;
        }
        // Options may stand in any order. One whose value is missing or bad fails its own test and
        // runs on down the chain to the error at the bottom.
        while (words >> word) {
            std::string value;
            if (word == "hash" && words >> value && ParseHash(value, t.NameHash))
                continue;
            if (word == "format" && words >> value && (value == "4" || value == "8" || value == "32")) {
                format = std::atoi(value.c_str());
                continue;
            }
            if (word == "stream" && words >> value && ParsePacking(value, packed))
                continue;
            if (word == "mips" && words >> t.MipLevels)
                continue;
            if (word == "k" && words >> t.MipMapK)
                continue;
            if (word == "sorted") {
                t.AlphaSort = 1;
                continue;
            }
            if (word == "tiled") {
                t.Tilable = 3;
                continue;
            }
            if (word == "zwrite") {
                t.Flags |= 1;
                continue;
            }
            if (word == "blend" && words >> t.AlphaBlend)
                continue;
            // These words take a value. Without this list, "hash" with a bad value would be taken
            // for the name of the PNG file. The first word that is no option names the picture,
            // and a second such word is an error.
            static const char *const kOptions[] = {"hash", "format", "stream", "mips", "k", "blend"};
            if (png.empty() &&
                std::find(std::begin(kOptions), std::end(kOptions), word) == std::end(kOptions)) {
                png = word;
                continue;
            }
            error = Where(description, number) + "cannot read \"" + line + "\"";
            return false;
        }
        Rgba rgba;
        // ReadPng fills in its own error, so a message is made here only when no file was named.
        if (png.empty() || !ReadPng(root / "textures" / png, rgba, error)) {
            if (png.empty())
                error = Where(description, number) + "texture " + t.Name + " names no PNG file";
            return false;
        }
        t.Width = rgba.Width;
        t.Height = rgba.Height;
        t.Compression = format;
        // The smaller levels are averages of colour bytes, and averaging palette indices would
        // give unrelated colours.
        if (t.MipLevels > 1 && format != 32) {
            error = Where(description, number) + "mip levels need format 32";
            return false;
        }
        if (format == 32) {
            t.Image = rgba.Pixels;
            AddMipLevels(rgba, t);
        } else if (!Palettise(rgba, format, t)) {
            error = Where(description, number) + png + " has more colours than " + std::to_string(format) +
                    " bits hold";
            return false;
        }
        pack.Textures.push_back(std::move(t));
        packing.push_back(packed);
    }
    return true;
}

// The folder of the description serves as root. A wrong "stream" word still fails in the reader,
// although the packings go no further than this function.
bool AddTexturePack(ChunkWriter &w, const fs::path &description, std::string &error) {
    TexturePackSource pack;
    std::vector<StreamEntryPacking> packing;
    return ReadTexturePack(description, description.parent_path(), pack, packing, error) &&
           WriteTexturePack(w, pack, nullptr, &error);
}

namespace {

// The strip pointer is the parser's state: null between strips, otherwise the open one. "v" and
// "end" need an open strip and "strip" a closed one; out of place, they fall to the last branch
// and are refused. The other lines are accepted in either state.
bool ReadMesh(const fs::path &path, SolidSource &solid, std::string &error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path.string();
        return false;
    }
    std::string line;
    int number = 0;
    StripSource *strip = nullptr;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string op;
        if (!(words >> op) || op[0] == '#')
            continue;
        bool ok = true;
        if (op == "solid") {
            ok = static_cast<bool>(words >> solid.Name);
        } else if (op == "texture" || op == "lightmaterial") {
            std::string name;
            ok = static_cast<bool>(words >> name);
            (op == "texture" ? solid.Textures : solid.LightMaterials).push_back(bStringHash(name.c_str()));
        } else if (op == "marker") {
            std::string name;
            PositionMarkerSource m;
            float x, y, z;
            ok = static_cast<bool>(words >> name >> x >> y >> z);
            m.NameHash = bStringHash(name.c_str());
            // The axes are those of the identity and the position is in the last row, so a marker
            // read here has a place but no rotation.
            m.Matrix = bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                                bVector4(x, y, z, 1)};
            solid.Markers.push_back(m);
        } else if (op == "pca") {
            PcaWeightsSource pca;
            // The ranges are tested only when all three numbers were read: 1 to 65535 frames, 1 to
            // 9 channels and 4 to 65535 weights per frame.
            ok = static_cast<bool>(words >> pca.NumFrames >> pca.NumChannels >> pca.NumWeightsPerFrame) &&
                 pca.NumFrames > 0 && pca.NumFrames < 0x10000 && pca.NumChannels > 0 &&
                 pca.NumChannels <= 9 && pca.NumWeightsPerFrame >= 4 && pca.NumWeightsPerFrame < 0x10000;
            solid.Pca = pca;
        } else if ((op == "pcamean" || op == "pcaframes") && solid.Pca) {
            // Values are appended, so a long table may be spread over many lines. The totals are
            // compared after the last line of the file.
            std::vector<float> &values = op == "pcamean" ? solid.Pca->Mean : solid.Pca->Frames;
            float f;
            while (words >> f)
                values.push_back(f);
            // The loop stops at the end of the line or at a word that is not a number, such as
            // "abc"; eof tells the two apart.
            ok = words.eof();
        } else if (op == "strip" && !strip) {
            solid.Strips.emplace_back();
            // Adding to the vector can move its elements. The pointer stays good because no other
            // strip is accepted until "end" has cleared it.
            strip = &solid.Strips.back();
            ok = static_cast<bool>(words >> strip->TextureNumber);
            std::string flag;
            while (ok && words >> flag) {
                if (flag == "xyz16")
                    strip->XYZ16 = true;
                else if (flag == "fine")
                    strip->Fine = true;
                else if (flag == "st16")
                    strip->ST16 = true;
                else if (flag == "colours")
                    strip->Colours = true;
                else if (flag == "density" && words >> strip->MaterialDensity)
                    ok = strip->MaterialDensity > 0;
                else if (flag == "detail" && words >> strip->MultiTextureIndex)
                    ok = strip->MultiTextured = strip->MultiTextureIndex >= 0 && strip->MultiTextureIndex < 4;
                else
                    ok = false;
            }
        } else if (op == "v" && strip) {
            StripVertex v;
            ok = static_cast<bool>(words >> v.x >> v.y >> v.z >> v.s >> v.t >> v.nx >> v.ny >> v.nz);
            // Read as int because >> into a uint8_t takes one character: "128" would give the code
            // of "1". The colour is optional and is taken only when all four numbers are there.
            int r, g, b, a;
            if (ok && words >> r >> g >> b >> a) {
                v.r = static_cast<uint8_t>(r);
                v.g = static_cast<uint8_t>(g);
                v.b = static_cast<uint8_t>(b);
                v.a = static_cast<uint8_t>(a);
            }
            strip->Vertices.push_back(v);
        } else if (op == "end" && strip) {
            // Checked here rather than at "strip", so a texture may still be named inside the
            // strip that uses it. With two textures, the numbers 0 and 1 pass.
            ok = strip->TextureNumber >= 0 && strip->TextureNumber < static_cast<int>(solid.Textures.size());
            strip = nullptr;
        } else {
            ok = false;
        }
        if (!ok) {
            error = Where(path, number) + "cannot read \"" + line + "\"";
            return false;
        }
    }
    // With 10 frames, 3 channels and 4 weights per frame, "pcamean" must have given 30 values and
    // "pcaframes" 40.
    if (solid.Pca &&
        (solid.Pca->Mean.size() != size_t(solid.Pca->NumFrames) * size_t(solid.Pca->NumChannels) ||
         solid.Pca->Frames.size() != size_t(solid.Pca->NumFrames) * size_t(solid.Pca->NumWeightsPerFrame))) {
        error = path.string() +
                ": \"pcamean\" and \"pcaframes\" need frames x channels and frames x weights values";
        return false;
    }
    if (strip || solid.Name.empty()) {
        error = path.string() + ": " + (strip ? "a strip is not closed with \"end\"" : "no \"solid\" line");
        return false;
    }
    return true;
}

} // namespace

// Each "mesh" line adds one solid and one packing at the same position, which the streaming writer
// is given as a pair of lists. Mesh files come from meshes/ under root.
bool ReadSolidList(const fs::path &description, const fs::path &root, SolidListSource &list,
                   std::vector<StreamEntryPacking> &packing, std::string &error) {
    std::ifstream in(description);
    if (!in) {
        error = "cannot read " + description.string();
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string op, a, b;
        if (!(words >> op) || op[0] == '#')
            continue;
        if (op == "list" && words >> a >> b) {
            list.Filename = a;
            list.GroupName = b;
        } else if (op == "mesh" && words >> a) {
            SolidSource solid;
            StreamEntryPacking packed = StreamEntryPacking::Plain;
            std::string name;
            while (words >> b) {
                std::string value;
                if (b == "stream" && words >> value && ParsePacking(value, packed))
                    continue;
                if (b == "name" && words >> name)
                    continue;
                error = Where(description, number) + "cannot read \"" + line + "\"";
                return false;
            }
            // The error goes up unchanged, since ReadMesh already puts the path of the mesh file
            // in front.
            if (!ReadMesh(root / "meshes" / a, solid, error))
                return false;
            // This has to follow ReadMesh, which sets Name from the "solid" line of the mesh. It
            // lets one mesh be listed several times under different names.
            if (!name.empty())
                solid.Name = name;
            list.Solids.push_back(std::move(solid));
            packing.push_back(packed);
        } else {
            error = Where(description, number) + "cannot read \"" + line + "\"";
            return false;
        }
    }
    return true;
}

// As in AddTexturePack, the packings are checked while reading but do not reach the writer.
bool AddSolidList(ChunkWriter &w, const fs::path &description, std::string &error) {
    SolidListSource list;
    std::vector<StreamEntryPacking> packing;
    return ReadSolidList(description, description.parent_path(), list, packing, error) &&
           WriteSolidList(w, list, nullptr, &error);
}

// The extension alone picks the reader and the writer, and it must match exactly, including case.
// Unlike the Add functions, this one gets root from its caller, so the description may lie outside
// the folder that holds the textures or meshes.
bool MakeStreamingPack(const fs::path &description, const fs::path &root, std::vector<uint8_t> &out,
                       std::string &error) {
    std::vector<StreamEntryPacking> packing;
    if (description.extension() == ".textures") {
        TexturePackSource pack;
        return ReadTexturePack(description, root, pack, packing, error) &&
               WriteStreamingTexturePack(pack, packing, out, nullptr, &error);
    }
    if (description.extension() == ".solids") {
        SolidListSource list;
        return ReadSolidList(description, root, list, packing, error) &&
               WriteStreamingSolidPack(list, packing, out, nullptr, &error);
    }
    error = description.string() + ": a streaming pack is described by a .textures or .solids file";
    return false;
}

// A "layer" line belongs to the last "sun" line above it, so a layer before any sun is refused, as
// is a seventh layer for one sun. Since the chunk is written at the very end, a bad line leaves w
// untouched.
bool AddSun(ChunkWriter &w, const fs::path &description, std::string &error) {
    std::ifstream in(description);
    if (!in) {
        error = "cannot read " + description.string();
        return false;
    }
    std::vector<SunSource> suns;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string op;
        if (!(words >> op) || op[0] == '#')
            continue;
        if (op == "sun") {
            SunSource sun;
            // A name of 24 characters or more is treated like a missing number: the line runs on
            // to the shared error below, which a good line skips with continue.
            if (words >> sun.Name >> sun.Version >> sun.Position[0] >> sun.Position[1] >> sun.Position[2] >>
                    sun.CarShadowPosition[0] >> sun.CarShadowPosition[1] >> sun.CarShadowPosition[2] &&
                sun.Name.size() < 24) {
                suns.push_back(std::move(sun));
                continue;
            }
        } else if (op == "layer" && !suns.empty() && suns.back().Layers.size() < 6) {
            SunLayer l{};
            // Ints for the same reason as the vertex colours in ReadMesh: each has to be read as a
            // number, not as a character.
            int r = 0, g = 0, b = 0, a = 0;
            if (words >> l.Texture >> l.AlphaType >> l.IntensityScale >> l.Size >> l.OffsetX >> l.OffsetY >>
                r >> g >> b >> a >> l.Angle >> l.SweepAngleAmount) {
                l.Colour[0] = static_cast<uint8_t>(r);
                l.Colour[1] = static_cast<uint8_t>(g);
                l.Colour[2] = static_cast<uint8_t>(b);
                l.Colour[3] = static_cast<uint8_t>(a);
                suns.back().Layers.push_back(l);
                continue;
            }
        }
        error = Where(description, number) + "cannot read \"" + line + "\"";
        return false;
    }
    WriteSunChunk(w, suns);
    return true;
}

// The lines go to ReadWeatherDescription as they are, blank ones and # lines included, and its
// error gets the path put in front. The chunk is written only when that call succeeds.
bool AddWeather(ChunkWriter &w, const fs::path &description, std::string &error) {
    std::ifstream in(description);
    if (!in) {
        error = "cannot read " + description.string();
        return false;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::vector<WeatherRegionSource> regions;
    if (!ReadWeatherDescription(lines, regions, error)) {
        error = description.string() + ": " + error;
        return false;
    }
    WriteWeatherChunk(w, regions);
    return true;
}
