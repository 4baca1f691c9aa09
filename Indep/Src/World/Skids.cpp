/*
 * Builds skid and scrape strips from the points a SkidMaker is fed, and draws them as textured
 * quads. MakeSkid extends the maker's current SkidSet through AddSegment, or starts another set
 * when the kind changes, the strip is full or none is under way. Each set is linked both into its
 * clan and into one global list, whose front holds the newest or last drawn sets, so the tail is
 * what gets recycled. Maker and set point at each other while a strip grows, and both links must
 * be cleared together when it ends. InitSkids has to run first, because the capacity is zero until
 * then.
 */
#include "World/SkidMaker.hpp"
#include "World/TireState.hpp"

#include "Lumivex/Texture.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Lumivex/eView.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/EmitterSystem.hpp"
#include "World/Clans.hpp"
#include "World/FixedSlots.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

const int SkidSet::DecalTextureLayout[2][2] = {{1, 4}, {1, 4}};
const float SkidSet::MinLength[NUM_DECAL_TYPES] = {0.25f, 0.1f};
const float SkidSet::MaxLength[NUM_DECAL_TYPES] = {3.0f, 1.0f};
SkidSet *SkidSet::m_SkidSetList = nullptr;
int SkidSet::sNumSets = 0;
int SkidSet::sCapacity = 0;
TextureInfo *SkidSet::sTextures[NUM_DECAL_TYPES] = {};

namespace {

FixedSlots<SkidSet, SkidSet::kMaxSets> sSlots;

} // namespace

// Declared noexcept, so a null from a full store makes the new-expression skip the constructor and
// yield null, which CreateNewSkidSet tests for.
void *SkidSet::operator new(std::size_t) noexcept {
    return sSlots.Take(sCapacity);
}

void SkidSet::operator delete(void *p, std::size_t) {
    sSlots.Give(p);
}

void SkidSegment::GetEndPoints(bVector3 *plus, bVector3 *minus) const {
    const float dx = DeltaPosition[0] / 64.0f, dy = DeltaPosition[1] / 64.0f, dz = DeltaPosition[2] / 64.0f;
    *plus = bVector3(Position[0] + dx, Position[1] + dy, Position[2] + dz);
    *minus = bVector3(Position[0] - dx, Position[1] - dy, Position[2] - dz);
}

void SkidSegment::GetPoints(bVector3 *centre, bVector3 *halfWidth) const {
    *centre = bVector3(Position[0], Position[1], Position[2]);
    *halfWidth = bVector3(DeltaPosition[0] / 64.0f, DeltaPosition[1] / 64.0f, DeltaPosition[2] / 64.0f);
}

void SkidSet::InitSkids(int count) {
    // The capacity is fixed by the first call and holds until CloseSkids sets it back to zero; a
    // later call just looks the textures up again.
    if (sCapacity == 0)
        sCapacity = std::clamp(count, 0, kMaxSets);
    sTextures[DECAL_TYPE_SKID] = GetTextureInfo(bStringHash("SKID_COMBINED"), 1, 0);
    sTextures[DECAL_TYPE_SCRAPE] = GetTextureInfo(bStringHash("SCRAPE_COMBINED"), 1, 0);
}

void SkidSet::CloseSkids() {
    if (sMadeSinceInit > 0)
        bPrintf("Skids: %d mark(s) laid\n", sMadeSinceInit);
    sMadeSinceInit = 0;
    DeleteAllSkids();
    sCapacity = 0;
    sTextures[0] = sTextures[1] = nullptr;
}

void SkidSet::DeleteAllSkids() {
    while (m_SkidSetList)
        m_SkidSetList->DeleteThis();
}

