// The language service on files: the pools sized from the disc, the sets
// of files and font groups the game flow asks for, language changes and
// what follows them, and damaged files.

#include "Localization/LocalizationSupport.hpp"
#include "tests/Lumivex/RenderDataSupport.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Support/DALSupport.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Host/cdvd/HostFileIo.hpp"
#include "Lumivex/eStreamingPack.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/bFile.hpp"
#include "Support/SystemTestSupport.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "tools/lib/StreamingPackWriter.hpp"

#include <filesystem>
#include <fstream>
#include <map>

using namespace LocalizationTest;

namespace {

// Runs the language service against real files in a temporary folder. The fixture writes language
// files and a font pack, brings up the file system and the loaders, and only then starts
// localization, which measures those files and loads the first texts. The tests then change the
// language or the wanted sets and look at the results: texts by label, the pool a file lies in,
// and how often a font is asked for. Localizer, loaders, options and game flow state are global,
// so TearDown has to put them back for the next test.
constexpr const char *kFonts = "LANGUAGES\\LANGUAGETEXTURES.BIN";

// Counts how often a language change asks for the loaded packages to be redrawn.
struct Packages : cFEng {
    int mDirtied = 0;
    void MakeLoadedPackagesDirty() override { ++mDirtied; }
};

// Makes itself the memory card manager on construction and records the languages it is asked for,
// in order, so that a test sees both the number of requests and the last one.
struct Memcard : Qiv::Memcard::MemcardManager {
    std::vector<int> mLanguages;
    Memcard() { spInstance = this; }
    void LoadOvurmcMessages(Localize::eLanguages language) override { mLanguages.push_back(language); }
};

int SpeedoUnits() {
    // Starts at -1, which no test expects, so a read that leaves it untouched cannot pass for a
    // real setting.
    int units = -1;
    gTheDALManager.GetInt(DAL_OPTIONS_SPEEDO_UNITS, units, 0, 0, 0);
    return units;
}

std::string Utf8Of(const char *packed) {
    return Utf8(Localize::GetLocalizer(), packed);
}

// Goes the way the game does: the label is hashed, the hash looked up, and the packed text
// unpacked with the histogram loaded now. The helper's buffer holds 256 units, so the texts here
// must stay short.
std::string TextOf(const char *label) {
    return Utf8Of(Localize::GetLocalizedString(LocalizerManager::StringHash(label)));
}

class LocalizeTest : public ::testing::Test {
protected:
    // The order matters: the root is set before the file system starts, the loaders follow it, and
    // all files are written before InitLocalization, which takes the pool sizes from them. The
    // game flow state is cleared first too, so that start-up loads neither front-end nor in-game
    // texts.
    void SetUp() override {
        TestSupport::StartSystem();
        RenderData::StartRenderer();
        Host::HostFiles::SetRoot(mDir.path.c_str());
        FILESYSOPTS o = TestSupport::DefaultFileSysOptions();
        o.DiscType = 0;
        o.MaxOpenFiles = 32;
        FILE_setopts(&o);
        ASSERT_EQ(FILE_init(nullptr, 0), 1);
        InitQueuedFiles();
        InitResourceLoader();
        QueuedFileMinPriority = 0;
        std::filesystem::create_directories(mDir.path + "/LANGUAGES");
        WriteLanguages(Sources());
        WriteFonts();
        TheGameFlowManager.SetState(GAMEFLOW_STATE_NONE);
        DALTest::EnsureOptions();
        Localize::InitLocalization();
    }
    void TearDown() override {
        // Leaving the language first lets go of the texts, so the front-end pool is no longer in
        // use when it is closed.
        Localize::SetCurrentLanguage(Localize::eLANGUAGE_NONE);
        Localize::CloseFELanguageMemoryPool();
        TheGameFlowManager.SetState(GAMEFLOW_STATE_NONE);
        // A pack may be held by more than one request, so it is unloaded until the loader no
        // longer finds it.
        while (StreamingTexturePackLoader.GetLoadedStreamingPack(kFonts))
            eUnloadStreamingTexturePack(kFonts);
        // Loading has to be finished before the cached files are flushed and FILE_restore takes
        // the file system away.
        WaitForResourceLoadingComplete();
        bFileFlushCachedFiles();
        FILE_restore();
        FILESYSOPTS o = TestSupport::DefaultFileSysOptions();
        FILE_setopts(&o);
        // Language changes write this option, and a value left behind would reach the next test.
        DALTest::ClearInt(DAL_OPTIONS_SPEEDO_UNITS);
    }

