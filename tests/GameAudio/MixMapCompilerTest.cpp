// The mix-map compiler and the game's check of a compiled map: the bytes of
// a small map, errors naming their line, and damaged images refused by
// state, section and field before anything is prepared.

#include "MixerSupport.hpp"

#include "QivXSound/Dynamic_Mixer/JyxMixMapFile.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace MixerTest;

namespace {

// Compiles map text with MixMap::Compile and hands the bytes to JyxMixMapCheck. One fixture serves
// as the good map: its bytes are compared with a stored image, then single words of it are
// damaged, and last it is cut short. The error tests use small texts of their own and look for the
// line number in the message.
std::string Fixture(const std::string &name) {
    // Without the variable the path starts at the working directory, so the tests then have to run
    // from the source root.
    const char *root = std::getenv("TW_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/GameAudio/fixtures/" + name;
}

// A file that cannot be opened gives no lines, which is why the first test asserts that the result
// is not empty.
std::vector<std::string> LinesOf(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// Copies the word, so the offset need not be aligned. The caller must keep at + 4 within the
// image, as nothing here checks it.
uint32_t Get(const std::vector<uint8_t> &b, size_t at) {
    uint32_t w = 0;
    std::memcpy(&w, b.data() + at, 4);
    return w;
}
void Put(std::vector<uint8_t> &b, size_t at, uint32_t w) {
    std::memcpy(b.data() + at, &w, 4);
}

TEST(MixMapCompiler, ASmallMapGivesTheCheckedInBytesOnEveryRun) {
    const std::vector<std::string> lines = LinesOf(Fixture("small-mixmap.txt"));
    ASSERT_FALSE(lines.empty());
    std::vector<uint8_t> one, two;
    std::string error;
    ASSERT_TRUE(MixMap::Compile(lines, one, error)) << error;
    ASSERT_TRUE(MixMap::Compile(lines, two, error)) << error;
    // Two runs are compared so that bytes depending on leftover memory or on addresses would show.
    EXPECT_EQ(one, two);
    // Binary mode keeps line-end translation from changing bytes of the image.
    std::ifstream in(Fixture("small-mixmap.mxb"), std::ios::binary);
    const std::vector<uint8_t> fixture((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
    EXPECT_EQ(one, fixture);
    char problem[200];
    EXPECT_TRUE(JyxMixMapCheck(one.data(), static_cast<int>(one.size()), problem, sizeof(problem)))
        << problem;
}

TEST(MixMapCompiler, ErrorsNameTheirLine) {
    struct Case {
        const char *text, *says;
    } const cases[] = {
        {"map 0\nstates 26\n", "line 2"},
        {"map 0\nstates 1\nstate main\ncontrol c input NoSuchType.1 shape SHAPE_UP_LINEAR\n", "line 4"},
        {"map 0\nstates 1\nstate main\ncontrol c input SFXObj_FEHUD.1 shape NOSHAPE\n", "line 4"},
        {"map 0\nstates 1\nstate main\nmaster m object SFXObj_FEHUD level 0 presets VOL 30\n", "line 4"},
        {"map 0\nstates 1\nstate main\nfrobnicate\n", "line 4"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> lines;
        std::istringstream in(c.text);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_FALSE(MixMap::Compile(lines, image, error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(MixMapCheck, DamagedImagesAreRefusedByStateSectionAndField) {
    const std::vector<std::string> lines = LinesOf(Fixture("small-mixmap.txt"));
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(MixMap::Compile(lines, good, error)) << error;
    const size_t header = Get(good, 16);
    // The word at 16 is the offset of state 0. Its header holds section offsets relative to
    // itself, so section(1) reads the word at header + 4 and adds header to it.
    auto section = [&](int field) { return header + Get(good, header + 4 * static_cast<size_t>(field)); };
    const size_t control = section(1) + 16, control3D = section(2) + 16, sub = section(3),
                 master = section(4), presets = section(5);
    struct Case {
        const char *name;
        size_t at;
        // Where a word packs several fields, just the one under test is replaced. The scale count
        // keeps all bits but 16 to 20, so the check cannot fail over a neighbour. The camera block
        // takes 100 for both limits, since equal values must be refused too.
        uint32_t word;
        const char *says;
    } const cases[] = {
        {"26 states", 4, 26, "NumStates"},
        {"a state past the end", 16, static_cast<uint32_t>(good.size() + 64), "state offset"},
        {"a section past the end", header + 4, static_cast<uint32_t>(good.size()), "mix controls, offset"},
        {"16 scales", control + 4, (Get(good, control + 4) & ~0x1F0000u) | 16u << 16, "scale count"},
        {"no camera block", control3D, Get(good, control3D) & 0xF0FFFFFFu, "camera count"},
        {"camera maximum not above minimum", control3D + 4 + 8, 100u | 100u << 16, "camera block"},
        {"preset slot 30", presets + 4, (Get(good, presets + 4) & ~(0x1Fu << 26)) | 30u << 26, "preset slot"},
        {"a record past its section", sub, 5, "sub channels, record"},
        {"a count that disagrees", master + 4, 2, "NumUniqueSFXOBJs"},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bad = good;
        Put(bad, c.at, c.word);
        const std::vector<uint8_t> before = bad;
        // Filled beforehand, so a refusal that gives no message fails the search below.
        char problem[200] = "untouched";
        EXPECT_FALSE(JyxMixMapCheck(bad.data(), static_cast<int>(bad.size()), problem, sizeof(problem)))
            << c.name;
        EXPECT_NE(std::string(problem).find(c.says), std::string::npos) << c.name << ": " << problem;
        // The words at 4 and 16 lie in the head of the image, outside any state, so their messages
        // need not name one.
        if (c.at != 4 && c.at != 16) {
            EXPECT_NE(std::string(problem).find("state 0"), std::string::npos) << c.name << ": " << problem;
        }
        EXPECT_EQ(bad, before) << c.name << ": nothing is written";
    }
    // A cut image at every length is refused, never read past its end.
    for (size_t n = 0; n < good.size(); n += 4) {
        // The copy holds exactly n bytes, so a read past the cut would leave its memory. At length
        // 0 the check is given a null pointer and must refuse that as well.
        const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        char problem[200];
        EXPECT_FALSE(
            JyxMixMapCheck(cut.empty() ? nullptr : cut.data(), static_cast<int>(n), problem, sizeof(problem)))
            << n;
    }
}

} // namespace
