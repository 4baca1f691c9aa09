// The alpha sort: rendering order first, then far to near, for any mix of
// signs and any number of keys.

#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eAlphaSortE.hpp"
#include "Lumivex/eTextureE.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// Textures of each rendering order and their active textures, outside any
// pool: only the order is read.
struct Orders {
    Orders() {
        std::memset(static_cast<void *>(textures), 0, sizeof(textures));
        std::memset(static_cast<void *>(storage), 0, sizeof(storage));
        for (int r = 0; r < 10; ++r) {
            textures[r].RenderingOrder = static_cast<int8_t>(r);
            At(r)->pTextureInfo = &textures[r];
        }
    }
    eActiveTexture *At(int r) { return reinterpret_cast<eActiveTexture *>(storage[r]); }
    TextureInfo textures[10];
    alignas(16) unsigned char storage[10][sizeof(eActiveTexture)];
};

struct AlphaSort : ::testing::Test {
    void SetUp() override { eAllocateFrameMallocBuffers(40 * 1024 * 1024, 0); }
    void TearDown() override { eFreeFrameMallocBuffers(); }

    eAlphaList List(const std::vector<std::pair<float, int>> &keys) {
        eAlphaList list;
        list.Init();
        for (auto [z, r] : keys) {
            eAlphaSortKey *k = eNewAlphaSortKey();
            EXPECT_NE(k, nullptr);
            k->Z = z;
            k->ActiveTexture = orders.At(r);
            list.Append(k);
        }
        return list;
    }
    static std::vector<float> Depths(const eAlphaList &list) {
        std::vector<float> out;
        for (eAlphaSortKey *k = list.Head; k; k = k->Next)
            out.push_back(k->Z);
        return out;
    }
    Orders orders;
};

TEST_F(AlphaSort, MixedSignsComeOutFarToNear) {
    eAlphaList list = List({{3.0f, 2}, {-1.0f, 2}, {2.0f, 2}, {-5.0f, 2}});
    std::vector<eAlphaSortKey> a(4), b(4);
    eAlphaSortKey *sorted = RadixSortAlphaKeys(a.data(), b.data(), &list);
    std::vector<float> array;
    for (int i = 0; i < 4; ++i)
        array.push_back(sorted[i].Z);
    EXPECT_EQ(array, (std::vector<float>{-5.0f, -1.0f, 2.0f, 3.0f}));
    ASSERT_EQ(SortAlphaKeys(&list), 1);
    EXPECT_EQ(Depths(list), (std::vector<float>{3.0f, 2.0f, -1.0f, -5.0f}));
    // The tail pointer ends the list: a key appended now comes last.
    eAlphaSortKey *k = eNewAlphaSortKey();
    k->Z = 100.0f;
    list.Append(k);
    EXPECT_EQ(Depths(list).back(), 100.0f);
}

TEST_F(AlphaSort, RenderingOrderFirstAndOutOfRangeIsSeven) {
    eAlphaList list = List({{1.0f, 7}, {9.0f, 9}, {5.0f, 0}, {2.0f, 3}, {4.0f, 0}, {3.0f, 7}});
    ASSERT_EQ(SortAlphaKeys(&list), 1);
    // Order 0 heads the list; order 9 sorts with the 7s.
    EXPECT_EQ(Depths(list), (std::vector<float>{5.0f, 4.0f, 2.0f, 9.0f, 3.0f, 1.0f}));
    // The data lists are still those allocated with the keys.
    for (eAlphaSortKey *k = list.Head; k; k = k->Next) {
        ASSERT_NE(k->DmaDataList, nullptr);
        EXPECT_EQ(k->DmaDataList->Head, nullptr);
        EXPECT_EQ(k->DmaDataList->TailPtr, &k->DmaDataList->Head);
    }
}

TEST_F(AlphaSort, EmptyListAndNoFrameMemory) {
    eAlphaList empty;
    empty.Init();
    EXPECT_EQ(SortAlphaKeys(&empty), 0);
    EXPECT_EQ(empty.Head, nullptr);
    EXPECT_EQ(SortAlphaKeys(nullptr), 0);
    eAlphaList list = List({{1.0f, 0}, {2.0f, 0}});
    eAlphaSortKey *head = list.Head;
    CurrentBufferPos = CurrentBufferEnd;
    EXPECT_EQ(SortAlphaKeys(&list), 0);
    EXPECT_EQ(list.Head, head);
    EXPECT_EQ(eNewAlphaSortKey(), nullptr);
}

