// Cut-scene audio: the offset file of the cut-scene stream and the stream
// object that queues a scene's audio from it, held until the scene plays.

#include "AudioTestSupport.hpp"

#include "Database/CarDatabaseSupport.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "GameFile/GameFileTestSupport.hpp"
#include "Generated/AttribSys/audiosystem.hpp"
#include "Host/audio/Audio.hpp"
#include "Host/iop/snddrv.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/Startup.hpp"
#include "QivXSound/CARSFX/SFXObj_NISStream.hpp"
#include "QivXSound/Stream/NISStreamOffsets.hpp"
#include "QivXSound/Stream/QivXS_StreamManager.hpp"
#include "ovurcore/system/SyncTask.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "snd/source/library/cmn/snd.hpp"
#include "snd/source/library/cmn/sndstream.hpp"
#include "tools/lib/SoundStreamWriter.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace AudioTest;
namespace fs = std::filesystem;

namespace {

// Compiles a short description of three tones into a cut-scene stream and its offset file, then
// tests the offset tables alone and the stream object that plays from them. The first tests parse
// the offsets from memory, whole and damaged. The fixture writes both files to a host folder,
// starts the sound library and the root on them, and moves everything on by calling Frame. A scene
// passes through a fixed order there: it is queued by key, becomes a request in a later frame,
// buffers while held, sounds after PlayNIS and ends with NISFinished.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= text.size()) {
        // A text that ends in a newline yields one empty line at the end, because the search goes
        // on at the position equal to the size: "a\n" gives "a" and "".
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return lines;
}

// Three requests: English (and every language without a table), Japanese,
// French; index 1 only in Russian's table.
const char *kDescription = R"(request tone hz=330 seconds=0.15
request tone hz=495 seconds=0.5
request tone hz=660 seconds=0.15
index 0 request=0
index 0 request=1 table=5
index 0 request=2 table=1
index 1 request=2 table=6
)";

// Starts holds the byte position of each request in Stream, in the order of the request lines, and
// is what the tests compare offsets with.
struct Compiled {
    std::vector<uint8_t> Stream, Offsets;
    std::vector<uint32_t> Starts;
};

// Compiles the description twice: once as a whole, and once with its request lines alone to learn
// where each request starts. The two streams must be equal, which shows that the index lines shape
// only the offset file, so the starts hold for both.
Compiled Compile(const char *description) {
    Compiled c;
    std::string error;
    // EXPECT and not ASSERT, as the fatal form returns without a value and can't be used in a
    // function that has a result.
    EXPECT_TRUE(SoundStream::CompileNISStreamDescription(Lines(description), c.Stream, c.Offsets, error))
        << error;
    // Where each request starts, from the requests alone.
    std::vector<std::string> requests;
    for (const std::string &l : Lines(description))
        if (l.rfind("request", 0) == 0)
            requests.push_back(l);
    std::vector<uint8_t> again;
    EXPECT_TRUE(SoundStream::CompileStreamDescription(requests, again, c.Starts, error)) << error;
    EXPECT_EQ(again, c.Stream);
    return c;
}

// Writes the value with its lowest byte first, the byte order of the offset file. The caller has
// to make sure that four bytes are there from the position on.
void Put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

TEST(NISStreamOffsets, EachLanguageReadsItsOwnTableAndTheOthersEnglishs) {
    const Compiled c = Compile(kDescription);
    ASSERT_EQ(c.Starts.size(), 3u);
    // The first request begins at byte 0, so an offset of 0 is a real position in the stream and
    // not a sign of an absent entry.
    ASSERT_EQ(c.Starts[0], 0u);
    NISStreamOffsets tables;
    char problem[160] = "";
    ASSERT_TRUE(ParseNISStreamOffsets(c.Offsets.data(), c.Offsets.size(),
                                      static_cast<uint32_t>(c.Stream.size()), tables, problem,
                                      sizeof(problem)))
        << problem;
    struct Case {
        int Language;
        unsigned Index;
        int Request; // -1: none
    };
    // English fills in entry by entry and not just for a missing table: Russian has a table, yet
    // index 0 is absent from it and comes from English, while its index 1 is its own. English has
    // no index 1, so nothing is left to fall back on. Index 59 is the last of a table, and 60 has
    // to give none and not the next table's first entry.
    for (const Case &k : {
             Case{Localize::eLANGUAGE_ENGLISH, 0, 0},
             Case{Localize::eLANGUAGE_JAPANESE, 0, 1},
             Case{Localize::eLANGUAGE_FRENCH, 0, 2},
             Case{5, 0, 0}, // a language without a table of its own
             Case{Localize::eLANGUAGE_GERMAN, 0, 0},
             Case{Localize::eLANGUAGE_RUSSIAN, 0, 0},
             Case{Localize::eLANGUAGE_RUSSIAN, 1, 2},
             Case{Localize::eLANGUAGE_ENGLISH, 1, -1},
             Case{Localize::eLANGUAGE_ENGLISH, 59, -1},
             Case{Localize::eLANGUAGE_ENGLISH, 60, -1},
         }) {
        SCOPED_TRACE(testing::Message() << "language " << k.Language << " index " << k.Index);
        EXPECT_EQ(tables.Offset(k.Language, k.Index),
                  k.Request < 0 ? NISStreamOffsets::kNone : c.Starts[static_cast<size_t>(k.Request)]);
    }
}

