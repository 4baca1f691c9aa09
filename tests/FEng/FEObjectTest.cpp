// Engine objects: data layout, setters, script switching, copies and
// group clones with their re-targeting, traversal and the depth sorter.
#include "FEngTestSupport.hpp"

#include "FEng/FEGroup.hpp"
#include "FEng/FEMessageResponse.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// The data records are laid out like C structs; their offsets are taken
// as such.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

// Adds nothing to FEngTest. No engine is created, so the tests delete the objects they make
// themselves.
class FEObjectTest : public FEngTest {};

TEST_F(FEObjectTest, TrackIndicesAddressTheDataFields) {
    // The entries stand in the order of the track numbers, because the loop uses one index for
    // both. A new base track needs its field added at the same place, or the loop reads past the
    // array.
    const size_t fields[] = {offsetof(FEObjData, Col),
                             offsetof(FEObjData, Pivot),
                             offsetof(FEObjData, Pos),
                             offsetof(FEObjData, Rot),
                             offsetof(FEObjData, Size),
                             offsetof(FEImageData, UpperLeft),
                             offsetof(FEImageData, LowerRight),
                             offsetof(FEAnimImageData, FrameNum),
                             offsetof(FEColoredImageData, VertexColors[1]),
                             offsetof(FEColoredImageData, VertexColors[2]),
                             offsetof(FEColoredImageData, VertexColors[3])};
    for (int i = 0; i < Num_BaseFETracks; ++i) {
        EXPECT_EQ(FEObject::GetDataOffset(i), fields[i]) << i;
        // FETrackOffsets counts in 32-bit words and GetDataOffset in bytes, hence the factor 4.
        EXPECT_EQ(FEObject::GetDataOffset(i), static_cast<uint32_t>(FETrackOffsets[i]) * 4u) << i;
    }
    // An index past the last base track or below 0 yields 0 and must not read outside the table.
    EXPECT_EQ(FEObject::GetDataOffset(Num_BaseFETracks), 0u);
    EXPECT_EQ(FEObject::GetDataOffset(-1), 0u);
}

TEST_F(FEObjectTest, NewObjectsTakeConsecutiveGuids) {
    FEObject *a = new FEObject();
    FEObject *b = new FEImage();
    EXPECT_EQ(b->GUID, a->GUID + 1);
    // SysGUID holds the next number to be given out, whatever class the object has. No other
    // object may be created between these lines.
    EXPECT_EQ(FEngine::SysGUID, b->GUID + 1);
    EXPECT_EQ(b->Type, FE_Image);
    // A node that is in no list carries FENodeMarker in next, not a null pointer.
    EXPECT_EQ(a->next, FENodeMarker);
    a->SetName("Thing");
    // The hash is taken over the upper-case name, so "Thing" and "THING" are the same name. A null
    // name gives 0xFFFFFFFF.
    EXPECT_EQ(a->NameHash, FEHashUpper("THING"));
    a->SetName(nullptr);
    EXPECT_EQ(a->NameHash, 0xFFFFFFFFu);
    a->SetDataSize(20);
    EXPECT_EQ(a->DataSize, 20u);
    EXPECT_EQ(a->GetObjData(), nullptr); // smaller than the common fields
    a->SetDataSize(0);
    EXPECT_EQ(a->pData, nullptr);
    delete a;
    delete b;
}

// Data blocks are read as 32-bit values: blocks of sizes that are no whole
// number of words, taken one after another, still start on a word.
TEST_F(FEObjectTest, DataBlocksOfAnySizeStartOnAWord) {
    // None of these sizes is a multiple of 4. Packed end to end, the second block of 17 bytes
    // would start at byte 17, so blocks need padding between them.
    for (uint32_t size : {1u, 2u, 3u, 17u, 18u, 19u, 61u}) {
        SCOPED_TRACE(size);
        std::vector<FEObject *> objects;
        for (int i = 0; i < 5; ++i) {
            objects.push_back(new FEObject());
            objects.back()->SetDataSize(size);
            ASSERT_NE(objects.back()->pData, nullptr);
            // DataSize stays at the size asked for, and any padding is not reported.
            EXPECT_EQ(objects.back()->DataSize, size);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(objects.back()->pData) % 4, 0u) << "block " << i;
            // Writes the block up to its last byte, so a block shorter than DataSize would be
            // overrun here.
            std::memset(objects.back()->pData, 0x5A, size);
        }
        for (FEObject *o : objects)
            delete o;
    }
}

