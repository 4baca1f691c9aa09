// Button navigation and the pad and mouse records.
#include "FEngTestSupport.hpp"

#include "FEng/FEButtonMap.hpp"

#include <cmath>

namespace {

class FEButtonMapTest : public FEngTest {
protected:
    // Owns the objects made by Button. Those a test makes through MakeObject directly are not on
    // this list and are not deleted here.
    std::vector<FEObject *> objects;
    ~FEButtonMapTest() override {
        for (FEObject *o : objects)
            delete o;
    }
    FEObject *Button(float x, float y, uint32_t flags = FF_IsButton) {
        FEObject *o = MakeObject();
        Data(o)->Pos = {x, y, 0};
        o->Flags = flags;
        objects.push_back(o);
        return o;
    }
    // Turns an angle and distance from the origin into a position. Zero degrees is straight right
    // and, as y grows downwards, positive angles lean down: 45 degrees at 100 gives about (70.7,
    // 70.7).
    static FEVector2 At(float degrees, float dist) {
        float r = degrees * 3.14159265f / 180.0f;
        return {dist * std::cos(r), dist * std::sin(r)};
    }
};

TEST_F(FEButtonMapTest, ScoresPreferNearAndAlignedButtonsWithinSixtyDegrees) {
    struct Candidate {
        float Degrees, Dist;
        bool Ignored;
    };
    struct Case {
        const char *What;
        std::vector<Candidate> Buttons;
        int Winner; // index into Buttons, -1 for none
    };
    // The lowest score wins, and it grows with both distance and angle. The two cases with 59
    // degrees at 100 bracket its score: it beats a straight button at 248 but loses to one at 245.
    const Case cases[] = {
        {"the nearer of two straight right", {{0, 150, false}, {0, 100, false}}, 1},
        {"straight right at 150 beats 45 degrees at 100 (score 200)", {{45, 100, false}, {0, 150, false}}, 1},
        {"straight right at 100 beats 45 degrees at 100", {{45, 100, false}, {0, 100, false}}, 1},
        {"59 degrees qualifies", {{59, 100, false}}, 0},
        {"61 degrees does not", {{61, 100, false}}, -1},
        {"below 59 degrees at 100 scores a little under 250", {{59, 100, false}, {0, 248, false}}, 0},
        {"a straight button at 245 scores better", {{59, 100, false}, {0, 245, false}}, 1},
        {"an ignored button is passed over", {{0, 100, true}, {0, 300, false}}, 1},
        {"nothing behind", {{180, 100, false}}, -1},
        {"a button on top of the origin is no candidate", {{0, 0.00001f, false}}, -1},
        {"the first of equal scores", {{30, 100, false}, {-30, 100, false}}, 0},
    };
    // A new map per case keeps buttons of earlier cases out of the search, although the fixture
    // still holds them.
    for (const Case &c : cases) {
        FEButtonMap map;
        // Slot 0 is taken by the origin, so candidate n sits in slot n + 1. Having the origin in
        // the map also shows that it is not picked as its own neighbour.
        map.SetCount(static_cast<uint32_t>(c.Buttons.size()) + 1);
        FEObject *from = Button(0, 0);
        map.SetButton(0, from);
        std::vector<FEObject *> made;
        for (const Candidate &b : c.Buttons) {
            FEVector2 at = At(b.Degrees, b.Dist);
            made.push_back(Button(at.x, at.y, FF_IsButton | (b.Ignored ? FF_IgnoreButton : 0u)));
            map.SetButton(static_cast<uint32_t>(made.size()), made.back());
        }
        FEObject *got = map.GetButtonFrom(from, FEBM_Dir_Right, nullptr, Wrap_None);
        EXPECT_EQ(got, c.Winner < 0 ? nullptr : made[static_cast<size_t>(c.Winner)]) << c.What;
    }
}

TEST_F(FEButtonMapTest, WrappingReachesTheFarSide) {
    FEButtonMap map;
    map.SetCount(4);
    // A row of three with one button below the middle and none above.
    FEObject *left = Button(-200, 0), *mid = Button(0, 0), *right = Button(200, 0), *low = Button(0, 200);
    map.SetButton(0, left);
    map.SetButton(1, mid);
    map.SetButton(2, right);
    map.SetButton(3, low);
    struct Case {
        FEObject *From;
        int Dir;
        FEButtonWrapMode Wrap;
        FEObject *Expected;
    };
    // Wrapping applies only on the matching axis and only when nothing lies ahead: from the
    // middle, right still gives the right button. Wrapping down from the low button picks the
    // middle one, which is aligned with it, over the two at the sides.
    const Case cases[] = {
        {right, FEBM_Dir_Right, Wrap_None, nullptr},     {right, FEBM_Dir_Right, Wrap_Horizontal, left},
        {right, FEBM_Dir_Right, Wrap_Vertical, nullptr}, {right, FEBM_Dir_Right, Wrap_Both, left},
        {left, FEBM_Dir_Left, Wrap_Horizontal, right},   {low, FEBM_Dir_Down, Wrap_Vertical, mid},
        {mid, FEBM_Dir_Right, Wrap_Horizontal, right},   {mid, FEBM_Dir_Down, Wrap_None, low}};
    for (const Case &c : cases)
        EXPECT_EQ(map.GetButtonFrom(c.From, c.Dir, nullptr, c.Wrap), c.Expected)
            << "dir " << c.Dir << " wrap " << c.Wrap;
    // An unknown direction or a missing start gives null even with both wraps allowed.
    EXPECT_EQ(map.GetButtonFrom(mid, 8, nullptr, Wrap_Both), nullptr);
    EXPECT_EQ(map.GetButtonFrom(nullptr, 0, nullptr, Wrap_Both), nullptr);
}

TEST_F(FEButtonMapTest, LocationsGoThroughTheRenderContext) {
    TestHost host;
    FEObject *o = Button(10, 20);
    FEVector2 at;
    FEButtonMap::ComputeButtonLocation(o, &host, at);
    EXPECT_EQ(at.x, 10.0f);
    o->RenderContext = 3;
    FEButtonMap::ComputeButtonLocation(o, &host, at); // the host knows no context
    EXPECT_EQ(at.y, 20.0f);
    host.HaveContext = true;
    host.Context.Identify();
    host.Context.m11 = 2.0f;
    host.Context.m41 = 5.0f;
    host.Context.m42 = -1.0f;
    FEButtonMap::ComputeButtonLocation(o, &host, at);
    // The context scales and then moves the point: x is 10 * 2 + 5 = 25 and y is 20 - 1 = 19.
    EXPECT_EQ(at.x, 25.0f);
    EXPECT_EQ(at.y, 19.0f);
    // Without a host the context number cannot be resolved, so the object's own position is used
    // again.
    FEButtonMap::ComputeButtonLocation(o, nullptr, at);
    EXPECT_EQ(at.x, 10.0f);
}

TEST_F(FEButtonMapTest, MapsAreBuiltFromThePackagesButtons) {
    FEPackage *pkg = MakePackage("Buttons.fng");
    auto *group = MakeObject<FEGroup>(sizeof(FEObjData));
    FEObject *a = MakeObject(), *b = MakeObject(), *c = MakeObject();
    a->Flags = FF_IsButton;
    b->Flags = FF_IsButton;
    // The second button is nested in a group, so both passes must descend into groups to find it.
    group->AddObject(b);
    pkg->AddObject(a);
    pkg->AddObject(group);
    pkg->AddObject(c);
    FEButtonCounter count;
    pkg->ForAllObjects(&count);
    ASSERT_EQ(count.Count, 2u);
    // The map has to be sized from the count before the second pass fills it. Both passes visit
    // the same objects, so the slots match the count, in the order of the walk.
    pkg->ButtonMap.SetCount(count.Count);
    FEButtonEnumerator fill(&pkg->ButtonMap);
    pkg->ForAllObjects(&fill);
    EXPECT_EQ(pkg->ButtonMap.GetButton(0), a);
    EXPECT_EQ(pkg->ButtonMap.GetButton(1), b);
    EXPECT_EQ(pkg->ButtonMap.GetButton(2), nullptr);
    delete pkg;
}

TEST_F(FEButtonMapTest, PadsPressHoldAndRelease) {
    FEJoyPad pad;
    // The bit number of a button is also its index in HeldCount: 4 for accept and 3 for right.
    const uint32_t accept = 1u << 4, right = 1u << 3;
    pad.Update(accept, 10);
    EXPECT_TRUE(pad.WasPressed(accept));
    EXPECT_FALSE(pad.WasHeld(accept));
    // The step in which a button goes down does not count as held time; counting starts with the
    // next update.
    EXPECT_EQ(pad.HeldFor(accept), 0u);
    pad.Update(accept | right, 10);
    EXPECT_FALSE(pad.WasPressed(accept));
    EXPECT_TRUE(pad.WasHeld(accept));
    EXPECT_TRUE(pad.WasPressed(accept | right)); // not all of them were down
    EXPECT_EQ(pad.HeldFor(accept), 10u);
    pad.Update(accept | right, 25);
    EXPECT_EQ(pad.HeldFor(accept), 35u);
    // For several buttons the shortest hold counts: accept has 10 + 25 = 35, right has 25.
    EXPECT_EQ(pad.HeldFor(accept | right), 25u);
    // An empty mask has no button to limit the result, so the largest value comes back. Callers
    // comparing it with a delay would see it as long held.
    EXPECT_EQ(pad.HeldFor(0), 0xFFFFFFFFu);
    // The counts stop at zero instead of wrapping round: 35 - 30 leaves 5, while 25 - 30 leaves 0.
    pad.DecrementHold(accept | right, 30);
    EXPECT_EQ(pad.HeldFor(accept), 5u);
    EXPECT_EQ(pad.HeldFor(right), 0u);
    pad.Update(right, 10);
    EXPECT_TRUE(pad.WasReleased(accept));
    EXPECT_FALSE(pad.WasReleased(right));
    EXPECT_EQ(pad.HeldCount[4], 5u); // a released button keeps its count
    pad.Update(accept | right, 10);
    EXPECT_EQ(pad.HeldFor(accept), 0u); // until pressed again
    pad.Reset();
    EXPECT_EQ(pad.CurMask, 0u);
    EXPECT_EQ(pad.HeldCount[3], 0u);
    FEMouse mouse;
    mouse.Update({5, 6, 2, 0x3}, 4);
    // Button 0 stays down and gains 4, button 1 is let go. The position is the same in both
    // records, so the mouse has not moved.
    mouse.Update({5, 6, 0, 0x1}, 4);
    EXPECT_EQ(mouse.HeldCount[0], 4u);
    EXPECT_EQ(mouse.HeldCount[1], 0u);
    EXPECT_FALSE(mouse.IsDown(0x2));
    EXPECT_FALSE(mouse.bMoved);
    mouse.Reset();
    EXPECT_EQ(mouse.XPos, 0);
}

} // namespace
