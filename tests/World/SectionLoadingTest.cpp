// The loading cycle over writer-made regions whose stream is a file of a
// host directory: phases in order, at most two reads in flight, a disc
// bundle read as one request, priority order, packed sections, the memory
// pass (unloading, jettison) and damaged streams.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GameFile/GameFileTestSupport.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eSolid.hpp"
#include "Misc/LZCompress.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bCrc32.hpp"
#include "Nokra/bPlatform.hpp"
#include "Sequencer/PrintCapture.hpp"
#include "Support/TrackChunks.hpp"
#include "Support/WorldSupport.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "World/TrackStreamer.hpp"
#include "World/VisibleSection.hpp"
#include "Misc/bFile.hpp"
#include "tools/lib/TrackGen.hpp"
#include "tools/lib/TrackWriter.hpp"

namespace {

// Every test section holds one chunk of this kind whose payload starts
// with the section's number.
constexpr unsigned int kTestChunk = 0x00E90001;

struct Seen {
    std::vector<int> Loaded, Unloaded;
};
Seen gSeen;

int LoadTestChunk(bChunk *c) {
    if (c->GetID() != kTestChunk || c->GetSize() < 4)
        return 0;
    gSeen.Loaded.push_back(*reinterpret_cast<const int32_t *>(c->GetData()));
    return 1;
}

int UnloadTestChunk(bChunk *c) {
    if (c->GetID() != kTestChunk || c->GetSize() < 4)
        return 0;
    gSeen.Unloaded.push_back(*reinterpret_cast<const int32_t *>(c->GetData()));
    return 1;
}

struct Activation {
    int Section;
    bool Activated;
    int Phase;
};
std::vector<Activation> gActivations;

void RecordActivation(int section, bool activated) {
    gActivations.push_back({section, activated, TheTrackStreamer.LoadingPhase});
}

struct TestSection {
    int Number;
    int Bytes = 4096; // payload
    int Priority = 0;
    bool Packed = false;
};

std::vector<uint8_t> SectionBytes(const TestSection &t) {
    std::vector<uint8_t> payload(static_cast<size_t>(t.Bytes));
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 7 + t.Number);
    const int32_t tag = t.Number;
    std::memcpy(payload.data(), &tag, 4);
    ChunkWriter w;
    w.AddChunk(kTestChunk, payload);
    return w.Bytes();
}

// A1 (0..100) and A2 (100..200) side by side, A9 far away; the stream and
// the region chunks of the given sections.
struct Region {
    std::vector<trackw::Section> Sections;
    std::vector<trackw::DiscBundle> Bundles;
    std::vector<uint8_t> Stream;
    trackw::VisibleSections Visible;
    int32_t InfoSize = -1; // -1: the stream's size

    void Add(const TestSection &t) {
        std::vector<uint8_t> raw = SectionBytes(t);
        std::vector<uint8_t> stored = raw;
        if (t.Packed) {
            stored.resize(static_cast<size_t>(LZGetMaxCompressedSize(static_cast<int>(raw.size()))));
            stored.resize(
                static_cast<size_t>(LZCompress(raw.data(), static_cast<int>(raw.size()), stored.data())));
        }
        Stream.resize((Stream.size() + 127) & ~size_t(127));
        trackw::Section s;
        s.Name = "S" + std::to_string(t.Number);
        s.Number = t.Number;
        s.FileOffset = static_cast<int32_t>(Stream.size());
        s.Size = static_cast<int32_t>(raw.size());
        s.CompressedSize = static_cast<int32_t>(stored.size());
        s.Priority = t.Priority;
        Stream.insert(Stream.end(), stored.begin(), stored.end());
        Sections.push_back(s);
    }
    // The listed sections (already added, in stream order) as one bundle.
    void Bundle(const std::vector<int> &numbers) {
        trackw::DiscBundle b;
        b.Name = "B" + std::to_string(numbers[0]);
        for (int n : numbers)
            for (const trackw::Section &s : Sections)
                if (s.Number == n) {
                    if (b.Members.empty())
                        b.FileOffset = s.FileOffset;
                    b.Members.push_back({n, (s.FileOffset - b.FileOffset) / 128});
                    b.FileSize = s.FileOffset + s.Size - b.FileOffset;
                }
        Bundles.push_back(b);
    }
    ChunkWriter Chunks() const {
        ChunkWriter w;
        trackw::WriteVisibleSections(w, Visible);
        w.AlignChunk(16);
        trackw::WriteSections(w, Sections);
        w.AlignChunk(16);
        trackw::WriteDiscBundles(w, Bundles);
        w.AlignChunk(16);
        trackw::WriteStreamInfo(w, 0, InfoSize >= 0 ? InfoSize : static_cast<int32_t>(Stream.size()));
        return w;
    }
};

Region TwoCells(const std::vector<int> &seen_from_a1) {
    Region r;
    r.Visible.Boundaries = {SquareBoundary(101, 0, 0, 100, 100), SquareBoundary(102, 100, 0, 200, 100),
                            SquareBoundary(109, 0, 1000, 100, 1100)};
    r.Visible.Drivables = {{101, seen_from_a1}, {102, {102, 101}}, {109, {109}}};
    return r;
}

