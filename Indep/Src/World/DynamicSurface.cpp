/*
 * Creates, ages and destroys ground patches in a fixed pool and finds the one that covers a point.
 * Create builds a Node in a pool slot and links it into gNodes. A Node with a sim surface also
 * takes a slot bit and enters four edge lists in its constructor, and leaves them in its
 * destructor. Query intersects the slot masks of those lists and tests the patches left over.
 * Update ages the nodes, sorts them and renumbers them, because Query settles overlaps by that
 * number. Until Init has made the pool, Create does nothing.
 */
#include "World/DynamicSurface.hpp"

#include <cmath>
#include <new>

#include "Lumivex/Texture.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Sim/common/SimSurface.hpp"
#include "World/WorldConnFrame.hpp"

namespace {

using Node = DynamicSurface::Internal::Node;

SlotPool *gPool = nullptr;
// Places in the live list, rising from its front: the query's tie-break.
int gNextOrder = 0;
DynamicSurface::Internal::Nodes gNodes;
// Left and bottom edges ascend, right and top edges descend, so in each list the patches that can
// hold a point form a run at the front.
DynamicSurface::Internal::SortedList<true> mLeftSorted;
DynamicSurface::Internal::SortedList<true> mBottomSorted;
DynamicSurface::Internal::SortedList<false> mRightSorted;
DynamicSurface::Internal::SortedList<false> mTopSorted;
// The patches in the edge-sorted lists by slot bit.
uint64_t gUsedSlots = 0;
// Indexed by bit number; an entry is non-null only while its bit is set in gUsedSlots.
Node *gBySlot[DynamicSurface::kMaxLive];

// A patch is a candidate only within this band about its centre's height.
constexpr float kBandBelow = 0.5f;
constexpr float kBandAbove = 2.5f;

// A cubic Bezier over four control values, clamped to 0 to 1. It starts at p.x and ends at p.w:
// controls 0, 0, 1, 1 at t 0.5 give 0.375 + 0.125 = 0.5.
float Ease(const UMath::Vector4 &p, float t) {
    const float u = 1.0f - t;
    float b = u * u * u * p.x + 3.0f * t * u * u * p.y + 3.0f * t * t * u * p.z + t * t * t * p.w;
    b = b > 1.0f ? 1.0f : b;
    return b < 0.0f ? 0.0f : b;
}

// The node was built by placement new in a pool slot, so its destructor is called by hand before
// the slot is returned. Callers unlink it from gNodes first.
void Destroy(Node *node) {
    node->~Node();
    bFree(gPool, node);
}

// Unlinks and destroys the first live patch.
void DestroyFirst() {
    // Needs a non-empty list: Reset tests for that, and Create calls this only when the live count
    // has reached kMaxLive.
    Node *first = gNodes.GetHead();
    gNodes.Remove(first);
    Destroy(first);
}

// True when a should come before b: fewer pixels, or as many and less life.
bool Precedes(const Node *a, const Node *b) {
    // Equal patches give false both ways, so Update keeps their order.
    return a->mPixels < b->mPixels || (a->mPixels == b->mPixels && a->mLife < b->mLife);
}

} // namespace

// ---- edge-sorted lists ----

template <bool Ascending> int DynamicSurface::Internal::SortedList<Ascending>::UpperBound(float key) const {
    // Binary search for how many entries the key has reached, equal ones included. Ascending keys
    // 1, 3, 3, 5 with key 3 give 3, and so do descending keys 5, 3, 3, 1.
    int lo = 0, len = mCount;
    while (len > 0) {
        const int half = len / 2;
        const float k = mEntries[lo + half].Key;
        const bool after = Ascending ? !(key < k) : !(key > k);
        lo = after ? lo + half + 1 : lo;
        len = after ? len - half - 1 : half;
    }
    return lo;
}

