// The engine: stacking and control hand-off, package commands, error
// screens, pad input with its repeat timing, and the drawing traversal.
#include "FEngTestSupport.hpp"

#include "FEng/FEPackageReader.hpp"
#include "tools/lib/FngWriter.hpp"

namespace {

// Takes the text form of a package through the reader and then the writer, and returns the bytes a
// test gives to the host. The steps use EXPECT because ASSERT cannot be used in a function that
// returns a value; a bad description therefore reports its error text and the test goes on with
// whatever was written.
std::vector<uint8_t> Build(const std::vector<std::string> &lines) {
    fng::Package pkg;
    std::string error;
    EXPECT_TRUE(fng::ReadPackageDescription(lines, 1, pkg, error)) << error;
    std::vector<uint8_t> out;
    EXPECT_TRUE(fng::WritePackage(pkg, out, error)) << error;
    return out;
}

// A package whose responses tell the game about each message named.
std::vector<uint8_t> Reporting(const char *name, std::initializer_list<const char *> messages) {
    // Each message becomes a three-line response whose single command posts the same message on to
    // the game, so what the package received can be read back from the host's list.
    std::vector<std::string> lines = {std::string("package ") + name};
    for (const char *m : messages) {
        lines.push_back(std::string("packageresponse ") + m);
        lines.push_back(std::string("  command PostMessageToGame param ") + m + " target game");
        lines.push_back("endresponse");
    }
    return Build(lines);
}

class FEngineTest : public FEngTest {
protected:
    void SetUp() override {
        FEngTest::SetUp();
        engine = new FEngine();
        // The host must be in place before the first push, since package data is looked up in
        // host.Packages.
        engine->pInterface = &host;
        // Two pads, so that a test can press one that the package's controller mask leaves out.
        engine->SetNumJoyPads(2);
        for (const char *n : {"A.fng", "B.fng", "C.fng", "E.fng", "P.fng"})
            host.Packages[n] = Build({std::string("package ") + n});
    }
    void TearDown() override {
        delete engine;
        FEngTest::TearDown();
    }
    FEPackage *Active(const char *name) { return engine->FindActivePackage(name); }
    std::vector<unsigned int> GameMessages(unsigned int only) const {
        std::vector<unsigned int> out;
        for (const HostMessage &m : host.Game)
            if (m.Mask == only || only == 0)
                out.push_back(m.Mask);
        return out;
    }
    // The engine keeps a pointer to this host. TearDown deletes the engine while the fixture, and
    // so the host, still exists.
    TestHost host;
    FEngine *engine = nullptr;
};

TEST_F(FEngineTest, PushHandsControlToTheNewPackageAndPopGivesItBack) {
    // The numbers are the priority, 0, and the controller mask, 1, which stands for pad 0.
    FEPackage *a = engine->PushPackage("A.fng", 0, 1, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(host.Loaded, 1);
    engine->QueuePackagePush("B.fng", 0);
    // Control leaves A as soon as the push is queued, not when it runs. Until the commands are
    // processed the mask is held by the queued command alone.
    EXPECT_EQ(a->Controllers, 0u);
    engine->ProcessPackageCommands();
    FEPackage *b = Active("B.fng");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Controllers, 1u);
    // B lands one above A's priority of 0.
    EXPECT_EQ(b->Priority, 1);
    EXPECT_EQ(b->pParentPackage, a);
    EXPECT_EQ(engine->FindPackageWithControl(), b);
    engine->QueuePackagePop();
    engine->ProcessPackageCommands();
    EXPECT_EQ(Active("B.fng"), nullptr);
    // The mask that went to B with the push comes back to A when B is popped.
    EXPECT_EQ(a->Controllers, 1u);
    EXPECT_EQ(engine->PackList.GetNumPackages(), 1u);
    // A push whose data the host lacks changes nothing.
    EXPECT_EQ(engine->PushPackage("Missing.fng", 0, 1, false), nullptr);
    EXPECT_EQ(engine->PackList.GetNumPackages(), 1u);
}

TEST_F(FEngineTest, SwitchKeepsThePriorityAndTheParent) {
    // P has mask 0, so A is the package in control and the one the switch replaces.
    FEPackage *p = engine->PushPackage("P.fng", 4, 0, false);
    FEPackage *a = engine->PushPackage("A.fng", 5, 1, false);
    ASSERT_TRUE(p && a);
    // Set by hand here; C has to take this link over from A, just as it takes priority 5.
    a->pParentPackage = p;
    engine->QueuePackageSwitch("C.fng", 0);
    engine->ProcessPackageCommands();
    FEPackage *c = Active("C.fng");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Active("A.fng"), nullptr);
    EXPECT_EQ(c->Priority, 5);
    EXPECT_EQ(c->pParentPackage, p);
    EXPECT_EQ(c->Controllers, 1u);
    // The comparison is strict: P at 4 counts, C at 5 does not.
    EXPECT_EQ(engine->GetNumPackagesBelowPriority(5), 1);
}

