// Messages and responses: the queue and its targets, the response
// commands with their conditions, package commands and markers.
#include "FEngTestSupport.hpp"

#include "FEng/FEListBox.hpp"

namespace {

// Each test gets a fresh FEngine wired to its own TestHost. Tests either queue a message and drain
// it with ProcessMessageQueue, or run one response list directly with ProcessResponses. They then
// compare what reached host.Game and host.Sound, or what was left in the engine's PackageCommands
// list.
class FEMessageTest : public FEngTest {
protected:
    TestHost host;
    FEngine *engine = nullptr;

    void SetUp() override {
        FEngTest::SetUp();
        engine = new FEngine();
        // The engine keeps a plain pointer to the host. The host is a member of the fixture, so it
        // is still alive when TearDown deletes the engine.
        engine->pInterface = &host;
    }
    void TearDown() override {
        delete engine;
        FEngTest::TearDown();
    }
    // Puts the package in the engine's PackList, which is what lets messages to all packages reach
    // it. A package from MakePackage alone stays outside the engine.
    FEPackage *Active(const char *name, int priority) {
        FEPackage *p = MakePackage(name, priority);
        engine->PackList.AddPackage(p);
        return p;
    }
    // Collects the queued package commands from head to tail, so index 0 is the oldest. The
    // pointers are borrowed from the engine's list and must be read before that list is purged.
    std::vector<FEPackageCommand *> Commands() const {
        std::vector<FEPackageCommand *> v;
        for (auto *c = static_cast<FEPackageCommand *>(engine->PackageCommands.head); c; c = c->GetNext())
            v.push_back(c);
        return v;
    }
};

TEST_F(FEMessageTest, PushPackageCurrentPushesOncePerPadOfTheMask) {
    FEPackage *pkg = Active("Menu.fng", 0);
    // Mask 5 is binary 101, pads 0 and 2. The single response must therefore become two pushes,
    // one with mask 1 and one with mask 4.
    pkg->Controllers = 5;
    FEObject *button = MakeObject();
    pkg->AddObject(button);
    AddResponse(button, PAD_ACCEPT, {{MR_PushPackageCurrent, 0, 0, "Child.fng"}});
    engine->QueueMessage(PAD_ACCEPT, nullptr, pkg, FEMsgTarget::ToObject(button), 5);
    engine->ProcessMessageQueue();
    std::vector<FEPackageCommand *> c = Commands();
    ASSERT_EQ(c.size(), 2u);
    for (FEPackageCommand *cmd : c) {
        EXPECT_EQ(cmd->iCommand, FEPackageCommand::Push);
        EXPECT_STREQ(cmd->GetName(), "Child.fng");
    }
    EXPECT_EQ(c[0]->uControlMask, 1u);
    EXPECT_EQ(c[1]->uControlMask, 4u);
    // The first push took the controlling package's pads at once.
    EXPECT_EQ(c[0]->pPackage, pkg);
    EXPECT_EQ(pkg->Controllers, 0u);
    EXPECT_EQ(pkg->OldControllers, 5u);
    // The first push emptied pkg->Controllers, so by the second push no package holds pads that
    // could be named as their giver.
    EXPECT_EQ(c[1]->pPackage, nullptr);
}

TEST_F(FEMessageTest, ConditionsSkipWholeBranchesBothWays) {
    const uint32_t P = FEHashUpper("P"), Q = FEHashUpper("Q");
    FEPackage *pkg = Active("Menu.fng", 0);
    FEObject *obj = MakeObject();
    pkg->AddObject(obj);
    FEScript *sp = AddScript(obj, "P", 10, AT_Once);
    FEScript *sq = AddScript(obj, "Q", 10, AT_Once);
    // By index, the outer If is 0, its Else 7 and its EndIf 12. The nested blocks are 2 to 6 and 9
    // to 11. With script P current, 0 holds and 1 is posted, 2 fails and jumps to its Else at 4,
    // so 3 is posted. Reaching the Else at 7 from the true branch jumps on to 12, and 6 follows.
    FEMessageResponse *r = AddResponse(obj, PAD_ACCEPT,
                                       {{MR_IfScriptEquals, P},
                                        {MR_PostMessageToGame, 1},
                                        {MR_IfScriptEquals, Q},
                                        {MR_PostMessageToGame, 2},
                                        {MR_Else},
                                        {MR_PostMessageToGame, 3},
                                        {MR_EndIf},
                                        {MR_Else},
                                        {MR_PostMessageToGame, 4},
                                        {MR_IfScriptNotEquals, P},
                                        {MR_PostMessageToGame, 5},
                                        {MR_EndIf},
                                        {MR_EndIf},
                                        {MR_PostMessageToGame, 6},
                                        {0x7777}}); // unknown commands are skipped
    struct Case {
        const char *What;
        FEScript *Current;
        // Runs the list with a null object, as for a response that belongs to a package. Both the
        // equals and the not-equals test then fail, so 5 is not sent although no script P is
        // current.
        bool PackageLevel;
        std::vector<unsigned int> Sent;
    };
    const Case cases[] = {{"script P", sp, false, {1, 3, 6}},
                          {"script Q", sq, false, {4, 5, 6}},
                          {"no object: every condition false", sp, true, {4, 6}}};
    for (const Case &c : cases) {
        obj->SetScript(c.Current, true);
        host.Game.clear();
        // ProcessResponses only queues the posts to the game. The host sees them after the queue
        // has been processed.
        engine->ProcessResponses(r, c.PackageLevel ? nullptr : obj, pkg, 0);
        engine->ProcessMessageQueue();
        EXPECT_EQ(host.GameIds(), c.Sent) << c.What;
    }
    // The search starts at the last entry and finds no Else or EndIf behind it, so it yields
    // Count, one past the end, which ends the run.
    EXPECT_EQ(r->FindConditionBranchTarget(r->Count - 1), r->Count);
    EXPECT_EQ(r->FindConditionBranchTarget(0), 7u);
    // From the inner If at 2 the target is its own Else at 4. From the outer If at 0 the search
    // has to step over that nested block to reach 7.
    EXPECT_EQ(r->FindConditionBranchTarget(2), 4u);
    EXPECT_EQ(r->FindConditionBranchTarget(7), 12u);
}

// A response that posts its own message again would keep one ProcessMessageQueue call busy
// forever. A budget per call cuts it off, and the remaining messages wait for the next call.
TEST_F(FEMessageTest, SelfPostingResponseStopsAtTheBudgetAndGoesOnNextCall) {
    const uint32_t M = FEHashUpper("LOOP"), G = FEHashUpper("TICK");
    FEPackage *pkg = Active("Loop.fng", 0);
    // Each M served queues one new M and one G, so a round costs two messages. The 501 to 513
    // ticks allowed for the first call thus stand for roughly 1000 to 1026 messages.
    FEMessageResponse *r = AddResponse(
        pkg, M, {{MR_PostMessageToFEng, M, FETarget_SenderAndTargets}, {MR_PostMessageToGame, G}});
    int ticks = 0;
    // The host ends the loop by itself, so a queue without a budget still ends.
    host.OnGame = [&](unsigned int msg) {
        // The list is emptied while a G is being delivered, not while r itself is running, so no
        // loop over the entries is cut from under its feet. An M served later finds nothing to
        // run.
        if (msg == G && ++ticks == 3000)
            r->SetCount(0);
    };
    engine->QueueMessage(M, nullptr, pkg, FEMsgTarget::ToSpecial(FETarget_SenderAndTargets), 0);
    PrintCapture capture;
    engine->ProcessMessageQueue();
    int afterFirst = ticks;
    uint32_t waiting = engine->GetNumQueuedMessages();
    int calls = 1;
    // The limit of 50 calls makes the test fail instead of hang if the queue never drains.
    while (engine->GetNumQueuedMessages() && calls < 50) {
        engine->ProcessMessageQueue();
        calls += 1;
    }
    std::string text = capture.Text();
    EXPECT_LE(afterFirst, 513);
    EXPECT_GT(afterFirst, 500);
    EXPECT_GT(waiting, 0u);
    // Messages are served as M1, M2, G1, M3, G2 and so on. When G number 3000 arrives, M number
    // 3001 has already queued another G, which still counts and gives 3001.
    EXPECT_GE(ticks, 3000); // and the ticks already queued when the loop ended
    EXPECT_LE(ticks, 3002);
    EXPECT_EQ(engine->GetNumQueuedMessages(), 0u);
    // The capture spans all the calls, so running out of budget repeatedly may print just one
    // warning. It has to name the package and the message id in hexadecimal.
    EXPECT_EQ(CountOf(text, "WARNING"), 1) << text;
    EXPECT_NE(text.find("Loop.fng"), std::string::npos) << text;
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", M);
    EXPECT_NE(text.find(id), std::string::npos) << text;
}

// The queue is first in, first out, even for messages added while it drains. A queues C behind B,
// B reaches the game, C queues D, and D is served last, all in one call.
TEST_F(FEMessageTest, MessagesPostedWhileProcessingAreServedInTheSameCallInOrder) {
    const uint32_t A = 0xA, B = 0xB, C = 0xC, D = 0xD;
    FEPackage *pkg = Active("Menu.fng", 0);
    AddResponse(pkg, A, {{MR_PostMessageToFEng, C, FETarget_SenderAndTargets}});
    AddResponse(pkg, C, {{MR_PostMessageToGame, D}});
    engine->QueueMessage(A, nullptr, pkg, FEMsgTarget::ToSpecial(FETarget_SenderPackage), 0);
    engine->QueueMessage(B, nullptr, pkg, FEMsgTarget::ToSpecial(FETarget_Game), 0);
    engine->ProcessMessageQueue();
    EXPECT_EQ(host.GameIds(), (std::vector<unsigned int>{B, D}));
    EXPECT_EQ(engine->GetNumQueuedMessages(), 0u);
}

TEST_F(FEMessageTest, ScrollMessagesMoveListsInsteadOfRunningResponses) {
    FEPackage *pkg = Active("List.fng", 0);
    auto *list = MakeObject<FEListBox>(sizeof(FEObjData));
    ASSERT_TRUE(list->SetNumColumns(1));
    ASSERT_TRUE(list->SetNumRows(3));
    for (uint32_t i = 0; i < 3; ++i)
        list->mpstRowData[i].fValue = 10.0f;
    // The row heights were written straight into the row data, so the running totals must be
    // recomputed before the list can scroll by them.
    list->RecalculateCummulative();
    list->mulCurrentRow = 1;
    // Row 1 starts at 10, the height of row 0, so the location agrees with mulCurrentRow before
    // the scroll.
    list->mstCurrentLocation.v = 10.0f;
    pkg->AddObject(list);
    // This response must stay silent because the list uses up the scroll message itself. The
    // PAD_ACCEPT response shows that other messages still run a list's responses.
    AddResponse(list, FEMSG_SCROLL_UP, {{MR_PostMessageToGame, 1}});
    AddResponse(list, PAD_ACCEPT, {{MR_PostMessageToGame, 2}});
    engine->QueueMessage(FEMSG_SCROLL_UP, nullptr, pkg, FEMsgTarget::ToObject(list), 0);
    engine->QueueMessage(PAD_ACCEPT, nullptr, pkg, FEMsgTarget::ToObject(list), 0);
    engine->ProcessMessageQueue();
    EXPECT_EQ(list->mulCurrentRow, 0u);
    EXPECT_EQ(host.GameIds(), (std::vector<unsigned int>{2}));
}

TEST_F(FEMessageTest, SpecialTargetsReachTheirPackagesAndObjects) {
    const uint32_t M = 0x1234;
    FEPackage *low = Active("Low.fng", 0);
    FEPackage *high = Active("High.fng", 5);
    // Has a response to M but is not in PackList, so neither a broadcast nor its own name as
    // sender may make it answer.
    FEPackage *gone = MakePackage("Gone.fng");
    AddResponse(low, M, {{MR_PostMessageToGame, 1}});
    AddResponse(high, M, {{MR_PostMessageToGame, 2}});
    AddResponse(gone, M, {{MR_PostMessageToGame, 9}});
    FEObject *lowObj = MakeObject(), *highObj = MakeObject(), *quiet = MakeObject();
    low->AddObject(lowObj);
    // Has no responses and so never answers. It serves as the sending object, to check that the
    // pointer arrives at the host unchanged.
    high->AddObject(quiet);
    high->AddObject(highObj);
    AddResponse(lowObj, M, {{MR_PostMessageToGame, 11}});
    AddResponse(highObj, M, {{MR_PostMessageToGame, 21}});
    // The lists of objects answering each message are built from the responses present at this
    // moment, so this has to follow the AddObject and AddResponse calls.
    low->BuildMessageTargetLists();
    high->BuildMessageTargetLists();
    struct Case {
        uint32_t Target;
        FEPackage *From;
        std::vector<unsigned int> Sent;
    };
    // The results show the order: low (priority 0) before high (priority 5), and within a package
    // its own response before those of its objects. AllPackageResponses and SenderPackage leave
    // the objects out.
    const Case cases[] = {{FETarget_AllPackages, nullptr, {1, 11, 2, 21}},
                          {FETarget_AllPackageResponses, nullptr, {1, 2}},
                          {FETarget_SenderPackage, high, {2}},
                          {FETarget_SenderAndTargets, high, {2, 21}},
                          {FETarget_SenderAndTargets, gone, {}},
                          {FETarget_Game, low, {M}}};
    for (const Case &c : cases) {
        host.Game.clear();
        engine->QueueMessage(M, quiet, c.From, FEMsgTarget::ToSpecial(c.Target), 3);
        engine->ProcessMessageQueue();
        EXPECT_EQ(host.GameIds(), c.Sent) << std::hex << c.Target;
    }
    // Reads the record of the last case, the one sent to the game from low, so that case must stay
    // at the end of the table.
    EXPECT_EQ(host.Game.back(), (HostMessage{M, quiet, 3, low}));
    engine->QueueMessage(M, quiet, high, FEMsgTarget::ToSpecial(FETarget_Sound), 2);
    // A message to the engine is acted on by the engine itself and changes the sending package's
    // input flag.
    engine->QueueMessage(FEMSG_INPUT_OFF, nullptr, high, FEMsgTarget::ToSpecial(FETarget_Engine), 0);
    engine->ProcessMessageQueue();
    ASSERT_EQ(host.Sound.size(), 1u);
    EXPECT_EQ(host.Sound[0], (HostMessage{M, quiet, 2, high}));
    EXPECT_FALSE(high->bInputEnabled);
    engine->QueueMessage(FEMSG_INPUT_ON, nullptr, high, FEMsgTarget::ToSpecial(FETarget_Engine), 0);
    engine->ProcessMessageQueue();
    EXPECT_TRUE(high->bInputEnabled);
    // Straight to the game, at once.
    host.Game.clear();
    engine->SendMessageToGame(7, quiet, low, 1);
    EXPECT_EQ(host.Game.size(), 1u);
    // It was never added to PackList, so the test still owns it.
    delete gone;
}

TEST_F(FEMessageTest, PostedTargetsResolveByGuid) {
    FEPackage *pkg = Active("Menu.fng", 0);
    FEObject *from = MakeObject(), *to = MakeObject();
    pkg->AddObject(from);
    pkg->AddObject(to);
    AddResponse(pkg, 0x99, {{MR_PostMessageToGame, 99}});
    AddResponse(to, 0x50, {{MR_PostMessageToGame, 50}});
    // An entry's target is either a special value or an object's GUID that is looked up. If no
    // object has that GUID, the message goes to the packages, and pkg answers 0x99 with 99.
    AddResponse(from, PAD_ACCEPT,
                {{MR_PostMessageToFEng, 0x50, to->GUID},
                 {MR_PostMessageToFEng, 0x99, 555555}, // no such object: every package
                 {MR_PostMessageToFEng, 0x77, FETarget_Game},
                 {MR_PostMessageToSound, 0x66}});
    engine->QueueMessage(PAD_ACCEPT, nullptr, pkg, FEMsgTarget::ToObject(from), 4);
    engine->ProcessMessageQueue();
    // The game's own message arrives as it is served; the responses' posts after.
    EXPECT_EQ(host.GameIds(), (std::vector<unsigned int>{0x77, 50, 99}));
    ASSERT_EQ(host.Sound.size(), 1u);
    EXPECT_EQ(host.Sound[0], (HostMessage{0x66, from, 4, pkg}));
    EXPECT_EQ(host.Game[0], (HostMessage{0x77, from, 4, pkg}));
    // This record is 50, posted by the second object's response. The pad mask 4 has passed through
    // two messages, from PAD_ACCEPT to 0x50 to 50.
    EXPECT_EQ(host.Game[1].Mask, 4u);
}

TEST_F(FEMessageTest, ButtonsAreSetRememberedAndRecalled) {
    FEPackage *pkg = Active("Menu.fng", 0);
    FEObject *a = MakeObject(), *b = MakeObject();
    pkg->AddObject(a);
    pkg->AddObject(b);
    FEMessageResponse *set = AddResponse(pkg, 1, {{MR_SetActiveButton, b->GUID}});
    FEMessageResponse *none = AddResponse(pkg, 2, {{MR_SetActiveButton, 0}});
    FEMessageResponse *unknown = AddResponse(pkg, 3, {{MR_SetActiveButton, 424242}});
    FEMessageResponse *record = AddResponse(pkg, 4, {{MR_RecordCurrentButton}});
    FEMessageResponse *recallA = AddResponse(pkg, 5, {{MR_RecallRecordedButton, a->GUID}});
    FEMessageResponse *recall0 = AddResponse(pkg, 6, {{MR_RecallRecordedButton, 0}});
    engine->ProcessResponses(set, nullptr, pkg, 0);
    EXPECT_EQ(pkg->pCurrentButton, b);
    // A GUID that matches no object leaves the current button alone, while the GUID 0 used further
    // down clears it.
    engine->ProcessResponses(unknown, nullptr, pkg, 0);
    EXPECT_EQ(pkg->pCurrentButton, b);
    engine->ProcessResponses(record, nullptr, pkg, 0);
    // The button is remembered by GUID under the package's name hash, not by pointer.
    EXPECT_EQ(engine->RecallLastPackageButton(pkg->nameHash), b->GUID);
    engine->ProcessResponses(none, nullptr, pkg, 0);
    EXPECT_EQ(pkg->pCurrentButton, nullptr);
    engine->ProcessResponses(recallA, nullptr, pkg, 0);
    EXPECT_EQ(pkg->pCurrentButton, b); // the remembered one wins over the default
    // Nothing remembered: the default, or for 0 no button.
    engine->RecordLastPackageButton(pkg->nameHash, 0);
    // The stored 0 counts as nothing remembered, so the response's own parameter decides: a's GUID
    // here, and no button for 0 below.
    engine->ProcessResponses(recallA, nullptr, pkg, 0);
    EXPECT_EQ(pkg->pCurrentButton, a);
    engine->ProcessResponses(recall0, nullptr, pkg, 0);
    EXPECT_EQ(pkg->pCurrentButton, nullptr);
    // The ring of remembered buttons keeps one record per package.
    for (uint32_t i = 1; i <= 40; ++i)
        engine->RecordLastPackageButton(i, i * 10);
    EXPECT_EQ(engine->RecallLastPackageButton(40), 400u);
    // After hashes 1 to 40 the oldest one still found is 9. That makes 32 records, 9 to 40, and
    // the entry for 8 is gone.
    EXPECT_EQ(engine->RecallLastPackageButton(9), 90u);
    EXPECT_EQ(engine->RecallLastPackageButton(8), 0u); // overwritten by the ring
    engine->RecordLastPackageButton(40, 7);
    EXPECT_EQ(engine->RecallLastPackageButton(40), 7u);
}

TEST_F(FEMessageTest, PackageMarkersStackSixteenDeep) {
    FEPackage *pkg = Active("Marked.fng", 0);
    pkg->Controllers = 2;
    FEMessageResponse *record = AddResponse(pkg, 1, {{MR_RecordPackageMarker}});
    FEMessageResponse *back = AddResponse(pkg, 2, {{MR_SwitchToPackageMarker}});
    FEMessageResponse *clear = AddResponse(pkg, 3, {{MR_ClearPackageMarkers}});
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(engine->RecordPackageMarker(i % 2 ? "Odd.fng" : "Even.fng"));
    // The stack already holds sixteen names. A further one is refused with false and does not push
    // out an older one.
    EXPECT_FALSE(engine->RecordPackageMarker("Seventeenth.fng"));
    engine->ProcessResponses(clear, nullptr, pkg, 0);
    EXPECT_EQ(engine->RecallPackageMarker(), nullptr);
    // Records the running package's own name. The switch back then takes that marker off the stack
    // and queues one command that both pops and pushes.
    engine->ProcessResponses(record, nullptr, pkg, 0);
    engine->ProcessResponses(back, nullptr, pkg, 0);
    std::vector<FEPackageCommand *> c = Commands();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0]->iCommand, FEPackageCommand::Pop | FEPackageCommand::Push);
    EXPECT_STREQ(c[0]->GetName(), "Marked.fng");
    EXPECT_EQ(c[0]->uControlMask, 2u);
    engine->ProcessResponses(back, nullptr, pkg, 0); // nothing left: nothing queued
    EXPECT_EQ(Commands().size(), 1u);
    // A long name is cut to the slot.
    std::string longName(400, 'x');
    EXPECT_TRUE(engine->RecordPackageMarker(longName.c_str()));
    // The slot keeps 255 characters and the terminating zero, so a 400 character name comes back
    // shortened and still terminated.
    EXPECT_EQ(std::string(engine->RecallPackageMarker()).size(), 255u);
}