class SectionLoading : public ::testing::Test {
protected:
    void SetUp() override {
        static bChunkLoader loader(kTestChunk, LoadTestChunk, UnloadTestChunk);
        gSeen = {};
        gActivations.clear();
        InitQueuedFiles();
        QueuedFileMinPriority = 0;
        InitResourceLoader();
        // The generated sections carry texture packs.
        eInitTextures();
        mOwnPool = TheTrackStreamer.GetMemoryPool() == nullptr;
        if (mOwnPool)
            TheTrackStreamer.InitMemoryPool(mPoolSize);
        TheTrackStreamer.EnableZoneSwitching();
        TheTrackStreamer.AddSectionActivateCallback(RecordActivation);
    }
    void TearDown() override {
        TheTrackStreamer.CloseRegion();
        TheTrackStreamer.RemoveSectionActivateCallback(RecordActivation);
        mLoaded.reset();
        CloseHost();
        if (mOwnPool)
            TheTrackStreamer.CloseMemoryPool();
    }
    // The reader lets go of the stream (one host directory serves the suite:
    // each test writes a stream of its own name).
    void CloseHost() {
        BlockWhileQueuedFileBusy();
        if (!sHost)
            return;
        bServiceFileSystem();
        bFileFlushCachedFiles();
    }
    static void SetUpTestSuite() { sHost = std::make_unique<GameFileTest::HostDirectory>(); }
    static void TearDownTestSuite() { sHost.reset(); }
    static std::unique_ptr<GameFileTest::HostDirectory> sHost;
    static int sStreams;
    // Writes the stream, loads the region chunks and opens the region.
    void Open(const Region &r, const std::vector<uint8_t> *stream = nullptr) {
        OpenChunks(r.Chunks(), stream ? *stream : r.Stream);
    }
    void OpenChunks(const ChunkWriter &chunks, const std::vector<uint8_t> &bytes, bool splitScreen = false) {
        mStream = "TRACKS/STREAMT" + std::to_string(++sStreams) + ".BUN";
        if (sHost) {
            std::filesystem::create_directories(sHost->Path + "/TRACKS");
            std::ofstream out(sHost->Path + "/" + mStream, std::ios::binary);
            out.write(reinterpret_cast<const char *>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
        mLoaded.reset(new LoadedTrackChunks(chunks));
        std::string name = mStream;
        std::replace(name.begin(), name.end(), '/', '\\');
        TheTrackStreamer.InitRegion(name.c_str(), splitScreen);
    }
    std::string StreamPath() const { return sHost->Path + "/" + mStream; }
    // Places player 1 at rest and runs the services until the cycle ends
    // (bounded); the largest number of requests seen in flight.
    int LoadAt(float x, float y) {
        const bVector3 at(x, y, 0);
        TrackStreamer &t = TheTrackStreamer;
        t.SetStreamingPosition(0, &at);
        int most = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            t.ServiceGameState();
            t.ServiceNonGameState();
            most = std::max(most, t.NumSectionsLoading);
            ServiceQueuedFiles();
            if (t.IsLoadingInProgress())
                bThreadYield(1);
        } while (t.IsLoadingInProgress() && std::chrono::steady_clock::now() < until);
        EXPECT_FALSE(t.IsLoadingInProgress()) << "the cycle did not end";
        return most;
    }
    int Status(int n) const {
        const TrackStreamingSection *s = TheTrackStreamer.FindSection(n);
        return s ? s->Status : -1;
    }
    std::vector<int> ActivatedInOrder() const {
        std::vector<int> out;
        for (const Activation &a : gActivations)
            if (a.Activated)
                out.push_back(a.Section);
        return out;
    }
    // The sample track's region, its world open so that the sections'
    // collision packs load with them.
    struct SampleRegion {
        trackw::TrackDescription Track;
        trackgen::Region Region;
        std::unique_ptr<LoadedWorld> World;
    };
    // Builds the sample region in a pool of this test's own, by default the
    // size of the game's track share of pool 7 (with sound).
    void StartSampleRegion(SampleRegion &sample, int poolSize = 8499200) {
        TheTrackStreamer.CloseMemoryPool();
        TheTrackStreamer.InitMemoryPool(poolSize);
        mOwnPool = true;
        std::string error;
        ASSERT_TRUE(SampleTrackRegion(sample.Region, sample.Track, error)) << error;
        sample.World = std::make_unique<LoadedWorld>(sample.Region.Collision, 0, nullptr, false);
    }
    void OpenSampleRegion(const SampleRegion &sample, bool splitScreen = false) {
        ChunkWriter w;
        trackgen::WriteRegionChunks(w, sample.Region);
        OpenChunks(w, sample.Region.Stream, splitScreen);
    }
    int mPoolSize = 1 << 20;
    bool mOwnPool = false;
    std::string mStream;
    std::unique_ptr<LoadedTrackChunks> mLoaded;
};

std::unique_ptr<GameFileTest::HostDirectory> SectionLoading::sHost;
int SectionLoading::sStreams = 0;

} // namespace

TEST_F(SectionLoading, TexturesThenGeometryThenTheRestEachActivatedWithItsOwnBytes) {
    Region r = TwoCells({101, 102, 2501, 2401});
    for (int n : {101, 102, 2401, 2501, 2500})
        r.Add({n});
    Open(r);
    LoadAt(50, 50);
    ASSERT_EQ(gActivations.size(), 5u);
    for (const Activation &a : gActivations) {
        const int letter = a.Section / 100 + '@';
        const int phase = a.Section == 2500 || letter == 'Y' ? LOADING_TEXTURE_SECTIONS
                          : letter == 'X'                    ? LOADING_GEOMETRY_SECTIONS
                                                             : LOADING_REGULAR_SECTIONS;
        EXPECT_EQ(a.Phase, phase) << a.Section;
    }
    // The chunk loader saw each section's own tag, in activation order.
    EXPECT_EQ(gSeen.Loaded, ActivatedInOrder());
    for (int n : {101, 102, 2401, 2501, 2500})
        EXPECT_EQ(Status(n), TrackStreamingSection::ACTIVATED) << n;
    EXPECT_EQ(TheTrackStreamer.LoadingPhase, LOADING_IDLE);
    EXPECT_EQ(TheTrackStreamer.NumSectionsActivated, 5);
    EXPECT_FALSE(TheTrackStreamer.CurrentZoneFarLoad);
    EXPECT_FLOAT_EQ(TheTrackStreamer.LoadingBacklog, 0.0f);
}

TEST_F(SectionLoading, AtMostTwoReadsRunAndTheLowestPriorityLoadsFirst) {
    Region r = TwoCells({101, 102, 103, 104});
    r.Add({101, 4096, 3});
    r.Add({102, 4096, 1});
    r.Add({103, 4096, 4});
    r.Add({104, 4096, 2});
    Open(r);
    EXPECT_EQ(LoadAt(50, 50), 2);
    // Reads complete in the order they started, so activation follows priority.
    EXPECT_EQ(ActivatedInOrder(), (std::vector<int>{102, 104, 101, 103}));
}

