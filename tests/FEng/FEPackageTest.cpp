// Packages: the per-frame object update (script time, events, chains,
// track evaluation, dirty bits), the current button, resources, mouse
// states, the priority list and what a package leaves behind.
#include "FEngTestSupport.hpp"

#include "FEng/FECodeListBox.hpp"
#include "FEng/FEListBox.hpp"

namespace {

// Each test gets an engine with one empty package already in its list, so objects can be added and
// pkg->Update called with a time step directly. The host records what reaches the game and the
// sound.
class FEPackageTest : public FEngTest {
protected:
    TestHost host;
    FEngine *engine = nullptr;
    FEPackage *pkg = nullptr;

    void SetUp() override {
        FEngTest::SetUp();
        engine = new FEngine();
        engine->pInterface = &host;
        pkg = MakePackage("Test.fng");
        engine->PackList.AddPackage(pkg);
    }
    void TearDown() override {
        // Only the engine is deleted: pkg was handed to its package list in SetUp. The engine goes
        // before the base class cleans up.
        delete engine;
        FEngTest::TearDown();
    }
    // An image whose current script has the events, all sent to the game.
    FEScript *Scripted(FEObject *&obj, int length, int action, std::initializer_list<uint32_t> times) {
        obj = MakeObject();
        // Full alpha makes the object visible. With alpha 0 an update would evaluate only its
        // colour track.
        Data(obj)->Col = FEColor(255, 255, 255, 255);
        FEScript *s = AddScript(obj, "Init", length, action);
        s->Events.SetCount(static_cast<int>(times.size()));
        int i = 0;
        for (uint32_t t : times) {
            // The message ID is 1000 plus the event's time, so the game's record tells which event
            // fired: 1096 is the event at 96.
            s->Events.pEvent[i] = Event(1000 + t, 0xFFFFFFFF, t);
            i += 1;
        }
        obj->SetCurrentScript(s);
        pkg->AddObject(obj);
        return s;
    }
    // Turns the recorded IDs back into event times and empties the record, so each call reports
    // only what fired since the one before.
    std::vector<unsigned int> Fired() {
        std::vector<unsigned int> times;
        for (unsigned int id : host.GameIds())
            times.push_back(id - 1000);
        host.Game.clear();
        return times;
    }
};

TEST_F(FEPackageTest, LoopingScriptWrapsItsEventsAndRebasesMoveTo) {
    FEObject *obj;
    // The step goes from 95 to 105 and wraps to 5. Events up to and including the end fire first
    // (96, 100), then those from 0 up to but not including the new time (0, 3). The event at 5
    // waits for the next update, so it fires once and not twice.
    FEScript *s = Scripted(obj, 100, AT_Loop, {96, 100, 0, 3, 5, 50});
    s->SetTrackCount(1);
    FEKeyTrack &t = SetTrack(s, 0, FETrack_Position, PT_Vector3, IT_MoveToLinear, AT_Loop);
    t.SetKeyValueAt(0, FEVector3{0, 0, 0});
    t.SetKeyValueAt(50, FEVector3{10, 0, 0});
    s->CurTime = 95;
    // The object stands at 7, which is neither key's value. Finding 7 in the track after the wrap
    // shows that the move was rebased on where the object was.
    Data(obj)->Pos = {7, 0, 0};
    pkg->Update(engine, 10);
    EXPECT_EQ(Fired(), (std::vector<unsigned int>{96, 100, 0, 3}));
    EXPECT_EQ(s->CurTime, 5);
    EXPECT_EQ(t.GetFirstDeltaKey()->GetVal<FEVector3>().x, 7.0f);
    EXPECT_TRUE(host.Game.empty());
    pkg->Update(engine, 10);
    EXPECT_EQ(Fired(), (std::vector<unsigned int>{5}));
}

TEST_F(FEPackageTest, PlayOnceRestsPastItsEndWithoutRefiring) {
    FEObject *obj;
    // From 45 the step would reach 55, but a finished script is parked at 51, its length plus one.
    // Resting at 50 would fire the event at 50 again with each update, because a step includes its
    // starting time. The event at 10 was already behind and stays silent.
    FEScript *s = Scripted(obj, 50, AT_Once, {49, 50, 10});
    s->CurTime = 45;
    pkg->Update(engine, 10);
    EXPECT_EQ(Fired(), (std::vector<unsigned int>{49, 50}));
    EXPECT_EQ(s->CurTime, 51);
    // The bits are set by hand to show that a resting script lets them clear. FF_Dirty goes one
    // update later than the others, so a single update would not be enough.
    obj->Flags |= FF_DirtyTransform | FF_DirtyColor;
    for (int i = 0; i < 3; ++i)
        pkg->Update(engine, 10);
    EXPECT_TRUE(Fired().empty());
    EXPECT_EQ(s->CurTime, 51);
    // Finished and unchanged: nothing is dirty any more.
    EXPECT_EQ(obj->Flags & (FF_Dirty | FF_DirtyTransform | FF_DirtyColor | FF_DirtyCode), 0u);
}

TEST_F(FEPackageTest, ChainedScriptTakesTheOverrunAndFiresItsEvents) {
    FEObject *obj;
    // Script a goes from 15 to 27 and ends at 20, which leaves 7 for b. The events of b at 0 and 6
    // fire in the same update; the one at 7 is left for the next. Script a is set back to 0, ready
    // to be played again.
    FEScript *a = Scripted(obj, 20, AT_Once, {18, 20});
    FEScript *b = AddScript(obj, "Next", 30, AT_Once);
    AddEvents(b, {Event(2000, 0xFFFFFFFF, 0), Event(2006, 0xFFFFFFFF, 6), Event(2007, 0xFFFFFFFF, 7)});
    a->pChainTo = b;
    a->CurTime = 15;
    pkg->Update(engine, 12);
    EXPECT_EQ(host.GameIds(), (std::vector<unsigned int>{1018, 1020, 2000, 2006}));
    EXPECT_EQ(obj->pCurrentScript, b);
    EXPECT_EQ(b->CurTime, 7);
    EXPECT_EQ(a->CurTime, 0);
}

TEST_F(FEPackageTest, PingPongFoldsItsTime) {
    FEObject *obj;
    // A full swing is 40 forward and 40 back, 80 in all. CurTime keeps the unfolded time, so 45
    // stands for 5 into the way back, and 45 + 40 = 85 starts over at 5.
    FEScript *s = Scripted(obj, 40, AT_PingPong, {});
    s->CurTime = 35;
    pkg->Update(engine, 10);
    EXPECT_EQ(s->CurTime, 45);
    pkg->Update(engine, 40);
    EXPECT_EQ(s->CurTime, 5);
    // A loop of length 0 has no period to wrap by, so its time has to stay at 0 however long the
    // step is.
    FEScript *empty = AddScript(obj, "Empty", 0, AT_Loop);
    obj->SetScript(empty, true);
    pkg->Update(engine, 3);
    EXPECT_EQ(empty->CurTime, 0);
}

TEST_F(FEPackageTest, InvisibleObjectsEvaluateOnlyTheirColour) {
    FEObject *obj = MakeObject();
    FEScript *s = AddScript(obj, "Init", 100, AT_Once, 2);
    // The colour key's alpha of 0 is what makes the object invisible.
    SetTrack(s, 0, FETrack_Color, PT_Color).BaseKey.SetVal(FEColor(255, 255, 255, 0));
    FEKeyTrack &pos = SetTrack(s, 1, FETrack_Position, PT_Vector3);
    pos.SetKeyValueAt(0, FEVector3{0, 0, 0});
    pos.SetKeyValueAt(100, FEVector3{100, 0, 0});
    obj->SetCurrentScript(s);
    pkg->AddObject(obj);
    // A position that no key gives, so any evaluation of the position track would be seen.
    Data(obj)->Pos = {-1, -1, -1};
    pkg->Update(engine, 50);
    EXPECT_EQ(Data(obj)->Pos.x, -1.0f);
    EXPECT_EQ(Data(obj)->Col.a, 0);
    EXPECT_EQ(obj->Flags & FF_DirtyTransform, 0u);
    // The object becomes visible again, and the colour track must not bring its alpha of 0 back in
    // the next update.
    obj->SetColor(FEColor(255, 255, 255, 255), false);
    pkg->Update(engine, 10);
    EXPECT_EQ(Data(obj)->Col.a, 255);
    // The script's time ran on while the object was invisible: 50 + 10 = 60, and the track moves x
    // by 1 per unit of time.
    EXPECT_FLOAT_EQ(Data(obj)->Pos.x, 60.0f);
    EXPECT_NE(obj->Flags & FF_DirtyTransform, 0u);
    EXPECT_NE(obj->Flags & FF_Dirty, 0u);
    // The constant colour track was written once: a change in that update
    // only.
    EXPECT_TRUE(s->pTracks[0].IsWritten());
    EXPECT_NE(obj->Flags & FF_DirtyColor, 0u);
    pkg->Update(engine, 10);
    EXPECT_EQ(obj->Flags & FF_DirtyColor, 0u);
}

// A highlight script of one colour key: the update that writes the colour
// marks the object dirty, so the renderer draws it anew; then it is clean.
TEST_F(FEPackageTest, AOneKeyColourScriptDirtiesTheObjectInTheUpdateThatWritesIt) {
    FEObject *obj = MakeObject();
    FEScript *off = AddScript(obj, "UNHIGHLIGHT", 1, AT_Once, 1);
    SetTrack(off, 0, FETrack_Color, PT_Color).BaseKey.SetVal(FEColor(60, 60, 60, 255));
    FEScript *on = AddScript(obj, "HIGHLIGHT", 1, AT_Once, 1);
    SetTrack(on, 0, FETrack_Color, PT_Color).BaseKey.SetVal(FEColor(20, 140, 255, 255));
    pkg->AddObject(obj);
    // The first script is played a second time on purpose. Its constant track has been written
    // before, and restarting the script has to write it again.
    for (FEScript *script : {off, on, off}) {
        obj->SetScript(script, true);
        pkg->Update(engine, 1);
        EXPECT_EQ(Data(obj)->Col.r, script == on ? 255 : 60);
        EXPECT_NE(obj->Flags & FF_Dirty, 0u) << "the new colour is drawn";
        // Two updates are needed: the first finds nothing changed, and FF_Dirty is cleared an
        // update after the change bits.
        pkg->Update(engine, 1);
        pkg->Update(engine, 1);
        EXPECT_EQ(obj->Flags & FF_Dirty, 0u) << "then the cached drawing serves";
    }
}

TEST_F(FEPackageTest, HoldMaskKeepsEveryDirtyBit) {
    FEObject *obj;
    FEScript *s = Scripted(obj, 10, AT_Once, {});
    // 11 is the parked time of a finished script of length 10, so the script itself changes
    // nothing and only the hold mask decides what happens to the bits.
    s->CurTime = 11;
    const uint32_t all = FF_Dirty | FF_DirtyTransform | FF_DirtyColor | FF_DirtyCode;
    obj->Flags |= all;
    FEPackage::uHoldDirtyFlags = 0xFFFFFFFFu;
    pkg->Update(engine, 5);
    pkg->Update(engine, 5);
    EXPECT_EQ(obj->Flags & all, all);
    // The mask is static and shared by all packages, so it has to be lifted by hand. The first
    // update afterwards clears the three change bits and the second clears FF_Dirty.
    FEPackage::uHoldDirtyFlags = 0;
    pkg->Update(engine, 5);
    EXPECT_EQ(obj->Flags & (FF_DirtyTransform | FF_DirtyColor | FF_DirtyCode), 0u);
    pkg->Update(engine, 5);
    EXPECT_EQ(obj->Flags & all, 0u);
}

TEST_F(FEPackageTest, TracksOutsideTheDataBlockAreNeverWritten) {
    FEObject *obj = MakeObject(); // 84 bytes: nothing past LowerRight
    FEScript *s = AddScript(obj, "Init", 10, AT_Once, 3);
    SetTrack(s, 0, FETrack_Color, PT_Color).BaseKey.SetVal(FEColor(1, 1, 1, 255));
    // A vector of three from LowerRight's offset runs four bytes past the end.
    FEKeyTrack &over = SetTrack(s, 1, FETrack_LowerRight, PT_Vector3);
    over.BaseKey.SetVal(FEVector3{5, 5, 5});
    FEKeyTrack &frame = SetTrack(s, 2, FETrack_FrameNumber, PT_Int);
    frame.BaseKey.SetVal(9);
    obj->SetCurrentScript(s);
    pkg->AddObject(obj);
    static_cast<FEImageData *>(Data(obj))->LowerRight = {2, 2};
    pkg->Update(engine, 1);
    // A track that doesn't fit is left out whole. Its first two floats would have fitted, yet x
    // keeps its 2 and is not turned into 5.
    EXPECT_EQ(static_cast<FEImageData *>(Data(obj))->LowerRight.x, 2.0f);
    EXPECT_EQ(Data(obj)->Col.a, 255);
    EXPECT_FALSE(over.IsWritten());
    EXPECT_FALSE(frame.IsWritten());
    // The fit of a field: inside, at the very end, one word past, before the start.
    EXPECT_TRUE(frame.FitsIn(88));
    EXPECT_FALSE(frame.FitsIn(84));
    frame.LongOffset = -1;
    EXPECT_FALSE(frame.FitsIn(1000));
    // Called directly, without the package update in front of it, the interpolation must also
    // refuse a track that doesn't fit.
    FEKeyInterp(s, 2, 0, obj);
    FEKeyInterp(s, 9, 0, obj); // no such track
    // A value of 17 bytes is refused whatever the size of the block. A colour, with 16, is the
    // largest value used in these tests.
    frame.ParamSize = 17;
    frame.LongOffset = 0;
    EXPECT_FALSE(frame.FitsIn(1000));
}

TEST_F(FEPackageTest, NotExecutingEvaluatesWithoutTouchingDirtyBits) {
    FEObject *obj = MakeObject();
    FEScript *s = AddScript(obj, "Init", 10, AT_Once, 1);
    SetTrack(s, 0, FETrack_Color, PT_Color).BaseKey.SetVal(FEColor(1, 2, 3, 200));
    obj->SetCurrentScript(s);
    pkg->AddObject(obj);
    // A package that isn't executing still shows its current state, but keeps no record of the
    // evaluation: the track isn't marked as written, and the bit set before the update survives
    // it.
    pkg->bExecuting = false;
    obj->Flags |= FF_DirtyColor;
    pkg->Update(engine, 20);
    EXPECT_EQ(s->CurTime, 20); // time runs; nothing wraps or parks
    EXPECT_EQ(Data(obj)->Col.a, 200);
    EXPECT_FALSE(s->pTracks[0].IsWritten());
    EXPECT_NE(obj->Flags & FF_DirtyColor, 0u);
}

TEST_F(FEPackageTest, GroupsPassTheirDirtyBitsAndUpdateTheirLists) {
    // The child and the list are inside the group, while the movie is directly in the package, so
    // the update has to reach both levels.
    auto *group = MakeObject<FEGroup>(sizeof(FEObjData));
    FEObject *child = MakeObject();
    auto *list = MakeObject<FEListBox>(sizeof(FEObjData));
    auto *movie = MakeObject<FEMovie>(sizeof(FEObjData));
    group->AddObject(child);
    group->AddObject(list);
    pkg->AddObject(group);
    pkg->AddObject(movie);
    group->Flags |= FF_DirtyCode;
    pkg->Update(engine, 72);
    EXPECT_FLOAT_EQ(list->mfCurrentAlpha, 0.9f);
    EXPECT_EQ(movie->CurTime, 72u);
    // The child was marked while the group was dirty, then cleared as unchanged.
    EXPECT_EQ(child->Flags & FF_DirtyCode, 0u);
    // With every bit held, the mark that the group passes down stays visible after the update
    // instead of being cleared within it.
    FEPackage::uHoldDirtyFlags = 0xFFFFFFFFu;
    group->Flags |= FF_DirtyCode;
    pkg->Update(engine, 1);
    EXPECT_NE(child->Flags & FF_DirtyCode, 0u);
    EXPECT_NE(list->Flags & FF_Dirty, 0u);
}

TEST_F(FEPackageTest, CurrentButtonQueuesHighlightsToTheButtonsAndTheSound) {
    pkg->pEnginePtr = engine;
    pkg->Controllers = 1;
    FEObject *a = MakeObject(), *b = MakeObject();
    pkg->AddObject(a);
    pkg->AddObject(b);
    // With both switches off the button changes silently, so the queue holds only what the next
    // call adds.
    pkg->SetCurrentButton(a, false, false);
    EXPECT_EQ(engine->GetNumQueuedMessages(), 0u);
    pkg->SetCurrentButton(b, true, true);
    ASSERT_EQ(engine->GetNumQueuedMessages(), 4u);
    struct Expect {
        uint32_t Msg;
        FEObject *From;
        bool ToSound;
        FEObject *Target;
    };
    // The old button is told before the new one. Each change makes two messages: one to the button
    // with no sender, and one to the sound with the button as sender, so that the sound can depend
    // on the button.
    const Expect expect[] = {{BUTTON_UNHIGHLIGHT, nullptr, false, a},
                             {BUTTON_UNHIGHLIGHT, a, true, nullptr},
                             {BUTTON_HIGHLIGHT, nullptr, false, b},
                             {BUTTON_HIGHLIGHT, b, true, nullptr}};
    // The queue is walked before ProcessMessageQueue, which uses the messages up.
    auto *n = static_cast<FEMessageNode *>(engine->MsgQ.head);
    for (const Expect &e : expect) {
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->MsgID, e.Msg);
        EXPECT_EQ(n->pMsgFrom, e.From);
        EXPECT_EQ(n->pFromPackage, pkg);
        EXPECT_EQ(n->ControlMask, 1u);
        if (e.ToSound)
            EXPECT_TRUE(n->pMsgTarget.Is(FETarget_Sound));
        else
            EXPECT_EQ(n->pMsgTarget.pObject, e.Target);
        n = n->GetNext();
    }
    // The current button changes at once and doesn't wait for the queue to be processed.
    EXPECT_EQ(pkg->pCurrentButton, b);
    engine->ProcessMessageQueue();
    EXPECT_EQ(host.Sound.size(), 2u);
    // A script event can make its target the current button.
    FEScript *s = AddScript(a, "Init", 10, AT_Once);
    // The event's target is the GUID of the button to select. Further down, a target of 0 selects
    // none.
    AddEvents(s, {Event(FEMSG_SET_CURRENT_BUTTON, a->GUID, 0)});
    a->SetCurrentScript(s);
    pkg->Update(engine, 1);
    EXPECT_EQ(pkg->pCurrentButton, a);
    AddEvents(s, {Event(FEMSG_SET_CURRENT_BUTTON, 0, 0)});
    // The event is at time 0, which the script has passed by now. Without going back it would not
    // fire.
    s->CurTime = 0;
    pkg->Update(engine, 1);
    EXPECT_EQ(pkg->pCurrentButton, nullptr);
}