// More keys than 16-bit counters can count, of both signs and all orders.
TEST_F(AlphaSort, SeventyThousandKeysSortLikeAStableSort) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> depth(-1000.0f, 1000.0f);
    std::vector<std::pair<float, int>> keys;
    for (int i = 0; i < 70000; ++i)
        keys.push_back({i % 3 == 0 ? 0.5f : depth(rng), static_cast<int>(rng() % 10)});
    eAlphaList list = List(keys);
    ASSERT_EQ(SortAlphaKeys(&list), 1);
    EXPECT_EQ(list.NumKeys, 70000);
    std::vector<std::pair<int, float>> expected;
    for (auto [z, r] : keys)
        expected.push_back({r > 7 ? 7 : r, z});
    std::stable_sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    std::vector<std::pair<int, float>> got;
    for (eAlphaSortKey *k = list.Head; k; k = k->Next) {
        int r = k->ActiveTexture->pTextureInfo->RenderingOrder;
        got.push_back({r > 7 ? 7 : r, k->Z});
    }
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

// Keys that share depth bytes or a rendering order, and ties: each key keeps
// its place among equals, whatever the digits it shares with the others.
TEST_F(AlphaSort, SharedDigitsAndTiesKeepTheirPlaces) {
    struct Case {
        const char *Name;
        std::vector<std::pair<float, int>> Keys;
    };
    const Case cases[] = {
        {"one key", {{4.0f, 3}}},
        {"all equal", {{1.5f, 3}, {1.5f, 3}, {1.5f, 3}, {1.5f, 3}}},
        {"one exponent, one order", {{1.25f, 2}, {1.5f, 2}, {1.25f, 2}, {1.75f, 2}, {1.0f, 2}, {1.5f, 2}}},
        {"one exponent, mixed orders", {{1.25f, 2}, {1.5f, 0}, {1.25f, 9}, {1.75f, 2}, {1.0f, 0}, {1.5f, 7}}},
        {"low bytes only", {{1.0000001f, 4}, {1.0000002f, 4}, {1.0000001f, 4}, {1.0f, 4}}},
        {"negatives of one exponent", {{-1.25f, 1}, {-1.5f, 1}, {-1.25f, 1}, {-1.75f, 1}}},
        {"both signs, one order", {{-1.25f, 5}, {1.5f, 5}, {-1.25f, 5}, {1.5f, 5}, {0.5f, 5}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        eAlphaList list = List(c.Keys);
        std::vector<eDmaDataList *> made;
        for (eAlphaSortKey *k = list.Head; k; k = k->Next)
            made.push_back(k->DmaDataList);
        ASSERT_EQ(SortAlphaKeys(&list), 1);
        // Near to far within each order, later orders first, equals as made
        // (negative equals the other way round, as the sign pass fills from
        // the back); the list is that read backwards.
        std::vector<int> index(c.Keys.size());
        for (size_t i = 0; i < index.size(); ++i)
            index[i] = static_cast<int>(i);
        auto order = [&](int i) { return c.Keys[i].second > 7 ? 0 : 7 - c.Keys[i].second; };
        std::stable_sort(index.begin(), index.end(), [&](int a, int b) {
            const float za = c.Keys[a].first, zb = c.Keys[b].first;
            if (order(a) != order(b))
                return order(a) < order(b);
            return za != zb ? za < zb : za < 0.0f && a > b;
        });
        std::vector<eDmaDataList *> expected;
        for (auto i = index.rbegin(); i != index.rend(); ++i)
            expected.push_back(made[*i]);
        std::vector<eDmaDataList *> got;
        for (eAlphaSortKey *k = list.Head; k; k = k->Next)
            got.push_back(k->DmaDataList);
        EXPECT_EQ(got, expected);
        ASSERT_NE(list.TailPtr, nullptr);
        EXPECT_EQ(*list.TailPtr, nullptr);
    }
}

} // namespace
