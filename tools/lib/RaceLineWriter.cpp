/*
 * Samples driving lines from a text description into evenly spaced points and lays them out as a
 * table of records and one binary file a line. ReadDescription feeds each straight or arc to a
 * Builder, which appends to the left, right and best lists of the open line. The record holds the
 * line's key and the three point counts, while the file holds only the points, so both have to be
 * made from the same unchanged Line.
 */
#include "tools/lib/RaceLineWriter.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "AttribSys/AttribHash.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "Nokra/bStringHash.hpp"

namespace raceline {

namespace {

// Lowest byte first, whatever the host's byte order: 0x34027 becomes 27 40 03 00.
void PutU32(std::vector<uint8_t> &out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutF32(std::vector<uint8_t> &out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(out, v);
}

// The path being built: points every `spacing` metres along its pieces.
struct Builder {
    float left = -3.0f, right = 3.0f, best = 0.0f, spacing = 3.0f, height = 0.0f;
    float carry = 0.0f; // distance into the next piece before its first point
    Line *line = nullptr;

    // (fx, fz) must be a unit vector, or the offsets would not be in metres. Heading along +z
    // gives r = (1, 0), so an offset of 3 moves the point 3 metres along +x. Each call adds one
    // point to all three lists, which keeps them equally long.
    void Emit(float x, float z, float fx, float fz) {
        // Positive offsets lie along (F.z, -F.x).
        const float rx = fz, rz = -fx;
        line->left.push_back({x + rx * left, z + rz * left, height});
        line->right.push_back({x + rx * right, z + rz * right, height});
        line->best.push_back({x + rx * best, z + rz * best, height});
    }
    void Straight(float x0, float z0, float x1, float z1) {
        const float dx = x1 - x0, dz = z1 - z0, len = std::sqrt(dx * dx + dz * dz);
        // A piece without length adds nothing and leaves carry alone; going on would divide by
        // zero.
        if (len <= 0.0f)
            return;
        float s = carry;
        for (; s < len; s += spacing)
            Emit(x0 + dx * s / len, z0 + dz * s / len, dx / len, dz / len);
        // Keeps the spacing even across joints. With spacing 3 and a length of 10, points fall at
        // 0, 3, 6 and 9, s ends at 12 and the next piece starts 2 metres in. The end itself is
        // left to the next piece, so a joint is not doubled.
        carry = s - len;
    }
    // Angles are in degrees, and the sign of a1 - a0 gives the direction. To cross zero, write 350
    // to 370; 350 to 10 runs 340 degrees backwards.
    void Arc(float cx, float cz, float r, float a0, float a1) {
        const float rad = 3.14159265f / 180.0f;
        const float sweep = (a1 - a0) * rad, len = std::fabs(sweep) * r;
        if (len <= 0.0f)
            return;
        const float sign = sweep > 0.0f ? 1.0f : -1.0f;
        float s = carry;
        for (; s < len; s += spacing) {
            // Distance along the arc over the radius is the angle: 3 metres at radius 10 turn 0.3
            // radians.
            const float a = a0 * rad + sign * s / r;
            const float x = cx + r * std::cos(a), z = cz + r * std::sin(a);
            // The heading is the tangent, turned round for a falling angle so that left and right
            // follow the direction of travel.
            Emit(x, z, -std::sin(a) * sign, std::cos(a) * sign);
        }
        carry = s - len;
    }
};

} // namespace

// Adds to `out` without clearing it.
bool ReadDescription(const std::vector<std::string> &lines, int first, Description &out, std::string &error) {
    Builder b;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        std::string op;
        if (!(in >> op) || op[0] == '#')
            continue;
        const std::string where = "line " + std::to_string(first + static_cast<int>(i)) + ": ";
        bool ok = true;
        if (op == "region") {
            ok = static_cast<bool>(in >> out.region);
        } else if (op == "line") {
            std::string layout, kind;
            ok = static_cast<bool>(in >> layout >> kind) && (kind == "R" || kind == "A") && !b.line;
            if (ok) {
                out.lines.emplace_back();
                // The pointer into the vector stays valid because no second line can be opened
                // before "end" clears it.
                b.line = &out.lines.back();
                b.line->kind = kind[0];
                // A layout starting with 0x is the key itself in hexadecimal; any other word is
                // hashed as a name.
                b.line->key = layout.rfind("0x", 0) == 0
                                  ? static_cast<uint32_t>(std::stoul(layout, nullptr, 16))
                                  : Attrib::StringToKey(layout.c_str());
                // The first point of a new line falls on the start of its first piece.
                b.carry = 0.0f;
            }
        } else if (op == "end") {
            ok = b.line != nullptr;
            b.line = nullptr;
        } else if (op == "offsets") {
            ok = static_cast<bool>(in >> b.left >> b.right >> b.best);
        } else if (op == "spacing") {
            // The sampling loops advance by the spacing, so zero or less would never finish them.
            ok = static_cast<bool>(in >> b.spacing) && b.spacing > 0.1f;
        } else if (op == "height") {
            ok = static_cast<bool>(in >> b.height);
        } else if (op == "straight" && b.line) {
            float x0, z0, x1, z1;
            ok = static_cast<bool>(in >> x0 >> z0 >> x1 >> z1);
            if (ok)
                b.Straight(x0, z0, x1, z1);
        } else if (op == "arc" && b.line) {
            float cx, cz, r, a0, a1;
            ok = static_cast<bool>(in >> cx >> cz >> r >> a0 >> a1) && r > 0.0f;
            if (ok)
                b.Arc(cx, cz, r, a0, a1);
        } else {
            ok = false;
        }
        if (!ok) {
            error = where + "cannot read \"" + lines[i] + "\"";
            return false;
        }
    }
    if (b.line) {
        error = "a line is not closed with \"end\"";
        return false;
    }
    if (out.region.empty()) {
        error = "no region";
        return false;
    }
    return true;
}

// Sixteen bytes a line, in the order of `lines`.
std::vector<uint8_t> RaceLineRecords(const std::vector<Line> &lines) {
    std::vector<uint8_t> out;
    for (const Line &l : lines) {
        PutU32(out, l.key);
        PutU32(out, static_cast<uint32_t>(l.left.size()));
        PutU32(out, static_cast<uint32_t>(l.right.size()));
        PutU32(out, static_cast<uint32_t>(l.best.size()));
    }
    return out;
}

void AddRaceLineChunk(ChunkWriter &w, const std::vector<Line> &lines) {
    w.AlignChunk(16);
    w.AddChunk(bStringHash("BCHUNK_AI_RACELINE") & 0x7FFFFFFFu, RaceLineRecords(lines));
}

// All x, y pairs come first, left, right and best, then all heights in the same order. The file
// has no counts of its own: three lists of 5 points give 120 bytes of pairs and 60 of heights.
std::vector<uint8_t> RaceLineFile(const Line &line) {
    std::vector<uint8_t> out;
    for (const std::vector<Point> *part : {&line.left, &line.right, &line.best})
        for (const Point &p : *part) {
            PutF32(out, p.x);
            PutF32(out, p.y);
        }
    for (const std::vector<Point> *part : {&line.left, &line.right, &line.best})
        for (const Point &p : *part)
            PutF32(out, p.h);
    return out;
}

// The key has no leading zeros, and the whole path is upper case: kind R, region "ab" and key
// 0x1a2b give AIRACELINES/R-AB-1A2B.RCL.
std::string RaceLinePath(const std::string &region, const Line &line) {
    char key[16];
    std::snprintf(key, sizeof(key), "%x", line.key);
    std::string name = std::string("AIRACELINES/") + line.kind + "-" + region + "-" + key + ".RCL";
    for (char &c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

} // namespace raceline