    // Only English and Russian have front-end and in-game sources; French and German have just a
    // global one, which also covers rows whose other files are missing. The French and German
    // number patterns differ in their separators, and the test of changed languages relies on
    // that.
    static std::map<std::string, std::string> Sources() {
        std::map<std::string, std::string> s;
        const std::string formats =
            "ID_COMMON_NUMBER = XXX,XXX.XX\nID_COMMON_CURRENCY = $XXX,XXX.XX\n"
            "ID_COMMON_DATE_FORMAT_EUROPE = dd/MM/yyyy\nID_COMMON_TIME_FORMAT = hh:mm:ss.ff\n";
        // DEBUG_UNLOCALIZED is the marker shown for a label that is not found. It differs between
        // English and Russian, so it also shows whose table answered.
        s["ENGLISH_GLOBAL"] = "DEBUG_UNLOCALIZED = [missing]\nWHO = English\n0xBE88E9C6 = true\n" + formats;
        s["ENGLISH_FRONTEND"] = "MENU = Main menu\n";
        s["ENGLISH_INGAME"] = "HUD_GO = GO!\n";
        s["RUSSIAN_GLOBAL"] = "DEBUG_UNLOCALIZED = [нет]\nWHO = Русский\n0xBE88E9C6 = false\n" + formats;
        s["RUSSIAN_FRONTEND"] = "MENU = Главное меню\n";
        s["RUSSIAN_INGAME"] = "HUD_GO = ВПЕРЁД!\n";
        s["FRENCH_GLOBAL"] = "WHO = Français\nID_COMMON_NUMBER = XXX XXX,XX\n";
        s["GERMAN_GLOBAL"] = "WHO = Deutsch\nID_COMMON_NUMBER = XXX.XXX,XX\n";
        return s;
    }
    void WriteLanguages(const std::map<std::string, std::string> &sources) {
        std::map<std::string, std::vector<uint8_t>> files;
        std::string error;
        ASSERT_TRUE(LanguageWriter::MakeLanguageFiles(sources, files, error)) << error;
        for (const auto &[name, bytes] : files)
            Write(name, bytes);
    }
    void Write(const std::string &name, const std::vector<uint8_t> &bytes) {
        std::ofstream out(mDir.path + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Builds one pack with a texture for each hash in the three font tables, which end with a
    // zero. The counter runs on across the tables, so the names FONT0, FONT1 and so on do not
    // repeat.
    void WriteFonts() {
        TexturePackSource pack;
        pack.Name = "LANGUAGETEXTURES";
        pack.Filename = kFonts;
        int i = 0;
        for (const unsigned int *group : {Localize::Tables::kGlobalFonts, Localize::Tables::kInGameFonts,
                                          Localize::Tables::kFrontendFonts})
            for (const unsigned int *h = group; *h; ++h, ++i) {
                // 8 << (i % 3) gives 8, 16, 32 and then 8 again, so the fonts differ in size and
                // the largest of a group can be told from the others.
                TextureSource t = RenderData::Texture32("FONT" + std::to_string(i), 8 << (i % 3), 8, 40u + i);
                // The service looks fonts up by the hashes in its tables, so the hash made from
                // the name is replaced.
                t.NameHash = *h;
                pack.Textures.push_back(t);
            }
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteStreamingTexturePack(pack, {}, bytes));
        Write("LANGUAGES/LANGUAGETEXTURES.BIN", bytes);
    }
    // A missing file counts as 0 bytes, as for the French in-game file, so sums over languages
    // need no special case.
    static int FileSize(const std::string &path) {
        std::error_code ec;
        const auto n = std::filesystem::file_size(path, ec);
        return ec ? 0 : static_cast<int>(n);
    }
    // Rounds up to a multiple of 128: 0 stays 0, 1 and 128 give 128, and 129 gives 256.
    static int Round128(int n) { return (n + 127) & ~127; }
    // How many times the font is asked for now.
    static int Requests(unsigned int font) {
        const eStreamingEntry *e = StreamingTexturePackLoader.GetStreamingEntry(font);
        // -1 means the pack has no such font, which differs from 0, a font known but not asked
        // for.
        return e ? e->RefCount : -1;
    }
    // Finds the pool from the memory of the file's first chunk; -1 stands for no file in the slot
    // or no chunk in it yet.
    static int PoolOf(int slot) {
        ResourceFile *f = Localize::GetLanguageResourceFile(slot);
        return f && f->pFirstChunk ? bGetMallocPool(f->pFirstChunk) : -1;
    }

    // Members are destroyed after TearDown, so the folder's object outlives the work on its files.
    TestSupport::TempDir mDir{"tw_languages"};
};

// The expected sizes are worked out again from the files on disk, so the test follows a change to
// the sources or fonts by itself, but not a change to the service's margins.
TEST_F(LocalizeTest, StartUpSizesThePoolsFromTheDiscAndLoadsTheGlobalTexts) {
    EXPECT_EQ(Localize::GetCurrentLanguage(), Localize::eLANGUAGE_RUSSIAN) << "the build's language";
    ResourceFile *global = Localize::GetLanguageResourceFile(0);
    ASSERT_NE(global, nullptr);
    EXPECT_TRUE(global->IsLoaded()) << "start-up waits";
    EXPECT_EQ(Localize::GetLanguageResourceFile(1), nullptr) << "neither front end nor race yet";
    EXPECT_EQ(TextOf("WHO"), "Русский");
    // Global and in-game files of the largest row, then the fonts' room.
    int largest = 0;
    // Global and in-game files are added for one language before the largest is taken, because
    // both are in the pool together. The two largest files of different languages would give too
    // much.
    for (const char *name : {"ENGLISH", "RUSSIAN", "FRENCH", "GERMAN"})
        largest = std::max(largest, Round128(FileSize(mDir.path + "/LANGUAGES/" + name + "_GLOBAL.BIN")) +
                                        Round128(FileSize(mDir.path + "/LANGUAGES/" + name + "_INGAME.BIN")));
    int global_fonts = 0, ingame_fonts = 0;
    for (const unsigned int *h = Localize::Tables::kGlobalFonts; *h; ++h)
        global_fonts =
            std::max(global_fonts, StreamingTexturePackLoader.GetStreamingEntry(*h)->ChunkByteSize);
    for (const unsigned int *h = Localize::Tables::kInGameFonts; *h; ++h)
        ingame_fonts =
            std::max(ingame_fonts, StreamingTexturePackLoader.GetStreamingEntry(*h)->ChunkByteSize);
    // With no font sizes at all the sum below would still add up, so this makes sure they were
    // read.
    EXPECT_GT(global_fonts, 0);
    // For example, with 512 bytes of texts and largest fonts of 300 and 100 bytes, the pool is 512
    // + 64 + 384 + 32 + 128 + 32 + 192 = 1344. A group counts with its largest font, not with the
    // sum of its fonts.
    EXPECT_EQ(Localize::GetLanguageMemoryPoolSize(),
              largest + 64 + Round128(global_fonts) + 32 + Round128(ingame_fonts) + 32 + 192);
    ASSERT_GT(Localize::GetLanguageMemoryPoolNumber(), 0);
    EXPECT_EQ(PoolOf(0), Localize::GetLanguageMemoryPoolNumber());
    int frontend = 0;
    for (const char *name : {"ENGLISH", "RUSSIAN"})
        frontend = std::max(frontend, FileSize(mDir.path + "/LANGUAGES/" + name + "_FRONTEND.BIN"));
    // Only a lower bound is held here: the larger front-end file and 128 bytes more.
    EXPECT_GE(Localize::GetFELanguageMemoryPoolSize(), frontend + 128);
    EXPECT_EQ(Localize::GetFELanguageMemoryPoolNumber(), -1) << "made when the front end loads";
}

// The first three flags name the sets wanted from now on: global, front end and in-game. A set
// that is not named is unloaded, so each call has to repeat the ones to keep.
TEST_F(LocalizeTest, TheGameFlowsSetsSwapTheFrontEndAndInGameTexts) {
    // Front end loads: its texts go to their own pool.
    Localize::LoadLanguageResources(true, true, false, false);
    WaitForResourceLoadingComplete();
    EXPECT_TRUE(Localize::AreFrontendRecordsLoaded());
    ASSERT_GT(Localize::GetFELanguageMemoryPoolNumber(), 0);
    EXPECT_EQ(PoolOf(1), Localize::GetFELanguageMemoryPoolNumber());
    EXPECT_EQ(TextOf("MENU"), "Главное меню");
    // The in-game file is not loaded, so the label gives the marker from the Russian global file.
    EXPECT_EQ(TextOf("HUD_GO"), "[нет]");
    // Front end unloads: its texts and pool go, the global ones stay.
    ResourceFile *global = Localize::GetLanguageResourceFile(0);
    Localize::LoadLanguageResources(true, false, false, false);
    // The pool goes only after the call above has unloaded the texts that lie in it.
    Localize::CloseFELanguageMemoryPool();
    EXPECT_EQ(Localize::GetFELanguageMemoryPoolNumber(), -1);
    EXPECT_EQ(Localize::GetLanguageResourceFile(1), nullptr);
    // The same pointer as before shows that the global file was kept rather than loaded again.
    EXPECT_EQ(Localize::GetLanguageResourceFile(0), global);
    EXPECT_EQ(TextOf("MENU"), "[нет]");
    // A region loads: the in-game texts, in the language pool beside the global ones.
    Localize::LoadLanguageResources(true, false, true, false);
    WaitForResourceLoadingComplete();
    EXPECT_FALSE(Localize::AreFrontendRecordsLoaded());
    EXPECT_EQ(TextOf("HUD_GO"), "ВПЕРЁД!");
    // Front-end and in-game texts take turns in slot 1, so the pool is what tells them apart: the
    // in-game file shares the one that holds the global texts.
    EXPECT_EQ(PoolOf(1), Localize::GetLanguageMemoryPoolNumber());
    Localize::LoadLanguageResources(true, false, false, false);
    EXPECT_EQ(Localize::GetLanguageResourceFile(1), nullptr);
    EXPECT_EQ(TextOf("HUD_GO"), "[нет]");
    EXPECT_EQ(TextOf("WHO"), "Русский");
}

// The first font of each table stands for its group. Repeating a call must leave its count at 1,
// since a second request would need a second unload and the font would stay in memory.
TEST_F(LocalizeTest, AFontGroupIsNeverAskedForTwiceWhileLoaded) {
    const unsigned int global = Localize::Tables::kGlobalFonts[0];
    const unsigned int frontend = Localize::Tables::kFrontendFonts[0];
    const unsigned int ingame = Localize::Tables::kInGameFonts[0];
    EXPECT_EQ(Requests(global), 1);
    EXPECT_EQ(Requests(frontend), 0);
    for (int i = 0; i < 3; ++i) {
        Localize::LoadLanguageResources(true, true, false, true);
        EXPECT_EQ(Requests(global), 1) << i;
        EXPECT_EQ(Requests(frontend), 1) << i;
        EXPECT_TRUE(Localize::GetFontNameInfo().FrontendFontsLoaded);
    }
    // One call both lets the front-end group go and asks for the in-game one.
    Localize::LoadLanguageResources(true, false, true, true);
    EXPECT_EQ(Requests(frontend), 0);
    EXPECT_EQ(Requests(ingame), 1);
    EXPECT_FALSE(Localize::GetFontNameInfo().FrontendFontsLoaded);
    // With no set wanted, even the global file and its fonts are released.
    Localize::LoadLanguageResources(false, false, false, false);
    EXPECT_EQ(Requests(global), 0);
    EXPECT_EQ(Requests(ingame), 0);
    EXPECT_EQ(Localize::GetLanguageResourceFile(0), nullptr);
}

TEST_F(LocalizeTest, TheCurrentLanguageAgainChangesNothing) {
    Packages packages;
    Memcard memcard;
    ResourceFile *global = Localize::GetLanguageResourceFile(0);
    // 7 is neither of the units that the languages set, 0 or 1, so any write to the option would
    // show.
    DALTest::SetInt(DAL_OPTIONS_SPEEDO_UNITS, 7);
    Localize::SetCurrentLanguage(Localize::eLANGUAGE_RUSSIAN);
    EXPECT_EQ(packages.mDirtied, 0);
    EXPECT_TRUE(memcard.mLanguages.empty());
    EXPECT_EQ(SpeedoUnits(), 7);
    EXPECT_EQ(Localize::GetLanguageResourceFile(0), global) << "not reloaded";
}

// French comes first because Russian is already current and setting it again would do nothing. So
// each row is a real change, and the counts of redraws and memory card requests go 1, 2, 3 with
// the rows.
TEST_F(LocalizeTest, AChangedLanguageSetsUnitsNumbersPackagesAndTheMemoryCardsTexts) {
    Packages packages;
    Memcard memcard;
    // With the game flow in the front end, a language change also loads the new language's
    // front-end file, which the checks after the loop need.
    TheGameFlowManager.SetState(GAMEFLOW_STATE_IN_FRONTEND);
    struct Case {
        Localize::eLanguages language;
        const char *who;
        int units;
        bPrintfLocaleInfo locale;
        char group;
    } cases[] = {
        {Localize::eLANGUAGE_FRENCH, "Français", 1, {',', ' ', 3}, ' '},
        {Localize::eLANGUAGE_GERMAN, "Deutsch", 1, {',', '.', 3}, '.'},
        {Localize::eLANGUAGE_ENGLISH, "English", 0, {'.', ',', 3}, ','},
    };
    int changes = 0;
    for (const Case &c : cases) {
        Localize::SetCurrentLanguage(c.language);
        ++changes;
        EXPECT_EQ(Localize::GetCurrentLanguage(), c.language);
        EXPECT_EQ(TextOf("WHO"), c.who);
        EXPECT_EQ(SpeedoUnits(), c.units) << c.who;
        EXPECT_EQ(g_locale.decimal_char, c.locale.decimal_char) << c.who;
        EXPECT_EQ(g_locale.group_char, c.locale.group_char) << c.who;
        EXPECT_EQ(g_locale.group_len, c.locale.group_len) << c.who;
        // The localizer keeps a group character of its own beside the one in g_locale, and the two
        // must agree: French "XXX XXX,XX" gives a space in both.
        EXPECT_EQ(Localize::GetLocalizer().GetLanguageDetails().mNumberFormatting.mGroupChar, c.group)
            << c.who;
        EXPECT_EQ(packages.mDirtied, changes);
        ASSERT_EQ(memcard.mLanguages.size(), static_cast<size_t>(changes));
        EXPECT_EQ(memcard.mLanguages.back(), c.language);
    }
    // English, in the front end: its front-end file and its keep-leading-zeros.
    EXPECT_TRUE(Localize::AreFrontendRecordsLoaded());
    EXPECT_EQ(TextOf("MENU"), "Main menu");
    EXPECT_TRUE(Localize::GetLocalizer().GetLanguageDetails().mKeepLeadingZeros);
    // Going back shows that the setting follows the language in both directions and does not stay
    // on once it is set.
    Localize::SetCurrentLanguage(Localize::eLANGUAGE_RUSSIAN);
    EXPECT_FALSE(Localize::GetLocalizer().GetLanguageDetails().mKeepLeadingZeros);
    EXPECT_EQ(TextOf("MENU"), "Главное меню");
}

TEST_F(LocalizeTest, MissingTextsShowTheMarkerAndWithoutItNothing) {
    EXPECT_EQ(TextOf("NOT_A_LABEL"), "[нет]");
    short wide[32];
    // The result is 1 although the label is unknown, because the marker counts as a text. It is
    // not a length: "[нет]" has five characters.
    EXPECT_EQ(Localize::GetLocalizedWideString(wide, 32, LocalizerManager::StringHash("NOT_A_LABEL")), 1);
    // Room for three bytes and the terminator, less than the seven-letter text needs.
    char copy[4];
    Localize::GetLocalizedString(copy, sizeof(copy), LocalizerManager::StringHash("WHO"));
    EXPECT_EQ(copy[3], 0) << "cut and terminated";
    // Without a language the marker is gone as well, since it comes from the global file, so
    // lookups give an empty string.
    Localize::SetCurrentLanguage(Localize::eLANGUAGE_NONE);
    EXPECT_STREQ(Localize::GetLocalizedString(LocalizerManager::StringHash("WHO")), "");
    // A recognisable value, to show that the wide lookup does not touch the buffer when it returns
    // 0.
    wide[0] = 0x1234;
    EXPECT_EQ(Localize::GetLocalizedWideString(wide, 32, LocalizerManager::StringHash("WHO")), 0);
    EXPECT_EQ(wide[0], 0x1234) << "left as it was";
    // Unlike the wide lookup, this one does write: the buffer still held the cut text from above
    // and must now be empty.
    Localize::GetLocalizedString(copy, sizeof(copy), LocalizerManager::StringHash("WHO"));
    EXPECT_STREQ(copy, "");
}

// A language without a row still gets usable answers, the name UNKNOWN and the stream filter EN,
// while its row is null. Japanese has a row of its own with its own filter but with the English
// files.
TEST_F(LocalizeTest, LanguagesWithoutARowLoadNoFiles) {
    EXPECT_STREQ(Localize::GetLanguageName(Localize::eLANGUAGE_KOREAN), "UNKNOWN");
    EXPECT_STREQ(Localize::GetLanguageStreamFilter(Localize::eLANGUAGE_THAI), "EN");
    EXPECT_EQ(Localize::GetLanguageInfo(Localize::eLANGUAGE_LABELS), nullptr);
    EXPECT_STREQ(Localize::GetLanguageStreamFilter(Localize::eLANGUAGE_RUSSIAN), "RU");
    const Localize::LanguageInfo *japanese = Localize::GetLanguageInfo(Localize::eLANGUAGE_JAPANESE);
    ASSERT_NE(japanese, nullptr);
    EXPECT_STREQ(japanese->GlobalResourceFilename, "LANGUAGES\\ENGLISH_GLOBAL.BIN")
        << "Japanese shows English";
    EXPECT_STREQ(japanese->StreamFilter, "JA");
    // Russian was current, so this also checks that its file and fonts are let go although nothing
    // takes their place.
    Localize::SetCurrentLanguage(Localize::eLANGUAGE_KOREAN);
    EXPECT_EQ(Localize::GetLanguageResourceFile(0), nullptr);
    EXPECT_EQ(Requests(Localize::Tables::kGlobalFonts[0]), 0);
    EXPECT_EQ(TextOf("WHO"), "");
}

TEST_F(LocalizeTest, ADamagedGlobalFileIsRefusedNamingItAndTheGameGoesOn) {
    // Lets go of the loaded texts before the file is damaged and read.
    Localize::SetCurrentLanguage(Localize::eLANGUAGE_NONE);
    std::map<std::string, std::vector<uint8_t>> files;
    std::string error;
    ASSERT_TRUE(LanguageWriter::MakeLanguageFiles(Sources(), files, error)) << error;
    std::vector<uint8_t> bad = files["LANGUAGES/ENGLISH_GLOBAL.BIN"];
    // The text chunk (after the histogram and a filler): its record count grows past the chunk.
    size_t text = 0;
    // Walks from chunk to chunk: a header is 8 bytes, id and then size, and the size does not
    // include it. A chunk at 0 with size 24 is thus followed by one at 32. The assertion ends the
    // walk if the text chunk is not there.
    for (;;) {
        ASSERT_LT(text + 8, bad.size());
        uint32_t id, size;
        std::memcpy(&id, bad.data() + text, 4);
        std::memcpy(&size, bad.data() + text + 4, 4);
        if (id == LanguageWriter::kLanguageChunk)
            break;
        text += 8 + size;
    }
    const uint32_t huge = 100000;
    // The record count is the first field after the header. Only these four bytes change, so the
    // chunk's own size stays right and the count alone is at odds with it.
    std::memcpy(bad.data() + text + 8, &huge, 4);
    Write("LANGUAGES/ENGLISH_GLOBAL.BIN", bad);
    // Must exist before the language is set, because it collects only what is printed during its
    // life.
    Printed printed;
    Localize::SetCurrentLanguage(Localize::eLANGUAGE_ENGLISH);
    EXPECT_TRUE(printed.Has(
        "\"LANGUAGES\\ENGLISH_GLOBAL.BIN\": language table \"GLOBAL\" refused: its 100000 records"))
        << printed.Get();
    // Empty rather than the marker, as the marker's text was in the refused table.
    EXPECT_EQ(TextOf("WHO"), "");
    EXPECT_NE(Localize::GetLanguageResourceFile(0), nullptr) << "the file stays, its table refused";
    // A refused table must not spoil the next load: a sound file works again at once.
    Localize::SetCurrentLanguage(Localize::eLANGUAGE_RUSSIAN);
    EXPECT_EQ(TextOf("WHO"), "Русский");
}

// The result says whether the chunk was theirs, not whether loading went well: 0 leaves it for
// other loaders, 1 claims it.
TEST_F(LocalizeTest, TheLoadersTakeOnlyTheirChunks) {
    ChunkBlock other(WholeChunk(0x39002, std::vector<uint8_t>(32, 0)));
    EXPECT_EQ(Localize::LoaderLanguage(other.Chunk()), 0);
    EXPECT_EQ(Localize::UnloaderLanguage(other.Chunk()), 0);
    EXPECT_EQ(Localize::LoaderLanguageHistogram(other.Chunk()), 0);
    EXPECT_EQ(Localize::UnloaderLanguageHistogram(other.Chunk()), 0);
    // Their own chunks are taken even when refused, so no other loader is looked for.
    ChunkBlock empty(WholeChunk(LanguageWriter::kLanguageChunk, std::vector<uint8_t>(4, 0)));
    Printed printed;
    EXPECT_EQ(Localize::LoaderLanguage(empty.Chunk()), 1);
    // The unloader claims the chunk too, although its table was never taken in.
    EXPECT_EQ(Localize::UnloaderLanguage(empty.Chunk()), 1);
    EXPECT_TRUE(printed.Has("too short for its header")) << printed.Get();
}

} // namespace