TEST_F(FEMessageTest, PackageCommandsHandOffTheControllingPads) {
    FEPackage *screen = Active("Screen.fng", 0);
    FEPackage *overlay = Active("Overlay.fng", 100);
    // With no pads on the overlay, screen is the one package in control, in spite of the overlay's
    // higher priority.
    overlay->Controllers = 0;
    screen->Controllers = 3;
    FEMessageResponse *r = AddResponse(screen, PAD_ACCEPT,
                                       {{MR_PushPackageGlobal, 0, 0, "A.fng"},
                                        {MR_PushPackageNone, 0, 0, "B.fng"},
                                        {MR_PopPackage},
                                        {MR_SwitchToPackage, 0, 0, "C.fng"},
                                        {MR_PassControlToChildCurrent},
                                        {MR_PassControlToParentGlobal},
                                        {MR_SetInputProcessing, 0}});
    // The mask passed is 1, yet the global push below carries 3. It takes all the pads the package
    // holds, not just the pad that sent the message.
    engine->ProcessResponses(r, nullptr, screen, 1);
    std::vector<FEPackageCommand *> c = Commands();
    // Seven responses give six commands, since MR_SetInputProcessing changes the package's flag
    // directly and queues nothing.
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(c[0]->iCommand, FEPackageCommand::Push);
    EXPECT_EQ(c[0]->uControlMask, 3u);
    EXPECT_EQ(c[0]->pPackage, screen);
    EXPECT_EQ(screen->Controllers, 0u);
    // Nobody holds pads now: a zero mask takes the newest queued push's.
    EXPECT_EQ(c[1]->uControlMask, 3u);
    EXPECT_EQ(c[1]->pPackage, nullptr);
    EXPECT_EQ(c[2]->iCommand, FEPackageCommand::Pop);
    EXPECT_EQ(c[3]->iCommand, 3);
    EXPECT_EQ(c[3]->uControlMask, 3u); // the screen gave its pads to the first push
    EXPECT_EQ(c[4]->iCommand, FEPackageCommand::ToChild);
    EXPECT_EQ(c[4]->pPackage, screen);
    EXPECT_EQ(c[4]->uControlMask, 0u); // the pads it holds, within the mask
    EXPECT_EQ(c[5]->iCommand, FEPackageCommand::ToParent);
    EXPECT_FALSE(screen->bInputEnabled);
    // The search returns the newest queued command that brings pads with it. The two commands
    // behind c[3] only pass control and do not count.
    EXPECT_EQ(engine->FindQueuedNodeWithControl(), c[3]);
    // With no push queued and no package in control, everything.
    engine->PackageCommands.Purge();
    // With a mask of 0 and nobody to take pads from, the result is 255, all eight bits. A mask
    // that is not 0, such as 8, is passed through.
    EXPECT_EQ(engine->HandOffPackageControlMask(nullptr, 0), 255u);
    EXPECT_EQ(engine->HandOffPackageControlMask(nullptr, 8), 8u);
    overlay->Controllers = 16;
    EXPECT_EQ(engine->FindPackageWithControl(), overlay);
}