TEST_F(FEPackageTest, ScriptEventsGoByTheirTargets) {
    FEObject *obj = MakeObject(), *other = MakeObject();
    pkg->AddObject(obj);
    pkg->AddObject(other);
    FEScript *s = AddScript(obj, "Init", 10, AT_Once);
    // These six targets are not the game's. They wait in the queue until it is processed, whereas
    // events for the game reach the host during the update itself. A target of 0 means every
    // package.
    AddEvents(s, {Event(1, FETarget_Sound, 0), Event(2, 0, 0), Event(3, other->GUID, 0), Event(4, 424242, 0),
                  Event(5, FETarget_Engine, 0), Event(6, FETarget_SenderAndTargets, 0)});
    obj->SetCurrentScript(s);
    pkg->Update(engine, 1);
    ASSERT_EQ(engine->GetNumQueuedMessages(), 6u);
    auto *n = static_cast<FEMessageNode *>(engine->MsgQ.head);
    EXPECT_TRUE(n->pMsgTarget.Is(FETarget_Sound));
    n = n->GetNext();
    EXPECT_TRUE(n->pMsgTarget.Is(FETarget_AllPackages));
    n = n->GetNext();
    EXPECT_EQ(n->pMsgTarget.pObject, other);
    n = n->GetNext();
    EXPECT_TRUE(n->pMsgTarget.Is(FETarget_AllPackages)); // no such object: every package
    n = n->GetNext();
    // The sender travels with the message, so the engine can tell which object's script sent it.
    EXPECT_TRUE(n->pMsgTarget.Is(FETarget_Engine));
    EXPECT_EQ(n->pMsgFrom, obj);
    n = n->GetNext();
    EXPECT_TRUE(n->pMsgTarget.Is(FETarget_SenderAndTargets));
}