TEST_F(FEObjectTest, SettersMarkOnlyRealChanges) {
    struct Case {
        const char *What;
        // A plain function pointer is enough since the lambdas capture nothing. Each works only on
        // the object it is given.
        void (*Apply)(FEObject *);
        bool Dirty;
    };
    const Case cases[] = {
        {"relative position below the threshold",
         [](FEObject *o) {
             o->SetPosition({0, 0, 1e-7f}, true);
         },
         false},
        {"relative position",
         [](FEObject *o) {
             o->SetPosition({0, 0, 1e-3f}, true);
         },
         true},
        {"the same absolute position",
         [](FEObject *o) {
             o->SetPosition({5, 6, 7}, false);
         },
         false},
        {"another absolute size",
         [](FEObject *o) {
             o->SetSize({1, 1, 2}, false);
         },
         true},
        {"a colour within one", [](FEObject *o) { o->SetColor(FEColor(11, 20, 29, 255), false); }, false},
        {"a colour two away", [](FEObject *o) { o->SetColor(FEColor(10, 22, 30, 255), false); }, true},
        {"any rotation",
         [](FEObject *o) {
             // This is the identity rotation applied relatively, so the value does not change. It
             // still marks the object, because rotations are not compared before the write.
             o->SetRotation({0, 0, 0, 1}, true);
         },
         true},
    };
    for (const Case &c : cases) {
        // A new object for each case starts with no flags, so whatever is set afterwards comes
        // from the one setter call.
        FEObject *o = MakeObject();
        Data(o)->Pos = {5, 6, 7};
        Data(o)->Size = {1, 1, 1};
        // The colour cases are measured against this value. (11, 20, 29) is at most 1 off in each
        // channel and counts as equal, while (10, 22, 30) is 2 off in green and counts as a
        // change.
        Data(o)->Col = FEColor(10, 20, 30, 255);
        c.Apply(o);
        EXPECT_EQ((o->Flags & FF_DirtyCode) != 0, c.Dirty) << c.What;
        EXPECT_EQ(o->Flags & ~FF_DirtyCode, 0u) << c.What;
        delete o;
    }
    // The write happens either way; game types are left alone.
    FEObject *o = MakeObject();
    o->SetPosition({0, 0, 1e-7f}, true);
    // The step is too small to set the dirty flag, but the value is stored all the same, so
    // repeated tiny moves add up.
    EXPECT_EQ(Data(o)->Pos.z, 1e-7f);
    // From here on the object has a game type, and the setter must neither write the data nor set
    // a flag.
    o->Type = FE_UserMin;
    o->SetPosition({1, 1, 1}, false);
    EXPECT_EQ(Data(o)->Pos.x, 0.0f);
    EXPECT_EQ(o->Flags, 0u);
    delete o;
}

