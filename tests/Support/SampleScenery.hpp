#pragma once
// The sample track's section A1 scenery as the track bundle's description
// gives it (the lines between "scenery" and "endscenery" of
// data/bundles/TRACKS/L6R_A.BUN.txt under TW_SOURCE_DIR).

#include "tools/lib/SceneryWriter.hpp"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// The lines between "scenery" and "endscenery" of the track bundle's description.
inline bool SampleScenery(ScenerySectionSource &out, std::string &error) {
    const char *source = std::getenv("TW_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/data/bundles/TRACKS/L6R_A.BUN.txt");
    if (!in) {
        error = "no data/bundles/TRACKS/L6R_A.BUN.txt under TW_SOURCE_DIR";
        return false;
    }
    std::vector<std::string> lines;
    std::string line;
    int number = 0, first = 0;
    bool inside = false;
    while (std::getline(in, line)) {
        ++number;
        if (line == "scenery") {
            inside = true;
            first = number + 1;
        } else if (line == "endscenery") {
            break;
        } else if (inside) {
            lines.push_back(line);
        }
    }
    return ReadSceneryDescription(lines, first, out, error);
}