TEST_F(FEPackageTest, ResourcesConnectWithinTheRequests) {
    pkg->NumRequests = 2;
    pkg->pRequests = new FEResourceRequest[2];
    FEObject *objs[4];
    // Two requests exist, so 0 and 1 are valid, 0xFFFF means no resource, and 5 lies past the end.
    // The last must be left unconnected and not read beyond the array.
    const uint16_t indices[] = {0, 1, 0xFFFF, 5};
    for (int i = 0; i < 4; ++i) {
        objs[i] = MakeObject();
        objs[i]->ResourceIndex = indices[i];
        pkg->AddObject(objs[i]);
    }
    auto *list = MakeObject<FEListBox>(sizeof(FEObjData));
    list->ResourceIndex = 0;
    ASSERT_TRUE(list->SetNumColumns(2));
    ASSERT_TRUE(list->SetNumRows(1));
    list->GetPCellData(0, 0)->stResource.ResourceIndex = 1;
    // Old values are put in on purpose. A cell without a resource must have both its handle and
    // its user value reset to 0.
    list->GetPCellData(1, 0)->stResource = {5, 5, 0xFFFFFFFFu};
    pkg->AddObject(list);
    EXPECT_TRUE(pkg->Startup(&host));
    EXPECT_EQ(objs[0]->Handle, 100u);
    EXPECT_EQ(objs[1]->Handle, 101u);
    EXPECT_EQ(objs[1]->UserParam, 7u);
    EXPECT_EQ(objs[2]->Handle, 0u);
    EXPECT_EQ(objs[3]->Handle, 0u); // past the requests
    // A list box draws its resources through its cells, so its own index of 0 is passed over while
    // the cell's index is connected.
    EXPECT_EQ(list->Handle, 0u);
    EXPECT_EQ(list->GetPCellData(0, 0)->stResource.Handle, 101u);
    EXPECT_EQ(list->GetPCellData(1, 0)->stResource.Handle, 0u);
    EXPECT_EQ(list->GetPCellData(1, 0)->stResource.UserParam, 0u);
    // When the host fails to load a resource, Startup reports it by returning false.
    host.LoadAnswer = 0;
    EXPECT_FALSE(pkg->Startup(&host));
}