TEST(NISStreamOffsets, ADamagedFileIsRefusedWithItsProblemAndLeavesNoTable) {
    const Compiled c = Compile(kDescription);
    const uint32_t size = static_cast<uint32_t>(c.Stream.size());
    struct Case {
        const char *Problem;
        std::vector<uint8_t> Bytes;
        uint32_t StreamSize;
    };
    // Damages a copy of the good file by one 32-bit word, so each case fails for the one reason it
    // names.
    auto with = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> b = c.Offsets;
        Put32(b, at, value);
        return b;
    };
    std::vector<uint8_t> longer = c.Offsets;
    longer.push_back(0);
    // Entries follow the header table by table, 60 words each. The entry for index i of table t is
    // at first + 4 * (60 * t + i), so 60 * 6 + 2 is index 2 of the last table.
    const size_t first = NISStreamOffsets::kHeaderBytes;
    // The file has to have exactly the expected size, so both 4 bytes less and 1 byte more are
    // refused. An offset has to leave 8 bytes for a chunk header: size - 7 leaves 7 and fails. The
    // stream's real size has to match the one the offsets were made for, which catches two files
    // that do not belong together.
    const std::vector<Case> cases = {
        {"shorter than its header", std::vector<uint8_t>(c.Offsets.begin(), c.Offsets.begin() + 12), size},
        {"\"NISO\"", with(0, 0x4E49534Fu /* "OSIN" */), size},
        {"7 tables of 60", with(4, 8), size},
        {"7 tables of 60", with(8, 61), size},
        {"its size", std::vector<uint8_t>(c.Offsets.begin(), c.Offsets.end() - 4), size},
        {"its size", longer, size},
        {"another size", c.Offsets, size + 1},
        {"past the stream's end", with(first + 4 * 3, size), size},
        {"past the stream's end", with(first + 4 * (60 * 6 + 2), size - 7), size},
        {"past the stream's end", with(first, size + 0x10000000u), size},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Problem);
        NISStreamOffsets tables;
        char problem[160] = "";
        EXPECT_FALSE(ParseNISStreamOffsets(k.Bytes.data(), k.Bytes.size(), k.StreamSize, tables, problem,
                                           sizeof(problem)));
        EXPECT_NE(std::strstr(problem, k.Problem), nullptr) << problem;
        // A refusal leaves no partly filled table behind. Lookups then answer none, so a caller
        // that goes on after the failure gets no offset into the wrong place.
        EXPECT_FALSE(tables.mLoaded);
        EXPECT_EQ(tables.Offset(Localize::eLANGUAGE_ENGLISH, 0), NISStreamOffsets::kNone);
    }
    // The last byte that leaves room for a chunk header is still inside.
    NISStreamOffsets tables;
    char problem[160] = "";
    const std::vector<uint8_t> edge = with(first + 4 * 5, size - 8);
    EXPECT_TRUE(ParseNISStreamOffsets(edge.data(), edge.size(), size, tables, problem, sizeof(problem)))
        << problem;
    EXPECT_EQ(tables.Offset(Localize::eLANGUAGE_ENGLISH, 5), size - 8);
}

