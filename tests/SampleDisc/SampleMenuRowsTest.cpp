// The sample disc's tree menus (main menu, career tree, pause menu, the
// customisation menu...) draw each row's label on its plate: the label
// stands at the plate's middle, centred both ways, and the plate lies behind
// it. A label off its plate's middle, or a plate in front, hides the text.

#include "FEng/FEObject.hpp"
#include "FEng/FEPackageFormat.hpp"
#include "tools/lib/FngWriter.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Placed {
    std::array<float, 3> Position{};
    int Format = -1;
    bool HasPosition = false;
};

// The objects of a package description, read as mkdisc reads it, by name:
// their position and format.
std::map<std::string, Placed> ReadObjects(const fs::path &file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    fng::Package pkg;
    std::string error;
    EXPECT_TRUE(fng::ReadPackageDescription(lines, 1, pkg, error)) << file << ": " << error;
    std::map<std::string, Placed> objects;
    constexpr size_t kPos = offsetof(FEObjData, Pos) / 4;
    for (const fng::Object &o : pkg.Objects) {
        Placed &p = objects[o.Name];
        if (o.Data.size() >= kPos + 3) {
            std::memcpy(p.Position.data(), o.Data.data() + kPos, sizeof(p.Position));
            p.HasPosition = true;
        }
        for (const fng::TypeTag &t : o.Tags)
            if (t.ID == FETagType_Sj && t.Payload.size() == 4)
                std::memcpy(&p.Format, t.Payload.data(), 4);
    }
    return objects;
}

TEST(SampleMenuRows, EachTreeMenusRowLabelStandsCentredInFrontOfItsPlate) {
    const char *dir = std::getenv("TW_SOURCE_DIR");
    const fs::path frontend = fs::path(dir ? dir : "../..") / "data" / "frontend";
    int menus = 0;
    std::string wrong;
    for (const fs::directory_entry &entry : fs::directory_iterator(frontend)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 8 || name.substr(name.size() - 8) != ".fng.txt")
            continue;
        const std::map<std::string, Placed> objects = ReadObjects(entry.path());
        if (!objects.count("ITEM_GROUP_1") || !objects.count("ITEM_DATA_1"))
            continue;
        ++menus;
        for (int row = 1; row <= 9; ++row) {
            const auto label = objects.find("ITEM_GROUP_" + std::to_string(row));
            const auto plate = objects.find("ITEM_DATA_" + std::to_string(row));
            if (label == objects.end() || plate == objects.end())
                continue;
            const Placed &l = label->second, &p = plate->second;
            const std::string where = " " + name + " row " + std::to_string(row) + ":";
            if (!l.HasPosition || !p.HasPosition) {
                wrong += where + " no position";
                continue;
            }
            if (l.Position[0] != p.Position[0] || l.Position[1] != p.Position[1])
                wrong += where + " the label is off its plate's middle";
            // 5: centred across and down.
            if (l.Format != 5)
                wrong += where + " the label is not centred both ways";
            if (l.Position[2] >= p.Position[2])
                wrong += where + " the plate is not behind the label";
        }
    }
    EXPECT_GE(menus, 5) << "the main menu, the career tree, the pause and customisation menus...";
    EXPECT_EQ(wrong, "");
}

} // namespace