TEST_F(FEPackageTest, MouseObjectsKnowTheirPackagePositions) {
    auto *group = MakeObject<FEGroup>(sizeof(FEObjData));
    Data(group)->Pos = {100, 50, 0};
    Data(group)->Size = {2, 3, 1};
    FEObject *inside = MakeObject(), *top = MakeObject(), *plain = MakeObject();
    Data(inside)->Pos = {10, 5, 0};
    Data(top)->Pos = {-4, 8, 0};
    inside->Flags = FF_MouseObject;
    top->Flags = FF_MouseObject;
    group->AddObject(inside);
    pkg->AddObject(plain);
    pkg->AddObject(group);
    pkg->AddObject(top);
    pkg->BuildMouseObjectStateList();
    // The plain image and the group have no mouse flag. The group is still searched, so the object
    // inside it comes before the one that follows the group.
    ASSERT_EQ(pkg->NumMouseObjects, 2);
    EXPECT_EQ(pkg->MouseObjectStates[0].pObject, inside);
    FEObjectMouseState *state = pkg->GetMouseObjectState(inside);
    // The parent's size scales the child's position before the parent's position is added: 100 + 2
    // x 10 = 120 across and 50 + 3 x 5 = 65 down.
    EXPECT_FLOAT_EQ(state->Offset.h, 120.0f);
    EXPECT_FLOAT_EQ(state->Offset.v, 65.0f);
    EXPECT_FLOAT_EQ(pkg->GetMouseObjectState(top)->Offset.h, -4.0f);
    EXPECT_EQ(pkg->GetMouseObjectState(plain), nullptr);
    // A moved mouse object gets its offset again in the update.
    inside->SetPosition({20, 5, 0}, false);
    pkg->Update(engine, 1);
    // The state found earlier is still the one in use: the update refreshes it in place, to 100 +
    // 2 x 20 = 140.
    EXPECT_FLOAT_EQ(state->Offset.h, 140.0f);
    // The host feeds the mouse.
    host.MouseInfo = {30, 40, -1, 1};
    FEMouseInfo info{};
    host.GetMouseInfo(info);
    engine->Mouse.Update(info, 10);
    EXPECT_TRUE(engine->Mouse.bMoved);
    EXPECT_TRUE(engine->Mouse.IsDown(1));
    EXPECT_EQ(engine->Mouse.GetWheelDelta(), -1);
    engine->Mouse.Update(info, 10);
    EXPECT_FALSE(engine->Mouse.bMoved);
    // The update that sees the press counts nothing yet. Only the 10 of the second update is held
    // time, so the count is 10 and not 20.
    EXPECT_EQ(engine->Mouse.HeldCount[0], 10u);
}

