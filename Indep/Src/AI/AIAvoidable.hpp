#pragma once
// Everything AI cars steer round: each reports a position and a radius, and
// the avoidance manager links every pair whose squares in the ground plane
// overlap as neighbours of each other. The squares sit in a sweep-and-prune
// structure, one sorted list of interval ends per axis, kept sorted between
// updates so that little movement costs little.

#include <cstddef>
#include <vector>

#include "Nokra/bList.hpp"
#include "Physics/behaviors/SAPGrid.hpp"
#include "UCOM/UCOM.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLCountable.hpp"

class AIAvoidable : public bTNode<AIAvoidable>, public UTL::Countable<AIAvoidable> {
public:
    class Grid : public SAP::Grid<AIAvoidable> {
    public:
        Grid(AIAvoidable &owner, const UMath::Vector3 &position, float radius)
            : SAP::Grid<AIAvoidable>(owner, position.x, position.z, radius) {}
        static void *operator new(std::size_t size) noexcept;
        static void operator delete(void *p, std::size_t size);
    };
    using Neighbors = std::vector<AIAvoidable *>;

    explicit AIAvoidable(UCOM::IUnknown *owner);
    virtual ~AIAvoidable();
    AIAvoidable(const AIAvoidable &) = delete;
    AIAvoidable &operator=(const AIAvoidable &) = delete;

    // The avoided object's position and horizontal reach; false when it is
    // not to be avoided now.
    virtual bool OnUpdateAvoidable(UMath::Vector3 &position, float &radius) = 0;

    const Neighbors &GetAvoidableNeighbors() const { return mNeighbors; }
    void SetAvoidableObject(UCOM::IUnknown *object) { mUnk = object; }
    UCOM::IUnknown *GetAvoidableObject() const { return mUnk; }
    bool IsInGrid() const { return mGridNode != nullptr; }

    static void OnOverLap(AIAvoidable &a0, AIAvoidable &a1, float dT);
    static void UpdateAllAvoidables(float dT);
    static void DrawAll() {}
    static bTList<AIAvoidable> &All();

    Grid *mGridNode;
    Neighbors mNeighbors;
    UCOM::IUnknown *mUnk;
};
