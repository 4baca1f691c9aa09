#pragma once
// Visible sections of a track region: the ground-plane boundary of every
// section, what can be seen from each drivable section, what each loading
// section streams, elevation triangles for stacked roads, the overlays
// cinematics apply to the visibility lists and the per-section records
// other loaders attach their packs to.

#include <cstdint>

#include "Nokra/bList32.hpp"
#include "Nokra/bVector.hpp"

struct bChunk;

constexpr unsigned int BCHUNK_VISIBLE_SECTIONS = 0x80034150;
constexpr unsigned int BCHUNK_VISIBLE_SECTION_INFO = 0x34151;
constexpr unsigned int BCHUNK_VISIBLE_SECTION_BOUNDARIES = 0x34152;
constexpr unsigned int BCHUNK_VISIBLE_SECTION_DRIVABLES = 0x34153;
constexpr unsigned int BCHUNK_VISIBLE_SECTION_LOADING = 0x34155;
constexpr unsigned int BCHUNK_VISIBLE_SECTION_ELEVATIONS = 0x34156;
constexpr unsigned int BCHUNK_VISIBLE_SECTION_OVERLAY = 0x34158;

constexpr int kNumSectionNumbers = 2800;

struct VisibleSectionBoundary : public bTNode32<VisibleSectionBoundary> {
    static constexpr int kMaxPoints = 16;
    int16_t SectionNumber;
    uint8_t NumPoints;
    uint8_t PanoramaBoundary;
    int16_t DepthSectionNumbers[2]; // stacked over this footprint; 0 = none
    uint32_t DepthNames[2];
    bVector2 BBoxMin;
    bVector2 BBoxMax;
    bVector2 Centre;
    // NumPoints corners (bVector2) follow.

    static int GetMemoryImageSize(int num_points) { return 48 + 8 * num_points; }
    int GetMemoryImageSize() const { return GetMemoryImageSize(NumPoints); }
    const bVector2 *GetPoints() const { return reinterpret_cast<const bVector2 *>(this + 1); }
    int GetSectionNumber(uint32_t depth_name) const;
    bool ContainsSection(int section) const;
    bool IsPointInside(const bVector2 *point) const;
    float GetDistanceOutside(const bVector2 *point, float max_distance) const;
};
static_assert(sizeof(VisibleSectionBoundary) == 48);

struct DrivableScenerySection : public bTNode32<DrivableScenerySection> {
    static constexpr int kMaxVisibleSections = 80;
    bPtr32<VisibleSectionBoundary> pBoundary;
    int16_t SectionNumber;
    uint8_t MostVisibleSections;
    uint8_t MaxVisibleSections; // capacity of the list
    int16_t NumVisibleSections;
    // MaxVisibleSections numbers and one padding word follow.

    static int GetMemoryImageSize(int max_visible) { return 20 + 2 * max_visible; }
    int GetMemoryImageSize() const { return GetMemoryImageSize(MaxVisibleSections); }
    int16_t *VisibleSections() { return reinterpret_cast<int16_t *>(&NumVisibleSections + 1); }
    const int16_t *VisibleSections() const {
        return reinterpret_cast<const int16_t *>(&NumVisibleSections + 1);
    }
    bool AddVisibleSection(int section);
    bool IsSectionVisible(int section) const;
    bool RemoveVisibleSection(int section);
    void SortVisibleSections();
};
static_assert(sizeof(DrivableScenerySection) == 20); // padded as the image's padding word

struct LoadingSection : public bTNode32<LoadingSection> {
    static constexpr int kMaxDrivableSections = 16;
    static constexpr int kMaxExtraSections = 8;
    char Name[15];
    uint8_t DefaultFlag;
    int16_t NumDrivableSections;
    int16_t DrivableSections[kMaxDrivableSections];
    int16_t NumExtraSections;
    int16_t ExtraSections[kMaxExtraSections];
};
static_assert(sizeof(LoadingSection) == 76);

struct ElevPoly {
    uint32_t DepthName;
    uint32_t Padding[3];
    float Vertex[3][4]; // x, y, z, w

    // Height at (x, y) of the plane through the three corners.
    float GetElevation(const bVector2 *point) const;
    bool Contains(const bVector2 *point) const;
};
static_assert(sizeof(ElevPoly) == 64);

struct VisibleSectionManagerInfo {
    int32_t LODOffset;
    struct {
        int32_t NumSections;
        int16_t Sections[512];
    } TheDrivableSectionsInRegion;
};
static_assert(sizeof(VisibleSectionManagerInfo) == 1032);

struct OverlayEntry {
    uint8_t AddRemove; // 1 add, 0 remove
    uint8_t Pad;
    int16_t DrivableSectionNumber;
    int16_t SectionNumber;
};
static_assert(sizeof(OverlayEntry) == 6);

