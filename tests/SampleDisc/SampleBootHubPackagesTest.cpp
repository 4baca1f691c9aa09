// The sample disc's boot and hub backdrop packages hold every object and
// script their screens and flows look up: the black screen's polygon, the
// splash's movie, prompt and hidden groups, the backdrop's two sets of
// eight tiles with their scripts (the fade reporting its end).

#include "FEng/FEHash.hpp"
#include "tools/lib/FngWriter.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Loads one package description, with TW_SOURCE_DIR as the root or, when it is unset, two levels
// above the working directory. A file that can't be opened simply yields no lines.
fng::Package Read(const std::string &name) {
    const char *dir = std::getenv("TW_SOURCE_DIR");
    std::ifstream in(fs::path(dir ? dir : "../..") / "data" / "frontend" / (name + ".txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    fng::Package pkg;
    std::string error;
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value; after a failure the caller still receives pkg as the reader left it.
    EXPECT_TRUE(fng::ReadPackageDescription(lines, 1, pkg, error)) << name << ": " << error;
    return pkg;
}

// A stored NameHash wins, and zero counts as unset, so the name is hashed instead. The result
// points into pkg, which must outlive it.
const fng::Object *Find(const fng::Package &pkg, uint32_t hash) {
    for (const fng::Object &o : pkg.Objects)
        if ((o.NameHash ? o.NameHash : FEHashUpper(o.Name.c_str())) == hash)
            return &o;
    return nullptr;
}

uint32_t Id(const fng::Script &s) {
    return s.ID ? s.ID : FEHashUpper(s.Name.c_str());
}

// A null object is treated as having no scripts, so the answer is false rather than a crash.
bool HasScript(const fng::Object *o, const char *script) {
    for (const fng::Script &s : o ? o->Scripts : std::vector<fng::Script>{})
        if (Id(s) == FEHashUpper(script))
            return true;
    return false;
}

TEST(SampleBootHubPackages, EveryObjectAndScriptTheScreensLookUpIsThere) {
    struct Need {
        // A null object selects the lookup by raw hash; a null script means the object's presence
        // is enough, as for START_CLICK.
        const char *package, *object, *script;
    };
    const Need needs[] = {
        {"FeBlackScreen.fng", nullptr, "SHOW"},      {"FeBlackScreen.fng", nullptr, "HIDE"},
        {"Splash.fng", "movie", "STANDARD"},         {"Splash.fng", "movie", "WS_LETTERBOX_MOVIE"},
        {"Splash.fng", "HD_GROUP", "HIDE"},          {"Splash.fng", "XENON_ESRB", "HIDE"},
        {"Splash.fng", "START_CLICK", nullptr},      {"FEHubBackdrop.fng", "BACKDROP", "WIDESCREEN"},
        {"FEHubBackdrop.fng", "IMAGE_1", "SHOW"},    {"FEHubBackdrop.fng", "IMAGE_2", "HIDE"},
        {"FEHubBackdrop.fng", "IMAGE_1", "FADE_IN"}, {"FEHubBackdrop.fng", "IMAGE_2", "FADE_OUT"},
    };
    for (const Need &n : needs) {
        const fng::Package pkg = Read(n.package);
        const fng::Object *o = n.object ? Find(pkg, FEHashUpper(n.object)) : Find(pkg, 0x98c469ebu);
        // Fatal, since the lines below dereference o; a missing script is only recorded and the
        // loop goes on.
        ASSERT_NE(o, nullptr) << n.package << " " << (n.object ? n.object : "0x98C469EB");
        if (n.script) {
            EXPECT_TRUE(HasScript(o, n.script)) << n.package << " " << o->Name << " " << n.script;
        }
    }
    const fng::Package backdrop = Read("FEHubBackdrop.fng");
    for (int set = 1; set <= 2; ++set)
        for (int row = 1; row <= 2; ++row)
            for (int column = 1; column <= 4; ++column) {
                // Set 1, row 2, column 3 gives IMAGE_1_2_3; the loops cover 2 x 2 x 4 = 16 names.
                const std::string tile =
                    "IMAGE_" + std::to_string(set) + "_" + std::to_string(row) + "_" + std::to_string(column);
                EXPECT_NE(Find(backdrop, FEHashUpper(tile.c_str())), nullptr) << tile;
            }
    // A fade in reports its end to the game.
    const fng::Object *image = Find(backdrop, FEHashUpper("IMAGE_2"));
    bool reports = false;
    // Dereferencing image relies on the table loop having already asserted that IMAGE_2 exists.
    // One matching event in a FADE_IN script is enough.
    for (const fng::Script &s : image->Scripts)
        if (Id(s) == FEHashUpper("FADE_IN"))
            for (const auto &e : s.Events)
                reports = reports || e.EventID == 0xF4117C67u;
    EXPECT_TRUE(reports);
}

} // namespace