TEST_F(SectionLoading, ABundleOfWantedUnloadedMembersIsOneReadAndItsMembersArriveInOrder) {
    Region r = TwoCells({101, 102, 103});
    for (int n : {101, 102, 103})
        r.Add({n, 1000 + 300 * (n - 100)});
    r.Bundle({101, 102, 103});
    Open(r);
    const int before = TheTrackStreamer.NumReadRequests;
    EXPECT_EQ(LoadAt(50, 50), 1);
    EXPECT_EQ(TheTrackStreamer.NumReadRequests - before, 1);
    EXPECT_EQ(ActivatedInOrder(), (std::vector<int>{101, 102, 103}));
    EXPECT_EQ(gSeen.Loaded, (std::vector<int>{101, 102, 103}));
    // Once loaded the sections no longer point at the bundle.
    EXPECT_EQ(TheTrackStreamer.FindSection(102)->pDiscBundle.get(), nullptr);
}

TEST_F(SectionLoading, ABundleWithALoadedMemberGoesSingly) {
    Region r = TwoCells({101});
    r.Visible.Drivables[1].Visible = {102, 101, 103};
    for (int n : {101, 102, 103})
        r.Add({n});
    r.Bundle({101, 102, 103});
    Open(r);
    LoadAt(50, 50); // A1: only 101 of the bundle is wanted
    EXPECT_EQ(Status(101), TrackStreamingSection::ACTIVATED);
    const int before = TheTrackStreamer.NumReadRequests;
    LoadAt(150, 50); // A2 wants all three, one of them already in
    EXPECT_EQ(TheTrackStreamer.NumReadRequests - before, 2);
    for (int n : {101, 102, 103})
        EXPECT_EQ(Status(n), TrackStreamingSection::ACTIVATED) << n;
}

TEST_F(SectionLoading, APackedSectionUnpacksIntoItsPlace) {
    Region r = TwoCells({101, 102});
    r.Add({101, 20000, 0, true});
    r.Add({102});
    ASSERT_LT(r.Sections[0].CompressedSize, r.Sections[0].Size);
    Open(r);
    LoadAt(50, 50);
    EXPECT_EQ(Status(101), TrackStreamingSection::ACTIVATED);
    const TrackStreamingSection *s = TheTrackStreamer.FindSection(101);
    const std::vector<uint8_t> want = SectionBytes({101, 20000});
    ASSERT_EQ(s->LoadedSize, static_cast<int>(want.size()));
    EXPECT_EQ(std::memcmp(s->pMemory.get(), want.data(), want.size()), 0);
}

TEST_F(SectionLoading, LeavingAZoneUnactivatesWhatIsNoLongerWantedAndTheNextPassFreesIt) {
    Region r = TwoCells({101, 102, 2501});
    for (int n : {101, 102, 109, 2501})
        r.Add({n});
    Open(r);
    LoadAt(50, 50);
    const int free = bCountFreeMemory(TrackStreamer::kPoolNumber);
    LoadAt(50, 1050); // A9 sees only itself
    EXPECT_EQ(Status(109), TrackStreamingSection::ACTIVATED);
    for (int n : {101, 102, 2501})
        EXPECT_EQ(Status(n), TrackStreamingSection::UNLOADED) << n;
    std::vector<int> unloaded = gSeen.Unloaded;
    std::sort(unloaded.begin(), unloaded.end());
    EXPECT_EQ(unloaded, (std::vector<int>{101, 102, 2501}));
    EXPECT_GT(bCountFreeMemory(TrackStreamer::kPoolNumber), free);
    EXPECT_EQ(TheTrackStreamer.NumSectionsLoaded, 1);
}

