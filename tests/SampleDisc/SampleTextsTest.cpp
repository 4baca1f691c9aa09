// The sample disc's texts: both languages carry the same labels in each
// file, and every label a package of the disc gives a string, and every row
// of the option tree's branches that the sample's menus open, has a text in
// both languages. A missing one would show the missing-text marker.

#include "FEng/FEHash.hpp"
#include "FEng/FEPackageFormat.hpp"
#include "FEng/FETypeLib.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "tools/lib/FngWriter.hpp"
#include "tools/lib/LanguageWriter.hpp"
#include "tools/lib/LocaleWriter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path Source() {
    const char *dir = std::getenv("TW_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::path("../..");
}

std::vector<std::string> ReadLines(const fs::path &file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The labels of a language's files, by file part (GLOBAL, FRONTEND, INGAME).
std::map<std::string, std::set<uint32_t>> Labels(const std::string &language) {
    std::map<std::string, std::set<uint32_t>> parts;
    for (const char *part : {"GLOBAL", "FRONTEND", "INGAME"}) {
        std::ifstream in(Source() / "data" / "languages" / (language + "_" + part + ".txt"));
        std::stringstream text;
        text << in.rdbuf();
        std::vector<LanguageWriter::Label> labels;
        std::string error;
        EXPECT_TRUE(LanguageWriter::ReadSource(text.str(), labels, error))
            << language << " " << part << ": " << error;
        for (const LanguageWriter::Label &l : labels)
            parts[part].insert(l.Hash);
    }
    return parts;
}

std::string Hex(uint32_t hash) {
    char s[16];
    std::snprintf(s, sizeof s, "0x%08X", hash);
    return s;
}

TEST(SampleTexts, BothLanguagesHaveTheSameLabelsInEachFile) {
    const auto russian = Labels("RUSSIAN"), english = Labels("ENGLISH");
    for (const auto &[part, labels] : russian) {
        std::string missing;
        for (uint32_t h : labels)
            if (!english.at(part).count(h))
                missing += " " + Hex(h);
        for (uint32_t h : english.at(part))
            if (!labels.count(h))
                missing += " " + Hex(h) + "(English only)";
        EXPECT_EQ(missing, "") << part;
    }
}

// Every label a string of a disc package names, in both languages (any of
// the three files: a screen of a race sees the global and in-game ones).
TEST(SampleTexts, EveryLabelOfTheDiscsPackagesHasATextInBothLanguages) {
    std::set<uint32_t> russian, english;
    for (const auto &[part, labels] : Labels("RUSSIAN"))
        russian.insert(labels.begin(), labels.end());
    for (const auto &[part, labels] : Labels("ENGLISH"))
        english.insert(labels.begin(), labels.end());
    // The packages the bundle descriptions put on the disc.
    std::set<std::string> packages;
    for (const auto &entry : fs::recursive_directory_iterator(Source() / "data" / "bundles"))
        for (const std::string &line : ReadLines(entry.path())) {
            std::istringstream words(line);
            std::string op, name;
            if (words >> op >> name && op == "package")
                packages.insert(name);
        }
    ASSERT_GT(packages.size(), 10u);
    int labelled = 0;
    std::string missing;
    for (const std::string &name : packages) {
        fng::Package pkg;
        std::string error;
        ASSERT_TRUE(
            fng::ReadPackageDescription(ReadLines(Source() / "data" / "frontend" / name), 1, pkg, error))
            << name << ": " << error;
        for (const fng::Object &o : pkg.Objects) {
            if (o.Type != FE_String)
                continue;
            for (const fng::TypeTag &t : o.Tags) {
                uint32_t label = 0;
                if (t.ID == FETagType_SL)
                    label = FEHashUpper(reinterpret_cast<const char *>(t.Payload.data()));
                else if (t.ID == FETagType_SH && t.Payload.size() == 4)
                    label = static_cast<uint32_t>(t.Payload[0] | t.Payload[1] << 8 | t.Payload[2] << 16 |
                                                  t.Payload[3] << 24);
                else
                    continue;
                ++labelled;
                if (!russian.count(label) || !english.count(label))
                    missing += " " + name + ":" + o.Name + "=" + Hex(label) +
                               (russian.count(label) ? "" : "(ru)") + (english.count(label) ? "" : "(en)");
            }
        }
    }
    EXPECT_GT(labelled, 5);
    EXPECT_EQ(missing, "");
}

// The rows of the option tree under the roots the sample's menus open: the
// main menu, the career's hub map, a race day's hub and the pause menu.
TEST(SampleTexts, TheOptionTreesRowsOfTheSamplesMenusHaveTextsInBothLanguages) {
    std::set<uint32_t> russian, english;
    for (const auto &[part, labels] : Labels("RUSSIAN"))
        russian.insert(labels.begin(), labels.end());
    for (const auto &[part, labels] : Labels("ENGLISH"))
        english.insert(labels.begin(), labels.end());
    std::string missing;
    int rows = 0;
    std::vector<eFEStaticTreeOptionId> open = {FEOPTION_MAIN_ROOT, FEOPTION_HUBMAP_ROOT, FEOPTION_HUB_ROOT,
                                               FEOPTION_PAUSE_ROOT};
    std::set<int> seen;
    while (!open.empty()) {
        const eFEStaticTreeOptionId parent = open.back();
        open.pop_back();
        if (!seen.insert(parent).second)
            continue;
        FETreeDataList children;
        FETreeData::GetChildren(parent, &children);
        for (FETreeDataNode *n : children) {
            open.push_back(static_cast<eFEStaticTreeOptionId>(n->mId));
            if (n->mLabelHash == 0xFFFFFFFFu)
                continue;
            ++rows;
            if (!russian.count(n->mLabelHash) || !english.count(n->mLabelHash))
                missing += " " + std::to_string(n->mId) + "=" + Hex(n->mLabelHash);
        }
    }
    EXPECT_GT(rows, 20);
    EXPECT_EQ(missing, "");
}

// The memory-card library's message tables: each language's table has the
// English table's messages, each with the same arguments (%1, %2), so no
// notice shows empty or loses its card's position.
TEST(SampleTexts, EveryCardMessageTableHasTheEnglishMessagesWithTheirArguments) {
    const auto read = [](const fs::path &file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        std::vector<LocaleWriter::Text> texts;
        std::string error;
        EXPECT_TRUE(LocaleWriter::Compile(text.str(), texts, error)) << file << ": " << error;
        std::map<uint16_t, std::string> arguments;
        for (const LocaleWriter::Text &t : texts) {
            std::string args;
            for (size_t i = 0; i + 1 < t.Value.size(); ++i)
                if (t.Value[i] == u'%' && t.Value[i + 1] >= u'0' && t.Value[i + 1] <= u'9')
                    args += static_cast<char>(t.Value[i + 1]);
            // A language may put them in its own order.
            std::sort(args.begin(), args.end());
            arguments[t.Key] = args;
        }
        return arguments;
    };
    const fs::path folder = Source() / "data" / "memcard";
    const std::map<uint16_t, std::string> english = read(folder / "LOCALE_ENGLISH.txt");
    ASSERT_GE(english.size(), 30u);
    int tables = 0;
    for (const fs::directory_entry &e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("LOCALE_", 0) != 0 || e.path().extension() != ".txt" || name == "LOCALE_ENGLISH.txt")
            continue;
        ++tables;
        EXPECT_EQ(read(e.path()), english) << name;
    }
    EXPECT_GE(tables, 1) << "the sample's second language has its card messages";
}

} // namespace