SkidSet::SkidSet(SkidMaker *maker, bVector3 *p1, bVector3 *p2, eDecalEffectType type,
                 eSkidTextureSegment texture, float intensity)
    : Position(*p1), BBoxMax(*p1), BBoxMin(*p1), BBoxCentre(*p1), pSkidMaker(maker), mDecalType(type),
      m_TexSeg(texture) {
    ++sMadeSinceInit;
    // The clan is set before the first AddSegment, which also expands the clan's box.
    pClan = Clan::GetClan(p1);
    if (pClan)
        pClan->AddSkidSet(this);
    AddSegment(p1, p2, false, intensity);
    m_Color = 0x80808080u;
    const float c = static_cast<float>(DecalTextureLayout[type][0]),
                r = static_cast<float>(DecalTextureLayout[type][1]);
    // The texture is one column of four rows. Segment 2 takes v from 0.5 to 0.75, and
    // SKID_TEXTURE_NONE (-1) is raised to row 0.
    const float t = static_cast<float>(std::max(m_TexSeg, 0));
    const float uv[4][2] = {{0, t / r}, {1 / c, t / r}, {1 / c, (t + 1) / r}, {0, (t + 1) / r}};
    std::memcpy(m_TexCoord, uv, sizeof(uv));
    mNext = m_SkidSetList;
    mPrev = nullptr;
    if (m_SkidSetList)
        m_SkidSetList->mPrev = this;
    m_SkidSetList = this;
    mListed = true;
    ++sNumSets;
}

SkidSet::~SkidSet() {
    // Makes the maker drop its pointer to this set, so a strip can be recycled while it is still
    // being laid.
    if (pSkidMaker)
        pSkidMaker->MakeNoSkid();
    if (pClan)
        pClan->RemoveSkidSet(this);
    pClan = nullptr;
    Unlist();
}

// May be called twice for one set, by DeleteThis and then by the destructor; mListed keeps the
// second call from touching the links or the count.
void SkidSet::Unlist() {
    if (!mListed)
        return;
    if (mPrev)
        mPrev->mNext = mNext;
    else
        m_SkidSetList = mNext;
    if (mNext)
        mNext->mPrev = mPrev;
    mNext = mPrev = nullptr;
    mListed = false;
    --sNumSets;
}

void SkidSet::DeleteThis() {
    Unlist();
    delete this;
}

void SkidSet::MarkRendered() {
    // Past this test the set is listed and not at the front, so mPrev is not null.
    if (!mListed || m_SkidSetList == this)
        return;
    mPrev->mNext = mNext;
    if (mNext)
        mNext->mPrev = mPrev;
    mPrev = nullptr;
    mNext = m_SkidSetList;
    m_SkidSetList->mPrev = this;
    m_SkidSetList = this;
}