TEST_F(SectionLoading, DamagedStreamsFailTheirSectionWithOneMessageAndTheCycleEnds) {
    struct Case {
        const char *Name;
        int Damage; // 0 short file, 1 size past the stream's, 2 packed bytes damaged, 3 chunk damaged, 4 no
                    // file
        const char *Message;
        int Status; // of section 102 afterwards
    };
    const Case cases[] = {
        {"the stream ends inside the section", 0, "section S102: the read failed or came short",
         TrackStreamingSection::UNLOADED},
        {"the section runs past the stream's size", 1, "section S102: its bytes run past the stream's size",
         TrackStreamingSection::UNLOADED},
        {"packed bytes that do not unpack", 2, "section S102: its packed bytes do not unpack to its size",
         TrackStreamingSection::UNLOADED},
        {"a chunk running past its section", 3, "section S102: its chunks are refused",
         TrackStreamingSection::UNLOADED},
        {"no stream file", 4, "section S102: the read failed or came short", TrackStreamingSection::UNLOADED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        gSeen = {};
        Region r = TwoCells({101, 102});
        r.Add({101});
        // An unwanted section between them keeps the two reads apart.
        r.Add({109, 300000});
        r.Add({102, 8000, 0, c.Damage == 2});
        std::vector<uint8_t> stream = r.Stream;
        const trackw::Section &s = r.Sections[2];
        if (c.Damage == 0)
            stream.resize(static_cast<size_t>(s.FileOffset + s.CompressedSize / 2));
        if (c.Damage == 1)
            r.InfoSize = s.FileOffset + s.CompressedSize - 1;
        if (c.Damage == 2)
            for (int i = 40; i < s.CompressedSize; i += 3)
                stream[static_cast<size_t>(s.FileOffset + i)] ^= 0x5A;
        if (c.Damage == 3) {
            const uint32_t huge = 0x7FFFFFF0;
            std::memcpy(&stream[static_cast<size_t>(s.FileOffset + 4)], &huge, 4);
        }
        PrintCapture print;
        Open(r, &stream);
        if (c.Damage == 4)
            std::remove(StreamPath().c_str());
        LoadAt(50, 50);
        const std::string &out = print.Get();
        const size_t at = out.find(c.Message);
        EXPECT_NE(at, std::string::npos) << out;
        EXPECT_EQ(out.find(c.Message, at + 1), std::string::npos) << out;
        EXPECT_EQ(Status(102), c.Status);
        if (c.Damage == 4) {
            // Nothing of the stream can be read.
            EXPECT_NE(out.find("section S101: the read failed or came short"), std::string::npos) << out;
            EXPECT_TRUE(gSeen.Loaded.empty());
        } else {
            EXPECT_EQ(Status(101), TrackStreamingSection::ACTIVATED);
            EXPECT_EQ(gSeen.Loaded, (std::vector<int>{101}));
        }
        EXPECT_EQ(TheTrackStreamer.LoadingPhase, LOADING_IDLE);
        TheTrackStreamer.CloseRegion();
        mLoaded.reset();
        CloseHost();
    }
}

TEST_F(SectionLoading, WhatDoesNotFitIsJettisonedAndTheCycleStillEnds) {
    TheTrackStreamer.CloseMemoryPool();
    TheTrackStreamer.InitMemoryPool(64 * 1024);
    mOwnPool = true;
    Region r = TwoCells({101, 102, 2501});
    r.Add({101, 30000});
    r.Add({102, 30000, 5});
    r.Add({2501, 30000});
    Open(r);
    PrintCapture print;
    LoadAt(50, 50);
    TrackStreamer &t = TheTrackStreamer;
    EXPECT_TRUE(t.CurrentZoneOutOfMemory);
    EXPECT_GE(t.NumJettisonedSections + t.NumSectionsOutOfMemory, 1);
    EXPECT_LE(t.NumSectionsActivated, 2);
    EXPECT_GE(t.NumSectionsActivated, 1);
}

TEST_F(SectionLoading, JettisonWeightsFollowTheLetters) {
    Region r = TwoCells({101, 2501, 2500, 2590, 2401, 1101});
    for (int n : {101, 2501, 2500, 2590, 2401, 1101})
        r.Add({n});
    Open(r);
    TrackStreamer &t = TheTrackStreamer;
    const bVector3 at(50, 50, 0);
    t.SetStreamingPosition(0, &at);
    t.ServiceGameState();
    ASSERT_GE(t.NumCurrentStreamingSections, 6);
    // A-J first (100 + 10 x priority, +1 when not in), then Y1 (2, +1), then
    // the region textures 2500 and Y90 (1, +1); K11 never.
    std::vector<int> order;
    while (TrackStreamingSection *s = t.ChooseSectionToJettison()) {
        order.push_back(s->SectionNumber);
        ASSERT_TRUE(t.JettisonSection(s));
    }
    EXPECT_EQ(order, (std::vector<int>{101, 2501, 2401, 2500, 2590}));
    EXPECT_TRUE(t.IsSectionWanted(1101));
}

TEST_F(SectionLoading, ASixtyFifthJettisonAndASeventhLoadingCallbackAreRefused) {
    std::vector<int> seen;
    Region r = TwoCells({});
    for (int n = 1; n <= 70; ++n) {
        r.Visible.Drivables[0].Visible.push_back(100 + (n < 10 ? n : n + 100));
        r.Add({100 + (n < 10 ? n : n + 100), 256});
    }
    Open(r);
    TrackStreamer &t = TheTrackStreamer;
    const bVector3 at(50, 50, 0);
    t.SetStreamingPosition(0, &at);
    t.ServiceGameState();
    PrintCapture print;
    int jettisoned = 0;
    while (t.JettisonLeastImportantSection())
        ++jettisoned;
    EXPECT_EQ(jettisoned, TrackStreamer::kMaxJettisonedSections);
    EXPECT_NE(print.Get().find("a 65th jettison"), std::string::npos) << print.Get();
    int calls = 0;
    auto count = [](void *p) { ++*static_cast<int *>(p); };
    for (int i = 0; i < TrackStreamer::kMaxLoadingCallbacks; ++i)
        EXPECT_NE(t.SetLoadingCallback(count, &calls), nullptr);
    EXPECT_EQ(t.SetLoadingCallback(count, &calls), nullptr);
    EXPECT_NE(print.Get().find("a seventh loading callback is refused"), std::string::npos);
    t.FinishedLoading();
    ServiceResourceLoading();
    EXPECT_EQ(calls, TrackStreamer::kMaxLoadingCallbacks);
    EXPECT_NE(t.SetLoadingCallback(count, &calls), nullptr); // the records came back
    t.FinishedLoading();
    ServiceResourceLoading();
}

namespace {

// One frame of the scripted lap.
struct LapFrame {
    int Zone;
    int Phase;
    int Wanted;
    std::string States; // a letter per section: U A L R (reading) V (activated)
    float Backlog;
    int FreeNodes;
    bool Bar;
    bool Here;   // the section under the car is activated
    bool Ground; // the collision world has ground under the car
    bool operator==(const LapFrame &o) const {
        return Zone == o.Zone && Phase == o.Phase && Wanted == o.Wanted && States == o.States &&
               Backlog == o.Backlog && FreeNodes == o.FreeNodes && Bar == o.Bar && Here == o.Here &&
               Ground == o.Ground;
    }
};

// Round the sample region's lap at 60 units a second (1 unit a frame) at
// the road's height, the camera predicting from the car; each frame's reads
// complete before the next frame, so the trace depends on nothing but the
// data.
std::vector<LapFrame> DriveLap(const std::vector<trackgen::LapStep> &lap) {
    TrackStreamer &t = TheTrackStreamer;
    std::vector<LapFrame> trace;
    bVector3 at(lap[0].At.x, lap[0].At.y, lap[0].Height);
    t.SetStreamingPosition(0, &at);
    t.BlockUntilLoadingComplete();
    for (const trackgen::LapStep &step : lap) {
        at = bVector3(step.At.x, step.At.y, step.Height);
        const bVector3 dir(step.Heading.x, step.Heading.y, 0), vel(60 * dir.x, 60 * dir.y, 0);
        t.PredictStreamingPosition(0, &at, &vel, &dir, true);
        t.ServiceGameState();
        t.ServiceNonGameState();
        BlockWhileQueuedFileBusy();
        ServiceQueuedFiles();
        LapFrame frame{t.StreamingPositions[0].CurrentZone,
                       t.LoadingPhase,
                       t.NumCurrentStreamingSections,
                       "",
                       t.LoadingBacklog,
                       t.GetMemoryPool()->GetNumUnusedNodes(),
                       t.CheckLoadingBar(),
                       false,
                       false};
        for (int i = 0; i < t.NumTrackStreamingSections; ++i)
            frame.States += "UALRV"[t.pTrackStreamingSections[i].Status];
        const DrivableScenerySection *d = TheVisibleSectionManager.FindDrivableSection(&at);
        const TrackStreamingSection *s = d ? t.FindSection(d->SectionNumber) : nullptr;
        frame.Here = s && s->Status == TrackStreamingSection::ACTIVATED;
        // In the collision world's frame the track point (x, y) is (-y, height, x);
        // the ground a metre under the probe is the road at the lap's height.
        float h = 0;
        frame.Ground =
            WCollisionMgr(0).GetWorldHeightAtPoint(UMath::Vector3(-at.y, at.z + 1, at.x), h, nullptr) &&
            std::fabs(h - at.z) < 0.01f;
        trace.push_back(frame);
    }
    return trace;
}

} // namespace

TEST_F(SectionLoading, AScriptedLapOfTheSampleRegionNeverWaitsAndRunsTheSameTwice) {
    SampleRegion sample;
    ASSERT_NO_FATAL_FAILURE(StartSampleRegion(sample));
    std::vector<std::vector<LapFrame>> runs;
    for (int run = 0; run < 2; ++run) {
        OpenSampleRegion(sample);
        runs.push_back(DriveLap(trackgen::ScriptedLap(sample.Track)));
        TheTrackStreamer.CloseRegion();
        mLoaded.reset();
        CloseHost();
    }
    const std::vector<LapFrame> &lap = runs[0];
    const std::vector<trackgen::LapStep> steps = trackgen::ScriptedLap(sample.Track);
    ASSERT_EQ(lap.size(), steps.size());
    ASSERT_GT(lap.size(), 3800u) << "the circuit's lap, a step a metre";
    std::vector<int> zones;
    for (size_t f = 0; f < lap.size(); ++f) {
        EXPECT_TRUE(lap[f].Here) << "frame " << f;
        EXPECT_TRUE(lap[f].Ground) << "frame " << f;
        EXPECT_FALSE(lap[f].Bar) << "frame " << f;
        if (zones.empty() || zones.back() != lap[f].Zone)
            zones.push_back(lap[f].Zone);
    }
    // The zones are the cells the lap runs through, in its order, but for
    // the bridge: on its deck and ramps the car is in the deck's stacked
    // section (the one section of the region that is no cell).
    const trackw::GenerateGrid &g = sample.Track.Generate;
    std::set<int> cells;
    for (int c = 0; c < g.Cols * g.Rows; ++c)
        cells.insert(trackgen::DrivableNumber(c));
    int deck = 0;
    for (const trackw::VisibleDrivable &d : sample.Region.Visible.Drivables)
        deck = cells.count(d.Section) ? deck : d.Section;
    ASSERT_NE(deck, 0);
    std::vector<int> expected;
    for (const trackgen::LapStep &s : steps) {
        const int col = static_cast<int>(std::floor((s.At.x - g.MinX) / g.Cell)),
                  row = static_cast<int>(std::floor((s.At.y - g.MinY) / g.Cell));
        const int zone = s.Height > 0.5f ? deck : trackgen::DrivableNumber(row * g.Cols + col);
        if (expected.empty() || expected.back() != zone)
            expected.push_back(zone);
    }
    EXPECT_EQ(std::count(expected.begin(), expected.end(), deck), 1) << "the lap crosses the bridge once";
    EXPECT_EQ(zones, expected);
    EXPECT_TRUE(runs[0] == runs[1]);
}

// In split screen each player's sections are asked for by their
// two-player numbers: on the 64-cell circuit (its renumbered sections
// carried again under those numbers) both players' visible sections load
// and activate, one player at the start and the other on the bridge's deck,
// and none of the one-player sections the copies stand for is read.
TEST_F(SectionLoading, InSplitScreenBothPlayersSectionsOfTheCircuitActivate) {
    SampleRegion sample;
    ASSERT_NO_FATAL_FAILURE(StartSampleRegion(sample, 16 << 20));
    PrintCapture print;
    OpenSampleRegion(sample, true);
    TrackStreamer &t = TheTrackStreamer;
    const bVector3 at[2] = {bVector3(0, 0, 0), bVector3(700, 0, 6.2f)};
    t.SetStreamingPosition(0, &at[0]);
    t.SetStreamingPosition(1, &at[1]);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        t.ServiceGameState();
        t.ServiceNonGameState();
        ServiceQueuedFiles();
        if (t.IsLoadingInProgress())
            bThreadYield(1);
    } while (t.IsLoadingInProgress() && std::chrono::steady_clock::now() < until);
    ASSERT_FALSE(t.IsLoadingInProgress()) << "the cycle did not end";
    int renumbered = 0;
    for (int p = 0; p < 2; ++p) {
        const DrivableScenerySection *d = TheVisibleSectionManager.FindDrivableSection(&at[p]);
        ASSERT_NE(d, nullptr) << p;
        EXPECT_EQ(d->SectionNumber, p ? 802 : 301) << "the start's cell and the deck";
        for (int i = 0; i < d->NumVisibleSections; ++i) {
            const int one = d->VisibleSections()[i], two = Get2PlayerSectionNumber(one);
            SCOPED_TRACE(std::to_string(one) + " -> " + std::to_string(two));
            const TrackStreamingSection *s = t.FindSection(two);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->Status, TrackStreamingSection::ACTIVATED);
            if (two != one) {
                ++renumbered;
                EXPECT_EQ(Status(one), TrackStreamingSection::UNLOADED);
            }
        }
    }
    EXPECT_GT(renumbered, 0);
    EXPECT_EQ(print.Get().find("ERROR"), std::string::npos) << print.Get();
}