TEST_F(FEngineTest, QueuedPushWaitsWhileAnErrorScreenIsUp) {
    FEPackage *a = engine->PushPackage("A.fng", 0, 1, false);
    ASSERT_NE(a, nullptr);
    engine->QueuePackagePush("B.fng", 0);
    // The error screen takes the mask the queued push carries.
    FEPackage *e = engine->PushErrorPackage("E.fng", 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Priority, FE_PACKAGE_PRIORITY_ERROR);
    EXPECT_TRUE(engine->bErrorScreenMode);
    // A had already lost its mask to the queued push, yet the error screen still gets control.
    EXPECT_EQ(e->Controllers, 1u);
    // Several passes, because the command has to stay queued through each of them and not be
    // dropped or run by a later one.
    for (int i = 0; i < 3; ++i)
        engine->ProcessPackageCommands();
    EXPECT_EQ(Active("B.fng"), nullptr);
    EXPECT_EQ(engine->PackageCommands.GetNumElements(), 1u);
    engine->PopErrorPackage();
    engine->ProcessPackageCommands();
    EXPECT_EQ(Active("E.fng"), nullptr);
    EXPECT_FALSE(engine->bErrorScreenMode);
    // The pass above took the error screen away; the queued push gets a further pass to run in.
    engine->ProcessPackageCommands();
    FEPackage *b = Active("B.fng");
    ASSERT_NE(b, nullptr);
    // The parent is A, the package that had control when the push was queued, and not the error
    // screen that came up in between.
    EXPECT_EQ(b->pParentPackage, a);
}

TEST_F(FEngineTest, HeldDirectionRepeatsAfter320ThenEvery120Ticks) {
    host.Packages["R.fng"] = Reporting("R.fng", {"PAD_RIGHT"});
    FEPackage *r = engine->PushPackage("R.fng", 0, 1, false);
    ASSERT_NE(r, nullptr);
    engine->SetProcessInput(r, true);
    int elapsed = 0;
    std::vector<int> fired;
    // Notes the time at which a message reaches the game. The lambda holds elapsed by reference,
    // so it sees the value of the current step.
    host.OnGame = [&](unsigned int) { fired.push_back(elapsed); };
    auto run = [&](int ticks, unsigned int mask) {
        host.PadMask[0] = mask;
        for (int t = 0; t < ticks; t += 10) {
            // Update comes before the addition, so a message is stamped with the start of its step
            // and the first press reads 0.
            engine->Update(10, 0);
            elapsed += 10;
        }
    };
    run(600, 1u << 3);
    // The press fires at 0, the first repeat comes at 320, then 440 and 560. The next would be
    // 680, past the 600 ticks run.
    EXPECT_EQ(fired, (std::vector<int>{0, 320, 440, 560}));
    fired.clear();
    // Letting go starts the timing afresh. The second press comes at 650 and fires at once, then
    // at 970 after the full delay; 1090 would be past the end at 1050.
    run(50, 0);
    int pressedAt = elapsed;
    run(400, 1u << 3);
    EXPECT_EQ(fired, (std::vector<int>{pressedAt, pressedAt + 320}));
}

TEST_F(FEngineTest, DiagonalGivesOnlyItsMessageAndStartCanBeAccept) {
    host.Packages["D.fng"] =
        Reporting("D.fng", {"PAD_UP", "PAD_LEFT", "PAD_UPLEFT", "PAD_ACCEPT", "PAD_START"});
    FEPackage *d = engine->PushPackage("D.fng", 0, 1, false);
    ASSERT_NE(d, nullptr);
    engine->SetProcessInput(d, true);
    // Two direction bits held together must give the one diagonal message and neither of the
    // single ones.
    host.PadMask[0] = (1u << 0) | (1u << 2);
    engine->Update(10, 0);
    EXPECT_EQ(host.GameIds(), (std::vector<unsigned int>{PAD_UPLEFT}));
    host.Game.clear();
    // The update with no buttons down makes the next press a new one.
    host.PadMask[0] = 0;
    engine->Update(10, 0);
    d->bStartEqualsAccept = true;
    host.PadMask[0] = 1u << 6;
    engine->Update(10, 0);
    std::vector<unsigned int> ids = host.GameIds();
    // One press gives both messages, accept before start.
    EXPECT_EQ(ids, (std::vector<unsigned int>{PAD_ACCEPT, PAD_START}));
    // Pads outside the package's mask are not read.
    host.Game.clear();
    host.PadMask[0] = 0;
    engine->Update(10, 0);
    // The package was pushed with mask 1, which covers pad 0 only, so this press on pad 1 must
    // reach nobody.
    host.PadMask[1] = 1u << 0;
    engine->Update(10, 0);
    EXPECT_TRUE(host.Game.empty());
}

