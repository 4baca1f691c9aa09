/*
 * Builds sort keys in frame memory and orders a list of them with a radix sort over the raw bits
 * of their float depths. SortAlphaKeys copies the keys into two work buffers, has
 * RadixSortAlphaKeys order them, then relinks the result backwards as the new list. The relinked
 * nodes are the copies, while the data lists they point to are shared with the original keys.
 */
#include "Lumivex/eAlphaSortE.hpp"

#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eTextureE.hpp"

#include <cstring>

// Zeroed storage leaves TailPtr null, and appending writes through it, so eInitAlphaLists must run
// before the first Append.
eAlphaList RenderTargetAlphaLists[kNumAlphaLists] = {};

namespace {

struct alignas(16) KeyBlock {
    eAlphaSortKey Key;
    eDmaDataList List;
};

uint32_t DepthBits(const eAlphaSortKey &k) {
    uint32_t u;
    std::memcpy(&u, &k.Z, 4);
    return u;
}

// A key without a texture, or with an order outside 0 to 7, counts as 7 and is drawn last; this
// also keeps the index into the eight order counters in range.
int RenderOrder(const eAlphaSortKey &k) {
    int r = 7;
    if (k.ActiveTexture && k.ActiveTexture->pTextureInfo)
        r = k.ActiveTexture->pTextureInfo->RenderingOrder;
    return r < 0 || r > 7 ? 7 : r;
}

} // namespace

eAlphaSortKey *eNewAlphaSortKey() {
    auto *block = static_cast<KeyBlock *>(FrameMalloc(sizeof(KeyBlock)));
    if (!block)
        return nullptr;
    block->Key.Next = nullptr;
    block->Key.ActiveTexture = nullptr;
    block->Key.Z = 0.0f;
    block->Key.DmaDataList = &block->List;
    block->List.Init();
    return &block->Key;
}

eAlphaSortKey *RadixSortAlphaKeys(eAlphaSortKey *sorted_buffer0, eAlphaSortKey *sorted_buffer1,
                                  eAlphaList *alpha_list) {
    // 32-bit counters: a list may hold more than 65,535 keys.
    uint32_t hist[4][256] = {};
    uint32_t orders[8] = {};
    uint32_t negatives = 0;
    int n = 0;
    for (eAlphaSortKey *k = alpha_list->Head; k && n < alpha_list->NumKeys; k = k->Next) {
        sorted_buffer0[n++] = *k;
        uint32_t bits = DepthBits(*k);
        // One walk fills all four histograms, since byte counts do not depend on the order of the
        // keys.
        for (int b = 0; b < 4; ++b)
            hist[b][bits >> (8 * b) & 0xFF] += 1;
        orders[7 - RenderOrder(*k)] += 1;
        negatives += bits >> 31;
    }
    const int passes = negatives ? 3 : 4;
    // A pass whose digit is the same in every key would leave the order as
    // it is: it is left out (keys of one scene share their top depth bits).
    bool same[4] = {}, same_order = false;
    if (n > 0) {
        const uint32_t bits = DepthBits(sorted_buffer0[0]);
        for (int b = 0; b < passes; ++b)
            same[b] = hist[b][bits >> (8 * b) & 0xFF] == static_cast<uint32_t>(n);
        same_order = orders[7 - RenderOrder(sorted_buffer0[0])] == static_cast<uint32_t>(n);
    }
    for (int b = 0; b < passes; ++b) {
        uint32_t sum = 0;
        for (uint32_t &c : hist[b]) {
            uint32_t t = c;
            c = sum;
            sum += t;
        }
    }
    // Negative floats have the top bit set and grow in magnitude as their bits grow, so their
    // buckets go first and in reverse. For -2.0, -1.0 and 1.0 the top bytes are C0, BF and 3F: 3F
    // starts at 2, while C0 ends at 1 and BF at 2.
    if (negatives) {
        uint32_t sum = negatives;
        for (int v = 0; v < 128; ++v) {
            uint32_t t = hist[3][v];
            hist[3][v] = sum;
            sum += t;
        }
        sum = 0;
        for (int v = 255; v >= 128; --v) {
            sum += hist[3][v];
            hist[3][v] = sum;
        }
    }
    {
        uint32_t sum = 0;
        for (uint32_t &c : orders) {
            uint32_t t = c;
            c = sum;
            sum += t;
        }
    }
    eAlphaSortKey *src = sorted_buffer0, *dst = sorted_buffer1;
    auto exchange = [&] {
        eAlphaSortKey *t = src;
        src = dst;
        dst = t;
    };
    for (int b = 0; b < passes; ++b) {
        if (same[b])
            continue;
        for (int i = 0; i < n; ++i)
            dst[hist[b][DepthBits(src[i]) >> (8 * b) & 0xFF]++] = src[i];
        exchange();
    }
    if (negatives) {
        for (int i = 0; i < n; ++i) {
            uint32_t top = DepthBits(src[i]) >> 24;
            if (top < 128)
                dst[hist[3][top]++] = src[i];
            else
                dst[--hist[3][top]] = src[i];
        }
        exchange();
    }
    if (same_order)
        return src;
    // Being stable and last, this pass ranks rendering order above depth and keeps the depth order
    // among equals.
    for (int i = 0; i < n; ++i)
        dst[orders[7 - RenderOrder(src[i])]++] = src[i];
    return dst;
}

int SortAlphaKeys(eAlphaList *alpha_list) {
    if (!alpha_list || !alpha_list->Head || alpha_list->NumKeys <= 0)
        return 0;
    int n = 0;
    for (eAlphaSortKey *k = alpha_list->Head; k && n < alpha_list->NumKeys; k = k->Next)
        ++n;
    alpha_list->NumKeys = n;
    auto *keys =
        static_cast<eAlphaSortKey *>(FrameMalloc(static_cast<unsigned int>(2 * n * sizeof(eAlphaSortKey))));
    if (!keys)
        return 0;
    eAlphaSortKey *sorted = RadixSortAlphaKeys(keys + n, keys, alpha_list);
    // The array runs from high order and near to low order and far, so it is linked from its end:
    // depths 1, 3, 5 become 5, 3, 1.
    alpha_list->Head = &sorted[n - 1];
    for (int i = n - 1; i > 0; --i)
        sorted[i].Next = &sorted[i - 1];
    sorted[0].Next = nullptr;
    alpha_list->TailPtr = &sorted[0].Next;
    return 1;
}

void TestSort() {}

void eInitAlphaLists() {
    for (eAlphaList &l : RenderTargetAlphaLists)
        l.Init();
}