// Streamed in round the circuit's bridge, the drawn parts stand at their
// heights: the cell's grass a little under the roads, its roads, kerbs,
// walls and piers under the deck, the stacked section's deck and ramps up to
// 6 m with their walls over them; in the section's collision the deck is 6 m
// up over the start straight's road.
TEST_F(SectionLoading, TheCircuitsBridgeCellDrawsItsRoadOnTheGroundAndItsDeckOverIt) {
    SampleRegion sample;
    ASSERT_NO_FATAL_FAILURE(StartSampleRegion(sample, 16 << 20));
    OpenSampleRegion(sample);
    LoadAt(700, 0);
    ASSERT_EQ(Status(304), TrackStreamingSection::ACTIVATED);
    ASSERT_EQ(Status(802), TrackStreamingSection::ACTIVATED);
    ASSERT_EQ(Status(311), TrackStreamingSection::ACTIVATED);
    struct Case {
        const char *Solid;
        float MinZ, MaxZ;
    } cases[] = {
        {"L6R_A_C4_ROAD", -0.05f, -0.05f}, // the grass
        {"L6R_A_C4_TRACK", 0.0f, 5.8f},    // roads and kerbs on the ground, walls, the piers' tops
        {"L6R_A_H2_DECK", 0.0f, 7.2f},     // the ramps from the ground, the deck's walls' tops
        // C1's distant version, three cells west: its grass, and its asphalt only.
        {"L6R_A_C11_FAR", -0.05f, -0.05f},
        {"L6R_A_C11_TRACK", 0.0f, 0.0f},
    };
    for (const Case &c : cases) {
        const eSolid *s = eFindSolid(bStringHash(c.Solid));
        ASSERT_NE(s, nullptr) << c.Solid;
        EXPECT_NEAR(s->AABBMin[2], c.MinZ, 0.01f) << c.Solid;
        EXPECT_NEAR(s->AABBMax[2], c.MaxZ, 0.01f) << c.Solid;
    }
    float h = 0;
    WCollisionMgr mgr(0);
    ASSERT_TRUE(mgr.GetWorldHeightAtPoint(UMath::Vector3(0, 7, 700), h, nullptr));
    EXPECT_NEAR(h, 6.0f, 0.01f);
    ASSERT_TRUE(mgr.GetWorldHeightAtPoint(UMath::Vector3(0, 1, 700), h, nullptr));
    EXPECT_NEAR(h, 0.0f, 0.01f);
}

