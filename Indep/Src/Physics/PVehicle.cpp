/*
 * Rewrites the collision flags of a car's bounds tree according to the names of its nodes.
 * PrepareVehicleCollisionGeometryR walks the tree once with ROOT as the name of its top node, and
 * CarWalk records each visited node and whether a table name fitted it. Nodes without a fit then
 * compete for CHASSIS_TOP by height and for CHASSIS by volume, and a single leftover becomes
 * BUMPER_BLOCKER. Each choice walks the chosen subtree again and updates the found marks, so the
 * order of these passes affects the outcome.
 */
#include "Physics/PVehicle.hpp"

#include <cstdint>

#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/CollisionGeometry.hpp"

int g_FixCarCollisionVolumes = 1;
int g_PrintCarCollisionVolumeWarnings = 0;

using CollisionGeometry::Bounds;
using CollisionGeometry::Collection;

namespace {

struct NameAndFlags {
    const char *mName;
    uint16_t mFlags;
};

// Scanned in order: the first name that matches sets the node's flags.
const NameAndFlags nameAndFlags[] = {
    {"ROOT", 0x40},
    {"FENDER_FRONT_RIGHT", 0x6E},
    {"BUMPER_REAR", 0x6E},
    {"BUMPER_FRONT", 0x6E},
    {"SPOILER", 0x6E},
    {"EXHAUST", 0x68},
    {"FENDER_FRONT_LEFT", 0x6E},
    {"TRUNK", 0x60},
    {"TRUNK_ROT", 0x4E},
    {"HOOD", 0x60},
    {"HOOD_ROT", 0x4E},
    {"MESH", 0x50},
    {"CHASSIS", 0x46},
    {"CHASSIS_TOP", 0x46},
    {"BUMPER_SPHERE", 0x82},
    {"BUMPER_BLOCKER", 0x4040},
    {"SIDE_MIRROR_LEFT", 0x6A},
    {"SIDE_MIRROR_RIGHT", 0x6A},
};
constexpr int kNumNames = sizeof(nameAndFlags) / sizeof(nameAndFlags[0]);
// A new row in the table needs this number raised as well, or the build stops here.
static_assert(kNumNames == 18);

uint32_t Key(const char *name) {
    return stringhash32(name);
}

// Name keys, computed on first use.
const uint32_t *NameKeys() {
    static uint32_t keys[kNumNames];
    static bool made = false;
    if (!made) {
        for (int i = 0; i < kNumNames; ++i)
            keys[i] = Key(nameAndFlags[i].mName);
        made = true;
    }
    return keys;
}

// One car's walk: the visited nodes by node number (preorder), each with its
// found mark. The lists are sized to the car's collection.
class CarWalk {
public:
    explicit CarWalk(int capacity) : mCapacity(capacity) {
        if (capacity <= kLocal) {
            mNodes = mLocalNodes;
            mFound = mLocalFound;
            mStack = mLocalStack;
            return;
        }
        // One block holds all three lists. With 8-byte pointers a node takes 16 + 8 + 1 = 25
        // bytes, so 100 nodes take 2500.
        const size_t bytes = static_cast<size_t>(capacity) * (sizeof(Bounds *) + sizeof(Pending) + 1);
        mHeap = bytes < 0x7FFFFFF0u ? bMalloc(static_cast<int>(bytes), bMemoryAlignmentFlags(16)) : nullptr;
        if (!mHeap) {
            // With no capacity Visit stores nothing and returns the number it was given, so the
            // flags stay as loaded.
            mCapacity = 0;
            return;
        }
        // The lists lie in order of falling alignment, so no padding is needed between them.
        mStack = static_cast<Pending *>(mHeap);
        mNodes = reinterpret_cast<Bounds **>(mStack + capacity);
        mFound = reinterpret_cast<uint8_t *>(mNodes + capacity);
    }
    ~CarWalk() {
        if (mHeap)
            bFree(mHeap);
    }
    // The list pointers may point into the object itself or at its heap block, so a copy would
    // share storage and free the block twice.
    CarWalk(const CarWalk &) = delete;
    CarWalk &operator=(const CarWalk &) = delete;

    // Steps 1 to 3 on a node and its subtree, numbering from `number` in
    // visiting order; returns the next number.
    int Visit(Bounds *node, int number, uint32_t name);

    int mCapacity;
    Bounds **mNodes = nullptr;
    uint8_t *mFound = nullptr;

private:
    struct Pending {
        Bounds *mNode;
        uint32_t mName;
    };
    static constexpr int kLocal = 64;
    void *mHeap = nullptr;
    Pending *mStack = nullptr;
    Bounds *mLocalNodes[kLocal];
    uint8_t mLocalFound[kLocal];
    Pending mLocalStack[kLocal];

