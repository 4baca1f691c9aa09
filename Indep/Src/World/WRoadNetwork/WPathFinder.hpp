#pragma once
// The time-sliced A* path search over the road network. Its graph nodes are
// the two ends of every road (plus the start and goal segments' ends): runs
// of simple two-segment nodes are walked through in one step. Requests from
// navigators queue in the path finder, which spends a fixed slice of time
// on one search each tick and writes the found path into the requester.

#include <cstddef>
#include <cstdint>

#include "Nokra/bList.hpp"
#include "Sim/common/SimActivity.hpp"
#include "UMath/UMath.hpp"

class WRoadNav;
struct WRoadNode;
struct WRoadSegment;
struct SlotPool;

// One search node. The parent hash holds every hash the node array can have
// and the cost is kept in 32 bits of quarter metres (saturating), so neither
// wraps on a large network; the open list is a heap that pops in the order
// of a list kept by descending cost with the newest of equal cost last.
struct AStarNode {
    int32_t nParentHash; // -1: a start node; after a found way, the next node toward the goal
    uint16_t nSegmentIndex;
    uint16_t nRoadNode;
    uint32_t fTotalCost; // quarter metres
    uint32_t nOrder;     // when it was opened: among equal costs the newest goes first
    int32_t nHeapIndex;  // place in the open heap, -1 when not open

    float GetTotalCost() const { return static_cast<float>(fTotalCost) * 0.25f; }
};

class BitCache {
public:
    void SetUp(uint8_t *data, int bits) {
        mData = data;
        nBits = bits;
        nBytes = (bits + 7) / 8;
        InitBits();
    }
    void InitBits();
    bool GetBit(int hash) const {
        return hash >= 0 && hash < nBits && (mData[hash >> 3] & (1u << (hash & 7))) != 0;
    }
    void SetBit(int hash) {
        if (hash >= 0 && hash < nBits)
            mData[hash >> 3] = static_cast<uint8_t>(mData[hash >> 3] | (1u << (hash & 7)));
    }
    void ResetBit(int hash) {
        if (hash >= 0 && hash < nBits)
            mData[hash >> 3] = static_cast<uint8_t>(mData[hash >> 3] & ~(1u << (hash & 7)));
    }

private:
    uint8_t *mData = nullptr;
    int nBits = 0;
    int nBytes = 0;
};

enum AStarSearchState {
    ASTAR_SEARCHING = 0,
    ASTAR_TRIVIAL_WAY = 1,
    ASTAR_FULL_WAY = 2,
    ASTAR_NO_WAY = 3,
    ASTAR_UNINITIALIZED = 4,
};

class AStarSearch {
public:
    enum WalkResult { WALK_FOUND_DECISION_NODE = 0, WALK_FOUND_GOAL = 1, WALK_DEAD_END = 2 };

    void SetUp(AStarNode *nodes, uint8_t *openBits, uint8_t *closedBits, int heap_room, int32_t *heap,
               int numNodes);
    void Init(WRoadNav *nav, const UMath::Vector3 *goalPosition, const UMath::Vector3 *goalDirection,
              const char *shortcutAllowed, bool prohibitSideRoutes, bool ignoreStartDirection);
    // Expands nodes for up to `budget` ms; the milliseconds used.
    float Service(float budget);
    // When positive, a service counts this many ms for itself and for each
    // node it expands instead of reading the clock (headless runs, whose
    // searches must not depend on the machine's speed).
    static float CountedStepMs;
    void Clear() { nState = ASTAR_UNINITIALIZED; }
    void ForceSearchFailed();

    AStarSearchState GetState() const { return nState; }
    WRoadNav *GetRoadNav() const { return pRoadNav; }
    int GetNumSteps() const { return nSteps; }
    int GetNumServices() const { return nServices; }
    float GetSearchTime() const { return fSearchTime; }
    const AStarNode *GetSolution() const { return pSolution; }
    int NodeHash(int segment, int roadNode) const;

private:
    bool IsGoal(int segment, int roadNode) const;
    bool Admissible(const WRoadSegment &segment, bool forward, int pathType);
    float Heuristic(int roadNode) const;
    void AddToOpens(const AStarNode *parent, int segment, int roadNode, float totalCost);
    void OpenPush(int hash);
    int OpenPop();
    void OpenRemove(int hash);
    void OpenSiftUp(int i);
    void OpenSiftDown(int i);
    bool OpenLess(int a, int b) const;
    void Expand(const AStarNode &x, int pathType);
    WalkResult WalkToNextDecisionNode(int pathType, float &length, int &node, int &segment, int &parent);
    void ProcessOutgoingSegment(int segment, int fromNode, const AStarNode &parent, float length);
    bool BuildPath();
    bool Append(int segment, int &count);
    void TurnIfFacingAway(int segment, int node, bool &turned);

    UMath::Vector3 vGoalPosition{0.0f, 0.0f, 0.0f};
    BitCache mIsOpen;
    BitCache mIsClosed;
    int32_t *pOpen = nullptr;
    int nOpen = 0;
    uint32_t nOrder = 0;
    int nMaxAStarNodes = 0;
    AStarNode *pNodes = nullptr;
    AStarNode *pSolution = nullptr;
    int nServices = 0;
    int nSteps = 0;
    float fSearchTime = 0.0f;
    uint32_t nShortcutCached = 0;
    uint32_t nShortcutAllowed = 0;
    const char *pShortcutAllowed = nullptr;
    WRoadNav *pRoadNav = nullptr;
    int pGoalNode = -1; // road node index, -1: either end
    int nGoalSegment = -1;
    int nStartSegment = -1;
    AStarSearchState nState = ASTAR_UNINITIALIZED;
    bool bProhibitSideroutes = false;
    bool bIgnoreDirection = false;
};

struct AStarSearchRequest : public bTNode<AStarSearchRequest> {
    UMath::Vector3 goalPosition;
    UMath::Vector3 goalDirection;
    WRoadNav *roadNav;
    const char *shortcutAllowed;
    bool goalPosValid;
    bool goalDirValid;
    bool bProhibitSideRoutes;
    bool ignoreStartDirection;
};

class PathFinder : public Sim::Activity {
public:
    static constexpr int kMaxRequests = 16;

    explicit PathFinder(Sim::Param params);
    ~PathFinder() override;

    static Sim::IActivity *Construct(Sim::Param params);

    bool Submit(WRoadNav *nav, const UMath::Vector3 *goalPosition, const UMath::Vector3 *goalDirection,
                const char *shortcutAllowed, bool prohibitSideRoutes, bool ignoreStartDirection);
    void Cancel(WRoadNav *nav);
    bool Pending(const WRoadNav *nav) const;
    void Service(float budget);
    void ServiceAll();
    bool OnTask(HSIMTASK task, float dT) override;

    const AStarSearch &GetSearch() const { return mSearch; }

    static PathFinder *pInstance;

private:
    AStarSearch mSearch;
    bTList<AStarSearchRequest> lSearchRequests;
    SlotPool *mRequestPool;
    HSIMTASK mSimTask;
    AStarNode *pNodes;
    uint8_t *pOpenBits;
    uint8_t *pClosedBits;
    int32_t *pOpenHeap;
    int nNodes;
};
