// The customisation manager's ownership questions and the first shopping
// cart: which part counts as owned or installed, replacing a part of the
// same kind, finding a part or the package that holds it, and what ending
// customisation empties.

#include "tests/Frontend/MenuScreens/Customize/FakeSelectablePart.hpp"

#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"

#include <gtest/gtest.h>

namespace {

// Fake parts with settable answers are handed to the global manager and carts, and a shared state
// object records what the parts were asked and how many were destroyed. That count is how the
// tests follow ownership, since a part given to a cart or to the preview stack is deleted by it.
// Each test starts and ends with the manager inactive and the carts empty.
class CarCustomizeManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gCarCustomizeManager.DeActivate();
        ShoppingCart::ClearAllCarts();
    }
    void TearDown() override {
        // Emptying happens here, while the fixture's state object still exists, because the parts
        // report their destruction to it.
        gCarCustomizeManager.DeActivate();
        ShoppingCart::ClearAllCarts();
    }
    // The caller owns the new part until it goes to a cart or the preview stack; a part that goes
    // to neither must be deleted by the test.
    FakeSelectablePart *Part(uint32_t kind = 1) { return new FakeSelectablePart(mState, kind); }
    ShoppingCart &Cart() { return ShoppingCart::sCarts[PLAYER_1]; }
    FakePartState mState;
};

TEST_F(CarCustomizeManagerTest, OwnedAndInstalledFollowStockInventoryBlueprintAndCart) {
    struct Case {
        bool stock, inventory, installed, inCart;
        bool owned, shownInstalled;
    };
    // Stock and inventory parts are owned without being installed, and a part installed in the
    // blueprint is both. One that is only in the cart is shown as installed but not owned.
    const Case cases[] = {
        {false, false, false, false, false, false}, {true, false, false, false, true, false},
        {false, true, false, false, true, false},   {false, false, true, false, true, true},
        {false, false, false, true, false, true},
    };
    EXPECT_FALSE(gCarCustomizeManager.IsPartInInventory(nullptr));
    EXPECT_FALSE(gCarCustomizeManager.IsPartInstalled(nullptr));
    gCarCustomizeManager.Activate(0xDEADBEEFu, BLUEPRINT3);
    EXPECT_TRUE(CarCustomizeManager::IsCustomizeManagerActive());
    for (const Case &c : cases) {
        FakeSelectablePart *p = Part(7);
        p->Stock = c.stock;
        p->Inventory = c.inventory;
        p->Installed = c.installed;
        if (c.inCart) {
            FakeSelectablePart *same = Part(7);
            // Both sides need a database part, because parts without one never compare equal and
            // the cart would not be recognised as holding this one.
            same->HasPart = p->HasPart = true;
            Cart().AddPartToCart(same, true);
        }
        EXPECT_EQ(gCarCustomizeManager.IsPartInInventory(p), c.owned)
            << c.stock << c.inventory << c.installed;
        EXPECT_EQ(gCarCustomizeManager.IsPartInstalled(p), c.shownInstalled) << c.installed << c.inCart;
        if (!c.inCart) {
            EXPECT_EQ(mState.LastBlueprint, BLUEPRINT3) << "the blueprint being edited is asked";
        }
        // An unknown car has no record; the part is asked with none.
        EXPECT_EQ(mState.LastRecord, nullptr);
        // Only the twin went into the cart, so this part is still the test's to delete; the cart
        // deletes the twin on the next line.
        delete p;
        Cart().DeleteCartElements();
    }
}

TEST_F(CarCustomizeManagerTest, APartOfAKindAlreadyInTheCartReplacesItAtTheEnd) {
    FakeSelectablePart *first = Part(1);
    FakeSelectablePart *other = Part(2);
    FakeSelectablePart *second = Part(1);
    Cart().AddPartToCart(first, true);
    Cart().AddPartToCart(other, true);
    // The cart goes from kinds 1, 2 to 2, 1: the first part is deleted and the new one appended,
    // so the count stays at 2. The pointer to the first part must not be used after this.
    Cart().AddPartToCart(second, true);
    EXPECT_EQ(Cart().GetNumItems(), 2);
    EXPECT_EQ(mState.Deleted, 1) << "the older item of the kind is destroyed with its part";
    EXPECT_EQ(Cart().IsPartTypeInCart(second)->GetBuyingPart(), second);
    // Without replacement both stay; the older is found first.
    FakeSelectablePart *third = Part(2);
    Cart().AddPartToCart(third, false);
    EXPECT_EQ(Cart().GetNumItems(), 3);
    EXPECT_EQ(Cart().IsPartTypeInCart(third)->GetBuyingPart(), other);
    // A null part is ignored, so the count stays at 3.
    Cart().AddPartToCart(nullptr, true);
    EXPECT_EQ(Cart().GetNumItems(), 3);
}