template <bool Ascending> void DynamicSurface::Internal::SortedList<Ascending>::Insert(float key, Node *ref) {
    if (mCount >= kMaxLive)
        return;
    const int at = UpperBound(key);
    for (int i = mCount; i > at; --i)
        mEntries[i] = mEntries[i - 1];
    mEntries[at] = ListNode{key, ref};
    ++mCount;
    Recount();
}

// Matches by pointer, because several patches can share one key. A patch that is not in the list
// changes nothing.
template <bool Ascending> void DynamicSurface::Internal::SortedList<Ascending>::Remove(const Node *ref) {
    for (int i = 0; i < mCount; ++i) {
        if (mEntries[i].Ref != ref)
            continue;
        for (int j = i + 1; j < mCount; ++j)
            mEntries[j - 1] = mEntries[j];
        --mCount;
        Recount();
        return;
    }
}

// mSlots[n] is the union of the first n entries' bits, so slot bits 1, 4, 2 give 0, 1, 5, 7. Every
// insert or removal must rebuild it, or SlotsOfFirst answers for the old order.
template <bool Ascending> void DynamicSurface::Internal::SortedList<Ascending>::Recount() {
    mSlots[0] = 0;
    for (int i = 0; i < mCount; ++i)
        mSlots[i + 1] = mSlots[i] | mEntries[i].Ref->mSlotBit;
}

// The member templates are defined in this source file, so other units can link only to the two
// forms instantiated here.
template class DynamicSurface::Internal::SortedList<true>;
template class DynamicSurface::Internal::SortedList<false>;

// ---- patches ----

Node::Node(const UMath::Vector3 &position, const UMath::Vector3 &normal,
           const Attrib::Gen::dynamicsurface &attribs)
    : Attrib::Gen::dynamicsurface(attribs), mRHOrientation(UMath::Vector4::kIdentity), mLHPosition(position),
      mLife(0.0f), mTexture(nullptr), mMaxLife(0.0f), mMaxRadius(0.0f), mColour(0), mRadius(0.0f), mPixels(0),
      mGridCount(0), mFlags(0), mOrder(0), mSlotBit(0) {
    mTexture = GetTextureInfo(Texture(), 1, 0);
    // A random point between the two lives: with 4 and 10, a draw of 0.5 gives 7.
    mMaxLife = MinLife() + (MaxLife() - MinLife()) * bRandom(1.0f);
    mLife = mMaxLife;
    // The eased factor stays within 0 to 1, so the radius never exceeds the larger end. The edge
    // lists are keyed with this bound and need no re-sorting while the patch grows or shrinks.
    mMaxRadius = RadiusStart() > RadiusEnd() ? RadiusStart() : RadiusEnd();
    if (std::fabs(RadiusStart() - RadiusEnd()) > 0.000001f)
        mFlags |= F_SCALE;
    if (ColourStart() != ColourEnd())
        mFlags |= F_COLOUR;
    if (simsurface().GetCollectionKey() != 0)
        mFlags |= F_SIM;

    // A random spin about the renderer's up axis, then the tilt onto the ground.
    const UMath::Vector3 up(0.0f, 0.0f, 1.0f);
    const bVector3 n = WorldConn::ToPresentation(normal);
    const float theta = bRandom(6.2831855f);
    // Multiplying by 1/(4 pi) halves the angle, as a quaternion needs, and turns radians into full
    // turns: a spin of pi gives 0.25.
    const float a = theta * 0.07957747f;
    const UMath::Vector4 spin(0.0f, 0.0f, UMath::Sina(a), UMath::Cosa(a));
    const UMath::Vector4 tilt = WorldConn::TiltOnto(up, UMath::Vector3(n.x, n.y, n.z));
    mRHOrientation = UMath::QuaternionMult(tilt, spin);

    // Sets the starting radius and colour. Age does not set them again for a patch without F_SCALE
    // or F_COLOUR.
    SetScale(0.0f);
    SetColour(0.0f);
    // The full mask is ruled out first because __builtin_ctzll is undefined for zero. With bits 0,
    // 1 and 3 in use, slot 2 is taken. The bit must be set before the inserts below, since Recount
    // copies it into the lists' masks.
    if ((mFlags & F_SIM) && gUsedSlots != ~uint64_t{0}) {
        const int slot = __builtin_ctzll(~gUsedSlots);
        mSlotBit = uint64_t{1} << slot;
        gUsedSlots |= mSlotBit;
        gBySlot[slot] = this;
    }
    if (mFlags & F_SIM) {
        mLeftSorted.Insert(mLHPosition.x - mMaxRadius, this);
        mBottomSorted.Insert(mLHPosition.z - mMaxRadius, this);
        mRightSorted.Insert(mLHPosition.x + mMaxRadius, this);
        mTopSorted.Insert(mLHPosition.z + mMaxRadius, this);
    }
}

