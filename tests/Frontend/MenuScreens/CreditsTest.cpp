// The credits: a line cut at '^' and at the last space before each
// multiple of 80, localised lines, headers; damaged or missing files; and
// the roll over the sample "Credits.fng" (one line per request, at least
// 250 ms apart, at most 30 alive, from the first line again after the last).

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "FEng/FEPackage.hpp"
#include "Frontend/Localization/UnicodeFile.hpp"
#include "Frontend/MenuScreens/Options/FeCreditsScreen.hpp"
#include "Frontend/StateManagers/FECreditsStateManager.hpp"
#include "Misc/Timer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Controls;

// Returns the pieces as strings. They are copied out before DestroyBuffer, since the buffer holds
// raw pointers that must not be used afterwards.
std::vector<std::string> Cut(const std::string &text) {
    std::vector<char *> buffer;
    FeCreditsScreen::AddStringToBuffer(buffer, text.c_str());
    std::vector<std::string> out(buffer.begin(), buffer.end());
    FeCreditsScreen::DestroyBuffer(buffer);
    return out;
}

// Does the same for a whole file image. The load is expected to succeed even for empty or damaged
// bytes; such input shows up only in the lines that come out.
std::vector<std::string> Read(const std::vector<uint8_t> &bytes) {
    UnicodeFile file;
    EXPECT_TRUE(file.LoadFromMemory(bytes.data(), static_cast<int>(bytes.size()), "CREDITS\\TEST.TXT"));
    std::vector<char *> buffer;
    FeCreditsScreen::ReadLines(file, buffer);
    std::vector<std::string> out(buffer.begin(), buffer.end());
    FeCreditsScreen::DestroyBuffer(buffer);
    return out;
}

// Each word keeps its trailing space, so a space stands at every index 5k + 4.
std::string Words(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "word ";
    return s;
}

TEST(CreditsCut, PiecesAtCaretsAndBreaksBeforeEachMultipleOfEighty) {
    // Empty pieces, whether between two carets or at either end, produce no line.
    EXPECT_EQ(Cut("A^B^^C"), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Cut("^A^"), (std::vector<std::string>{"A"}));
    EXPECT_EQ(Cut(std::string(79, 'a')).size(), 1u) << "shorter than 80: one line";
    // 40 words of five characters: 200 characters, spaces at 4, 9, 14, ...
    const std::vector<std::string> lines = Cut(Words(40));
    ASSERT_EQ(lines.size(), 3u);
    // The space at index 79 ends the first line, leaving indices 0 to 78. The second runs from 79
    // to 158, stopping at the space at 159, and the third from 159 to 199: 79 + 80 + 41 = 200, so
    // no character is lost.
    EXPECT_EQ(lines[0].size(), 79u) << "up to the last space before 80";
    EXPECT_EQ(lines[1].front(), ' ') << "a later line begins with its space";
    EXPECT_EQ(lines[1].size(), 80u) << "from 79 to the last space before 160";
    EXPECT_EQ(lines[2].size(), 41u);
    // A last remainder of one character is dropped.
    EXPECT_EQ(Cut(std::string(75, 'a') + " " + std::string(4, 'b') + "c").size(), 2u);
    EXPECT_EQ(Cut(std::string(75, 'a') + " " + std::string(4, 'b')).size(), 1u)
        << "80 characters: the remainder after index 75 is dropped only when it is one character";
}

TEST(CreditsCut, ARunOfMoreThan127WithoutASpaceIsCutAt127) {
    const std::vector<std::string> lines = Cut(std::string(300, 'x'));
    ASSERT_FALSE(lines.empty());
    size_t total = 0;
    // Two pieces of 127 hold only 254 characters, so 300 need at least three. The sum shows that a
    // forced cut drops nothing, unlike a cut at a caret.
    for (const std::string &l : lines) {
        EXPECT_LE(l.size(), 127u);
        total += l.size();
    }
    EXPECT_EQ(total, 300u) << "nothing lost";
}

TEST(CreditsFile, LinesLocalisedKeysAndDamagedFiles) {
    Texts texts{{LanguageWriter::MakeLabel("CREDITS_THANKS", u"THANK^YOU")}};
    // Both kinds of line end are accepted and the blank line vanishes. The '#' stays in the
    // buffer, while a line starting with '$' is replaced by its localised text, which is then cut
    // at carets like any other.
    EXPECT_EQ(Read(LanguageWriter::Utf16File(u"#HEADER\r\nplain\n\n$CREDITS_THANKS", false, true)),
              (std::vector<std::string>{"#HEADER", "plain", "THANK", "YOU"}));
    EXPECT_EQ(Read(LanguageWriter::Utf16File(u"big\nendian", true, true)),
              (std::vector<std::string>{"big", "endian"}));
    // Without a byte order mark the text is read as little-endian.
    EXPECT_EQ(Read(LanguageWriter::Utf16File(u"no mark", false, false)),
              (std::vector<std::string>{"no mark"}));
    EXPECT_TRUE(Read({}).empty()) << "empty";
    // A mark followed by half a character: the stray byte may give one line at most.
    EXPECT_TRUE(Read({0xFF, 0xFE, 'a'}).size() <= 1u) << "odd length";
    UnicodeFile missing;
    EXPECT_FALSE(missing.Load("CREDITS\\NOWHERE.TXT"));
    char name[32];
    FeCreditsScreen::GetCreditsFileName(name, sizeof name);
    // Only the folder prefix is checked; rfind with position 0 matches at the start alone.
    EXPECT_EQ(std::string(name).rfind("CREDITS\\", 0), 0u);
}

