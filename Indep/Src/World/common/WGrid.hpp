#pragma once
// The world collision grid over the ground plane of the loaded island, its
// builder and the moving elements it keeps at the right cells.

#include <cstddef>
#include <cstdint>

#include "Nokra/bPtr32.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLFastVector.hpp"

struct UGroup;
struct UData;

enum WGridNode_ElemType : uint32_t {
    WGrid_kInstance = 0,
    WGrid_kTrigger = 1,
    WGrid_kObject = 2,
    WGrid_kRoadSegment = 3,
    WGrid_kElemTypeCount = 4,
};

using WGridNodeElemTag = uint32_t;

struct WGridNodeElem {
    WGridNodeElemTag fInd;
    WGridNode_ElemType fType;
};

// The dynamic elements of one node, in the order they were added.
class WGridNodeElemList {
public:
    struct Link {
        Link *fPrev;
        Link *fNext;
        WGridNodeElem fElem;
    };
    WGridNodeElemList() = default;
    ~WGridNodeElemList();
    WGridNodeElemList(const WGridNodeElemList &) = delete;
    WGridNodeElemList &operator=(const WGridNodeElemList &) = delete;

    void push_back(const WGridNodeElem &e);
    // Removes the first entry with this tag and type; false when there is none.
    bool remove(WGridNodeElemTag tag, WGridNode_ElemType type);
    const Link *begin() const { return fHead; }
    std::size_t size() const { return fSize; }

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

private:
    Link *fHead = nullptr;
    Link *fTail = nullptr;
    std::size_t fSize = 0;
};

struct WGridIsland {
    uint16_t fID;
    uint16_t fOriginRow;
    uint16_t fOriginCol;
    uint16_t fWidth;
    uint16_t fHeight;
};
static_assert(sizeof(WGridIsland) == 10);

// A node record of the island data, followed by its static tags.
struct WGridNode {
    bPtr32<WGridNodeElemList> fDynElems;
    uint16_t fNodeInd;
    uint16_t fIsland;
    uint8_t fElemCounts[4];
    uint16_t fElemOffsets[4];

    const uint32_t *Tags(int type) const {
        return reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(this) + 20 +
                                                  fElemOffsets[type]);
    }
    uint32_t NumTags(int type) const { return fElemCounts[type]; }
    uint32_t TotalSize() const {
        return 20u + 4u * (uint32_t(fElemCounts[0]) + fElemCounts[1] + fElemCounts[2] + fElemCounts[3]);
    }
    bool HasStaticTag(WGridNode_ElemType type, uint32_t tag) const;
    WGridNodeElemList *DynElems() const { return fDynElems.get(); }
};
static_assert(sizeof(WGridNode) == 20);

// The grid header of a map's 'CGrd' record.
struct WGridHeader {
    UMath::Vector4 fMin;
    float fEdgeSize;
    uint32_t fPad;
    uint32_t fNumRows;
    uint32_t fNumCols;
};
static_assert(sizeof(WGridHeader) == 32);

namespace WGridFormat {
constexpr uint32_t kCDatTag = 0x43446174;
constexpr uint32_t kCGrdTag = 0x43477264;
constexpr uint32_t kIslandTag = 0x636C0000;
constexpr uint32_t kIslandType = 0x636C2020;
constexpr uint32_t kArtiTag = 0x41727469;
constexpr uint32_t kCGcnTag = 0x4347636E;
constexpr uint32_t kMaxCells = 65536;

// Checks a map's grid description: header, islands inside the full grid.
bool CheckMap(const UGroup *map, char *error, std::size_t errorSize);
// Checks an island's node records against their bytes and the full grid's
// size (0: not known yet), and clears their dynamic list words, which the
// disc does not own.
bool CheckIsland(const UGroup *island, char *error, std::size_t errorSize);
} // namespace WGridFormat

using WGridNodeIndList = UTL::FastVector<unsigned int>;

class WGrid {
public:
    static constexpr uint32_t kMaxBoxSpan = 21;
    static constexpr uint32_t iMaxNumNodes = 100;

    WGrid(const UMath::Vector4 &min, uint32_t rows, uint32_t cols, float edgeSize, WGridNode **nodeMemory);
    ~WGrid();
    WGrid(const WGrid &) = delete;
    WGrid &operator=(const WGrid &) = delete;

