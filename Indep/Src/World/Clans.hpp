#pragma once
// Clans: the skid and scrape strips of one 64 x 64 cell of the ground, so
// that a view rejects a whole cell with one box test. At most 40 exist; the
// least recently used one goes, with its strips, to make room.

#include "Nokra/bVector.hpp"

#include <cstddef>
#include <cstdint>

class SkidSet;
class eView;

class Clan {
public:
    static constexpr int kMaxClans = 40;
    static constexpr float SkidFarClip = 4.0f;
    static constexpr float SkidFullIntensityFarClip = 10.0f;

    Clan(bVector3 *point, unsigned int hash);
    ~Clan();
    Clan(const Clan &) = delete;
    Clan &operator=(const Clan &) = delete;
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    static Clan *GetClan(bVector3 *point);
    // The key of a point's cell: floor(x / 64) and floor(y / 64), distinct
    // for every cell however far out.
    static unsigned int CellKey(float x, float y);
    static Clan *First() { return ClanList; }
    static int NumClans() { return sNumClans; }
    void ExpandBoundingBox(const bVector3 *min, const bVector3 *max);
    void Render(eView *view);
    void AddSkidSet(SkidSet *set);
    void RemoveSkidSet(SkidSet *set);
    // The fade of a strip drawn at `pixels` pixels a metre (-1: not drawn).
    static int FadeForPixels(int pixels);

    SkidSet *SkidSetList = nullptr;
    unsigned int Hash;
    int LastUpdateTime;
    bVector3 Position;
    bVector3 BBoxMin, BBoxMax;
    Clan *mNext = nullptr, *mPrev = nullptr;

private:
    friend void RenderClans(eView *view);
    friend void FlushClans();
    void MoveToFront();
    static Clan *ClanList;
    static int sNumClans;
};

void InitClans();
void FlushClans();
void CloseClans();
// Each clan a view sees draws its strips (declared with the frame display).
void RenderClans(eView *view);