TEST_F(FEPackageTest, InitializeAndLookups) {
    auto *group = MakeObject<FEGroup>(sizeof(FEObjData));
    FEObject *a = MakeObject(), *b = MakeObject();
    // Both objects have the same name, so the lookup by hash has to choose. It compares upper-case
    // hashes, which lets "ALPHA" find "Alpha".
    a->SetName("Alpha");
    b->SetName("Alpha");
    group->AddObject(a);
    pkg->AddObject(group);
    pkg->AddObject(b);
    FEScript *init = AddScript(a, "Init", 10, AT_Once);
    FEScript *other = AddScript(a, "Other", 10, AT_Once);
    a->SetScript(other, true);
    init->CurTime = 7;
    // The script named "Init" is made current and starts at 0, although another script was playing
    // and Init had stood at 7. An object without scripts keeps a null current script.
    pkg->InitializePackage();
    EXPECT_EQ(a->pCurrentScript, init);
    EXPECT_EQ(init->CurTime, 0);
    EXPECT_EQ(b->pCurrentScript, nullptr);
    const uint32_t all = FF_Dirty | FF_DirtyTransform | FF_DirtyColor | FF_DirtyCode;
    // All four bits are set at the start, so the first drawing doesn't rely on anything older.
    EXPECT_EQ(b->Flags & all, all);
    EXPECT_EQ(pkg->FindObjectByHash(FEHashUpper("ALPHA")), a); // depth first
    EXPECT_EQ(pkg->FindObjectByGUID(b->GUID), b);
    EXPECT_EQ(pkg->FindObjectByGUID(0), nullptr);
    FELibraryRef *refs;
    pkg->SetNumLibraryRefs(2);
    pkg->pLibRefs[1].ObjGUID = 33;
    // Growing keeps the entries already there and gives new ones an empty hash of 0xFFFFFFFF. The
    // pointer is read only after this call, because the array may have moved.
    pkg->SetNumLibraryRefs(3);
    refs = pkg->pLibRefs;
    EXPECT_EQ(refs[1].ObjGUID, 33u);
    EXPECT_EQ(refs[2].PackNameHash, 0xFFFFFFFFu);
    EXPECT_EQ(pkg->FindLibraryReference(33), &refs[1]);
    pkg->SetNumLibraryRefs(0);
    EXPECT_EQ(pkg->NumLibRefs, 0u);
}

