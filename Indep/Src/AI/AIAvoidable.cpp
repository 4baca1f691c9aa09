#include "AI/AIAvoidable.hpp"

#include <algorithm>

#include "Nokra/FastMem.hpp"

namespace {

using Node = AIAvoidable::Grid::Node;
using Axis = AIAvoidable::Grid::Axis;

// Another end lies inside the square's interval on the axis.
bool Crossed(const Axis &axis) {
    return axis.mMin.mTail != &axis.mMax;
}

// Every pair of overlapping squares once, from whichever low end comes first
// along the swept axis. The walk from a low end runs by value up to its high
// end, so that ends of equal position (squares that only touch, squares of
// no size) are met whichever way round the list holds them.
template <class F> void Sweep(bool sweepX, F &&overlap) {
    for (Node *n = sweepX ? AIAvoidable::Grid::mRootX : AIAvoidable::Grid::mRootZ; n; n = n->mTail) {
        if (!n->IsMin())
            continue;
        const Axis &own = *n->mAxis;
        const float hi = own.mMax.mPosition;
        AIAvoidable::Grid &g = *static_cast<AIAvoidable::Grid *>(own.mGrid);
        const Axis &other = sweepX ? g.mZ : g.mX;
        const float a = other.mMin.mPosition, b = other.mMax.mPosition;
        for (Node *m = n->mTail; m && m->mPosition <= hi; m = m->mTail) {
            if (!m->IsMin() || m == n)
                continue;
            const AIAvoidable::Grid &h = *static_cast<AIAvoidable::Grid *>(m->mAxis->mGrid);
            const Axis &theirs = sweepX ? h.mZ : h.mX;
            const float c = theirs.mMin.mPosition, d = theirs.mMax.mPosition;
            if ((a <= c && c <= b) || (a <= d && d <= b) || (c < a && b < d))
                overlap(*g.mOwner, *h.mOwner);
        }
    }
}

} // namespace

void *AIAvoidable::Grid::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "AIAvoidable::Grid");
}

void AIAvoidable::Grid::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "AIAvoidable::Grid");
}

bTList<AIAvoidable> &AIAvoidable::All() {
    static bTList<AIAvoidable> all;
    return all;
}

AIAvoidable::AIAvoidable(UCOM::IUnknown *owner) : mGridNode(nullptr), mUnk(owner) {
    All().AddTail(this);
}

AIAvoidable::~AIAvoidable() {
    for (AIAvoidable *other : mNeighbors) {
        Neighbors &theirs = other->mNeighbors;
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
    }
    mNeighbors.clear();
    All().Remove(this);
    delete mGridNode;
    mGridNode = nullptr;
}

void AIAvoidable::OnOverLap(AIAvoidable &a0, AIAvoidable &a1, float) {
    a0.mNeighbors.push_back(&a1);
    a1.mNeighbors.push_back(&a0);
}

void AIAvoidable::UpdateAllAvoidables(float dT) {
    int cx = 0, cz = 0;
    for (AIAvoidable *a : All()) {
        UMath::Vector3 p(0.0f, 0.0f, 0.0f);
        float r = 0.0f;
        if (!a->OnUpdateAvoidable(p, r)) {
            delete a->mGridNode;
            a->mGridNode = nullptr;
        } else if (!a->mGridNode) {
            a->mGridNode = new Grid(*a, p, r);
        } else {
            cx += Crossed(a->mGridNode->mX) ? 1 : 0;
            cz += Crossed(a->mGridNode->mZ) ? 1 : 0;
            a->mGridNode->mX.Place(p.x, r);
            a->mGridNode->mZ.Place(p.z, r);
        }
        a->mNeighbors.clear();
    }
    Grid::Sort(&Grid::mRootX);
    Grid::Sort(&Grid::mRootZ);
    Sweep(cx < cz, [dT](AIAvoidable &a0, AIAvoidable &a1) { OnOverLap(a0, a1, dT); });
}