TEST_F(FEMessageTest, ResponseRecordsAndTargetLists) {
    FEResponse a;
    a.ResponseID = MR_PushPackageGlobal;
    a.SetParam("First.fng");
    a.SetParam("Second.fng");
    FEResponse b = a;
    EXPECT_STREQ(b.pParamText, "Second.fng");
    // A copy must own its text. If both records shared one buffer, releasing b would leave a
    // pointing at freed memory.
    EXPECT_NE(b.pParamText, a.pParamText);
    b.ReleaseParam();
    EXPECT_EQ(b.pParamText, nullptr);
    EXPECT_EQ(b.ResponseParam, 0u);
    EXPECT_TRUE(FEResponse::TakesText(MR_PushPackageNone));
    EXPECT_FALSE(FEResponse::TakesText(MR_SetScript));

    auto *r = new FEMessageResponse();
    FillResponse(r, 5, {{MR_SetScript, 1}, {MR_SwitchToPackage, 0, 0, "X.fng"}, {MR_PopPackage}});
    // Shrinking keeps the entries in front, text included. Growing from 2 to 4 adds cleared
    // entries, so the ResponseID of entry 3 is 0.
    r->SetCount(2);
    EXPECT_EQ(r->Count, 2u);
    EXPECT_STREQ(r->pResponseList[1].pParamText, "X.fng");
    r->SetCount(4);
    EXPECT_EQ(r->pResponseList[3].ResponseID, 0u);
    EXPECT_EQ(r->FindResponse(MR_SwitchToPackage), 1);
    EXPECT_EQ(r->FindResponse(MR_EndIf), -1);
    r->SetCount(0);
    EXPECT_EQ(r->pResponseList, nullptr);
    delete r;

    FEMsgTargetList list;
    FEObject *objs[3] = {MakeObject(), MakeObject(), MakeObject()};
    // Allocate makes room but adds no targets: one slot and three appends give a Count of 3, so
    // the list also has to grow by itself. Allocating 2 afterwards cuts the Count to 2.
    list.Allocate(1);
    for (FEObject *o : objs)
        list.AppendTarget(o);
    EXPECT_EQ(list.Count, 3u);
    EXPECT_EQ(list.GetTarget(2), objs[2]);
    list.Allocate(2);
    EXPECT_EQ(list.Count, 2u);
    list.Allocate(0);
    EXPECT_EQ(list.GetTarget(0), nullptr);
    // The list only refers to its targets. These objects belong to no package, so they are deleted
    // here.
    for (FEObject *o : objs)
        delete o;
}

