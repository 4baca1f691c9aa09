// Texture animations of a loaded pack driven by the frame counters, and
// replacement tables applied to a solid's texture table.
#include "tests/Lumivex/RenderDataSupport.hpp"

#include "Lumivex/TextureInfoPlat.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/DefragFixer.hpp"

#include <gtest/gtest.h>

using namespace RenderData;

namespace {

// Tests set the two frame counters and the game state directly to pick a moment in time. All three
// are globals, so they are saved in SetUp and put back in TearDown.
class TextureAnimTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartRenderer();
        // The pool is made once and shared by later tests. One test expects all 256 slots free
        // after its unload, so an animation left loaded by any test would show up there.
        if (!eAnimTextureSlotPool)
            eAnimTextureSlotPool = bNewSlotPool(8, 256, "eAnimTextureSlotPool", 0);
        mWorld = WorldTimeFrames;
        mReal = RealTimeFrames;
        mState = TheGameFlowManager.GetState();
    }
    void TearDown() override {
        WorldTimeFrames = mWorld;
        RealTimeFrames = mReal;
        TheGameFlowManager.CurrentGameFlowState = mState;
    }

    // Four frames F0-F3 at 10 per second on world time, the same on
    // wall-clock time, and one without frames.
    static TexturePackSource AnimPack() {
        TexturePackSource p;
        p.Name = "ANIMS";
        for (int i = 0; i < 4; ++i)
            p.Textures.push_back(Texture32("F" + std::to_string(i), 4, 4, static_cast<uint32_t>(10 * i)));
        p.Textures.push_back(Texture32("W0", 4, 4, 50));
        p.Textures.push_back(Texture32("W1", 4, 4, 60));
        // The value after the rate picks the clock: 0 follows WorldTimeFrames, 1 follows
        // RealTimeFrames.
        TextureAnimSource world{"WORLD", 10, 0, {}, -1};
        for (int i = 0; i < 4; ++i)
            world.Frames.push_back(bStringHash(("F" + std::to_string(i)).c_str()));
        TextureAnimSource wall{"WALL", 10, 1, {bStringHash("W0"), bStringHash("W1")}, -1};
        TextureAnimSource none{"NONE", 10, 0, {}, 0};
        p.Animations = {world, wall, none};
        return p;
    }
    // Searches the global list of loaded animations, so nullptr means refused or unloaded. An
    // animation that is loaded but cannot run is still found, with Valid 0.
    static TextureAnim *Find(const char *name) {
        for (TextureAnim *a : TextureAnimList)
            if (a->NameHash == bStringHash(name))
                return a;
        return nullptr;
    }
    // Returns the image the named texture shows at this moment. Updating the animations changes
    // this pointer while the name and hash stay, which is how the tests see a frame change.
    static const uint8_t *Image(const char *name) {
        return GetTextureInfo(bStringHash(name), 0, 0)->ImageData.get();
    }

    int mWorld = 0, mReal = 0;
    GameFlowState mState = GAMEFLOW_STATE_NONE;
};

TEST_F(TextureAnimTest, FramesFollowTheClockAndWrap) {
    Bundle b(PackBytes(AnimPack()));
    ASSERT_TRUE(b.Load());
    TextureAnim *world = Find("WORLD");
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->Valid, 1);
    EXPECT_EQ(Find("NONE")->Valid, 0); // no frames: never runs
    // Taken before the first update, while each texture still has its own image. Later checks
    // compare against this rotation: with frame 3 shown, F0 has the image of F3, F1 that of F0, F2
    // that of F1.
    const uint8_t *images[4];
    for (int i = 0; i < 4; ++i)
        images[i] = Image(("F" + std::to_string(i)).c_str());
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    RealTimeFrames = 0;
    struct Case {
        int Frames; // at 60 per second
        int Shown;
    };
    // The frame is the time times the rate, rounded down and wrapped: 21 / 60 x 10 = 3.5 gives 3,
    // and 27 / 60 x 10 = 4.5 gives 4, which wraps to 0. The clock then steps back to 6 and 0, so
    // the frame must follow from the time itself and not from counting updates.
    for (const Case c : {Case{21, 3}, Case{27, 0}, Case{6, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.Frames);
        WorldTimeFrames = c.Frames;
        UpdateTextureAnimations();
        EXPECT_EQ(world->CurrentFrame, c.Shown);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(Image(("F" + std::to_string(k)).c_str()), images[(c.Shown + k) % 4]);
    }
    EXPECT_EQ(GetTextureAnimFrame(Find("NONE"), 1.0f), -1);
    // Unloading has to take the animations off the list and return their slots to the pool.
    b.Unload();
    EXPECT_EQ(Find("WORLD"), nullptr);
    EXPECT_EQ(bCountFreeSlots(eAnimTextureSlotPool), 256);
}