    void Match(Bounds *node, int number, uint32_t name);
    uint32_t ChildName(const Bounds *node, uint32_t name, const Bounds *child) const;
};

void CarWalk::Match(Bounds *node, int number, uint32_t name) {
    const uint32_t *keys = NameKeys();
    // Cleared first because a later pass can match the same node again under another name.
    mFound[number] = 0;
    for (int i = 0; i < kNumNames; ++i) {
        // The given name and the node's own compete on table order: a node called HOOD but walked
        // as ROOT gets 0x40, because ROOT comes first.
        if ((name != 0 && name == keys[i]) || node->fNameHash == keys[i]) {
            node->fFlags = nameAndFlags[i].mFlags;
            mFound[number] = 1;
            return;
        }
    }
}

uint32_t CarWalk::ChildName(const Bounds *node, uint32_t name, const Bounds *child) const {
    if (child->fNameHash != 0)
        return 0; // it matches by its own name
    const uint32_t named = name != 0 ? name : node->fNameHash;
    if (named == Key("HOOD"))
        return Key("HOOD_ROT");
    if (named == Key("TRUNK"))
        return Key("TRUNK_ROT");
    // These are the child's flags before this walk matches it; a second walk therefore sees what
    // an earlier one wrote.
    if (child->HasFlags(CollisionGeometry::kBounds_Sphere))
        return Key("BUMPER_SPHERE");
    if (child->HasFlags(CollisionGeometry::kBounds_MeshVsGround))
        return Key("MESH");
    return 0;
}

int CarWalk::Visit(Bounds *node, int number, uint32_t name) {
    // Preorder with an explicit stack, as deep as the tree needs.
    int top = 0;
    if (mCapacity > 0)
        mStack[top++] = {node, name};
    while (top > 0 && number < mCapacity) {
        const Pending p = mStack[--top];
        mNodes[number] = p.mNode;
        Match(p.mNode, number, p.mName);
        ++number;
        const Collection *collection = p.mNode->fCollection.get();
        if (!collection)
            continue;
        // Pushed last to first, so that child 0 is popped first and numbers follow child order.
        for (int i = p.mNode->fNumChildren - 1; i >= 0; --i) {
            Bounds *child = const_cast<Bounds *>(collection->GetChild(p.mNode, static_cast<unsigned int>(i)));
            if (child && top < mCapacity)
                mStack[top++] = {child, ChildName(p.mNode, p.mName, child)};
        }
    }
    return number;
}

float Top(const Bounds *b) {
    return b->GetPosition().y + b->GetHalfDimensions().y;
}

// Half dimensions give an eighth of the real volume, which is enough for comparing nodes.
float Volume(const Bounds *b) {
    const UMath::Vector3 h = b->GetHalfDimensions();
    return h.x * h.y * h.z;
}

} // namespace

void PVehicle::PrepareVehicleCollisionGeometryR(Bounds *bounds, const char *carName, UCrc32) {
    if (!g_FixCarCollisionVolumes || !bounds)
        return;
    const Collection *collection = bounds->fCollection.get();
    CarWalk walk(collection && collection->fNumBounds > 0 ? collection->fNumBounds : 1);
    const int count = walk.Visit(bounds, 0, Key("ROOT"));
    // The node visited last is never a candidate.
    const int candidates = count - 1;
    // Returns the unmatched candidate with the largest measure, or -1 if there is none. A tie
    // keeps the lower number.
    auto pick = [&](float (*measure)(const Bounds *)) {
        float best = -1.0e11f;
        int chosen = -1;
        for (int i = 0; i < candidates; ++i) {
            if (walk.mFound[i])
                continue;
            const float v = measure(walk.mNodes[i]);
            if (v > best) {
                best = v;
                chosen = i;
            }
        }
        return chosen;
    };
    // Preorder numbers a subtree without gaps, so walking again from the node's own number refills
    // the same slots.
    if (int i = pick(Top); i >= 0)
        walk.Visit(walk.mNodes[i], i, Key("CHASSIS_TOP"));
    if (int i = pick(Volume); i >= 0)
        walk.Visit(walk.mNodes[i], i, Key("CHASSIS"));
    int unmatched = 0, last = -1;
    for (int i = 0; i < candidates; ++i)
        if (!walk.mFound[i]) {
            ++unmatched;
            last = i;
        }
    // With two or more left over there is no telling which is meant, and all keep their flags.
    if (unmatched == 1)
        walk.Visit(walk.mNodes[last], last, Key("BUMPER_BLOCKER"));
    if (g_PrintCarCollisionVolumeWarnings)
        for (int i = 0; i < count; ++i)
            if (!walk.mFound[i])
                bPrintf("PVehicle: %s: collision node 0x%08X (node %d) matches no name\n",
                        carName ? carName : "car", walk.mNodes[i]->fNameHash, i);
}
