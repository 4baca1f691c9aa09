// Changing the length of an array attribute of a run-time collection.

#include "AttribSys/VaultFixture.hpp"

#include <gtest/gtest.h>

namespace {

using Attrib::StringToKey;

TEST(AttribArrayLength, ElementsThatComeBackReadZero) {
    CountingGC gc;
    LoadedVault lv = Load(kCarsVault, gc);
    ASSERT_TRUE(lv.mOk);
    {
        const Attrib::Key car = StringToKey("car");
        // The handle is built on the stored collection; ModifyInternal below moves it to a
        // collection under a fresh key, so the edits leave the stored length of 3 alone.
        Attrib::Instance i(Attrib::FindCollection(car, StringToKey("base")), 0);
        ASSERT_TRUE(i.ModifyInternal(car, Attrib::Instance::GUKeyInternal(car, "lengths"), 0));
        ASSERT_TRUE(i.Add(StringToKey("speeds"), 3));
        Attrib::Attribute speeds = i.Get(StringToKey("speeds"));
        // The values 7, 8 and 9 are all nonzero, so a stale 8 or 9 cannot pass for a zeroed
        // element after the array shrinks to 1 and grows back.
        for (uint32_t k = 0; k < 3; ++k)
            ASSERT_TRUE(speeds.Set<float>(k, 7.0f + static_cast<float>(k)));
        ASSERT_TRUE(speeds.SetLength(1));
        EXPECT_EQ(speeds.GetLength(), 1u);
        ASSERT_TRUE(speeds.SetLength(3));
        EXPECT_EQ(speeds.Get<float>(0), 7.0f);
        EXPECT_EQ(speeds.Get<float>(1), 0.0f) << "not the value it had before";
        EXPECT_EQ(speeds.Get<float>(2), 0.0f);
        // Growing beyond the block moves the elements and zeroes the rest.
        ASSERT_TRUE(speeds.SetLength(40));
        EXPECT_EQ(speeds.Get<float>(0), 7.0f);
        for (uint32_t k = 1; k < 40; ++k)
            EXPECT_EQ(speeds.Get<float>(k), 0.0f) << k;
        // A stored array keeps its length.
        const Attrib::Instance base(Attrib::FindCollection(car, StringToKey("base")), 0);
        Attrib::Attribute stored = base.Get(StringToKey("speeds"));
        EXPECT_FALSE(stored.SetLength(1));
        EXPECT_EQ(stored.GetLength(), 3u);
    }
    // The inner scope has ended, so the instances and attributes that refer to the vault's
    // collections are gone before it is unloaded.
    Unload(lv);
}

} // namespace