struct VisibleSectionOverlay : public bTNode32<VisibleSectionOverlay> {
    static constexpr int kMaxEntries = 4096;
    char Name[40];
    int32_t NumEntries;
    // NumEntries entries follow.

    static int GetMemoryImageSize(int entries) { return 52 + 6 * entries; }
    OverlayEntry *Entries() { return reinterpret_cast<OverlayEntry *>(this + 1); }
};
static_assert(sizeof(VisibleSectionOverlay) == 52);

struct VisibleSectionUserInfo {
    int32_t ReferenceCount;
    void *pScenerySectionHeader;
    void *pLightFlarePack;
    void *pLightPack;
    void *pSmokeableSpawnerPack;
    void *pParkedCarPack;
    void *pEventTriggerPack;
};

struct VisibleGroupInfo {
    const char *SelectionSetName;
    bool UsedForTopology;
};

struct SectionRemapEntry {
    int SectionNumber;
    int SectionNumber2P;
};

class VisibleSectionManager {
public:
    static constexpr int kMaxUserInfos = 512;
    static constexpr int kMaxEnabledGroups = 256;

    VisibleSectionManager();
    ~VisibleSectionManager();
    VisibleSectionManager(const VisibleSectionManager &) = delete;
    VisibleSectionManager &operator=(const VisibleSectionManager &) = delete;

    int Loader(bChunk *chunk);
    int Unloader(bChunk *chunk);

    // Null (with a message) when no record is free or the number is out of range.
    VisibleSectionUserInfo *AllocateUserInfo(int section);
    void UnallocateUserInfo(int section);
    VisibleSectionUserInfo *GetUserInfo(int section) const;

    VisibleSectionBoundary *FindBoundary(int section);
    VisibleSectionBoundary *FindBoundary(const bVector2 *point);
    VisibleSectionBoundary *FindClosestBoundary(const bVector2 *point, float *distance);
    DrivableScenerySection *FindDrivableSection(const bVector3 *point);
    DrivableScenerySection *FindDrivableSection(int section);
    uint32_t GetDepthName(const bVector3 *point) const;
    LoadingSection *FindLoadingSection(int drivable_section);
    int GetSectionsToLoad(const LoadingSection *loading_section, int *out, int max);

    void ActivateOverlay(const char *name);
    void UnactivateOverlay();

    const VisibleGroupInfo *GetGroupInfo(const char *name) const;
    void EnableGroup(uint32_t hash);
    // Clears the slot holding the hash (nothing when none does).
    void DisableGroup(uint32_t hash);
    void DisableAllGroups();

    int GetLODOffset() const { return pInfo ? pInfo->LODOffset : 0; }

    bTList32<VisibleSectionBoundary> DrivableBoundaryList;
    bTList32<VisibleSectionBoundary> NonDrivableBoundaryList;
    bTList32<DrivableScenerySection> DrivableSectionList;
    bTList32<LoadingSection> LoadingSectionList;
    bTList32<VisibleSectionOverlay> OverlayList;
    VisibleSectionManagerInfo *pInfo = nullptr;
    int NumElevPolys = 0;
    ElevPoly *ElevPolyTable = nullptr;
    VisibleSectionOverlay *pActiveOverlay = nullptr;
    VisibleSectionOverlay *pUndoOverlay = nullptr;
    VisibleSectionUserInfo *UserInfoTable[kNumSectionNumbers] = {};
    int NumAllocatedUserInfo = 0;
    uint32_t EnabledGroups[kMaxEnabledGroups] = {};

private:
    // False with a message when a sub-chunk's records do not fit it or break a limit.
    bool CheckContainer(bChunk *chunk);
    void LoadContainer(bChunk *chunk);
    void ApplyOverlay(VisibleSectionOverlay *overlay, VisibleSectionOverlay *undo);
    void ClearRegion();

    VisibleSectionUserInfo *mUserInfoBlock = nullptr;
    VisibleSectionUserInfo *mFreeUserInfos[kMaxUserInfos] = {};
    int mNumFreeUserInfos = 0;
};

extern VisibleSectionManager TheVisibleSectionManager;

int LoaderVisibleSections(bChunk *chunk);
int UnloaderVisibleSections(bChunk *chunk);

// A drivable base section: letter 'A'-'J', index 1 to the LOD offset less one.
bool IsDrivableBaseSection(int section);
int Get2PlayerSectionNumber(int section, const char *platform);
int Get2PlayerSectionNumber(int section);
int Get1PlayerSectionNumber(int section_2p, const char *platform);
int GetBoundarySectionNumber(int section, const char *platform);
// "%c%d" of the section's letter and index; "--" for numbers <= 0.
char *GetScenerySectionName(char *buffer, int section);
const char *GetScenerySectionName(int section);
