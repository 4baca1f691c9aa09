// The language files' writer: text sources, the files of a language, and
// what it refuses.

#include "Localization/LocalizationSupport.hpp"

#include <map>

using namespace LocalizationTest;

namespace {

// Checks the writer from source text to finished chunks. ReadSource is tried alone first, on good
// lines and on bad ones; then MakeLanguageFiles turns whole sources into files, which the game's
// own LocalizerManager reads back; last come the sets of sources it must refuse. Refusals are
// checked by a piece of the error text, so rewording a message in the writer means changing the
// tables here.
TEST(LanguageWriter, SourcesGiveLabelsByNameOrHash) {
    std::vector<LanguageWriter::Label> labels;
    std::string error;
    // One source mixes a comment, a blank line, outer spaces and a CRLF ending: "  HUD_GO = GO!
    // \r\n" must come out as HUD_GO and "GO!".
    ASSERT_TRUE(LanguageWriter::ReadSource("# a comment\n\n  HUD_GO = GO!  \r\n0xBE88E9C6 = false\n"
                                           "TWO_LINES = one\\ntwo \\\\ three\nEMPTY =\nEQUALS = a = b\n",
                                           labels, error))
        << error;
    ASSERT_EQ(labels.size(), 5u);
    EXPECT_EQ(labels[0].Name, "HUD_GO");
    EXPECT_EQ(labels[0].Hash, LocalizerManager::StringHash("HUD_GO"));
    EXPECT_EQ(labels[0].Text, u"GO!");
    EXPECT_EQ(labels[1].Hash, 0xBE88E9C6u);
    EXPECT_EQ(labels[1].Text, u"false");
    // The source holds a backslash and an n, which become one newline, and two backslashes, which
    // become one.
    EXPECT_EQ(labels[2].Text, u"one\ntwo \\ three");
    EXPECT_EQ(labels[3].Text, u"");
    // Only the first equals sign parts label from text.
    EXPECT_EQ(labels[4].Text, u"a = b");
    struct Case {
        const char *source;
        const char *problem;
    } cases[] = {
        {"GOOD = x\nno equals sign\n", "line 2: not \"LABEL = text\""},
        {"= text\n", "line 1: not \"LABEL = text\""},
        {"0x12345678Z = x\n", "line 1: \"0x12345678Z\" is not a hash"},
        {"0x123456789 = x\n", "is not a hash"},
        {"BAD = \xFF\n", "line 1: the text is not UTF-8"},
        {"CUT = \xD0\n", "the text is not UTF-8"},
    };
    for (const Case &c : cases) {
        std::vector<LanguageWriter::Label> out;
        EXPECT_FALSE(LanguageWriter::ReadSource(c.source, out, error)) << c.source;
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
}

// Packed texts can be read only with the histogram they were packed with, so it has to be found in
// the file that is loaded first.
TEST(LanguageWriter, ALanguagesHistogramGoesIntoItsGlobalFile) {
    std::map<std::string, std::vector<uint8_t>> files;
    std::string error;
    ASSERT_TRUE(LanguageWriter::MakeLanguageFiles(
        {{"RUSSIAN_GLOBAL", "A = Игрок\n"}, {"RUSSIAN_INGAME", "B = Щит\n"}, {"ENGLISH_GLOBAL", "A = x\n"}},
        files, error))
        << error;
    ASSERT_EQ(files.size(), 3u);
    auto first = [](const std::vector<uint8_t> &f) {
        uint32_t id;
        // A chunk starts with its four-byte id, so this tells which chunk leads the file.
        std::memcpy(&id, f.data(), 4);
        return id;
    };
    EXPECT_EQ(first(files["LANGUAGES/RUSSIAN_GLOBAL.BIN"]), LanguageWriter::kHistogramChunk);
    EXPECT_EQ(first(files["LANGUAGES/RUSSIAN_INGAME.BIN"]), LanguageWriter::kLanguageChunk);
    // The in-game texts unpack with the global file's histogram.
    ChunkBlock global(files["LANGUAGES/RUSSIAN_GLOBAL.BIN"]);
    ChunkBlock ingame(files["LANGUAGES/RUSSIAN_INGAME.BIN"]);
    LocalizerManager m(5);
    ASSERT_TRUE(m.LoadHistogram(global.Chunk()));
    ASSERT_TRUE(m.LoadLanguage(ingame.Chunk()));
    unsigned short out[8];
    // Eight units are room enough for three letters and the terminator.
    ASSERT_TRUE(m.PackedToUCS2(out, 8, m.GetPackedString("B", false)));
    EXPECT_EQ(WideText(out), u"Щит");
    EXPECT_STREQ(m.GetCategory(0).mStringCategory, "INGAME");
}

// The long category is cut from its name at the first underscore: SEVENTEEN_CHARACTERS has 20
// characters, over the limit of 16.
TEST(LanguageWriter, WhatCannotBeWrittenIsRefused) {
    struct Case {
        std::map<std::string, std::string> sources;
        const char *problem;
    } cases[] = {
        {{{"RUSSIAN", "A = x\n"}}, "RUSSIAN: not named <LANGUAGE>_<CATEGORY>"},
        {{{"RUSSIAN_FRONTEND", "A = x\n"}}, "RUSSIAN: no GLOBAL source"},
        {{{"RUSSIAN_GLOBAL", "A = x\nA = y\n"}}, "labels \"A\" and \"A\" have one hash"},
        {{{"RUSSIAN_GLOBAL", "A = x\n"}, {"RUSSIAN_SEVENTEEN_CHARACTERS", "B = y\n"}},
         "longer than 16 characters"},
        {{{"RUSSIAN_GLOBAL", "A x\n"}}, "RUSSIAN_GLOBAL: line 1"},
    };
    for (const Case &c : cases) {
        std::map<std::string, std::vector<uint8_t>> files;
        std::string error;
        EXPECT_FALSE(LanguageWriter::MakeLanguageFiles(c.sources, files, error)) << c.problem;
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
}

} // namespace
