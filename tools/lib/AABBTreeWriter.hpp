#pragma once
// The box tree of a section's pack (lights, world-event triggers): leaves of
// up to 10 items in order, each covering its items' boxes, under a root
// spanning them all (a single leaf alone when there are 10 or fewer items).

#include <cstdint>
#include <vector>

struct TreeItemBox {
    float Lo[3], Hi[3];
};

// The tree's header followed by its nodes, as the pack's tree part holds them.
std::vector<uint8_t> WriteLeafTree(const std::vector<TreeItemBox> &items);