// A setter changes the object's data and also the base key of the matching track in each script.
// Otherwise the next script update would bring the old value back.
TEST_F(FEObjectTest, TrackValuesReachEveryScriptAndTheData) {
    FEObject *o = MakeObject();
    FEScript *a = AddScript(o, "A", 10, AT_Once, 1);
    FEScript *b = AddScript(o, "B", 10, AT_Once, 2);
    SetTrack(a, 0, FETrack_Position, PT_Vector3).BaseKey.SetVal(FEVector3{1, 1, 1});
    SetTrack(b, 0, FETrack_Color, PT_Color);
    SetTrack(b, 1, FETrack_Position, PT_Vector3).BaseKey.SetVal(FEVector3{2, 2, 2});
    // Set by hand so that the setter's clearing of the flag can be seen.
    a->pTracks[0].InterpAction |= FEKeyTrack_Written;
    o->SetPosition({1, 0, 0}, true);
    // A relative move is added to each script's own base: 1 + 1 = 2 in a, 2 + 1 = 3 in b, and 0 +
    // 1 = 1 in the data. The track is found by its kind, as it sits at index 0 in a and index 1 in
    // b.
    EXPECT_EQ(a->pTracks[0].BaseKey.GetVal<FEVector3>().x, 2.0f);
    EXPECT_EQ(b->pTracks[1].BaseKey.GetVal<FEVector3>().x, 3.0f);
    EXPECT_FALSE(a->pTracks[0].IsWritten());
    EXPECT_EQ(Data(o)->Pos.x, 1.0f);
    o->SetColor(FEColor(1, 2, 3, 4), false);
    // The first component lies in the lowest byte, so (1, 2, 3, 4) reads as 0x04030201.
    EXPECT_EQ(static_cast<uint32_t>(b->pTracks[0].BaseKey.GetVal<FEColor>()), 0x04030201u);
    // A relative rotation turns after the value.
    FEQuaternion quarter{0, 0, 0.70710678f, 0.70710678f};
    Data(o)->Rot = quarter;
    o->SetRotation(quarter, true);
    // Two quarter turns about z make a half turn: z = 2 * 0.7071 * 0.7071 = 1 and w = 0.5 - 0.5 =
    // 0.
    EXPECT_NEAR(Data(o)->Rot.z, 1.0f, 1e-6f);
    EXPECT_NEAR(Data(o)->Rot.w, 0.0f, 1e-6f);
    delete o;
}

TEST_F(FEObjectTest, SetScriptRestartsOnlyWhenForcedAndRebasesMoveTo) {
    FEObject *o = MakeObject();
    FEScript *idle = AddScript(o, "Idle", 100, AT_Loop, 0);
    FEScript *move = AddScript(o, "Move", 100, AT_Once, 1);
    FEKeyTrack &t = SetTrack(move, 0, FETrack_Position, PT_Vector3, IT_MoveToLinear);
    // With a base of 0 the delta keys are the positions themselves, so the value at time 0 can be
    // compared directly with where the object stands.
    t.BaseKey.SetVal(FEVector3{0, 0, 0});
    t.SetKeyValueAt(0, FEVector3{0, 0, 0});
    t.SetKeyValueAt(100, FEVector3{50, 0, 0});
    o->SetScript(idle, true);
    // Moved on by hand to tell a restart from a call that does nothing: without force the time
    // stays 40, with force it returns to 0.
    idle->CurTime = 40;
    o->SetScript(FEHashUpper("IDLE"), false);
    EXPECT_EQ(idle->CurTime, 40);
    o->SetScript(FEHashUpper("IDLE"), true);
    EXPECT_EQ(idle->CurTime, 0);
    // A script the object does not have is ignored even when forced, and the current script stays.
    o->SetScript(FEHashUpper("NONE"), true);
    EXPECT_EQ(o->pCurrentScript, idle);
    // The move starts from wherever the object is.
    Data(o)->Pos = {20, 5, 0};
    o->SetScript(FEHashUpper("MOVE"), false);
    EXPECT_EQ(o->pCurrentScript, move);
    // Switching to a move-to script overwrites its first key with the object's position, here (20,
    // 5, 0) in place of (0, 0, 0). Without this the object would jump to the key before it moves.
    FEVector3 first = t.GetFirstDeltaKey()->GetVal<FEVector3>();
    EXPECT_EQ(first.x, 20.0f);
    EXPECT_EQ(first.y, 5.0f);
    FEVector3 at{};
    FEKeyInterp(&t, 0, &at);
    EXPECT_EQ(at.x, 20.0f);
    delete o;
}

