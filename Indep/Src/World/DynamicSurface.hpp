#pragma once
// Dynamic surfaces: short-lived round patches on the ground (puddles) that
// change the surface a tyre reports while they last. Each grows or shrinks
// and changes colour over a random life, then goes. At most 64 live; a new
// one beyond that takes the place of the one closest to expiry. Patches
// that report a surface are also kept in four edge-sorted lists, so that a
// tyre's query looks only at patches whose square holds its point.

#include <cstdint>

#include "Generated/AttribSys/dynamicsurface.hpp"
#include "Nokra/bList.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLCountable.hpp"

class SimSurface;
struct SlotPool;
struct TextureInfo;

class DynamicSurface {
public:
    static constexpr int kMaxLive = 64;

    struct Internal {
        class Node;
        typedef bTList<Node> Nodes;
        // An entry of an edge-sorted list: the edge and its patch.
        struct ListNode {
            float Key;
            Node *Ref;
        };
        // At most kMaxLive entries in place, kept in Ascending or descending
        // key order; an equal key goes after those already there.
        template <bool Ascending> class SortedList {
        public:
            int UpperBound(float key) const;
            void Insert(float key, Node *ref);
            void Remove(const Node *ref);
            int Size() const { return mCount; }
            const ListNode &operator[](int i) const { return mEntries[i]; }
            // The slot bits of the first count entries.
            uint64_t SlotsOfFirst(int count) const { return mSlots[count]; }

        private:
            void Recount();

            ListNode mEntries[kMaxLive];
            uint64_t mSlots[kMaxLive + 1] = {};
            int mCount = 0;
        };
    };

    // Makes the patch pool; once, at start-up (later calls do nothing).
    static void Init();
    // A patch centred at at_lh on the plane of normal_lh; none when the
    // attributes have no collection.
    static void Create(const UMath::Vector3 &at_lh, const UMath::Vector3 &normal_lh,
                       const Attrib::Gen::dynamicsurface &attribs);
    // When a patch covers position, sets surface to the patch's surface and
    // answers true; else leaves it alone.
    static bool Query(const UMath::Vector3 &position, SimSurface &surface);
    // Ages every patch by dT, removes the expired, keeps the list ordered.
    static void Update(float dT);
    static void Reset();

    static unsigned int Count();
    // The live patches: the first is the one closest to expiry (after an Update).
    static const Internal::Nodes &GetList();
    static const Internal::SortedList<true> &GetLeftSorted();
    static const Internal::SortedList<true> &GetBottomSorted();
    static const Internal::SortedList<false> &GetRightSorted();
    static const Internal::SortedList<false> &GetTopSorted();
};

class DynamicSurface::Internal::Node : public bTNode<Node>,
                                       public UTL::Countable<Node>,
                                       public Attrib::Gen::dynamicsurface {
public:
    enum : int {
        F_SCALE = 1,  // the radius changes
        F_COLOUR = 2, // the colour changes
        F_SIM = 4,    // reports a surface and is in the edge-sorted lists
    };

    Node(const UMath::Vector3 &position, const UMath::Vector3 &normal,
         const Attrib::Gen::dynamicsurface &attribs);
    ~Node();
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    // False once expired.
    bool Age(float dT);
    void SetScale(float t);
    void SetColour(float t);
    // The covering patch that comes last in the live list, or null.
    // mGridCount, a counter of list hits, is not needed for it and stays 0.
    static Node *FindFirst(const UMath::Vector3 &position);

    UMath::Vector4 mRHOrientation;
    UMath::Vector3 mLHPosition;
    float mLife;
    TextureInfo *mTexture;
    float mMaxLife;
    float mMaxRadius;
    uint32_t mColour;
    float mRadius;
    int mPixels;
    int mGridCount;
    int mFlags;
    int mOrder;        // place in the live list
    uint64_t mSlotBit; // one bit of 64 while in the edge-sorted lists, else 0
};