// The sample region's collision comes with its sections: the region keeps
// the map, the island and the box; each drivable section brings its ground
// and features when it activates and takes them when it leaves, and a
// section moved by hole filling keeps its collision at its new place.
TEST_F(SectionLoading, EachSampleSectionBringsItsCollisionPackAndTakesItAway) {
    SampleRegion sample;
    ASSERT_NO_FATAL_FAILURE(StartSampleRegion(sample));
    ASSERT_NE(WCollisionAssets::Pack(0), nullptr);
    WCollisionMgr mgr(0);
    float h = 5;
    const trackw::GenerateGrid &g = sample.Track.Generate;
    auto cellAt = [&](float x, float y) {
        return static_cast<int>(std::floor((y - g.MinY) / g.Cell)) * g.Cols +
               static_cast<int>(std::floor((x - g.MinX) / g.Cell));
    };
    // The cells within one of a cell (its near neighbours), by number.
    auto around = [&](int cell) {
        std::vector<int> out;
        for (int c = 0; c < g.Cols * g.Rows; ++c)
            if (std::abs(c % g.Cols - cell % g.Cols) <= 1 && std::abs(c / g.Cols - cell / g.Cols) <= 1)
                out.push_back(trackgen::DrivableNumber(c));
        return out;
    };
    // In the collision world's frame (track (x, y) is (-y, height, x)): the
    // road at the start, the ramp's middle (track (45, -20): half its rise),
    // grass two cells east of the start and grass two cells west of it.
    const UMath::Vector3 start(3, 1, 7), ramp(20, 3, 45), east(-100, 1, 600), west(0, 1, -500);
    const int startCell = cellAt(0, 0), westCell = cellAt(-500, 0);
    EXPECT_FALSE(mgr.GetWorldHeightAtPoint(start, h, nullptr));
    OpenSampleRegion(sample);
    auto packInSection = [](int number) {
        const WCollisionPack *pack = WCollisionAssets::Pack(number);
        const TrackStreamingSection *s = TheTrackStreamer.FindSection(number);
        if (!pack || !s || s->Status != TrackStreamingSection::ACTIVATED)
            return false;
        const uint8_t *at = reinterpret_cast<const uint8_t *>(pack->mCarpChunkHeader);
        const uint8_t *base = static_cast<const uint8_t *>(s->pMemory.get());
        return at >= base && at < base + s->LoadedSize;
    };

    // The start cell sees its neighbours near: their nine packs, in their
    // sections; a cell two away is seen only far and brings no ground.
    LoadAt(0, 0);
    for (int n : around(startCell))
        EXPECT_TRUE(packInSection(n)) << n;
    ASSERT_TRUE(mgr.GetWorldHeightAtPoint(start, h, nullptr));
    EXPECT_EQ(h, 0.0f);
    ASSERT_TRUE(mgr.GetWorldHeightAtPoint(ramp, h, nullptr));
    EXPECT_NEAR(h, 1.0f, 0.01f);
    EXPECT_EQ(WCollisionAssets::Pack(trackgen::DrivableNumber(cellAt(600, 100))), nullptr);
    EXPECT_FALSE(mgr.GetWorldHeightAtPoint(east, h, nullptr));

    // Two cells west the start's own cell is seen only far: its pack goes
    // with it, and the ground there comes.
    LoadAt(-500, 0);
    EXPECT_EQ(WCollisionAssets::Pack(trackgen::DrivableNumber(startCell)), nullptr);
    EXPECT_FALSE(mgr.GetWorldHeightAtPoint(start, h, nullptr));
    EXPECT_TRUE(packInSection(trackgen::DrivableNumber(westCell)));
    EXPECT_TRUE(mgr.GetWorldHeightAtPoint(west, h, nullptr));

    // Packing the pool moves activated sections through their loaders: their
    // packs follow and the ground is still found.
    const std::vector<int> kept = around(westCell);
    std::vector<const void *> was;
    for (int n : kept)
        was.push_back(WCollisionAssets::Pack(n) ? WCollisionAssets::Pack(n)->mCarpChunkHeader : nullptr);
    TheTrackStreamer.NumSectionsMoved = 0;
    ASSERT_TRUE(TheTrackStreamer.MakeSpaceInPool(TheTrackStreamer.GetMemoryPool()->GetAmountFree(), true,
                                                 FORCE_DEFRAG_TOP));
    EXPECT_GT(TheTrackStreamer.NumSectionsMoved, 0);
    EXPECT_EQ(TheTrackStreamer.GetMemoryPool()->GetLargestFreeBlock(),
              TheTrackStreamer.GetMemoryPool()->GetAmountFree());
    int moved = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_TRUE(packInSection(kept[i])) << kept[i];
        const WCollisionPack *pack = WCollisionAssets::Pack(kept[i]);
        moved += pack && pack->mCarpChunkHeader != was[i];
    }
    EXPECT_GT(moved, 0) << "no drivable section moved";
    EXPECT_TRUE(mgr.GetWorldHeightAtPoint(west, h, nullptr));
    TheTrackStreamer.NumSectionsMoved = 0;

    // Closing the region takes every streamed pack; section 0's stays with the world.
    TheTrackStreamer.CloseRegion();
    for (int c = 0; c < g.Cols * g.Rows; ++c)
        EXPECT_EQ(WCollisionAssets::Pack(trackgen::DrivableNumber(c)), nullptr);
    EXPECT_NE(WCollisionAssets::Pack(0), nullptr);
    EXPECT_FALSE(mgr.GetWorldHeightAtPoint(start, h, nullptr));
}