// Replaces the global RealTimer with one starting at zero, so that time moves only when the test
// moves it, and puts the old one back afterwards.
class CreditsRoll : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        ASSERT_TRUE(mRig.AddSample("Credits.fng"));
        // Empties the queue, so the push seen later can only come from the state manager under
        // test.
        mRig.TakeQueuedCommands();
        mKeptTimer = RealTimer;
        RealTimer = Timer(0);
    }
    void TearDown() override {
        RealTimer = mKeptTimer;
        EventSys::Flush(0);
        EventSys::ClearQueues(-1);
    }
    Rig mRig;
    Timer mKeptTimer;
};

TEST_F(CreditsRoll, OneLinePerRequestAtMostEvery250MsAndThirtyAlive) {
    FECreditsStateManager flow(&mRig.mRoot, 0);
    flow.Start();
    ASSERT_EQ(mRig.LastQueuedPush(), "Credits.fng");
    // Start merely queues the push; the test performs it itself, and that builds the screen and
    // sets sInstance.
    ASSERT_NE(mRig.Push("Credits.fng"), nullptr);
    FeCreditsScreen *screen = FeCreditsScreen::sInstance;
    ASSERT_NE(screen, nullptr);
    // No credits file on this disc: give the screen lines of its own.
    for (const char *l : {"#HEAD", "one", "two"})
        FeCreditsScreen::AddStringToBuffer(screen->mBuffer, l);
    flow.HandleScreenConstructed();
    ASSERT_NE(screen->mPrototypeString, nullptr);
    auto tick = [&](int ms) {
        // The packed time counts four units to a millisecond, so tick(300) adds 1200.
        RealTimer = Timer(RealTimer.PackedTime + ms * 4);
        screen->NotificationMessage(FeCreditsScreen::kTick, nullptr, 0, 0);
    };
    tick(300);
    EXPECT_EQ(screen->GetNumActiveLines(), 0) << "nothing before the package asks";
    screen->NotificationMessage(FeCreditsScreen::kRequestLine, nullptr, 0, 0);
    // 400 ms have passed since the start, so the line appears although its request is only 100 ms
    // old.
    tick(100);
    EXPECT_EQ(screen->GetNumActiveLines(), 1) << "time since the last line counts";
    screen->NotificationMessage(FeCreditsScreen::kRequestLine, nullptr, 0, 0);
    tick(200);
    EXPECT_EQ(screen->GetNumActiveLines(), 1) << "250 ms apart";
    // The second request was kept through the tick that came too early; at 300 ms since the last
    // line it is served without being repeated.
    tick(100);
    EXPECT_EQ(screen->GetNumActiveLines(), 2);
    // Each step is longer than 250 ms, so time never holds a line back. Two lines plus 40 requests
    // would make 42, and only the limit stops the count at 30.
    for (int i = 0; i < 40; ++i) {
        screen->NotificationMessage(FeCreditsScreen::kRequestLine, nullptr, 0, 0);
        tick(260);
    }
    EXPECT_EQ(screen->GetNumActiveLines(), FeCreditsScreen::kMaxActiveLines);
    EXPECT_LE(screen->mNextLine, 3u) << "thirty lines out of three: the roll started again after the last";
    // A line that is done goes on the next tick, and another may follow.
    FEPackage *package = cFEng::mInstance->FindPackage("Credits.fng");
    ASSERT_NE(package, nullptr);
    FEObject *last = nullptr;
    // Picks the last string object in the package, passing over the prototype, which is not a line
    // of the roll.
    for (FEObject *o = package->GetFirstObject(); o; o = o->GetNext())
        if (o->Type == FE_String && o != screen->mPrototypeString)
            last = o;
    ASSERT_NE(last, nullptr);
    screen->NotificationMessage(FeCreditsScreen::kLineDone, last, 0, 0);
    screen->NotificationMessage(FeCreditsScreen::kRequestLine, nullptr, 0, 0);
    tick(260);
    EXPECT_EQ(screen->GetNumActiveLines(), FeCreditsScreen::kMaxActiveLines) << "one gone, one new";
    flow.HandlePadAccept();
    EXPECT_EQ(flow.GetExitPoint(), -1);
}

} // namespace