TEST_F(FEObjectTest, CopiesRetargetSelfReferencesAndKeepOutsideOnes) {
    FEObject *src = MakeObject();
    src->SetName("Source");
    // Set after SetName, which computes the hash itself. A copy that only called SetName again
    // would lose this value.
    src->NameHash = 0x1234; // a hash without its name survives
    src->Handle = 77;
    src->UserParam = 5;
    src->Flags = FF_IsButton;
    uint32_t outside = 999999;
    // References to the object itself occur both as a target and as a parameter. Each must become
    // the copy's GUID, while the outside number has to stay as it is.
    AddResponse(src, PAD_ACCEPT,
                {{MR_PostMessageToFEng, 42, src->GUID},
                 {MR_SetActiveButton, src->GUID},
                 {MR_SetScript, outside},
                 {MR_PushPackageGlobal, 0, 0, "Next.fng"}});
    FEScript *s = AddScript(src, "Init", 10, AT_Once);
    AddScript(src, "Other", 5, AT_Loop)->pChainTo = s;
    // The two scripts now chain to each other. The copy must rebuild this ring from its own
    // scripts, since a copied pointer would lead back into the source.
    s->pChainTo = src->FindScript(FEHashUpper("Other"));
    AddEvents(s, {Event(1, src->GUID, 0), Event(2, outside, 1)});
    src->SetCurrentScript(s);
    FEObject *copy = src->Clone(false);
    EXPECT_NE(copy->GUID, src->GUID);
    EXPECT_EQ(copy->NameHash, 0x1234u);
    EXPECT_STREQ(copy->pName, "Source");
    EXPECT_EQ(copy->Handle, 77u);
    // The handle and the flags are taken over, but the copy's UserParam starts at 0.
    EXPECT_EQ(copy->UserParam, 0u);
    EXPECT_EQ(copy->Flags, FF_IsButton);
    FEMessageResponse *r = copy->FindResponse(PAD_ACCEPT);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->pResponseList[0].ResponseTarget, copy->GUID);
    EXPECT_EQ(r->pResponseList[1].ResponseParam, copy->GUID);
    EXPECT_EQ(r->pResponseList[2].ResponseParam, outside);
    EXPECT_STREQ(r->pResponseList[3].pParamText, "Next.fng");
    EXPECT_NE(r->pResponseList[3].pParamText, src->FindResponse(PAD_ACCEPT)->pResponseList[3].pParamText);
    FEScript *cs = copy->FindScript(FEScriptID_Init);
    EXPECT_EQ(cs->Events.pEvent[0].Target, copy->GUID);
    EXPECT_EQ(cs->Events.pEvent[1].Target, outside);
    // The current script is the copy's own one. Pointing at the source's script would leave it
    // dangling once the source is deleted.
    EXPECT_EQ(copy->pCurrentScript, cs);
    // Chains point into the copy.
    EXPECT_EQ(cs->pChainTo, copy->FindScript(FEHashUpper("Other")));
    EXPECT_EQ(cs->pChainTo->pChainTo, cs);
    delete copy;
    delete src;
}