TEST(NISStreamOffsets, TheOffsetFileIsTheStreamsNameWithItsExtensionMadeOFS) {
    struct Case {
        const char *Stream, *Offsets;
    };
    // Only a dot after the last separator begins an extension, for both kinds of slash: in
    // sound\N.IS\STREAM the dot belongs to the folder, so the ending is added. With several dots
    // just the last part is replaced.
    for (const Case &k : {Case{"sound\\NIS\\NISSTRM.STR", "sound\\NIS\\NISSTRM.OFS"},
                          Case{"sound\\NIS\\NISSTRM", "sound\\NIS\\NISSTRM.OFS"},
                          Case{"sound\\N.IS\\STREAM", "sound\\N.IS\\STREAM.OFS"},
                          Case{"a/b.c.str", "a/b.c.OFS"}, Case{"", ".OFS"}}) {
        char name[64];
        NISStreamOffsetFileName(k.Stream, name, sizeof(name));
        EXPECT_STREQ(name, k.Offsets);
    }
}

// Copies from the source tree's attribute text the class blocks asked for, with the vault, version
// and type lines around them, so that the test's data can be loaded without the other classes.
std::string BuildClasses(std::initializer_list<const char *> names) {
    const char *d = std::getenv("TW_SOURCE_DIR");
    std::ifstream in(fs::path(d ? d : ".") / "data" / "GLOBAL" / "ATTRIBUTES.vaults");
    std::string out, line;
    bool keep = false;
    while (std::getline(in, line)) {
        // A class line decides about the field lines that follow it. The name has to end there or
        // be followed by a space, so that asking for nis does not also take a class whose name
        // merely begins with it.
        if (line.rfind("class ", 0) == 0) {
            keep = false;
            for (const char *n : names) {
                const std::string head = std::string("class ") + n;
                keep = keep || line == head || line.rfind(head + " ", 0) == 0;
            }
        } else if (line.rfind("field ", 0) != 0) {
            keep = false;
        }
        if (keep || line.rfind("vault ", 0) == 0 || line.rfind("version ", 0) == 0 ||
            line.rfind("type ", 0) == 0)
            out += line + "\n";
    }
    return out;
}