int SkidSet::AddSegment(bVector3 *centre, bVector3 *halfWidth, bool, float intensity) {
    const int n = m_NumSkidSegments;
    float length = 0.0f;
    bVector3 direction(0.0f, 0.0f, 0.0f);
    if (n > 0) {
        const float *last = SkidSegments[n - 1].Position;
        const float dx = centre->x - last[0], dy = centre->y - last[1], dz = centre->z - last[2];
        length = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (length > 0.0f)
            direction = bVector3(dx / length, dy / length, dz / length);
    }
    bool merge = false;
    if (n >= 2) {
        // One minus the cosine of the angle between the new step and the last direction: 0 is
        // straight on, 0.2 is about 37 degrees and 0.002 about 3.6.
        const float turn =
            1.0f - (direction.x * LastNormal.x + direction.y * LastNormal.y + direction.z * LastNormal.z);
        if (turn > 0.2f) {
            // The maker lets go of the strip and this point is not laid; the next MakeSkid starts
            // a new strip at its own point.
            FinishedAddingSkids();
            return 0;
        }
        // Merging moves the last cross-section on instead of using up another. For a skid going
        // straight, 2.0 plus a step of 0.5 merges to 2.5; a further 0.6 would make 3.1, past the
        // 3.0 limit, so a new section starts with length 0.6.
        merge = LastSegmentLength + length < MinLength[mDecalType] || turn < 0.002f;
        if (LastSegmentLength + length > MaxLength[mDecalType])
            merge = false;
    }
    SkidSegment *s;
    if (merge) {
        s = &SkidSegments[n - 1];
        LastSegmentLength += length;
    } else {
        // Tested only when a new section is needed, so a strip of eight can still grow by merging.
        if (n == kMaxSegments)
            return 1;
        s = &SkidSegments[m_NumSkidSegments++];
        if (m_NumSkidSegments >= 2)
            LastNormal = direction;
        LastSegmentLength = length;
    }
    // Writes through the pointer, so the caller's point is shifted too.
    if (mDecalType == DECAL_TYPE_SCRAPE)
        centre->z += (bRandom(2.0f) - 1.0f) * 0.02f;
    s->Position[0] = centre->x, s->Position[1] = centre->y, s->Position[2] = centre->z;
    // A width past 2 m is held at the widest a byte keeps, never wrapped.
    auto byte = [](float v) {
        return static_cast<int8_t>(std::clamp(static_cast<int>(v * 64.0f), -128, 127));
    };
    // Fractions are cut towards zero: 0.15 becomes 9, read back as about 0.14.
    s->DeltaPosition[0] = byte(halfWidth->x);
    s->DeltaPosition[1] = byte(halfWidth->y);
    s->DeltaPosition[2] = byte(halfWidth->z);
    s->Intensity = static_cast<uint8_t>(std::clamp(static_cast<int>(intensity * 255.0f), 0, 255));
    // Padding by the step length on each axis makes the box reach back over the previous point.
    // The first section has length 0 and adds just its centre.
    BBoxMin = bVector3(std::min(BBoxMin.x, centre->x - length), std::min(BBoxMin.y, centre->y - length),
                       std::min(BBoxMin.z, centre->z - length));
    BBoxMax = bVector3(std::max(BBoxMax.x, centre->x + length), std::max(BBoxMax.y, centre->y + length),
                       std::max(BBoxMax.z, centre->z + length));
    if (pClan)
        pClan->ExpandBoundingBox(&BBoxMin, &BBoxMax);
    BBoxCentre = bVector3((BBoxMin.x + BBoxMax.x) * 0.5f, (BBoxMin.y + BBoxMax.y) * 0.5f,
                          (BBoxMin.z + BBoxMax.z) * 0.5f);
    return 0;
}

void SkidSet::FinishedAddingSkids() {
    // The maker's pointer is cleared only if it still names this set. The strip itself stays
    // listed and drawable.
    if (pSkidMaker && pSkidMaker->m_pSkidSet == this)
        pSkidMaker->m_pSkidSet = nullptr;
    pSkidMaker = nullptr;
}

void SkidSet::GetLastPoints(bVector3 *centre, bVector3 *halfWidth) const {
    if (m_NumSkidSegments > 0)
        SkidSegments[m_NumSkidSegments - 1].GetPoints(centre, halfWidth);
}

void SkidSet::Render(eView *view, unsigned char fade) {
    TextureInfo *texture = sTextures[mDecalType];
    if (!view || !texture || m_NumSkidSegments < 2)
        return;
    for (int i = 0; i + 1 < m_NumSkidSegments; ++i) {
        bVector3 a1, a2, b1, b2;
        SkidSegments[i].GetEndPoints(&a1, &a2);
        SkidSegments[i + 1].GetEndPoints(&b1, &b2);
        ePoly poly;
        // The corners go round the quad, a1 and b1 on one edge, b2 and a2 on the other, matching
        // the order of m_TexCoord and alpha.
        const bVector3 corners[4] = {a1, b1, b2, a2};
        // Intensity 255 with fade 55 gives alpha 100; a fade above the intensity is held at 0.
        const int alphaA = std::max(SkidSegments[i].Intensity - fade, 0) / 2;
        const int alphaB = std::max(SkidSegments[i + 1].Intensity - fade, 0) / 2;
        const int alpha[4] = {alphaA, alphaB, alphaB, alphaA};
        for (int v = 0; v < 4; ++v) {
            // Raised a little so that the mark does not lie in the same plane as the ground.
            poly.Vertices[v] = bVector3(corners[v].x, corners[v].y, corners[v].z + 0.05f);
            poly.UVs[v][0] = m_TexCoord[v][0];
            poly.UVs[v][1] = m_TexCoord[v][1];
            std::memcpy(poly.Colours[v], &m_Color, 4);
            // Has to follow the copy of m_Color, which fills all four bytes.
            poly.Colours[v][3] = static_cast<uint8_t>(alpha[v]);
        }
        view->Render(&poly, texture, eMathIdentityMatrix, 0, 0.0f);
    }
}