// The tree is a, group with b inside, then c. Each distinct message gets one list, in the order a
// walk meets the objects, with a group ahead of its children.
TEST_F(FEMessageTest, TargetListsAreDepthFirstPerMessage) {
    FEPackage *pkg = Active("Menu.fng", 0);
    auto *group = MakeObject<FEGroup>(sizeof(FEObjData));
    FEObject *a = MakeObject(), *b = MakeObject(), *c = MakeObject();
    group->AddObject(b);
    pkg->AddObject(a);
    pkg->AddObject(group);
    pkg->AddObject(c);
    // An empty response is enough, since an object is listed for having a response to the message,
    // whatever the response does.
    AddResponse(a, 1, {});
    AddResponse(b, 1, {});
    AddResponse(b, 2, {});
    AddResponse(b, 2, {}); // a second response to a message never answers
    AddResponse(c, 1, {});
    AddResponse(group, 2, {});
    pkg->BuildMessageTargetLists();
    ASSERT_EQ(pkg->NumMsgTargets, 2u);
    FEMsgTargetList *one = pkg->GetMessageTargets(1);
    FEMsgTargetList *two = pkg->GetMessageTargets(2);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(one->Count, 3u);
    EXPECT_EQ(one->pTargets[0], a);
    EXPECT_EQ(one->pTargets[1], b);
    EXPECT_EQ(one->pTargets[2], c);
    // b answers message 2 twice but is listed once, after its group. Two entries would make it
    // answer the message twice.
    EXPECT_EQ(two->Count, 2u);
    EXPECT_EQ(two->pTargets[0], group);
    EXPECT_EQ(two->pTargets[1], b);
    EXPECT_EQ(pkg->GetMessageTargets(3), nullptr);
}

TEST_F(FEMessageTest, PurgingAPackagesMessages) {
    FEPackage *a = Active("A.fng", 0), *b = Active("B.fng", 0);
    engine->QueueMessage(1, nullptr, a, FEMsgTarget::ToSpecial(FETarget_Game), 0);
    engine->QueueMessage(2, nullptr, b, FEMsgTarget::ToSpecial(FETarget_Game), 0);
    engine->QueueMessage(3, nullptr, a, FEMsgTarget::ToSpecial(FETarget_Game), 0);
    // Removes the first and the third message and keeps b's between them, so the purge must cope
    // with matches at both ends of the queue.
    engine->PurgeMessagesFor(a);
    engine->ProcessMessageQueue();
    EXPECT_EQ(host.GameIds(), (std::vector<unsigned int>{2}));
}

} // namespace
