// The banners over their sample packages: display lengths from the text,
// the music banner's own 4 s, the queue of 100, the icon cycle, the size
// messages and the help button, and the song handed over from another
// thread reaching the banner on the front end's tick.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Ingame/FeChyron.hpp"
#include "Frontend/MenuScreens/Ingame/FeMusicChyron.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Timer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>
#include <string>

namespace {

using namespace Controls;

bool Has(const std::vector<unsigned> &v, unsigned x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

// The clock, the game flow state and the music banner's two flags are process-wide, so the fixture
// saves or resets them around each test. A flag left set would make the next test start with a
// banner already showing or being dismissed.
class Chyrons : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        mKeptTimer = RealTimer;
        mKeptState = TheGameFlowManager.CurrentGameFlowState;
        // The clock counts 4000 units a second, the rate Tick uses with its 4 units a millisecond,
        // so every test starts at 100 s.
        RealTimer = Timer(4000 * 100);
        InFrontEnd(true);
        FeMusicChyron::Initialize();
        FeMusicChyron::sShowingMusicChyron = false;
        FeMusicChyron::sDismissMusicChyron = false;
        ASSERT_TRUE(mRig.AddSample("QIV_TUNQ.fng"));
        ASSERT_TRUE(mRig.AddSample("FeChyron.fng"));
        mRig.TakeQueuedCommands();
    }
    void TearDown() override {
        RealTimer = mKeptTimer;
        // InFrontEnd restores the flag published to the music banner, but it can only write the
        // front-end or racing state. The exact saved state is therefore written back after it.
        InFrontEnd(mKeptState == GAMEFLOW_STATE_IN_FRONTEND);
        TheGameFlowManager.CurrentGameFlowState = mKeptState;
        FeMusicChyron::sShowingMusicChyron = false;
        FeMusicChyron::sDismissMusicChyron = false;
        EventSys::Flush(0);
        EventSys::ClearQueues(-1);
    }
    // Sets the game flow state and the flag published to FeMusicChyron together, so that code
    // reading either one gets the same answer.
    static void InFrontEnd(bool in) {
        TheGameFlowManager.CurrentGameFlowState = in ? GAMEFLOW_STATE_IN_FRONTEND : GAMEFLOW_STATE_RACING;
        FeMusicChyron::PublishInFrontEnd(in);
    }
    // Moves the clock before sending the tick, so the banner sees the new time: 16 ms adds 64
    // units. Time passes for a banner only through this call.
    static void Tick(FeChyronBase &screen, int ms) {
        RealTimer = Timer(RealTimer.PackedTime + ms * 4);
        screen.NotificationMessage(FeChyronBase::kTick, nullptr, 0, 0);
    }
    Rig mRig;
    Timer mKeptTimer;
    GameFlowState mKeptState = GAMEFLOW_STATE_NONE;
};