namespace {

// Sections placed by hand in the pool at given offsets from its start (in
// 128-byte units), LOADED (or ACTIVATED through their chunks), each filled
// with its own bytes; no loading cycle runs.
struct Placed {
    int Number;
    int At; // units from the pool's start
    bool Activated = false;
};

uint32_t Crc(const TrackStreamingSection *s) {
    return bCalculateCrc32(s->pMemory.get(), s->LoadedSize, 0);
}

} // namespace

class HoleFilling : public SectionLoading {
protected:
    // Nothing is read: no host directory (and no file system) is needed.
    static void SetUpTestSuite() {}
    static void TearDownTestSuite() {}
    // `unplaced` sections join the region without being placed.
    void Place(const std::vector<Placed> &placed, int bytes = 4096,
               const std::vector<TestSection> &unplaced = {}) {
        Region r = TwoCells({});
        for (const Placed &p : placed) {
            r.Add({p.Number, bytes});
            r.Visible.Drivables[0].Visible.push_back(p.Number);
        }
        for (const TestSection &u : unplaced)
            r.Add(u);
        Open(r);
        TrackStreamer &t = TheTrackStreamer;
        TSMemoryPool &pool = *t.GetMemoryPool();
        const int base = pool.GetBottomAddress();
        for (const Placed &p : placed) {
            TrackStreamingSection *s = t.FindSection(p.Number);
            ASSERT_NE(s, nullptr);
            const TSMemoryNode::DefragParams dp = {false, true, nullptr, s->Size, s};
            const int a = pool.Malloc(s->Size, &dp, s->SectionName, false, false, base + p.At * 128);
            ASSERT_EQ(a, base + p.At * 128) << p.Number;
            s->pMemory.set(bGetArenaBase() + a);
            const std::vector<uint8_t> data = SectionBytes({p.Number, bytes});
            std::memcpy(s->pMemory.get(), data.data(), data.size());
            s->LoadedSize = s->Size;
            s->Status = TrackStreamingSection::LOADED;
            ++t.NumSectionsLoaded;
            if (p.Activated)
                t.ActivateSection(s);
            mCrc.push_back(Crc(s));
        }
    }
    // Every placed section still holds its bytes at its (new) address.
    void ExpectIntact(const std::vector<Placed> &placed) {
        for (size_t i = 0; i < placed.size(); ++i) {
            const TrackStreamingSection *s = TheTrackStreamer.FindSection(placed[i].Number);
            EXPECT_EQ(Crc(s), mCrc[i]) << placed[i].Number;
            EXPECT_EQ(TheTrackStreamer.GetMemoryPool()->FindNode(s->pMemory.get())->DParams.pSection, s);
        }
    }
    std::vector<uint32_t> mCrc;
};

TEST_F(HoleFilling, EachFillerMethodMergesTheHolesAndKeepsTheSectionsBytes) {
    // 4096 + 8 bytes take 33 units; holes of 10, 40 and 20 units between them.
    const std::vector<Placed> placed = {{101, 10}, {102, 83}, {103, 136}};
    struct Case {
        int Method;
        bool Moves;
    } cases[] = {{0, true}, {1, true}, {3, true}, {4, true}, {5, true}, {6, true}, {2, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Method);
        mCrc.clear();
        Place(placed);
        TSMemoryPool &pool = *TheTrackStreamer.GetMemoryPool();
        const int before = pool.GetLargestFreeBlock();
        TheTrackStreamer.NumSectionsMoved = 0;
        ForceHoleFillerMethod = c.Method;
        const bool moved = TheTrackStreamer.DoHoleFilling(0x7FFFFFFF);
        ForceHoleFillerMethod = -1;
        EXPECT_EQ(moved, c.Moves);
        if (c.Moves) {
            EXPECT_GT(pool.GetLargestFreeBlock(), before);
            EXPECT_GT(TheTrackStreamer.NumSectionsMoved, 0);
        }
        if (c.Method <= 1) { // packed to one end: one free block is left
            EXPECT_EQ(pool.GetLargestFreeBlock(), pool.GetAmountFree());
        }
        ExpectIntact(placed);
        TheTrackStreamer.NumSectionsMoved = 0;
        TheTrackStreamer.CloseRegion();
        mLoaded.reset();
        CloseHost();
    }
}

// Window merging: the two holes round the window whose blocks all fit in
// holes outside it become one when its largest block moves out.
TEST_F(HoleFilling, WindowMergingMovesTheWindowsBlockToTheFirstHoleOutsideThatHoldsIt) {
    // Blocks of 33 units; holes of 10, 40 and 20 units and the rest of the
    // pool (40 units, or none).
    const std::vector<Placed> placed = {{101, 10}, {102, 83}, {103, 136}};
    struct Case {
        const char *What;
        int PoolUnits;
        int Target; // units of free block wanted
        bool Moves;
        int MovedTo; // units: where 101 ends up (-1: stays)
    } cases[] = {
        // The first window (holes 10 and 40) qualifies: 101 goes to the top of
        // the first outside hole that holds it, the rest of the pool.
        {"room below", 209, 83, true, 169},
        // Nowhere outside a window holds one of its blocks: no window qualifies.
        {"no room outside", 189, 83, false, -1},
    };
    ASSERT_TRUE(mOwnPool);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        mCrc.clear();
        TheTrackStreamer.CloseMemoryPool();
        TheTrackStreamer.InitMemoryPool(c.PoolUnits * 128);
        Place(placed);
        TSMemoryPool &pool = *TheTrackStreamer.GetMemoryPool();
        const int base = pool.GetBottomAddress();
        TheTrackStreamer.NumSectionsMoved = 0;
        ForceHoleFillerMethod = 2;
        const bool moved = TheTrackStreamer.DoHoleFilling(c.Target * 128);
        ForceHoleFillerMethod = -1;
        EXPECT_EQ(moved, c.Moves);
        const TrackStreamingSection *s = TheTrackStreamer.FindSection(101);
        const int at =
            static_cast<int>(static_cast<uint8_t *>(s->pMemory.get()) - bGetArenaBase() - base) / 128;
        EXPECT_EQ(at, c.MovedTo < 0 ? 10 : c.MovedTo);
        EXPECT_EQ(TheTrackStreamer.NumSectionsMoved, c.Moves ? 1 : 0);
        if (c.Moves) {
            EXPECT_GE(pool.GetLargestFreeBlock(), c.Target * 128);
        }
        ExpectIntact(placed);
        TheTrackStreamer.NumSectionsMoved = 0;
        TheTrackStreamer.CloseRegion();
        mLoaded.reset();
        CloseHost();
    }
    TheTrackStreamer.CloseMemoryPool();
    TheTrackStreamer.InitMemoryPool(mPoolSize);
}