// A root on the sound library, a cut-scene channel and the test's stream on
// a host folder; the stream object is object 4 of the main slot's state.
class CutSceneStream : public ::testing::Test {
protected:
    // The order matters: the files have to exist and the language has to be set before the boot
    // load reads the stream's name and offsets, and the driver and the attribute data have to be
    // up before that. The stream manager comes before the object, which is expected to have its
    // channel as soon as it is added.
    void SetUp() override {
        mCompiled = Compile(kDescription);
        const fs::path nis = fs::path(mDir.Path) / "sound" / "NIS";
        fs::create_directories(nis);
        // The output stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before anything reads it.
        std::ofstream(nis / "T.STR", std::ios::binary)
            .write(reinterpret_cast<const char *>(mCompiled.Stream.data()),
                   static_cast<std::streamsize>(mCompiled.Stream.size()));
        std::ofstream(nis / "T.OFS", std::ios::binary)
            .write(reinterpret_cast<const char *>(mCompiled.Offsets.data()),
                   static_cast<std::streamsize>(mCompiled.Offsets.size()));
        // These are globals shared with other tests, hence saved here and put back in TearDown.
        // The tests below choose their language through SkipFELanguage.
        mSavedSkipFE = SkipFE;
        mSavedLanguage = SkipFELanguage;
        SkipFE = 1;
        SkipFELanguage = Localize::eLANGUAGE_ENGLISH;
        // Emptied first, so that mLoaded being true after the boot load proves that this load
        // filled the tables.
        gNISStreamOffsets = NISStreamOffsets{};
        InitQueuedFiles();
        Ruri::System::Shutdown();
        Host::Iop::StartSoundDriverModule();
        mRig.mRoot.InitializeDriver();
        ASSERT_TRUE(Snd::System::IsInited());
        mDb.emplace(R"(
collection audiosystem torqueway
Locales audiosystem t_local audiosystem t_local audiosystem t_local audiosystem t_local audiosystem t_local audiosystem t_local audiosystem t_local
collection audiosystem t_local
NIS_StreamPath sound\NIS\T.STR
collection nis plain
AudioStreamIndex 0
collection nis looping
AudioStreamIndex 0
AudioLooping 1
collection nis far
AudioStreamIndex 60
collection nis russian
AudioStreamIndex 1
collection nis silent
EnableCrowd 1
collection nis kept
AudioStreamIndex 0
LetAudioKeepPlaying 1
Volume 0.5
MuteAICars 1
)",
                    BuildClasses({"audiosystem", "nis"}));
        ASSERT_TRUE(mDb->Ok()) << mDb->mError;
        mRig.mRoot.InitializeSoundBootLoad();
        ASSERT_TRUE(gNISStreamOffsets.mLoaded) << "the offsets are read with the stream's name";
        // The main slot gets the fixture's own manager, a member of this object. The former one
        // has to be put back before the fixture is destroyed, or the slot would point to freed
        // memory.
        mSavedMain = QivXSound::m_pStateMgr[eMM_MAIN];
        mManager.AddState(0, &mState);
        QivXSound::m_pStateMgr[eMM_MAIN] = &mManager;
        mRig.mRoot.m_pStreamManager = new ("test streams") QivXS_StreamManager();
        mRig.mRoot.m_pStreamManager->InitializeStreams(SNDGM_RACE);
        mObject = new ("test cut-scene stream") SFXObj_NISStream();
        mState.AddObject(SFXOBJ_NISPROJ_STRMS, mObject);
        ASSERT_NE(mObject->m_strm, nullptr);
    }
    // Takes things down from the object back to the library: the object before the manager of its
    // channel, the attribute views before their data, and the queued files and the sound system
    // before the driver's wrapper.
    void TearDown() override {
        delete mObject;
        // The state still points to the object just deleted, so its list is emptied before the
        // state itself is destroyed.
        mState.m_pHeadSFXObj = nullptr;
        QivXSound::m_pStateMgr[eMM_MAIN] = mSavedMain;
        delete mRig.mRoot.m_pStreamManager;
        mRig.mRoot.m_pStreamManager = nullptr;
        for (Attrib::Gen::audiosystem **view : {&mRig.mRoot.mAttributes, &mRig.mRoot.mLocalAttr})
            if (*view) {
                (*view)->~audiosystem();
                gAudioMemoryManager.FreeMemory(*view);
                *view = nullptr;
            }
        mDb.reset();
        gNISStreamOffsets = NISStreamOffsets{};
        SkipFE = mSavedSkipFE;
        SkipFELanguage = mSavedLanguage;
        BlockWhileQueuedFileBusy();
        SNDSYS_restore();
        Ruri::System::Shutdown();
        delete mRig.mRoot.m_pQivXSND8Wrapper;
        mRig.mRoot.m_pQivXSND8Wrapper = nullptr;
    }
    // One frame: the files, the library, the sound ticks and the object.
    void Frame() {
        ServiceQueuedFiles();
        SYNCTASK_run();
        SNDSYS_service();
        Host::Audio::AdvanceTicks(4);
        SNDSYS_service();
        mObject->UpdateParams(1.0f / 60.0f);
    }
    // Frames until `done` (at most n); whether it came.
    template <class F> bool FramesUntil(F done, int n = 600) {
        // The condition is tested before the first frame and once more after the last, so one that
        // already holds costs no frame, and one that comes true in frame n still counts.
        for (int i = 0; i < n; ++i) {
            if (done())
                return true;
            Frame();
        }
        return done();
    }
    // Stays 0 while a request is held, so a value above 0 is how the tests tell that sound has
    // really started.
    int PlayedMs(int request) {
        SNDREQUESTSTATUS s{};
        mObject->m_strm->GetRequestStatus(request, &s);
        return s.currenttime;
    }
    static unsigned int Key(const char *scene) { return Attrib::StringToKey(scene); }

    Rig mRig;
    GameFileTest::HostDirectory mDir;
    Compiled mCompiled;
    std::optional<CarDatabase::Loaded> mDb;
    Manager mManager{eMM_MAIN};
    State mState;
    CSTATEMGR_Base *mSavedMain = nullptr;
    SFXObj_NISStream *mObject = nullptr;
    int mSavedSkipFE = 0, mSavedLanguage = 0;
};