// A clone must refer to its own members. An event may name an object that comes later in the tree,
// as a names b, so its new GUID can be known only after that object has been copied.
TEST_F(FEObjectTest, GroupClonesRetargetSiblingsAtEveryDepth) {
    // outer { inner { a, b }, c }: a's event targets b, c's event targets a,
    // a's response targets c, and one event targets an object outside.
    FEObject *stranger = MakeObject();
    auto *outer = MakeObject<FEGroup>(sizeof(FEObjData));
    auto *inner = MakeObject<FEGroup>(sizeof(FEObjData));
    FEObject *a = MakeObject(), *b = MakeObject(), *c = MakeObject();
    inner->AddObject(a);
    inner->AddObject(b);
    outer->AddObject(inner);
    outer->AddObject(c);
    AddEvents(AddScript(a, "Init", 10, AT_Once), {Event(1, b->GUID, 0), Event(2, stranger->GUID, 0)});
    // The targets 0 and 0xFFFFFFFF name no object in the tree and must come through the clone
    // unchanged.
    AddEvents(AddScript(c, "Init", 10, AT_Once),
              {Event(3, a->GUID, 0), Event(4, 0, 0), Event(5, 0xFFFFFFFF, 0)});
    AddResponse(inner, PAD_BACK, {{MR_PostMessageToFEng, 9, c->GUID}});
    auto *clone = static_cast<FEGroup *>(outer->Clone(false));
    // Children keep their order in a clone, so the same steps that lead to a, b and c in the
    // source lead to their counterparts.
    auto *ci = static_cast<FEGroup *>(clone->GetFirstChild());
    FEObject *ca = ci->GetFirstChild();
    FEObject *cb = ca->GetNext();
    FEObject *cc = ci->GetNext();
    ASSERT_EQ(clone->GetNumChildren(), 2u);
    ASSERT_EQ(ci->GetNumChildren(), 2u);
    EXPECT_NE(ca->GUID, a->GUID);
    FEScript *as = ca->GetFirstScript();
    EXPECT_EQ(as->Events.pEvent[0].Target, cb->GUID);
    EXPECT_EQ(as->Events.pEvent[1].Target, stranger->GUID);
    FEScript *cs = cc->GetFirstScript();
    EXPECT_EQ(cs->Events.pEvent[0].Target, ca->GUID);
    EXPECT_EQ(cs->Events.pEvent[1].Target, 0u);
    EXPECT_EQ(cs->Events.pEvent[2].Target, 0xFFFFFFFFu);
    // c is not in inner but beside it, so the new target can be found only by searching from the
    // outermost group.
    EXPECT_EQ(ci->FindResponse(PAD_BACK)->pResponseList[0].ResponseTarget, cc->GUID);
    // The source keeps its own targets.
    EXPECT_EQ(a->GetFirstScript()->Events.pEvent[0].Target, b->GUID);
    // The function finds the object with this GUID in the source and returns the GUID of its
    // counterpart in the clone. A GUID that is not in the source is returned as it was given.
    EXPECT_EQ(FEGroup::GetNewTargetGUID(clone, outer, b->GUID), cb->GUID);
    EXPECT_EQ(FEGroup::GetNewTargetGUID(clone, outer, stranger->GUID), stranger->GUID);
    delete clone;
    delete outer;
    delete stranger;
}

TEST_F(FEObjectTest, TraversalIsPreOrderAndStops) {
    class Record : public FEObjectCallback {
    public:
        std::vector<uint32_t> Seen;
        // The default 0 is meant to match no object, so the first walk runs to its end.
        uint32_t StopAt = 0;
        bool Callback(FEObject *obj) override {
            // Recorded before the comparison, so the object that stops the walk is still part of
            // Seen.
            Seen.push_back(obj->GUID);
            return obj->GUID != StopAt;
        }
    };
    auto *top = MakeObject<FEGroup>(sizeof(FEObjData));
    auto *g = MakeObject<FEGroup>(sizeof(FEObjData));
    FEObject *x = MakeObject(), *y = MakeObject(), *z = MakeObject();
    g->AddObject(x);
    g->AddObject(y);
    top->AddObject(g);
    top->AddObject(z);
    Record all;
    EXPECT_TRUE(top->ForAllChildren(&all));
    EXPECT_EQ(all.Seen, (std::vector<uint32_t>{g->GUID, x->GUID, y->GUID, z->GUID}));
    Record stop;
    stop.StopAt = x->GUID;
    // The stop happens inside the nested group and must end the outer walk as well: neither y nor
    // z is visited. The group the walk starts from is not reported either.
    EXPECT_FALSE(top->ForAllChildren(&stop));
    EXPECT_EQ(stop.Seen, (std::vector<uint32_t>{g->GUID, x->GUID}));
    delete top;
}