    void PopulateNodes(const UGroup *island, const WGridIsland *gridIsland, int fullGridNumCols);
    void UnPopulateNodes();
    void FindNodes(const UMath::Vector3 &pt, float radius, WGridNodeIndList &out) const;
    void FindNodesBox(const UMath::Vector4 *pts, WGridNodeIndList &out) const;
    void FindNodes(const UMath::Vector4 *seg, WGridNodeIndList &out) const;
    void AddOrMoveDynamicElem(const UMath::Vector4 *oldPosRad, const UMath::Vector4 *newPosRad,
                              WGridNode_ElemType type, uint32_t tag);

    WGridNode *Node(unsigned int index) const {
        return index < fNumRows * fNumCols ? fNodes[index] : nullptr;
    }

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    UMath::Vector4 fMin;
    float fEdgeSize;
    float fInvEdgeSize;
    uint32_t fNumRows;
    uint32_t fNumCols;
    WGridNode **fNodes;
    bool fAllocatedNodesLocally;
    bool fNodesPopulated;

private:
    void PushBackWithRangeCheck(int col, int row, WGridNodeIndList &out) const;
    void Cell(const UMath::Vector4 &p, int &col, int &row) const;
};

class WGridMaker {
public:
    using CallBackFunc = void (*)();

    static void Init();
    static void Shutdown();
    void SetMapGroup(const UGroup *map);
    void SetIslandGroup(const UGroup *island, int section);
    void SetStartPos(const UMath::Vector3 &) {}
    static bool GridInitializedAndPopulated(const UMath::Vector3 *ignored = nullptr);
    static void AddReadyCallBackFunc(CallBackFunc fn);
    static WGrid *Grid() { return fgGridMaker ? fgGridMaker->fGrid : nullptr; }

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    static constinit inline WGridMaker *fgGridMaker = nullptr;

    WGrid *fGrid = nullptr;
    const UGroup *fMapGroup = nullptr;
    const UGroup *fIslandGroup = nullptr;
    int fIslandSectionNumber = -1;
    const WGridIsland *fIsland = nullptr;
    const WGridIsland *fLargestIsl = nullptr;
    UMath::Vector4 fFullGridMin{0, 0, 0, 0};
    uint32_t fFullGridNumRows = 0;
    uint32_t fFullGridNumCols = 0;
    float fFullGridEdgeSize = 0.0f;
    WGridIsland fMaximalIsland{0xFFFF, 0, 0, 0, 0};
    WGridNode **fNodesMemory = nullptr;
    uint32_t fNodesMemoryCount = 0;
    CallBackFunc fWaitingOnInitCallBacks[8] = {};
    int fNumCallBacks = 0;

private:
    WGridMaker() = default;
    ~WGridMaker();
    const WGridIsland *AllocGrid();
    void MakeGrid();
    void TryStartup();
    void DeleteGrid();
};

// The first island of the map belonging to the section, or null.
const WGridIsland *FindGridIsland(const UGroup *map, int section);

// A moving element kept at the grid cells of its source's position.
class WGridManagedDynamicElem {
public:
    static void AddPointElem(WGridNode_ElemType type, uint32_t tag, UMath::Vector4 *dstPosRad,
                             const UMath::Vector4 *srcPosRad);
    // Takes the element off the list and out of the grid.
    static void RemoveElem(WGridNode_ElemType type, uint32_t tag);
    static void RemoveAll();
    void Update();
    // Once per tick after the trigger pass.
    static void UpdateElems();
    static std::size_t Count();

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    uint32_t fType = 1;
    const UMath::Vector4 *fPosRad = nullptr;
    UMath::Vector4 fOffsetVec{0, 0, 0, 0};
    UMath::Vector4 fLastPosRad{0, 0, 0, 1};
    WGridNodeElem fElem{0, WGrid_kInstance};
    const UMath::Vector4 *fSrcPosRad = nullptr;
    UMath::Vector4 *fDstPosRad = nullptr;
    void *fDstCInst = nullptr;
    void *fDstTrigger = nullptr;
    WGridManagedDynamicElem *fNext = nullptr;

    static inline WGridManagedDynamicElem *fgManagedDynamicElemList = nullptr;
};
