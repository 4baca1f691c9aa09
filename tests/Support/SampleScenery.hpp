#pragma once
// The sample track's section C1 scenery as the track description gives it
// (the lines between "scenery 301" and "endscenery" of
// data/tracks/L6R_A.txt under TW_SOURCE_DIR), which trackgen writes in front
// of what it places in that section.

#include "tools/lib/SceneryWriter.hpp"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// The lines of the section's own scenery block in the track description.
inline bool SampleScenery(ScenerySectionSource &out, std::string &error) {
    const char *source = std::getenv("TW_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/data/tracks/L6R_A.txt");
    if (!in) {
        error = "no data/tracks/L6R_A.txt under TW_SOURCE_DIR";
        return false;
    }
    std::vector<std::string> lines;
    std::string line;
    int number = 0, first = 0;
    bool inside = false;
    while (std::getline(in, line)) {
        ++number;
        if (line == "scenery 301") {
            inside = true;
            first = number + 1;
        } else if (inside && line == "endscenery") {
            break;
        } else if (inside) {
            lines.push_back(line);
        }
    }
    out = ScenerySectionSource{};
    out.Section = 301;
    return ReadSceneryDescription(lines, first, out, error);
}