Node::~Node() {
    if (mFlags & F_SIM) {
        mLeftSorted.Remove(this);
        mBottomSorted.Remove(this);
        mRightSorted.Remove(this);
        mTopSorted.Remove(this);
    }
    // The bit is released last, when no list mask contains it any more.
    if (mSlotBit) {
        gUsedSlots &= ~mSlotBit;
        gBySlot[__builtin_ctzll(mSlotBit)] = nullptr;
    }
}

void Node::SetScale(float t) {
    const float s = Ease(RadiusCurve(), t);
    mRadius = RadiusStart() + (RadiusEnd() - RadiusStart()) * s;
}

// Blends the four bytes separately so that no channel carries into the next: 0x40 to 0x80 at
// factor 0.5 gives 0x60.
void Node::SetColour(float t) {
    const float s = Ease(ColourCurve(), t);
    const uint32_t from = ColourStart(), to = ColourEnd();
    uint32_t colour = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const float c0 = static_cast<float>((from >> shift) & 0xFFu);
        const float c1 = static_cast<float>((to >> shift) & 0xFFu);
        const int32_t c = bFloatToInt(c0 + (c1 - c0) * s);
        colour |= (static_cast<uint32_t>(c) & 0xFFu) << shift;
    }
    mColour = colour;
}

bool Node::Age(float dT) {
    mLife -= dT;
    // Written as a negation so that a NaN life also counts as expired. The mMaxLife test keeps the
    // division below from dividing by zero.
    if (!(mLife > 0.0f && mMaxLife > 0.0f))
        return false;
    // Runs from 0 at birth towards 1: with 4 left of 10, t is 0.6.
    const float t = 1.0f - mLife / mMaxLife;
    if (mFlags & F_SCALE)
        SetScale(t);
    if (mFlags & F_COLOUR)
        SetColour(t);
    return true;
}

Node *Node::FindFirst(const UMath::Vector3 &position) {
    // The number of patches whose left edge is at or before the point. If any of the four counts
    // is 0, no square can hold the point and the search ends early.
    const int left = mLeftSorted.UpperBound(position.x);
    if (left == 0)
        return nullptr;
    const int right = mRightSorted.UpperBound(position.x);
    if (right == 0)
        return nullptr;
    const int bottom = mBottomSorted.UpperBound(position.z);
    if (bottom == 0)
        return nullptr;
    const int top = mTopSorted.UpperBound(position.z);
    if (top == 0)
        return nullptr;
    // A patch whose square holds the point is a candidate of all four lists:
    // the slots common to the four candidate runs, each checked against its
    // edges as the lists keyed them.
    uint64_t candidates = mLeftSorted.SlotsOfFirst(left) & mRightSorted.SlotsOfFirst(right) &
                          mBottomSorted.SlotsOfFirst(bottom) & mTopSorted.SlotsOfFirst(top);
    Node *found = nullptr;
    while (candidates) {
        Node *c = gBySlot[__builtin_ctzll(candidates)];
        // Clears the lowest set bit, the one just looked up: binary 1100 becomes 1000.
        candidates &= candidates - 1;
        const UMath::Vector3 &centre = c->mLHPosition;
        const float r = c->mMaxRadius;
        if (!(centre.x - r <= position.x && centre.x + r >= position.x && centre.z - r <= position.z &&
              centre.z + r >= position.z))
            continue;
        // Both ends are excluded: a centre at height 10 accepts heights between 9.5 and 12.5.
        if (!(position.y > centre.y - kBandBelow && position.y < centre.y + kBandAbove))
            continue;
        // The lists work with the largest radius, so the circle test uses the present one,
        // measured in the x-z plane.
        const float dx = position.x - centre.x, dz = position.z - centre.z;
        // The match that comes last in the live list.
        if (dx * dx + dz * dz < c->mRadius * c->mRadius && (!found || c->mOrder > found->mOrder))
            found = c;
    }
    return found;
}