TEST_F(FEPackageTest, PriorityListPutsTheNewestOfEqualsOnTop) {
    FEPackageList list;
    FEPackage *p[5];
    // Lower priorities come first and the end of the list is the top. The two with priority 5 keep
    // their order of arrival, p[0] and then p[2], so the newer one lies above.
    const int priority[] = {5, 1, 5, 100, 3};
    for (int i = 0; i < 5; ++i) {
        p[i] = MakePackage("P", priority[i]);
        list.AddPackage(p[i]);
    }
    std::vector<FEPackage *> order;
    for (FEPackage *q = list.GetFirstPackage(); q; q = q->GetNext())
        order.push_back(q);
    EXPECT_EQ(order, (std::vector<FEPackage *>{p[1], p[4], p[0], p[2], p[3]}));
    p[1]->pParentPackage = p[0];
    p[2]->pParentPackage = p[0];
    // Children are given a new parent before p[0] is removed and deleted; otherwise p[1] and p[2]
    // would be left pointing at freed memory.
    list.ReplaceParentLinks(p[0], p[3]);
    EXPECT_EQ(p[1]->pParentPackage, p[3]);
    EXPECT_TRUE(list.RemovePackage(p[0]));
    EXPECT_FALSE(list.RemovePackage(p[0]));
    // Removing a package only unlinks it, so deleting it is left to the caller.
    delete p[0];
}

