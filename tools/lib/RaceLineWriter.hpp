#pragma once
// Writes racing lines: the track bundle's table chunk (one 16-byte record
// per layout: key and the three point counts) and each layout's line file
// (the left, right and best points, then their heights). A description
// builds a line from straights and arcs with lateral offsets:
//
//   region NAME                  the track's region (file names)
//   line LAYOUT R|A              a layout (collection name or 0x key) and its file kind
//   offsets LEFT RIGHT BEST      lateral offsets of the three lines (metres,
//                                positive to the right of travel)
//   spacing METRES               distance between points (3 when not given)
//   height Y                     height of the points that follow
//   straight X0 Z0 X1 Z1         a straight piece of the path
//   arc CX CZ R A0 A1            an arc about (CX, CZ) from angle A0 to A1 (degrees,
//                                measured from +x towards +z)
//   end                          closes the line

#include <cstdint>
#include <string>
#include <vector>

class ChunkWriter;

namespace raceline {

struct Point {
    float x, y, h;
};

struct Line {
    uint32_t key = 0;
    char kind = 'R';
    std::vector<Point> left, right, best;
};

struct Description {
    std::string region;
    std::vector<Line> lines;
};

// `first` is the number of lines[0] in the file, for messages.
bool ReadDescription(const std::vector<std::string> &lines, int first, Description &out, std::string &error);
// The table chunk of the lines.
void AddRaceLineChunk(ChunkWriter &w, const std::vector<Line> &lines);
// One record's bytes, for fixtures.
std::vector<uint8_t> RaceLineRecords(const std::vector<Line> &lines);
// The line's file.
std::vector<uint8_t> RaceLineFile(const Line &line);
// Its disc path, "AIRACELINES/R-<REGION>-<key in hex>.RCL".
std::string RaceLinePath(const std::string &region, const Line &line);

} // namespace raceline