TEST_F(Chyrons, DisplayLengthsComeFromTheTextAndTheSongBannerGoesAtFourSeconds) {
    ASSERT_NE(mRig.Push("FeChyron.fng"), nullptr);
    auto *note = dynamic_cast<FeChyron *>(mRig.Screen("FeChyron.fng"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(reinterpret_cast<unsigned char *>(note), FeChyron::ChyronScreenPtr) << "built in its block";
    note->QueueMessage("twenty characters ok", CHYRON_MESSAGE, 3, false);
    ASSERT_NE(note->FirstQueued(), nullptr);
    EXPECT_FLOAT_EQ(note->FirstQueued()->DisplayLength, 9.0f);
    mRig.TakePackageMessages();
    Tick(*note, 16);
    EXPECT_TRUE(note->mShowingChyron) << "in the front end a banner shows at once";
    EXPECT_EQ(TextOf("FeChyron.fng", FeChyronBase::kTextObject), "twenty characters ok");
    // The banner appeared on the 16 ms tick. This tick is 8.9 s after that and the one below is
    // 9.1 s after it, so the two enclose the 9.0 s limit.
    Tick(*note, 8900);
    EXPECT_TRUE(note->mShowingChyron);
    // Taking the messages empties the record, so the hide message found below can only come from
    // the next tick.
    mRig.TakePackageMessages();
    Tick(*note, 200);
    EXPECT_FALSE(note->mShowingChyron) << "out after 9.0 s";
    EXPECT_TRUE(Has(mRig.TakePackageMessages(), FeChyronBase::kHideMessage));

    ASSERT_NE(mRig.Push("QIV_TUNQ.fng"), nullptr);
    auto *music = dynamic_cast<FeMusicChyron *>(mRig.Screen("QIV_TUNQ.fng"));
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(reinterpret_cast<unsigned char *>(music), FeMusicChyron::MusicChyronScreenPtr);
    // The static call only hands the song over. The banner takes it on its next tick and, in the
    // front end, shows it on that same tick.
    FeMusicChyron::QueueChyronMessage("twenty characters ok", "The Gears", "Redline");
    Tick(*music, 16);
    ASSERT_TRUE(music->mShowingChyron);
    EXPECT_TRUE(FeMusicChyron::sShowingMusicChyron.load());
    EXPECT_EQ(TextOf("QIV_TUNQ.fng", FeMusicChyron::kArtistName), "The Gears");
    EXPECT_EQ(TextOf("QIV_TUNQ.fng", FeMusicChyron::kAlbumName), "Redline");
    Tick(*music, 3900);
    EXPECT_TRUE(music->mShowingChyron);
    Tick(*music, 200);
    EXPECT_FALSE(music->mShowingChyron) << "the song's banner is out at 4.0 s though its text asks 9.0 s";
    EXPECT_FALSE(FeMusicChyron::sShowingMusicChyron.load());
}

// The notification banner as its package plays it: off the screen at
// first; shown, its box and its text slide in at the top right, the text
// on the box; the hide takes both off again, and the icon group's hide
// takes the shown icon.
TEST_F(Chyrons, TheNotificationBannerSlidesInAtTheTopRightAndOutWithItsText) {
    ASSERT_NE(mRig.Push("FeChyron.fng"), nullptr);
    auto *note = dynamic_cast<FeChyron *>(mRig.Screen("FeChyron.fng"));
    ASSERT_NE(note, nullptr);
    FEObject *box = FE::Object::FindObject("FeChyron.fng", FeChyronBase::kBanner);
    FEObject *text = FE::Object::FindObject("FeChyron.fng", FeChyronBase::kTextObject);
    FEObject *icon = FE::Object::FindObject("FeChyron.fng", FEHashUpper("Chyron_Message_Icon"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(icon, nullptr);
    // Servicing first delivers what the banner has sent, then thirty updates of 20 carry the
    // scripts 600 forward, enough for a slide to finish before positions are read.
    auto run = [&] {
        mRig.Service();
        for (int i = 0; i < 30; ++i)
            mRig.mEngine.Update(20, 0);
        mRig.Service();
    };
    // On the 640 x 480 screen, (0, 0) its centre and y growing down.
    auto shown = [](const FEObject *o) {
        // Only the object's centre is tested, against half the screen's width and height. A box
        // partly over the edge still counts as shown, which is why the top edge has its own check
        // below.
        const FEVector3 p = o->GetObjData()->Pos;
        return std::abs(p.x) < 320.0f && std::abs(p.y) < 240.0f;
    };
    EXPECT_FALSE(shown(box));
    EXPECT_FALSE(shown(text));
    note->QueueMessage("twenty characters ok", CHYRON_MESSAGE, 3, false);
    Tick(*note, 16);
    ASSERT_TRUE(note->mShowingChyron);
    run();
    const FEVector3 at = box->GetObjData()->Pos, size = box->GetObjData()->Size,
                    line = text->GetObjData()->Pos;
    ASSERT_TRUE(shown(box)) << at.x << ", " << at.y;
    EXPECT_GT(at.x, 0.0f) << "on the right";
    // The limit is -144, so the centre lies in the top fifth of the screen, between -240 and -144.
    EXPECT_LT(at.y, -240.0f * 0.6f) << "at the top";
    // Pos is the box's centre, so its top edge is half the height above it.
    EXPECT_GE(at.y - size.y / 2, -240.0f) << "wholly on the screen";
    EXPECT_LT(std::abs(line.x - at.x), size.x / 2) << "the text on the box";
    EXPECT_LT(std::abs(line.y - at.y), size.y / 2) << "the text on the box";
    EXPECT_GT(at.z, line.z) << "the box behind its text";
    EXPECT_TRUE(shown(icon)) << "the message's icon";
    Tick(*note, 9100);
    ASSERT_FALSE(note->mShowingChyron);
    run();
    EXPECT_FALSE(shown(box)) << box->GetObjData()->Pos.y;
    EXPECT_FALSE(shown(text)) << text->GetObjData()->Pos.y;
    // With no icon bits left, the next tick hides the icon group. This is separate from the
    // banner's own hide, which has already run.
    note->mIcons = 0;
    Tick(*note, 16);
    run();
    EXPECT_FALSE(shown(icon)) << icon->GetObjData()->Pos.y;
}

TEST_F(Chyrons, ANewerSongSendsTheShowingBannerOutAndFollowsAndOutsideTheFrontEndNoneIsAnnounced) {
    ASSERT_NE(mRig.Push("QIV_TUNQ.fng"), nullptr);
    auto *music = dynamic_cast<FeMusicChyron *>(mRig.Screen("QIV_TUNQ.fng"));
    ASSERT_NE(music, nullptr);
    FeMusicChyron::QueueChyronMessage("First", "A", "B");
    Tick(*music, 16);
    ASSERT_TRUE(music->mShowingChyron);
    // Reporting a song while another shows also raises the dismissal flag, so the new one need not
    // wait out the first one's 4 s.
    FeMusicChyron::QueueChyronMessage("Second", "C", "D");
    EXPECT_TRUE(FeMusicChyron::sDismissMusicChyron.load());
    Tick(*music, 16); // takes the new song: it waits behind the showing one
    Tick(*music, 16); // the dismissal: the first goes
    Tick(*music, 16);
    EXPECT_TRUE(music->mShowingChyron);
    EXPECT_EQ(TextOf("QIV_TUNQ.fng", FeMusicChyron::kArtistName), "C");
    // The second song's 4 s run from its own appearance, so 4.1 s more takes it out.
    Tick(*music, 4100);
    EXPECT_FALSE(music->mShowingChyron);

    // The front end is left only for the report itself and is back before any tick. What counts is
    // therefore where the game was when the song was reported, not where it is when the banner
    // ticks.
    InFrontEnd(false);
    FeMusicChyron::QueueChyronMessage("In a race", "E", "F");
    InFrontEnd(true);
    // Ten ticks of 1 s outlast the 5 s a banner waits outside the front end, so a song that was
    // merely delayed would have appeared.
    for (int i = 0; i < 10; ++i)
        Tick(*music, 1000);
    EXPECT_FALSE(music->mShowingChyron) << "a song reported outside the front end is never announced";
    EXPECT_EQ(music->QueuedCount(), 0);
}

TEST_F(Chyrons, TheHundredAndFirstMessageDropsTheOldestAndLongTextsAreCut) {
    ASSERT_NE(mRig.Push("FeChyron.fng"), nullptr);
    auto *note = dynamic_cast<FeChyron *>(mRig.Screen("FeChyron.fng"));
    ASSERT_NE(note, nullptr);
    // Messages 0 to 100 make 101. The last finds the queue full at 100 and pushes out message 0,
    // leaving message 1 at the front.
    for (int i = 0; i < 101; ++i)
        note->QueueMessage(("message " + std::to_string(i)).c_str(), CHYRON_MESSAGE, 1, false);
    EXPECT_EQ(note->QueuedCount(), 100);
    EXPECT_STREQ(note->FirstQueued()->Message, "message 1");
    // Show takes the front message off the queue, which is what ends this loop and leaves the
    // queue empty for the length checks.
    while (note->QueuedCount())
        note->Show();
    const std::string longText(400, 'x');
    note->QueueMessage(longText.c_str(), CHYRON_MESSAGE, 1, false);
    // A null text is queued as an empty message, not skipped, and it becomes the front one once
    // the long text is shown.
    note->QueueMessage(nullptr, CHYRON_MESSAGE, 1, false);
    EXPECT_EQ(std::string(note->FirstQueued()->Message), std::string(299, 'x'));
    EXPECT_FLOAT_EQ(note->FirstQueued()->DisplayLength, 60.0f) << "from the full text";
    note->Show();
    EXPECT_STREQ(note->FirstQueued()->Message, "");
}

TEST_F(Chyrons, TheIconCycleSkipsUnsetKindsWrapsAndTheGroupHidesOnce) {
    ASSERT_NE(mRig.Push("FeChyron.fng"), nullptr);
    auto *note = dynamic_cast<FeChyron *>(mRig.Screen("FeChyron.fng"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->mCurrentIcon, CHYRON_CONNECTING);
    // mIcons is a mask with one bit for each icon kind. The current icon is CHYRON_CONNECTING, the
    // last of the three set here, so the first step wraps to CHYRON_MESSAGE and the fourth wraps
    // to it again.
    note->mIcons = CHYRON_MESSAGE | CHYRON_REWARD | CHYRON_CONNECTING;
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        note->CycleIcon();
        seen.push_back(note->mCurrentIcon);
    }
    EXPECT_EQ(seen, (std::vector<int>{CHYRON_MESSAGE, CHYRON_REWARD, CHYRON_CONNECTING, CHYRON_MESSAGE}));
    EXPECT_EQ(note->m_pLastIcon, FE::Object::FindObject("FeChyron.fng", FEHashUpper("Chyron_Message_Icon")));
    // A mask that is not zero but matches no icon must still let CycleIcon return, with the
    // current icon unchanged.
    note->mIcons = CHYRON_MAX; // no icon's bit: nothing to cycle to
    note->CycleIcon();
    EXPECT_EQ(note->mCurrentIcon, CHYRON_MESSAGE);

    // CHYRON_NONE means every icon here: the whole mask is cleared.
    note->RemoveCyclingIcon(CHYRON_NONE);
    EXPECT_EQ(note->mIcons, 0);
    mRig.TakePackageMessages();
    // The first tick with an empty mask sends the hide and sets mIconRemoved. That flag keeps
    // later ticks from sending the hide again until an icon returns.
    Tick(*note, 16);
    EXPECT_TRUE(note->mIconRemoved);
    EXPECT_TRUE(Has(mRig.TakePackageMessages(), FeChyronBase::kHideMessage));
    Tick(*note, 16);
    EXPECT_FALSE(Has(mRig.TakePackageMessages(), FeChyronBase::kHideMessage)) << "hidden once";
    note->mIcons = CHYRON_GAME;
    Tick(*note, 3100);
    EXPECT_FALSE(note->mIconRemoved);
    EXPECT_EQ(note->mCurrentIcon, CHYRON_GAME);
}

TEST_F(Chyrons, TheBannerIsSizedByItsLongestLineAndTheHelpButtonWaitsForDialogs) {
    ASSERT_NE(mRig.Push("FeChyron.fng"), nullptr);
    auto *note = dynamic_cast<FeChyron *>(mRig.Screen("FeChyron.fng"));
    ASSERT_NE(note, nullptr);
    struct Case {
        int chars;
        unsigned size;
    };
    // The rig's font is 8 units a character.
    for (const Case c : {Case{23, FeChyronBase::kSizeSmall}, Case{29, FeChyronBase::kSizeMedium},
                         Case{30, FeChyronBase::kSizeLarge}}) {
        // The widths are 23 x 8 = 184, 29 x 8 = 232 and 30 x 8 = 240, so the step from medium to
        // large falls after 232 and no later than 240.
        note->QueueMessage(std::string(static_cast<size_t>(c.chars), 'a').c_str(), CHYRON_GAME, 1, true);
        mRig.TakePackageMessages();
        note->Show();
        const std::vector<unsigned> sent = mRig.TakePackageMessages();
        EXPECT_TRUE(Has(sent, c.size)) << c.chars;
        EXPECT_TRUE(Has(sent, FEHashUpper("TUNQ_POS_2"))) << "the front end's place";
        EXPECT_TRUE(Has(sent, FEHashUpper("SHOW_HELP_BUTTON")));
    }
    // The button hint depends on whether a dialog exists, so a pointer that is not null is enough.
    // It is no real dialog and must not be used as one.
    FEDialogScreen::sInstance = reinterpret_cast<FEDialogScreen *>(note);
    EXPECT_FALSE(FeChyronBase::CanShowButtonHint());
    InFrontEnd(false);
    note->QueueMessage("a", CHYRON_GAME, 1, true);
    mRig.TakePackageMessages();
    // Calling Show directly passes over the delay that ticks apply outside the front end.
    note->Show();
    const std::vector<unsigned> sent = mRig.TakePackageMessages();
    // Cleared before the ASSERT below, which leaves the test when it fails and would otherwise
    // keep the pointer set for later tests.
    FEDialogScreen::sInstance = nullptr;
    // The icon asks for the button; the banner's own say comes last.
    const auto last = std::find_if(sent.rbegin(), sent.rend(), [](unsigned m) {
        return m == FEHashUpper("HIDE_HELP_BUTTON") || m == FEHashUpper("SHOW_HELP_BUTTON");
    });
    ASSERT_NE(last, sent.rend());
    EXPECT_EQ(*last, FEHashUpper("HIDE_HELP_BUTTON"));
    EXPECT_TRUE(Has(sent, FEHashUpper("TUNQ_POS_1")));
    EXPECT_TRUE(FeChyronBase::CanShowButtonHint());
}

TEST_F(Chyrons, OutsideTheFrontEndAQueuedBannerWaitsItsDelay) {
    ASSERT_NE(mRig.Push("QIV_TUNQ.fng"), nullptr);
    auto *music = dynamic_cast<FeMusicChyron *>(mRig.Screen("QIV_TUNQ.fng"));
    ASSERT_NE(music, nullptr);
    InFrontEnd(false);
    // The text goes straight to the banner, because QueueChyronMessage would drop a song reported
    // outside the front end.
    music->SetText("Title", "Artist", "Album");
    Tick(*music, 4900);
    EXPECT_FALSE(music->mShowingChyron);
    Tick(*music, 200);
    EXPECT_TRUE(music->mShowingChyron) << "after 5 s";
    EXPECT_EQ(TextOf("QIV_TUNQ.fng", FeMusicChyron::kArtistName), "Artist");
}

TEST_F(Chyrons, SongsFromAnotherThreadWhileTheBannerTicksKeepTheNewestHundred) {
    ASSERT_NE(mRig.Push("QIV_TUNQ.fng"), nullptr);
    auto *music = dynamic_cast<FeMusicChyron *>(mRig.Screen("QIV_TUNQ.fng"));
    ASSERT_NE(music, nullptr);
    constexpr int kSongs = 100000;
    std::atomic<bool> done{false};
    std::thread player([&] {
        char title[32];
        for (int i = 0; i < kSongs; ++i) {
            std::snprintf(title, sizeof title, "song %d", i);
            FeMusicChyron::QueueChyronMessage(title, "artist", "album");
        }
        // Set after the last report, so once the loop below sees it every song has been handed
        // over, though perhaps not yet taken by the banner.
        done = true;
    });
    int ticks = 0;
    while (!done.load()) {
        // Sent without Tick, so the clock stands still while songs arrive, and the queue limit is
        // checked after each tick.
        music->NotificationMessage(FeChyronBase::kTick, nullptr, 0, 0);
        ASSERT_LE(music->QueuedCount(), FeChyronBase::kMaxQueued);
        ++ticks;
    }
    player.join();
    // Collects the songs reported after the loop's last tick; the join before it ensures no more
    // can come.
    music->NotificationMessage(FeChyronBase::kTick, nullptr, 0, 0);
    EXPECT_GT(ticks, 0);
    EXPECT_LE(music->QueuedCount(), FeChyronBase::kMaxQueued);
    // Artist and album wait in a queue of their own, which must not outgrow the message queue when
    // old songs are dropped, or names would pair with the wrong title.
    EXPECT_LE(music->mMusicMessageQueue.CountElements(), music->QueuedCount());
    // The last song reported is the last one waiting, or the one showing.
    const FeChyronMessage *last = music->mMessageQueue.IsEmpty() ? nullptr : music->mMessageQueue.GetTail();
    const std::string shown = TextOf("QIV_TUNQ.fng", FeChyronBase::kTextObject);
    EXPECT_TRUE((last && std::string(last->Message) == "song 99999") || shown == "song 99999") << shown;
}

} // namespace
