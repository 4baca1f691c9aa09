// Input recording end to end: pad and keyboard actions captured by input
// recording into its log, then replayed from the log file with the devices
// not read, arrive in the same queues in the same frames.

#include "Input/DeviceFixture.hpp"

#include "Misc/AttribAllocator.hpp"
#include "Misc/AttribAsset.hpp"
#include "Misc/Ridero.hpp"
#include "tools/lib/VaultPackWriter.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace {

std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One frame's actions of one queue.
using FrameActions = std::vector<ActionData>;

class InputReplay : public DeviceFixture {
protected:
    static void SetUpTestSuite() { AttribAlloc::Init(); }

    void SetUp() override {
        DeviceFixture::SetUp();
        char pattern[] = "/tmp/tw-inputreplay-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mDir = pattern;
        LoadSampleDatabase();
    }
    void TearDown() override {
        mQueues.clear();
        Ridero::StopCapturing();
        Ridero::StopReplaying();
        DeviceFixture::TearDown();
        if (gDatabaseVault) {
            gDatabaseVault->Clean();
            gDatabaseVault->Deinitialize();
            if (Attrib::Database::sThis)
                Attrib::Database::sThis->CollectGarbage();
            gDatabaseVault->Release();
            gDatabaseVault = nullptr;
            RemoveDepFile("db.bin");
            RemoveVault("db.vlt");
            if (Attrib::Database::sThis)
                Attrib::Database::sThis->CollectGarbage();
        }
        if (mDbData)
            bFree(mDbData);
        std::remove((mDir + "/CaptureRidero.jlg").c_str());
        std::remove((mDir + "/ReplayRidero.jlg").c_str());
        std::remove(mDir.c_str());
    }

    // The sample disc's database, built from its description in data/.
    void LoadSampleDatabase() {
        const char *source = std::getenv("TW_SOURCE_DIR");
        ASSERT_NE(source, nullptr) << "TW_SOURCE_DIR is not set";
        const std::string path = std::string(source) + "/data/GLOBAL/ATTRIBUTES.vaults";
        const std::string text = ReadText(path);
        ASSERT_FALSE(text.empty()) << path;
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(WriteVaultPack({text}, bytes, error)) << error;
        void *pack = bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(64));
        std::memcpy(pack, bytes.data(), bytes.size());
        gDatabaseVault = InitializeSingleAttributeVault(pack, static_cast<uint32_t>(bytes.size()), "db",
                                                        &mDbData, 0, true, "ATTRIBUTES.vaults");
        bFree(pack);
        ASSERT_NE(gDatabaseVault, nullptr);
    }

    // The queues of one run, made in the same order each time so that they
    // get the same recording ids: the driving player and the heads-up display.
    void MakeQueues() {
        mQueues.clear();
        mQueues.push_back(std::make_unique<ActionQueue>(0, 0xFB4FDD40u, "InputPlayer", false)); // config1
        mQueues.push_back(std::make_unique<ActionQueue>(0, 0x26190AC6u, "FEngHud", false));     // hud
        for (auto &q : mQueues) {
            ASSERT_NE(q->GetMappings(), nullptr) << q->GetName();
        }
    }

    std::vector<FrameActions> DrainAll() {
        std::vector<FrameActions> out;
        for (auto &q : mQueues) {
            out.push_back(Drain(*q));
        }
        return out;
    }

    void Key(SDL_Scancode code, bool down) {
        SDL_Event e;
        SDL_zero(e);
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    std::string mDir;
    void *mDbData = nullptr;
    std::vector<std::unique_ptr<ActionQueue>> mQueues;
};

} // namespace

TEST_F(InputReplay, CapturedPadActionsReplayFromTheLog) {
    SDL_Joystick *pad = AttachPad();
    StartInput();
    ASSERT_TRUE(input_connected[0]);
    MakeQueues();
    Frames(2);
    DrainAll();

    // What the player does, frame by frame.
    const std::function<void()> script[] = {
        [] {},
        [&] { SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1); },
        [&] { SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -32768); },
        [&] { SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0); },
        [&] {
            SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
        },
        [&] { Key(SDL_SCANCODE_UP, true); },
        [&] { Key(SDL_SCANCODE_UP, false); },
        [] {},
    };
    const size_t numFrames = std::size(script);

    ASSERT_TRUE(Ridero::StartCapturing(mDir.c_str()));
    std::vector<std::vector<FrameActions>> live;
    for (size_t f = 0; f < numFrames; ++f) {
        script[f]();
        Frames(1);
        live.push_back(DrainAll());
    }
    Ridero::StopCapturing();
    Ridero::Save();

    // The run did produce the mapped actions, so the replay has something to show.
    EXPECT_TRUE(Has(live[1][0], GAMEACTION_NOS));
    EXPECT_TRUE(Has(live[1][1], FRONTENDACTION_ACCEPT));
    EXPECT_TRUE(Has(live[2][0], GAMEACTION_STEERLEFT));
    EXPECT_TRUE(Has(live[2][1], FRONTENDACTION_LEFT));
    EXPECT_TRUE(Has(live[3][0], GAMEACTION_GAS));
    EXPECT_TRUE(Has(live[5][1], FRONTENDACTION_UP));
    EXPECT_TRUE(live[0][0].empty() && live[0][1].empty()) << "nothing happens in the first frame";
    const std::vector<uint8_t> log = [&] {
        std::ifstream in(mDir + "/ReplayRidero.jlg", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    ASSERT_FALSE(log.empty());
    for (size_t i = 0; i < log.size();) {
        RideroBufferEntry e;
        int n = GetEntry(&e, log.data() + i, static_cast<int>(log.size() - i));
        ASSERT_GT(n, 0) << "entry at " << i;
        EXPECT_EQ(e.ChannelNumber, RIDERO_CHANNEL_JOYEVENTS) << "only actions are logged";
        i += static_cast<size_t>(n);
    }

    // A new run of the queues, the pad gone and the keyboard quiet: only the log speaks.
    Detach(pad);
    MakeQueues();
    ASSERT_TRUE(Ridero::StartReplaying(mDir.c_str()));
    for (size_t f = 0; f < numFrames; ++f) {
        Frames(1);
        std::vector<FrameActions> got = DrainAll();
        for (size_t q = 0; q < got.size(); ++q) {
            const FrameActions &want = live[f][q];
            ASSERT_EQ(got[q].size(), want.size()) << "frame " << f << " queue " << mQueues[q]->GetName();
            for (size_t i = 0; i < want.size(); ++i) {
                EXPECT_EQ(got[q][i].id, want[i].id) << "frame " << f << " action " << i;
                EXPECT_EQ(got[q][i].slot, want[i].slot);
                EXPECT_EQ(std::memcmp(&got[q][i].data, &want[i].data, sizeof(float)), 0)
                    << "frame " << f << " action " << i << ": " << got[q][i].data << " vs " << want[i].data;
            }
        }
    }
    EXPECT_TRUE(Ridero::IsReplaying());
    // Past the end of the log the replay stops and the devices are read again.
    Frames(1);
    EXPECT_FALSE(Ridero::IsReplaying());
}
