// The snapshot mixer over a prepared map: which snapshot's level a channel
// takes, how it glides there, timed snapshots and the level the channel's
// copies then read.

#include "MixerSupport.hpp"

#include "QivXSound/Dynamic_Mixer/JyxMixShape.hpp"
#include "QivXSound/Dynamic_Mixer/SnapshotMixer.hpp"

#include <cstring>

using namespace MixerTest;

namespace {

// Snapshot data: `levels[s][c]` (and priorities) for the main state's
// master channels c, each gliding over `attack` seconds.
struct Snapshots {
    Snapshots(int snapshots, int channels) : words(4 + 4 * snapshots * channels) {
        Tarvel::SnapshotHdr h{snapshots, channels, {0, 0}};
        std::memcpy(words.data(), &h, sizeof(h));
        this->channels = channels;
    }
    void Set(int s, int c, int level, int priority, float attack) {
        Tarvel::SnapshotChannelData r{
            0u << 8, static_cast<uint32_t>(priority) << 16 | static_cast<uint16_t>(level), attack, 0};
        std::memcpy(&words[4 + 4 * (s * channels + c)], &r, sizeof(r));
    }
    std::vector<int32_t> words;
    int channels;
};

const char *kTwoChannels = R"(map 0
states 1
state main
master a object SFXObj_FEHUD level -200 presets VOL 1
master b object SFXObj_FEHUD level 0 presets VOL 2
)";

TEST(SnapshotMixer, TheLowestLevelWinsUnlessAnOverridingOneIsSet) {
    struct Case {
        int priorityOfLouder;
        int expected;
    } const cases[] = {{0, -900}, {1, -300}};
    for (const Case &c : cases) {
        Rig rig(kTwoChannels);
        rig.Install();
        Snapshots data(2, 2);
        data.Set(0, 0, -300, c.priorityOfLouder, 0.0f);
        data.Set(1, 0, -900, 0, 0.0f);
        data.Set(0, 1, 0, 0, 0.0f);
        data.Set(1, 1, 0, 0, 0.0f);
        ASSERT_EQ(rig.mixer.InitSnapshots(data.words.data()), 1);
        Tarvel::SnapshotMixer *mixer = rig.mixer.mpSnapshot;
        ASSERT_NE(mixer->GetChannel(0)->mpChProc, nullptr) << "attached to master channel a";
        EXPECT_EQ(mixer->GetChannel(0)->mi16TarvelVolume, -200);
        rig.mixer.SetSnapshot(0, true);
        rig.mixer.SetSnapshot(1, true);
        rig.mixer.Frames(2);
        EXPECT_EQ(mixer->GetChannel(0)->mi16SnapshotVolume, c.expected) << c.priorityOfLouder;
        // The base level and the offset reach the channel's output in the same frame.
        Tarvel::DMixIO *hud = rig.mixer.Record("SFXObj_FEHUD");
        ASSERT_NE(hud, nullptr);
        EXPECT_EQ(Mixer::Raw(hud, 1), JyxMixShape::GetQ15FromHundredthsdB(-200 + c.expected));
        EXPECT_EQ(Mixer::Raw(hud, 2), 32767);
    }
}

TEST(SnapshotMixer, AGlideEndsExactlyAndATimedSnapshotSwitchesItselfOff) {
    Rig rig(kTwoChannels);
    rig.Install();
    Snapshots data(1, 2);
    data.Set(0, 0, -600, 0, 0.5f);
    data.Set(0, 1, -100, 0, 0.0f);
    ASSERT_EQ(rig.mixer.InitSnapshots(data.words.data()), 1);
    Tarvel::SnapshotMixer *mixer = rig.mixer.mpSnapshot;
    rig.mixer.SetSnapshotTimed(0, 2.0f);
    const float step = 1.0f / 30.0f;
    rig.mixer.Frames(1, step); // selects the targets
    int previous = 0;
    bool falling = true;
    for (int i = 0; i < 20; ++i) {
        rig.mixer.Frames(1, step);
        falling &= mixer->GetChannel(0)->mi16SnapshotVolume <= previous;
        previous = mixer->GetChannel(0)->mi16SnapshotVolume;
    }
    EXPECT_TRUE(falling);
    EXPECT_EQ(mixer->GetChannel(0)->mi16SnapshotVolume, -600);
    EXPECT_EQ(mixer->GetChannel(0)->mpCurrentTarget, nullptr) << "the glide is over";
    EXPECT_EQ(mixer->GetChannel(1)->mi16SnapshotVolume, -100);
    // Two seconds after it was set, the snapshot is off; the offsets stay.
    EXPECT_TRUE(mixer->IsSnapshotActive(0));
    rig.mixer.Frames(60 - 21 - 1, step);
    EXPECT_TRUE(mixer->IsSnapshotActive(0));
    rig.mixer.Frames(2, step);
    EXPECT_FALSE(mixer->IsSnapshotActive(0));
    rig.mixer.Frames(3, step);
    EXPECT_EQ(mixer->GetChannel(0)->mi16SnapshotVolume, -600);
    // Gone with the map, the mixer is idle again.
    rig.mixer.DestroyMap();
    EXPECT_EQ(mixer->meState, Tarvel::SnapshotMixer::E_STATE_NOT_INITIALISED);
    EXPECT_EQ(mixer->GetNumChannels(), 0);
    rig.mixer.Frames(1, step);
}

TEST(SnapshotMixer, IdleWithoutDataAndRefusesEmptyData) {
    Rig rig(kTwoChannels);
    rig.Install();
    rig.mixer.SetSnapshot(0, true);
    rig.mixer.SetSnapshotTimed(3, 1.0f);
    rig.mixer.Frames(2);
    EXPECT_EQ(rig.mixer.mpSnapshot->meState, Tarvel::SnapshotMixer::E_STATE_NOT_INITIALISED);
    Snapshots none(0, 2);
    EXPECT_EQ(rig.mixer.InitSnapshots(none.words.data()), 0);
    EXPECT_EQ(rig.mixer.InitSnapshots(nullptr), 0);
    Tarvel::DMixIO *hud = rig.mixer.Record("SFXObj_FEHUD");
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(Mixer::Raw(hud, 1), JyxMixShape::GetQ15FromHundredthsdB(-200));
}

} // namespace