// ---- the surfaces ----

void DynamicSurface::Init() {
    if (!gPool)
        gPool = bNewSlotPool(sizeof(Node), kMaxLive, "DynamicSurface", 0);
}

void DynamicSurface::Create(const UMath::Vector3 &at_lh, const UMath::Vector3 &normal_lh,
                            const Attrib::Gen::dynamicsurface &attribs) {
    if (!gPool)
        return;
    if (Node::Count() >= static_cast<unsigned int>(kMaxLive))
        DestroyFirst();
    if (!attribs.GetConstCollection())
        return;
    void *slot = bOMalloc(gPool);
    if (!slot)
        return;
    Node *node = ::new (slot) Node(at_lh, normal_lh, attribs);
    // Rises with each new patch, so until the next Update the newest wins where patches overlap.
    node->mOrder = ++gNextOrder;
    gNodes.AddTail(node);
}

bool DynamicSurface::Query(const UMath::Vector3 &position, SimSurface &surface) {
    const Node *node = Node::FindFirst(position);
    if (!node)
        return false;
    // The patch's surface, or the null surface when its collection is gone.
    const Attrib::Collection *patch = node->simsurface().GetCollection();
    surface.Change(patch ? patch : SimSurface::mNullSpec);
    return true;
}

void DynamicSurface::Update(float dT) {
    for (Node *n = gNodes.GetHead(); n != gNodes.EndOfList();) {
        // Read before n is destroyed or moved, as either would lose the place in the walk.
        Node *next = n->GetNext();
        if (!n->Age(dT)) {
            gNodes.Remove(n);
            Destroy(n);
        } else if (n != gNodes.GetHead()) {
            // One insertion step: back past every earlier patch it precedes.
            bNode *after = n->GetPrev();
            // The patches before n are already aged and sorted, so one pass sorts the whole list:
            // with equal pixels, lives 5, 3, 4 become 3, 5, 4 and then 3, 4, 5. Reaching EndOfList
            // puts n at the front.
            while (after != gNodes.EndOfList() && Precedes(n, static_cast<Node *>(after)))
                after = after->GetPrev();
            if (after != n->GetPrev()) {
                gNodes.Remove(n);
                gNodes.AddAfter(after, n);
            }
        }
        n = next;
    }
    // Renumbers after the moves to match the new order. With three patches left they get 1 to 3,
    // and the next Create gets 4.
    gNextOrder = 0;
    for (Node *p = gNodes.GetHead(); p != gNodes.EndOfList(); p = p->GetNext())
        p->mOrder = ++gNextOrder;
}

void DynamicSurface::Reset() {
    while (!gNodes.IsEmpty())
        DestroyFirst();
}

unsigned int DynamicSurface::Count() {
    return Node::Count();
}

const DynamicSurface::Internal::Nodes &DynamicSurface::GetList() {
    return gNodes;
}

const DynamicSurface::Internal::SortedList<true> &DynamicSurface::GetLeftSorted() {
    return mLeftSorted;
}
const DynamicSurface::Internal::SortedList<true> &DynamicSurface::GetBottomSorted() {
    return mBottomSorted;
}
const DynamicSurface::Internal::SortedList<false> &DynamicSurface::GetRightSorted() {
    return mRightSorted;
}
const DynamicSurface::Internal::SortedList<false> &DynamicSurface::GetTopSorted() {
    return mTopSorted;
}