TEST_F(FEPackageTest, SpawnResponsesListThePackagesItOpens) {
    FEObject *a = MakeObject(), *b = MakeObject();
    // Setting a script opens no package, so of the four commands only three count.
    AddResponse(a, PAD_ACCEPT, {{MR_PushPackageGlobal, 0, 0, "Options.fng"}, {MR_SetScript, 5}});
    AddResponse(b, PAD_BACK,
                {{MR_SwitchToPackage, 0, 0, "Main.fng"}, {MR_PushPackageNone, 0, 0, "Dialog.fng"}});
    pkg->AddObject(a);
    pkg->AddObject(b);
    uint32_t num, text;
    FEGetNumSpawnResponses(pkg, num, text);
    EXPECT_EQ(num, 3u);
    // Each name counts with its terminator: 11 + 1, 8 + 1 and 10 + 1 make 32 bytes of text.
    EXPECT_EQ(text, 12u + 9u + 11u);
    // The work is done in two passes: the first call counts, the caller provides a block of the
    // computed size, and the second call fills it. The block has to live as long as the
    // descriptions are used.
    std::vector<unsigned char> block(FESpawnResponsesSize(num, text));
    FELoadPackageDescArray *descs = FESetSpawnResponses(pkg, block.data(), num, text);
    ASSERT_EQ(descs->Num, 3u);
    EXPECT_STREQ(descs->Descs[0].pPackageName, "Options.fng");
    EXPECT_EQ(descs->Descs[0].Type, MR_PushPackageGlobal);
    EXPECT_STREQ(descs->Descs[2].pPackageName, "Dialog.fng");
    // A block sized for fewer entries takes only those.
    std::vector<unsigned char> small(FESpawnResponsesSize(1, 12));
    EXPECT_EQ(FESetSpawnResponses(pkg, small.data(), 1, 12)->Num, 1u);
}