TEST_F(TextureAnimTest, TheFrontEndRunsWorldAnimationsOnWallClockTime) {
    Bundle b(PackBytes(AnimPack()));
    ASSERT_TRUE(b.Load());
    TextureAnim *world = Find("WORLD");
    TextureAnim *wall = Find("WALL");
    WorldTimeFrames = 0;
    RealTimeFrames = 12; // 0.2 s
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    UpdateTextureAnimations();
    EXPECT_EQ(world->CurrentFrame, 0);
    EXPECT_EQ(wall->CurrentFrame, 0); // frame 2 of 2 wraps to 0
    RealTimeFrames = 6;
    UpdateTextureAnimations();
    EXPECT_EQ(world->CurrentFrame, 0);
    EXPECT_EQ(wall->CurrentFrame, 1);
    // The world clock still stands at 0, so frame 2 can come only from the wall clock: 12 / 60 x
    // 10 = 2.
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    RealTimeFrames = 12;
    UpdateTextureAnimations();
    EXPECT_EQ(world->CurrentFrame, 2);
}

TEST_F(TextureAnimTest, AnAnimationOfAMissingFrameStaysInvalid) {
    TexturePackSource p = AnimPack();
    // Entry 0 is WORLD. One unknown hash among its four frames is enough to disable the whole
    // animation.
    p.Animations[0].Frames[2] = bStringHash("NOT_IN_THE_PACK");
    Bundle b(PackBytes(p));
    ASSERT_TRUE(b.Load());
    EXPECT_EQ(Find("WORLD")->Valid, 0);
    const uint8_t *before = Image("F0");
    // A running animation would show frame 3 at this time, so an unchanged F0 proves that it
    // stands still.
    WorldTimeFrames = 21;
    UpdateTextureAnimations();
    EXPECT_EQ(Image("F0"), before);
}

// An animation whose frame count runs past its frame table is refused with
// one message naming it and its pack; the others of the pack load.
TEST_F(TextureAnimTest, ADamagedAnimationIsRefusedByName) {
    TexturePackSource p = AnimPack();
    // Entry 1 is WALL, which lists two frames but now claims 100.
    p.Animations[1].NumFrames = 100;
    // Set up ahead of the load, so that it catches the messages printed during it.
    Printed printed;
    Bundle b(PackBytes(p), "ANIMS.BUN");
    ASSERT_TRUE(b.Load());
    EXPECT_EQ(printed.Count("Lumivex: "), 1) << printed.Text();
    EXPECT_EQ(printed.Count("texture animation \"WALL\""), 1) << printed.Text();
    EXPECT_EQ(printed.Count("of texture pack \"ANIMS\""), 1) << printed.Text();
    EXPECT_EQ(printed.Count("frame table"), 1) << printed.Text();
    // A damaged animation never enters the list, unlike one with a missing frame, which is listed
    // as invalid.
    EXPECT_EQ(Find("WALL"), nullptr);
    ASSERT_NE(Find("WORLD"), nullptr);
    EXPECT_EQ(Find("WORLD")->Valid, 1);
}

// ---- Replacement tables

class ReplacementTest : public ::testing::Test {
protected:
    void SetUp() override { StartRenderer(); }
    static TexturePackSource Pack() {
        TexturePackSource p;
        p.Name = "REPLACE";
        TextureSource def = Texture32("DEFAULT_TEXTURE", 4, 4, 1);
        // Lookups that fail fall back to the texture with this hash, which the entry naming
        // NOT_LOADED relies on.
        def.NameHash = kDefaultTextureNameHash;
        p.Textures = {def, Texture32("BODY", 4, 4, 2), Texture32("PAINT_RED", 4, 4, 3),
                      Texture32("PAINT_BLUE", 4, 4, 4), Texture32("WHEEL", 4, 4, 5)};
        return p;
    }
    static TextureInfo *T(const char *name) { return GetTextureInfo(bStringHash(name), 0, 0); }
};