TEST_F(CutSceneStream, AQueuedSceneIsHeldSilentUntilItPlaysAndItsLanguageTakesItsTable) {
    struct Case {
        int Language;
        int Request;
    };
    for (const Case &k : {Case{Localize::eLANGUAGE_ENGLISH, 0}, Case{Localize::eLANGUAGE_JAPANESE, 1},
                          Case{5, 0}, Case{Localize::eLANGUAGE_FRENCH, 2}}) {
        SCOPED_TRACE(k.Language);
        SkipFELanguage = k.Language;
        // A left-over value, so that the 0 checked after queuing must come from the queuing
        // itself.
        SFXObj_NISStream::m_mstimeelapsed = 77;
        mRig.mRoot.QueueNISStream(Key("plain"), 0, [](unsigned int, int) {});
        EXPECT_EQ(SFXObj_NISStream::m_mstimeelapsed, 0);
        EXPECT_NE(mObject->m_mselapsedtimecb, nullptr);
        // Queuing only notes the index. The request is made by the object's update in the next
        // frame, which sets the index back to -1; until then the scene does not count as queued.
        EXPECT_EQ(mObject->mPendingIndex, 0);
        EXPECT_FALSE(mRig.mRoot.IsNISStreamQueued()) << "asked for, not yet queued";
        Frame();
        EXPECT_EQ(mObject->mPendingIndex, -1);
        ASSERT_GE(mObject->mLastRequestId, 0);
        EXPECT_EQ(mObject->mFirstRequestId, mObject->mLastRequestId);
        EXPECT_EQ(mObject->m_strm->m_nStreamOffset, static_cast<int>(mCompiled.Starts[k.Request]));
        EXPECT_STREQ(mObject->m_strm->m_pStrmFileName, "sound\\NIS\\T.STR");
        ASSERT_TRUE(FramesUntil([&] { return mRig.mRoot.IsNISStreamQueued(); })) << "buffered while held";
        // Thirty more frames give the held request ample chance to start by mistake; its time
        // still has to read 0 afterwards.
        for (int i = 0; i < 30; ++i)
            Frame();
        SNDREQUESTSTATUS held{};
        mObject->m_strm->GetRequestStatus(mObject->mLastRequestId, &held);
        EXPECT_NE(held.state, 3) << "still waiting, not played through";
        EXPECT_EQ(held.currenttime, 0) << "nothing sounds before the scene plays";
        mRig.mRoot.PlayNIS();
        EXPECT_TRUE(FramesUntil([&] { return PlayedMs(mObject->mLastRequestId) > 0; }))
            << "the held request plays once the scene does";
        // Also ends the case: the stream is stopped, so the next language begins with a free
        // channel.
        mRig.mRoot.NISFinished();
        EXPECT_FALSE(mObject->m_strm->IsPlaying()) << "the scene's end stops its stream";
    }
}

TEST_F(CutSceneStream, ALoopingStreamStartsAgainAtItsOffsetUntilTheSceneEnds) {
    // Japanese selects the second request, which does not start at byte 0. A loop that began again
    // at the start of the file would therefore show in the offset.
    SkipFELanguage = Localize::eLANGUAGE_JAPANESE;
    mRig.mRoot.QueueNISStream(Key("looping"), 0, nullptr);
    EXPECT_TRUE(mObject->mbLooping);
    ASSERT_TRUE(FramesUntil([&] { return mRig.mRoot.IsNISStreamQueued(); }));
    mRig.mRoot.PlayNIS();
    const int first = mObject->mLastRequestId;
    ASSERT_GE(first, 0);
    // The request of 0.15 s ends and the same stream is asked for again.
    ASSERT_TRUE(FramesUntil([&] { return mObject->mLastRequestId != first; }, 3000));
    EXPECT_EQ(mObject->mLastQueuedIndex, 0);
    EXPECT_EQ(mObject->m_strm->m_nStreamOffset, static_cast<int>(mCompiled.Starts[1]));
    // PlayNIS is not called a second time, so the repeated request must not wait to be released.
    EXPECT_TRUE(FramesUntil([&] { return PlayedMs(mObject->mLastRequestId) > 0; }))
        << "the loop plays without a new hold";
    mRig.mRoot.NISFinished();
    const int last = mObject->mLastRequestId;
    // Frames go on well after the stop, since a loop that was only stopped for the moment would
    // ask for its stream again in one of them.
    for (int i = 0; i < 200; ++i)
        Frame();
    EXPECT_EQ(mObject->mLastRequestId, last) << "a stopped loop stays stopped";
    EXPECT_FALSE(mObject->m_strm->IsPlaying());
}

