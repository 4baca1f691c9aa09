#pragma once
// Generated: the career's marker gifts and king tiers.

#include <cstdint>

namespace CareerKeys {

// A race day or tier that hands out repair markers when first opened.
struct MarkerGift {
    uint32_t mKey;
    int mRepairs;
    int mTotalRepairs;
};

constexpr MarkerGift kHubGifts[] = {
    {0xD8243C7Cu, 5, 5}, {0xFA5D360Au, 5, 3}, {0xB1C976EFu, 5, 3}, {0x882A5A72u, 5, 3}, {0x258D62FCu, 5, 3},
};
constexpr MarkerGift kTierGifts[] = {
    {0xC48E4F03u, 3, 1},
    {0xE74EA27Bu, 3, 2},
    {0x710DC39Fu, 3, 3},
};
constexpr uint32_t kKingTiers[] = {0xF76227D9u, 0xB770D315u, 0x7CE41326u, 0x269AD4A7u, 0x053833F3u};
constexpr uint32_t kShowdownKingTier = 0xF76227D9u;

} // namespace CareerKeys