TEST_F(FEObjectTest, SorterIsStableAndRefusesPastItsCapacity) {
    auto *sorter = new FEObjectSorter<1024>();
    FEObject objs[4];
    // The sort key is the float's bit pattern. For values that are not negative, these patterns
    // compare as the numbers do, as in 0x3F800000 for 1, 0x40000000 for 2 and 0x40400000 for 3.
    const float depths[] = {3.0f, 1.0f, 2.0f, 1.0f};
    sorter->Reset();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(sorter->AddObject(&objs[i], std::bit_cast<uint32_t>(depths[i])));
    sorter->SortObjects();
    ASSERT_EQ(sorter->GetNumObjects(), 4u);
    // Objects 1 and 3 share the depth 1 and must keep the order in which they were added.
    EXPECT_EQ(sorter->GetEntry(0).pObj, &objs[1]);
    EXPECT_EQ(sorter->GetEntry(1).pObj, &objs[3]);
    EXPECT_EQ(sorter->GetEntry(2).pObj, &objs[2]);
    EXPECT_EQ(sorter->GetEntry(3).pObj, &objs[0]);

    // Random keys against a stable comparison sort.
    std::mt19937 rng(12345);
    std::vector<FEObjectListEntry> reference;
    sorter->Reset();
    for (int i = 0; i < 1024; ++i) {
        // About a third of the keys fall in 0 to 15, which gives many ties to test stability. The
        // others use all 32 bits, so the high bytes matter too. The fixed seed repeats the same
        // keys on each run.
        uint32_t key = rng() % 3 == 0 ? rng() % 16 : rng();
        // These pointers are only labels, distinct and not null. No object lies behind them, so
        // the sorter must not dereference what it sorts.
        sorter->AddObject(reinterpret_cast<FEObject *>(static_cast<uintptr_t>(i + 1) * 16), key);
        // Copied before SortObjects runs, while entry i is still the one just added, so the
        // reference holds the order of insertion.
        reference.push_back(sorter->GetEntry(static_cast<uint32_t>(i)));
    }
    std::stable_sort(
        reference.begin(), reference.end(),
        [](const FEObjectListEntry &a, const FEObjectListEntry &b) { return a.uSortKey < b.uSortKey; });
    {
        PrintCapture capture;
        // All 1024 places are taken. Both calls are refused, but only the first prints a warning,
        // and the stored entries stay as they were.
        EXPECT_FALSE(sorter->AddObject(&objs[0], 1));
        EXPECT_FALSE(sorter->AddObject(&objs[1], 1));
        std::string text = capture.Text();
        EXPECT_EQ(CountOf(text, "WARNING"), 1) << text;
    }
    sorter->SortObjects();
    ASSERT_EQ(sorter->GetNumObjects(), 1024u);
    for (uint32_t i = 0; i < 1024; ++i) {
        EXPECT_EQ(sorter->GetEntry(i).pObj, reference[i].pObj) << i;
        EXPECT_EQ(sorter->GetEntry(i).uSortKey, reference[i].uSortKey) << i;
    }
    // The next fill that overflows again stays quiet; one that fits re-arms it.
    for (int round = 0; round < 2; ++round) {
        sorter->Reset();
        for (int i = 0; i < 1025; ++i)
            sorter->AddObject(&objs[0], 1);
    }
    {
        PrintCapture capture;
        // The fill that this Reset ends had overflowed, so the warning stays off for the next one.
        sorter->Reset();
        for (int i = 0; i < 1025; ++i)
            sorter->AddObject(&objs[0], 1);
        EXPECT_EQ(CountOf(capture.Text(), "WARNING"), 0);
    }
    // The first Reset closes the overflowed fill. The second closes an empty fill, which did fit,
    // and that switches the warning on again. One Reset alone would leave it off.
    sorter->Reset();
    sorter->Reset();
    {
        PrintCapture capture;
        for (int i = 0; i < 1025; ++i)
            sorter->AddObject(&objs[0], 1);
        // The 1025th object is the one too many, and it now warns again exactly once.
        EXPECT_EQ(CountOf(capture.Text(), "WARNING"), 1);
    }
    delete sorter;
}

} // namespace
