/*
 * Parses the vinyl text form into a VinylSource, writes path sets as chunks and loads them back as
 * a usable Vinyl. The text is read line by line, each one adding an effect or path segment to the
 * last path set. WriteVinylPathSet packs the float points into 16-bit coordinates and emits the
 * chunks, and LoadedVinyl::Load sends a source through that same writer before handing the bytes
 * to PathSet::Load.
 */
#include "tools/lib/VinylWriter.hpp"

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

// Maps 0 to 1 onto 0 to 65534, so 0.5 becomes 32767. Values slightly above 1 can reach 65535 and
// negative ones become 0; the clamp comes before the cast because converting an out-of-range float
// to an integer is undefined.
uint16_t PackVinylCoordinate(float v) {
    const float scaled = std::round(v * 65534.0f);
    return static_cast<uint16_t>(scaled < 0.0f ? 0.0f : (scaled > 65535.0f ? 65535.0f : scaled));
}

namespace {

// An effect that is not set writes no chunk at all, rather than an empty one.
template <class T> void Record(ChunkWriter &w, uint32_t id, const std::optional<T> &record) {
    if (record)
        w.AddChunk(id, &*record, sizeof(T));
}

} // namespace

// If either raw list has entries, both raw lists are used as they are and set.Paths is ignored.
void WriteVinylPathSet(ChunkWriter &w, const VinylPathSetSource &set) {
    using namespace VinylSystem;
    std::vector<PathSet::PackedVector> vectors = set.RawVectors;
    std::vector<PathSet::PathData> paths = set.RawPaths;
    if (vectors.empty() && paths.empty()) {
        for (const VinylPathSource &p : set.Paths) {
            const size_t points = p.Points.size() / 2;
            // The path records the index of its first vector, so it must be added before its
            // points. Its second number counts cubic curves: one starting point plus three per
            // curve, so 7 points give 2 curves and a lone "move" gives 0.
            paths.push_back(PathSet::PathData{static_cast<uint16_t>(vectors.size()),
                                              static_cast<uint16_t>(points > 0 ? (points - 1) / 3 : 0)});
            for (size_t i = 0; i < points; ++i)
                vectors.push_back(PathSet::PackedVector{PackVinylCoordinate(p.Points[2 * i]),
                                                        PackVinylCoordinate(p.Points[2 * i + 1])});
        }
    }
    w.AlignPayload(16);
    w.BeginChunk(kPathSetChunkID);
    uint8_t header[40] = {};
    // The overrides change only the counts in the header; the path and vector chunks keep their
    // real lengths.
    const int32_t numPaths =
        set.NumPathsOverride >= 0 ? set.NumPathsOverride : static_cast<int32_t>(paths.size());
    const int32_t numVectors =
        set.NumVectorsOverride >= 0 ? set.NumVectorsOverride : static_cast<int32_t>(vectors.size());
    std::memcpy(header, &numPaths, 4);
    std::memcpy(header + 8, &numVectors, 4);
    w.AddChunk(kPathSetHeaderID, header, sizeof(header));
    if (!paths.empty())
        w.AddChunk(kPathSetPathsID, paths.data(), paths.size() * 4);
    if (!vectors.empty())
        w.AddChunk(kPathSetVectorsID, vectors.data(), vectors.size() * 4);
    // Effects are written in this fixed order, whatever order the text gave them in.
    Record(w, kPathSetFillID, set.Fill);
    Record(w, kPathSetStrokeID, set.Stroke);
    Record(w, kPathSetDropShadowID, set.DropShadow);
    Record(w, kPathSetInnerGlowID, set.InnerGlow);
    Record(w, kPathSetInnerShadowID, set.InnerShadow);
    Record(w, kPathSetGradientID, set.Gradient);
    w.EndChunk();
}

namespace {

// Reads into int because extracting into a uint8_t would take a single character, not a number.
// *out is set only when all four values are within 0 to 255.
bool ReadColor(std::istringstream &in, VinylSystem::ColorUnion *out) {
    int c[4];
    for (int &v : c)
        if (!(in >> v) || v < 0 || v > 255)
            return false;
    out->color = VinylSystem::ColorPlat{static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]),
                                        static_cast<uint8_t>(c[2]), static_cast<uint8_t>(c[3])};
    return true;
}

// The fold over && reads from left to right and stops at the first value that fails.
template <class... F> bool ReadFloats(std::istringstream &in, F *...f) {
    return (static_cast<bool>(in >> *f) && ...);
}

} // namespace