TEST_F(FEngineTest, ObjectsAtOrBehindTheViewerAreNotDrawn) {
    host.Packages["V.fng"] =
        Build({"package V.fng", "object Image FRONT", "  data Color 255 255 255 255", "  data Position 0 0 5",
               "endobject", "object Image AT", "  data Color 255 255 255 255", "  data Position 0 0 0",
               "endobject", "object Image BEHIND", "  data Color 255 255 255 255", "  data Position 0 0 -3",
               "endobject", "object Image CLEAR", "  data Position 0 0 8", "endobject"});
    FEPackage *v = engine->PushPackage("V.fng", 0, 1, false);
    ASSERT_NE(v, nullptr);
    engine->Render();
    // A single drawn object also covers CLEAR, which lies in front of the viewer at depth 8 but
    // was given no Color line.
    ASSERT_EQ(host.Rendered.size(), 1u);
    EXPECT_STREQ(host.Rendered[0]->pName, "FRONT");
    EXPECT_TRUE(engine->bRenderedRecently);
}

TEST_F(FEngineTest, MarkersAreBoundedAndUnloadKeepsNoCommandsOfThePackage) {
    for (int i = 0; i < FEngine::NUM_PACKAGE_MARKERS; ++i)
        EXPECT_TRUE(engine->RecordPackageMarker("A.fng"));
    // The list is full: a further marker is refused and not written over an older one.
    EXPECT_FALSE(engine->RecordPackageMarker("A.fng"));
    std::string longName(400, 'x');
    engine->ClearPackageMarkers();
    EXPECT_TRUE(engine->RecordPackageMarker(longName.c_str()));
    // The 400 characters are cut to leave room for the terminating zero.
    EXPECT_EQ(std::strlen(engine->RecallPackageMarker()), size_t(FEngine::PACKAGE_MARKER_CHARS - 1));
    // Recalling takes the marker off the list, so the second call finds none.
    EXPECT_EQ(engine->RecallPackageMarker(), nullptr);

    FEPackage *a = engine->PushPackage("A.fng", 0, 1, false);
    engine->QueuePackageUserTransfer(a, true, 1);
    EXPECT_EQ(engine->PackageCommands.GetNumElements(), 1u);
    EXPECT_TRUE(engine->UnloadPackage(a));
    // Unloading also drops the queued transfer, which names the package by pointer and would
    // otherwise outlive it.
    EXPECT_EQ(engine->PackageCommands.GetNumElements(), 0u);
    EXPECT_FALSE(engine->UnloadPackage(a = nullptr));
}

TEST_F(FEngineTest, ManyActivePackagesAreAllResortedBeforeDrawing) {
    std::vector<FEPackage *> pushed;
    for (int i = 0; i < 40; ++i) {
        std::string n = "M" + std::to_string(i) + ".fng";
        host.Packages[n] = Build({"package " + n});
        pushed.push_back(engine->PushPackage(n.c_str(), 0, 0, false));
        ASSERT_NE(pushed.back(), nullptr);
    }
    // Priorities changed behind the list's back: drawing re-sorts all 40.
    for (int i = 0; i < 40; ++i)
        pushed[static_cast<size_t>(i)]->Priority = 40 - i;
    // Priorities now run from 40 for M0 down to 1 for M39, the reverse of the ascending order the
    // list must have after drawing.
    engine->Render();
    int last = -1;
    uint32_t count = 0;
    for (FEPackage *p = engine->PackList.GetFirstPackage(); p; p = p->GetNext(), ++count) {
        EXPECT_GE(p->Priority, last);
        last = p->Priority;
    }
    // The count shows that sorting neither lost a package nor cut the list short.
    EXPECT_EQ(count, 40u);
}

} // namespace