TEST_F(CarCustomizeManagerTest, APartIsInTheCartWhenEqualOrHeldByAPackage) {
    // This one lives on the stack and is only used for questions. Adding it to the cart would make
    // the cart delete it.
    FakeSelectablePart probe(mState, 5);
    EXPECT_FALSE(Cart().IsPartInShoppingCart(&probe)) << "an empty cart";
    EXPECT_FALSE(Cart().IsPartInShoppingCart(nullptr));
    FakeSelectablePart *same = Part(5);
    Cart().AddPartToCart(same, true);
    EXPECT_FALSE(Cart().IsPartInShoppingCart(&probe)) << "parts without database parts are never equal";
    probe.HasPart = same->HasPart = true;
    probe.Part.kitNum = same->Part.kitNum = 3;
    EXPECT_TRUE(Cart().IsPartInShoppingCart(&probe));
    // Each round changes one of slot, name, kit number and tier and leaves the others matching, so
    // every one of the four is shown to matter by itself.
    for (int field = 0; field < 4; ++field) {
        FakeSelectablePart differs(mState, 5);
        differs.HasPart = true;
        differs.Part.kitNum = 3;
        if (field == 0)
            differs.Slot = static_cast<CAR_SLOT_ID>(9);
        if (field == 1)
            differs.Name = 0x9999u;
        if (field == 2)
            differs.Part.kitNum = 4;
        if (field == 3)
            differs.Tier = 2;
        EXPECT_FALSE(Cart().IsPartInShoppingCart(&differs)) << field;
    }
    // A package in the cart holding the probe's database part counts.
    Cart().DeleteCartElements();
    // The package's kind, 9, differs from the probe's 5, so a match can only come from its
    // contents: PackageKit 3 against the probe's kit number 3.
    FakeSelectablePart *package = Part(9);
    package->Package = true;
    package->PackageKit = 3;
    Cart().AddPartToCart(package, true);
    EXPECT_TRUE(Cart().IsPartInShoppingCart(&probe));
    // Without a database part there is nothing to look for inside the package, so the same probe
    // is no longer found.
    probe.HasPart = false;
    EXPECT_FALSE(Cart().IsPartInShoppingCart(&probe));
}

TEST_F(CarCustomizeManagerTest, EndingCustomisationEmptiesThePreviewStackAndEveryCart) {
    gCarCustomizeManager.Activate(0xDEADBEEFu, BLUEPRINT2);
    gCarCustomizeManager.Activate(0xDEADBEEFu, BLUEPRINT3);
    EXPECT_EQ(gCarCustomizeManager.mBluePrintNumber, BLUEPRINT2) << "a second activation does nothing";
    EXPECT_FALSE(gCarCustomizeManager.PushPart(nullptr, PLAYER_1));
    EXPECT_TRUE(gCarCustomizeManager.PushPart(Part(), PLAYER_1));
    FakeSelectablePart *top = Part();
    EXPECT_TRUE(gCarCustomizeManager.PushPart(top, PLAYER_1));
    EXPECT_EQ(gCarCustomizeManager.GetTopPart(PLAYER_1), top);
    ShoppingCart::sCarts[PLAYER_1].AddPartToCart(Part(1), true);
    // A second player's cart is filled as well, to show that the clearing is not limited to the
    // first player.
    ShoppingCart::sCarts[PLAYER_3].AddPartToCart(Part(2), true);
    gCarCustomizeManager.DeActivate();
    EXPECT_FALSE(CarCustomizeManager::IsCustomizeManagerActive());
    // Two previewed parts and one from each of the two carts make four.
    EXPECT_EQ(mState.Deleted, 4);
    EXPECT_EQ(gCarCustomizeManager.GetTopPart(PLAYER_1), nullptr);
    EXPECT_EQ(ShoppingCart::sCarts[PLAYER_3].GetNumItems(), 0);
    EXPECT_EQ(gCarCustomizeManager.mBluePrintNumber, BLUEPRINT1);
}

} // namespace