TEST_F(CutSceneStream, ScenesWithoutAStreamQueueNothingAndWaitForNothing) {
    struct Case {
        const char *Scene;
        int Language;
    };
    // An index past the tables, one no table of the language has, a scene
    // without an index and a key with no collection.
    for (const Case &k :
         {Case{"far", Localize::eLANGUAGE_ENGLISH}, Case{"russian", Localize::eLANGUAGE_ENGLISH},
          Case{"silent", Localize::eLANGUAGE_ENGLISH}, Case{"none", Localize::eLANGUAGE_ENGLISH}}) {
        SCOPED_TRACE(k.Scene);
        SkipFELanguage = k.Language;
        // The id of an earlier request stays in place, so it is compared with its former value and
        // not with -1.
        const int before = mObject->mLastRequestId;
        mRig.mRoot.QueueNISStream(Key(k.Scene), 0, nullptr);
        Frame();
        EXPECT_EQ(mObject->mLastRequestId, before) << "no request";
        EXPECT_EQ(mObject->mPendingIndex, -1);
        // Queued here means that there is nothing to wait for. If it stayed false, a scene without
        // audio would hold up whoever waits for it.
        EXPECT_TRUE(mRig.mRoot.IsNISStreamQueued()) << "a scene without audio does not wait";
        mRig.mRoot.PlayNIS();
        mRig.mRoot.NISFinished();
    }
    // Russian has index 1 of its own.
    SkipFELanguage = Localize::eLANGUAGE_RUSSIAN;
    mRig.mRoot.QueueNISStream(Key("russian"), 0, nullptr);
    Frame();
    EXPECT_EQ(mObject->m_strm->m_nStreamOffset, static_cast<int>(mCompiled.Starts[2]));
    mRig.mRoot.NISFinished();
}

TEST_F(CutSceneStream, TheScenesVolumeFlagsAndKeepPlayingReachTheMixerAndTheChannel) {
    // The object's record is pointed at a local array, so the values it hands to the mixer can be
    // read directly without a map.
    int inputs[16] = {};
    Tarvel::DMixIO io;
    io.SetDMixInputPtr(inputs);
    mObject->SetDMixIOPtr(&io);
    mRig.mRoot.QueueNISStream(Key("kept"), 0, nullptr);
    // The scene's 0.5 becomes 16384, half of the 15-bit full scale.
    EXPECT_EQ(mObject->mAttribVolume, 16384);
    EXPECT_TRUE(mObject->mKeepPlaying);
    EXPECT_EQ(inputs[1], 32767) << "computer cars muted";
    EXPECT_EQ(inputs[2], 0);
    ASSERT_TRUE(FramesUntil([&] { return mRig.mRoot.IsNISStreamQueued(); }));
    // Without a mix map the stream takes the scene's volume of full scale, on 0..100.
    EXPECT_EQ(mObject->m_strm->m_vol, ((32767 * 16384) >> 15) / 256);
    mRig.mRoot.PlayNIS();
    EXPECT_EQ(inputs[0], 32767) << "the stream plays";
    ASSERT_TRUE(FramesUntil([&] { return PlayedMs(mObject->mLastRequestId) > 0; }));
    // The end of the scene clears the muting of the cars but not the playing flag in input 0,
    // since the sound itself runs on until StopStream.
    mRig.mRoot.NISFinished();
    EXPECT_TRUE(mObject->m_strm->IsPlaying()) << "it keeps playing after the scene";
    EXPECT_EQ(inputs[1], 0);
    EXPECT_EQ(inputs[0], 32767);
    mObject->StopStream();
    EXPECT_EQ(inputs[0], 0);
    // Stopping puts the volume back to full scale, so that the 0.5 of this scene does not carry
    // over to the next one.
    EXPECT_EQ(mObject->mAttribVolume, 32767);
    EXPECT_FALSE(mObject->m_strm->IsPlaying());
    // The record is a local of this test, while the object lives until TearDown, so the pointer is
    // taken away before the record goes out of scope.
    mObject->SetDMixIOPtr(nullptr);
}

TEST_F(CutSceneStream, WithCutSceneAudioOffNothingIsAskedForOrWaitedFor) {
    // The fixture does not save this switch, so the test does. The checks in between are the
    // non-fatal kind, so a failed one can't leave the function before the switch is put back.
    const int saved = IsNISAudioEnabled;
    IsNISAudioEnabled = 0;
    mRig.mRoot.QueueNISStream(Key("plain"), 0, nullptr);
    EXPECT_EQ(mObject->mPendingIndex, -1);
    EXPECT_TRUE(mRig.mRoot.IsNISStreamQueued());
    IsNISAudioEnabled = saved;
}

} // namespace