TEST_F(HoleFilling, ActivatedSectionsMoveThroughTheirLoadersAndLentBlocksThroughTheirMover) {
    const std::vector<Placed> placed = {{101, 40, true}, {102, 100}};
    Place(placed);
    TrackStreamer &t = TheTrackStreamer;
    // A movable lent block at the top, a hole below it.
    void *lent = t.AllocateUserMemory(1000, "lent", 0);
    ASSERT_TRUE(t.IsUserMemory(lent));
    static int sMoves;
    static void *sTo;
    sMoves = 0;
    t.SetUserMemoryIsDefragmentable(lent, [](void *to, void *from, int size) {
        ++sMoves;
        sTo = to;
        std::memmove(to, from, static_cast<size_t>(size));
    });
    std::memset(lent, 0x5C, 1000);
    t.SetUserMemoryIsLoaded(lent);
    gSeen = {};
    ASSERT_TRUE(t.MakeSpaceInPool(1, true, FORCE_DEFRAG_TOP)); // packs toward the bottom
    ExpectIntact(placed);
    // The activated section left its loaders and came back at its new place.
    EXPECT_EQ(gSeen.Unloaded, (std::vector<int>{101}));
    EXPECT_EQ(gSeen.Loaded, (std::vector<int>{101}));
    EXPECT_EQ(sMoves, 1);
    ASSERT_NE(sTo, nullptr);
    EXPECT_EQ(static_cast<uint8_t *>(sTo)[999], 0x5C);
    EXPECT_EQ(t.GetMemoryPool()->GetLargestFreeBlock(), t.GetMemoryPool()->GetAmountFree());
    t.FreeUserMemory(sTo);
}

TEST_F(HoleFilling, AnUnmovableLentBlockBetweenHolesStopsHoleFilling) {
    const std::vector<Placed> placed = {{101, 100}};
    Place(placed);
    TrackStreamer &t = TheTrackStreamer;
    // Taken from the top, then the block above it freed: free memory on both sides.
    void *first = t.AllocateUserMemory(128 * 20, "first", 0);
    void *pinned = t.AllocateUserMemory(1000, "pinned", 0);
    t.FreeUserMemory(first);
    ForceHoleFillerMethod = 0;
    EXPECT_FALSE(t.DoHoleFilling(0x7FFFFFFF));
    ForceHoleFillerMethod = -1;
    ExpectIntact(placed);
    t.FreeUserMemory(pinned);
}

// The memory pass ends after a hole filling that moved 16 sections or more
// while its sections still do not fit; the next service's pass goes on and
// finishes the phase. Seventeen wanted sections, each with a hole too small
// for any of them below it, must all slide to merge the free memory; a
// wanted section larger than all of it cannot fit, and none of these
// letters can be jettisoned.
TEST_F(HoleFilling, SeventeenMovesSpreadOverTwoServices) {
    std::vector<Placed> placed;
    std::vector<int> wanted;
    for (int i = 0; i < 17; ++i) {
        placed.push_back({1101 + i, 2 + 35 * i});
        wanted.push_back(1101 + i);
    }
    wanted.push_back(1130);
    ASSERT_TRUE(mOwnPool);
    TheTrackStreamer.CloseMemoryPool();
    TheTrackStreamer.InitMemoryPool(600 * 128);
    Place(placed, 4096, {{1130, 8000}});
    TrackStreamer &t = TheTrackStreamer;
    TSMemoryPool &pool = *t.GetMemoryPool();
    t.AddCurrentStreamingSections(wanted.data(), static_cast<int>(wanted.size()), 0);
    t.LoadingPhase = ALLOCATING_REGULAR_SECTIONS;
    const int free = pool.GetAmountFree();
    ASSERT_LT(pool.GetLargestFreeBlock(), 4096);

    // First service: all seventeen slide down, then the pass stops.
    EXPECT_FALSE(t.HandleMemoryAllocation());
    EXPECT_EQ(t.NumSectionsMoved, 17);
    EXPECT_EQ(pool.GetLargestFreeBlock(), free);
    EXPECT_EQ(Status(1130), TrackStreamingSection::UNLOADED);
    ExpectIntact(placed);
    // Back to back, in their order.
    for (int i = 1; i < 17; ++i) {
        const TrackStreamingSection *a = t.FindSection(1100 + i), *b = t.FindSection(1101 + i);
        EXPECT_EQ(static_cast<uint8_t *>(b->pMemory.get()) - static_cast<uint8_t *>(a->pMemory.get()),
                  33 * 128)
            << b->SectionNumber;
        EXPECT_EQ(b->Status, TrackStreamingSection::LOADED);
    }

    // Second service: nothing left to move or jettison; the pass ends with
    // the section that cannot fit counted out of memory.
    EXPECT_TRUE(t.HandleMemoryAllocation());
    EXPECT_EQ(t.NumSectionsMoved, 0);
    EXPECT_TRUE(t.CurrentZoneOutOfMemory);
    EXPECT_EQ(t.NumSectionsOutOfMemory, 1);
    EXPECT_EQ(Status(1130), TrackStreamingSection::UNLOADED);
    ExpectIntact(placed);
    t.LoadingPhase = LOADING_IDLE;
    t.CloseRegion();
    mLoaded.reset();
    TheTrackStreamer.CloseMemoryPool();
    TheTrackStreamer.InitMemoryPool(mPoolSize);
}
