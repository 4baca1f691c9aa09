// What the hub map benchmarks share: a career map package of 60 race days
// in 14 tiers (a picture, the icon group, eleven pan groups and each hub's
// icon and selection point, a tier a column 80 units apart).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace benchmap {

constexpr int kHubs = 60;
constexpr int kTiers = 14;

// The map package: a picture, the icon group, eleven pan groups and the
// 60 hubs' icons and selection points, a tier a column 80 units apart.
inline std::vector<std::string> MapPackage() {
    std::vector<std::string> l = {"package FEHubMap.fng",
                                  "file FEHubMap.fng",
                                  "resource 0 Image 0 fe_plate.tga",
                                  "object Group MAP_SLIDE_GROUP",
                                  "  data Size 1 1 1",
                                  "endobject",
                                  "object Image MAP_BACKGROUND parent MAP_SLIDE_GROUP resource 0",
                                  "  data Size 2400 720 1",
                                  "endobject",
                                  "object Group TAG_MAIN_GROUP parent MAP_SLIDE_GROUP",
                                  "  data Size 1 1 1",
                                  "endobject"};
    for (int g = 1; g <= 11; ++g) {
        l.push_back("object Group PAN_GROUP_" + std::to_string(g) + " parent TAG_MAIN_GROUP");
        l.push_back("  data Size 1 1 1");
        l.push_back("endobject");
    }
    for (int h = 1; h <= kHubs; ++h) {
        const int tier = (h - 1) % kTiers, row = (h - 1) / kTiers;
        char id[16];
        std::snprintf(id, sizeof id, "%02d", h);
        const std::string pos = "  data Position " + std::to_string(-520 + tier * 80) + " " +
                                std::to_string(-150 + row * 70) + " 0";
        l.push_back(std::string("object Group HUB_KEY_") + id + " parent PAN_GROUP_" +
                    std::to_string(tier * 11 / kTiers + 1));
        l.push_back(pos);
        l.push_back("  data Size 1 1 1");
        l.push_back("endobject");
        l.push_back(std::string("object Image HUB_") + id + " parent TAG_MAIN_GROUP resource 0");
        l.push_back(pos);
        l.push_back("  data Size 30 30 1");
        l.push_back("endobject");
    }
    return l;
}

} // namespace benchmap