// ---- makers ----

SkidSet *SkidMaker::CreateNewSkidSet(bVector3 *centre, bVector3 *halfWidth, eDecalEffectType type,
                                     eSkidTextureSegment texture, float intensity) {
    // A full store gives up the least recently drawn strip.
    SkidSet *set = new SkidSet(this, centre, halfWidth, type, texture, intensity);
    if (!set) {
        SkidSet *oldest = SkidSet::FirstSkidSet();
        // New and freshly drawn sets go to the front, so the last one has waited longest. It may
        // belong to another maker, whose strip then ends. With no capacity the list is empty and
        // the result stays null.
        while (oldest && oldest->mNext)
            oldest = oldest->mNext;
        if (oldest)
            oldest->DeleteThis();
        set = new SkidSet(this, centre, halfWidth, type, texture, intensity);
    }
    return set;
}

void SkidMaker::MakeSkid(VehicleRenderConn *, bVector3 *centre, bVector3 *halfWidth, eDecalEffectType type,
                         eSkidTextureSegment texture, float intensity) {
    SkidSet *set = m_pSkidSet;
    if (set && set->DecalType() == type && set->TextureSegment() == texture &&
        set->AddSegment(centre, halfWidth, false, intensity) == 0)
        return;
    // Still set here if the kind changed or the strip was full. The new strip then starts at the
    // old one's last cross-section, so no gap shows between them.
    set = m_pSkidSet;
    SkidSet *made;
    if (set) {
        bVector3 c, w;
        set->GetLastPoints(&c, &w);
        // Point, width and intensity are copied out first, because CreateNewSkidSet may recycle
        // this very set. The index is valid since the constructor always lays one section.
        const float last = set->Segment(set->NumSegments() - 1).Intensity / 255.0f;
        set->FinishedAddingSkids();
        made = CreateNewSkidSet(&c, &w, type, texture, last);
        if (made)
            made->AddSegment(centre, halfWidth, false, intensity);
    } else {
        made = CreateNewSkidSet(centre, halfWidth, type, texture, intensity);
    }
    // Null when no set could be made; the next call then tries afresh.
    m_pSkidSet = made;
}

void SkidMaker::MakeNoSkid() {
    if (m_pSkidSet)
        m_pSkidSet->FinishedAddingSkids();
    m_pSkidSet = nullptr;
}

const eSkidTextureSegment SkidSet::Decal2TextureMap[8] = {
    SKID_TEXTURE_CONCRETE, SKID_TEXTURE_DIRT, SKID_TEXTURE_GRASS, SKID_TEXTURE_SAND,
    SKID_TEXTURE_NONE,     SKID_TEXTURE_NONE, SKID_TEXTURE_NONE,  SKID_TEXTURE_NONE,
};

void KillSkidsOnRaceRestart() {
    ++gSkidRestartKills;
    bTList<TireState> &tyres = TireState::List();
    // Tyres drop their marks first; DeleteAllSkids then removes the sets that remain, finished
    // strips without a maker included.
    for (TireState *t : tyres)
        t->KillSkids();
    SkidSet::DeleteAllSkids();
}