TEST_F(ReplacementTest, ApplyAndRestoreSwapOnlyTheTableThatIsDrawn) {
    Bundle textures(PackBytes(Pack()));
    ASSERT_TRUE(textures.Load());
    SolidListSource list;
    // BODY appears twice, so the test can check that a replacement reaches each use of a texture
    // and not just the first.
    list.Solids.push_back(Solid("CAR", {bStringHash("BODY"), bStringHash("WHEEL"), bStringHash("BODY")}));
    Bundle solids(SolidBytes(list));
    ASSERT_TRUE(solids.Load());
    eSolid *solid = eFindSolid(bStringHash("CAR"));
    ASSERT_NE(solid, nullptr);
    eTextureEntry *own = solid->GetTextureTable();

    // The caller provides the storage for the entries; declared first, it outlives the table
    // working on it.
    eReplacementTextures::Entry entries[4];
    eReplacementTextures table(entries, 4);
    EXPECT_EQ(table.GetNumEntries(), 4);
    // After construction every entry replaces nothing, whatever its old hash.
    table.SetOldNameHash(3, bStringHash("WHEEL"));
    table[0].SetOldNameHash(bStringHash("BODY"));
    table[0].SetNewNameHash(bStringHash("PAINT_RED"));
    table[1].SetOldNameHash(bStringHash("BODY"));
    table[1].SetNewNameHash(bStringHash("PAINT_BLUE")); // the first in order wins
    table[2].SetOldNameHash(bStringHash("WHEEL"));
    table[2].SetNewNameHash(bStringHash("NOT_LOADED")); // resolves to the default
    EXPECT_EQ(table[0].GetNewNameHash(), bStringHash("PAINT_RED"));
    EXPECT_EQ(table.GetOldNameHash(1), bStringHash("BODY"));
    {
        SCOPED_TRACE("not resolved yet: the solid's own textures");
        // A copy of the solid's pointer: Apply and Restore redirect this copy, and the solid keeps
        // pointing at its own table.
        bPtr32<eTextureEntry> t = solid->pTextureTable;
        table.Apply(t, solid->NumTextureTableEntries);
        // The table handed out is a static of the class, shared between replacements, so a pointer
        // into it should not be kept past Restore.
        EXPECT_EQ(t.get(), eReplacementTextures::msReplacementTable);
        EXPECT_EQ(t.get()[0].pTextureInfo.get(), T("BODY"));
        table.Restore(t);
        EXPECT_EQ(t.get(), own);
    }
    // Setting hashes only records names; Update looks up the textures. Until then Apply leaves the
    // solid's own textures in place, as the block above shows.
    table.Update();
    bPtr32<eTextureEntry> t = solid->pTextureTable;
    table.Apply(t, solid->NumTextureTableEntries);
    // Only the texture pointer is replaced; the entry keeps the hash of the original texture.
    EXPECT_EQ(t.get()[0].NameHash, bStringHash("BODY"));
    EXPECT_EQ(t.get()[0].pTextureInfo.get(), T("PAINT_RED"));
    EXPECT_EQ(t.get()[1].pTextureInfo.get(), DefaultTextureInfo);
    EXPECT_EQ(t.get()[2].pTextureInfo.get(), T("PAINT_RED"));
    EXPECT_EQ(own[0].pTextureInfo.get(), T("BODY")); // the solid's table is untouched
    table.Restore(t);
    EXPECT_EQ(t.get(), own);

    // The same hash again keeps the resolved texture; another one is resolved anew.
    table.SetNewNameHash(0, bStringHash("PAINT_RED"));
    EXPECT_EQ(table.GetEntry(0).pTextureInfo, T("PAINT_RED"));
    table.SetNewNameHash(0, bStringHash("PAINT_BLUE"));
    // A changed hash drops the old texture at once, so the entry replaces nothing until the next
    // Update.
    EXPECT_EQ(table.GetEntry(0).pTextureInfo, nullptr);
    table.Update();
    EXPECT_EQ(table.GetEntry(0).pTextureInfo, T("PAINT_BLUE"));

    // A count of 0 still switches the table.
    bPtr32<eTextureEntry> none = solid->pTextureTable;
    // Restore can therefore follow every Apply, with no special case for an empty table.
    table.Apply(none, 0);
    EXPECT_EQ(none.get(), eReplacementTextures::msReplacementTable);
    table.Restore(none);
    EXPECT_EQ(none.get(), own);

    // A texture that leaves is forgotten; a move shifts what points into it.
    eFixupReplacementTexturesAfterUnloading(T("PAINT_BLUE"));
    EXPECT_EQ(table.GetEntry(0).pTextureInfo, nullptr);
    table.Update();
    TextureInfo *blue = T("PAINT_BLUE");
    gDefragFixer.Init();
    // Registers a move of this one texture by 4096 bytes without moving any memory. The shifted
    // pointer is therefore only compared, never followed.
    gDefragFixer.Add(blue, static_cast<int>(sizeof(TextureInfo)), 4096);
    eFixupReplacementTextureTables();
    EXPECT_EQ(reinterpret_cast<char *>(table.GetEntry(0).pTextureInfo),
              reinterpret_cast<char *>(blue) + 4096);
    // The default texture lies outside the registered range, so its pointer must stay as it was.
    EXPECT_EQ(table.GetEntry(2).pTextureInfo, DefaultTextureInfo);
    // Clears the pretended move, so that no later fixup shifts pointers by it.
    gDefragFixer.Init();
}

} // namespace