TEST_F(FEPackageTest, DestroyingAPackageGivesEverythingBack) {
    uint32_t keys = FEKeyNode::NodePool.GetNumBlocks();
    uint32_t scripts = FEScript::NodePool.GetNumBlocks();
    uint32_t responses = FEMessageResponse::NodePool.GetNumBlocks();
    uint32_t dataPools = ObjDataPool.GetNumPools();
    // All counts are taken with the engine and its package already there, so the comparison covers
    // only what is made in the inner block.
    int before = FEngPoolAllocations();
    {
        FEPackage *p = MakePackage("Leak.fng");
        p->SetFilename("FRONTEND\\Leak.fng");
        p->NumRequests = 3;
        p->pRequests = new FEResourceRequest[3];
        // The strings, the requests and the nodes below are handed over to the package, and the
        // test frees none of them itself.
        p->pResourceNames = FEngStrDup("a.tga");
        p->SetNumLibraryRefs(4);
        p->ButtonMap.SetCount(5);
        p->LibrariesUsed.AddTail(new FENode());
        auto *comment = new FEObjectComment();
        comment->pStr = FEngStrDup("note");
        p->Comments.AddTail(comment);
        AddResponse(p, PAD_BACK, {{MR_PopPackage}});
        for (int i = 0; i < 40; ++i) {
            auto *g = MakeObject<FEGroup>(sizeof(FEObjData));
            FEObject *o = MakeObject<FEColoredImage>(sizeof(FEColoredImageData));
            o->Flags = FF_MouseObject;
            FEScript *s = AddScript(o, "Init", 30, AT_Loop, 2);
            SetTrack(s, 0, FETrack_Color, PT_Color).SetKeyValueAt(10, FEColor(1, 2, 3, 4));
            SetTrack(s, 1, FETrack_Position, PT_Vector3).SetKeyValueAt(20, FEVector3{1, 2, 3});
            AddEvents(s, {Event(1, 0, 5)});
            AddResponse(o, PAD_ACCEPT, {{MR_PushPackageGlobal, 0, 0, "Next.fng"}});
            o->SetCurrentScript(s);
            g->AddObject(o);
            // The copy must have scripts, keys and responses of its own. If it shared them with
            // the original, destroying the package would free them twice.
            g->AddObject(g->GetFirstChild()->Clone(true));
            p->AddObject(g);
        }
        auto *list = MakeObject<FEListBox>(sizeof(FEObjData));
        list->SetNumColumns(3);
        list->SetNumRows(2);
        const short text[] = {'H', 'i', 0};
        list->SetCellString(text);
        p->AddObject(list);
        auto *code = new FECodeListBox(&host);
        code->Initialize(2, 2);
        code->AllocateStrings(4, 16);
        p->AddObject(code);
        // Both lists are built from the objects present, so this comes after the last one was
        // added.
        p->BuildMessageTargetLists();
        p->BuildMouseObjectStateList();
        engine->PackList.AddPackage(p);
        p->Update(engine, 3);
        engine->ProcessMessageQueue();
        // The package is taken out of the engine's list before it is deleted, or the engine would
        // delete it again in TearDown.
        engine->PackList.RemovePackage(p);
        delete p;
    }
    // The total alone could hide one kind of node standing in for another, so the keys, scripts,
    // responses and data pools are also compared one by one.
    EXPECT_EQ(FEngPoolAllocations(), before);
    EXPECT_EQ(FEKeyNode::NodePool.GetNumBlocks(), keys);
    EXPECT_EQ(FEScript::NodePool.GetNumBlocks(), scripts);
    EXPECT_EQ(FEMessageResponse::NodePool.GetNumBlocks(), responses);
    EXPECT_EQ(ObjDataPool.GetNumPools(), dataPools);
}

} // namespace