// *out is cleared first, and after a failure holds what was read up to that point. A second effect
// of the same kind in a path set replaces the first.
bool ParseVinylText(const std::string &text, VinylSource *out, std::string *error) {
    using namespace VinylSystem;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const char *what) {
        *error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    *out = VinylSource{};
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream in(line);
        std::string word;
        if (!(in >> word))
            continue;
        if (word == "pathset") {
            out->PathSets.emplace_back();
            continue;
        }
        if (out->PathSets.empty())
            return fail("expected \"pathset\" first");
        VinylPathSetSource &set = out->PathSets.back();
        bool ok = true;
        if (word == "fill") {
            FillEffect e{};
            ok = ReadColor(in, &e.color);
            set.Fill = e;
        } else if (word == "stroke") {
            StrokeEffect e{};
            std::string where;
            ok = ReadColor(in, &e.color) && ReadFloats(in, &e.thickness) && static_cast<bool>(in >> where);
            // -1 marks a word that is unknown or could not be read, and the next test turns it
            // into a failure.
            e.position = where == "inside"    ? StrokeEffect::Inside
                         : where == "outside" ? StrokeEffect::Outside
                         : where == "centre"  ? StrokeEffect::Centre
                                              : -1;
            ok = ok && e.position >= 0;
            set.Stroke = e;
        } else if (word == "gradient") {
            GradientEffect e{};
            int alpha = 0;
            ok = ReadFloats(in, &e.angle) && static_cast<bool>(in >> alpha) && ReadColor(in, &e.color0) &&
                 ReadColor(in, &e.color1) &&
                 ReadFloats(in, &e.color0pos, &e.color1pos, &e.alpha0pos, &e.alpha1pos, &e.uOffset,
                            &e.vOffset);
            e.alpha = static_cast<uint8_t>(alpha);
            set.Gradient = e;
        } else if (word == "dropshadow") {
            DropShadowEffect e{};
            ok = ReadColor(in, &e.color) && ReadFloats(in, &e.uDisp, &e.vDisp, &e.blur);
            set.DropShadow = e;
        } else if (word == "innerglow") {
            InnerGlowEffect e{};
            int edge = 0;
            ok =
                ReadColor(in, &e.color) && static_cast<bool>(in >> edge) && ReadFloats(in, &e.size, &e.choke);
            // Any non-zero number is stored as 1.
            e.edge = static_cast<uint8_t>(edge != 0);
            set.InnerGlow = e;
        } else if (word == "innershadow") {
            InnerShadowEffect e{};
            ok = ReadColor(in, &e.color) && ReadFloats(in, &e.uDisp, &e.vDisp, &e.size, &e.choke);
            set.InnerShadow = e;
        } else if (word == "move") {
            float x, y;
            ok = ReadFloats(in, &x, &y);
            // A path is created with its first point already in it, so Points holds at least one
            // pair when a segment looks back at the last point.
            set.Paths.push_back(VinylPathSource{{x, y}});
        } else if (word == "curve" || word == "line") {
            if (set.Paths.empty())
                return fail("a segment before \"move\"");
            std::vector<float> &p = set.Paths.back().Points;
            // Copied by value because the insert below may move the array.
            const float x0 = p[p.size() - 2], y0 = p[p.size() - 1];
            if (word == "curve") {
                float c[6];
                ok = ReadFloats(in, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
                p.insert(p.end(), c, c + 6);
            } else {
                float x, y;
                ok = ReadFloats(in, &x, &y);
                // A line is stored as a cubic with its control points at one and two thirds of the
                // way, so all segments share one form. From (0, 0) to (0.3, 0.6) it adds (0.1,
                // 0.2), (0.2, 0.4) and (0.3, 0.6).
                const float c[6] = {x0 + (x - x0) / 3.0f,
                                    y0 + (y - y0) / 3.0f,
                                    x0 + 2.0f * (x - x0) / 3.0f,
                                    y0 + 2.0f * (y - y0) / 3.0f,
                                    x,
                                    y};
                p.insert(p.end(), c, c + 6);
            }
        } else {
            return fail("unknown word");
        }
        if (!ok)
            return fail("bad or missing values");
    }
    return true;
}

bool ReadVinylFile(const std::string &path, VinylSource *out, std::string *error) {
    std::ifstream f(path);
    if (!f) {
        *error = "cannot read \"" + path + "\"";
        return false;
    }
    std::stringstream text;
    text << f.rdbuf();
    if (!ParseVinylText(text.str(), out, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

bool LoadedVinyl::Load(const VinylSource &source, const char *name) {
    using namespace VinylSystem;
    mChunks.clear();
    mTable.clear();
    for (const VinylPathSetSource &set : source.PathSets) {
        ChunkWriter w;
        WriteVinylPathSet(w, set);
        mChunks.push_back(w.Bytes());
    }
    // The table gets its full size before any entry is set, and mVinyl later points at its
    // storage, so it must not be resized while the vinyl is in use.
    mTable.resize(mChunks.size());
    for (size_t i = 0; i < mChunks.size(); ++i) {
        std::vector<uint8_t> &bytes = mChunks[i];
        // The writer puts the path set chunk after an optional filler.
        bChunkWalker walker(bytes.data(), static_cast<int>(bytes.size()));
        PathSet *set = nullptr;
        while (bChunk *chunk = walker.Next())
            if (chunk->GetID() == kPathSetChunkID)
                set = PathSet::Load(chunk, name);
        // A path set chunk that is not found or does not load fails the whole vinyl.
        if (!set)
            return false;
        mTable[i].set(set);
    }
    mVinyl = Vinyl{};
    mVinyl.m_NumPathSets = static_cast<uint32_t>(mTable.size());
    // An empty source is valid and gives a vinyl with a count of 0 and a null table.
    mVinyl.m_PathSets.set(mTable.empty() ? nullptr : mTable.data());
    return true;
}
