#pragma once
// Skid and scrape marks: short textured strips of at most eight
// cross-sections laid behind a skidding tyre or scraping bodywork, filed in
// clans (cells of the ground) and recycled least recently drawn first.

#include "Nokra/bVector.hpp"

#include <cstddef>
#include <cstdint>

class Clan;
class SkidMaker;
class VehicleRenderConn;
class eView;
struct TextureInfo;

enum eDecalEffectType {
    DECAL_TYPE_SKID = 0,
    DECAL_TYPE_SCRAPE = 1,
    NUM_DECAL_TYPES = 2,
};

enum eSkidTextureSegment {
    SKID_TEXTURE_NONE = -1,
    SKID_TEXTURE_GRASS = 0,
    SKID_TEXTURE_DIRT = 1,
    SKID_TEXTURE_CONCRETE = 2,
    SKID_TEXTURE_SAND = 3,
};

// One cross-section: its centre and half its width (in 1/64 m).
struct SkidSegment {
    float Position[3];
    int8_t DeltaPosition[3];
    uint8_t Intensity;

    void GetEndPoints(bVector3 *plus, bVector3 *minus) const;
    void GetPoints(bVector3 *centre, bVector3 *halfWidth) const;
};

class SkidSet {
public:
    static constexpr int kMaxSegments = 8;
    static constexpr int kMaxSets = 128;
    // The mark texture of each ground decal kind (scrapes leave none here).
    static const eSkidTextureSegment Decal2TextureMap[8];

    static void InitSkids(int count);
    static void CloseSkids();
    static void DeleteAllSkids();
    static int NumSkidSets() { return sNumSets; }
    static SkidSet *FirstSkidSet() { return m_SkidSetList; }
    static TextureInfo *Texture(eDecalEffectType type) { return sTextures[type]; }

    SkidSet(SkidMaker *maker, bVector3 *p1, bVector3 *p2, eDecalEffectType type, eSkidTextureSegment texture,
            float intensity);
    virtual ~SkidSet();
    SkidSet(const SkidSet &) = delete;
    SkidSet &operator=(const SkidSet &) = delete;
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);
    // Destroys the set and takes it off the list of all sets.
    void DeleteThis();

    // 0 when the point was taken or a sharp turn ended the strip, 1 when
    // the strip is full.
    virtual int AddSegment(bVector3 *centre, bVector3 *halfWidth, bool, float intensity);
    void FinishedAddingSkids();
    void GetLastPoints(bVector3 *centre, bVector3 *halfWidth) const;
    void Render(eView *view, unsigned char fade);
    // Moves the set to the front of the list of all sets (the last to go).
    void MarkRendered();

    int NumSegments() const { return m_NumSkidSegments; }
    const SkidSegment &Segment(int i) const { return SkidSegments[i]; }
    eDecalEffectType DecalType() const { return mDecalType; }
    int TextureSegment() const { return m_TexSeg; }
    Clan *GetClan() const { return pClan; }
    SkidMaker *Maker() const { return pSkidMaker; }

    bVector3 LastNormal{0.0f, 0.0f, 0.0f};
    float LastSegmentLength = 0.0f;
    bVector3 Position;
    bVector3 BBoxMax, BBoxMin;
    bVector3 BBoxCentre;
    uint32_t m_Color = 0x80808080u;
    float m_TexCoord[4][2] = {};
    // Place in the clan's list and in the list of all sets.
    SkidSet *mClanNext = nullptr, *mClanPrev = nullptr;
    SkidSet *mNext = nullptr, *mPrev = nullptr;

    static const int DecalTextureLayout[2][2];
    static const float MinLength[NUM_DECAL_TYPES];
    static const float MaxLength[NUM_DECAL_TYPES];

private:
    void Unlist();

    Clan *pClan = nullptr;
    SkidMaker *pSkidMaker;
    eDecalEffectType mDecalType;
    SkidSegment SkidSegments[kMaxSegments] = {};
    int m_TexSeg;
    int m_NumSkidSegments = 0;
    bool mListed = false;

    static SkidSet *m_SkidSetList;
    // Marks begun since the skids were last started.
    static inline int sMadeSinceInit = 0;
    static int sNumSets;
    static int sCapacity;
    static TextureInfo *sTextures[NUM_DECAL_TYPES];
};

class SkidMaker {
public:
    SkidMaker() = default;
    ~SkidMaker() { MakeNoSkid(); }
    SkidMaker(const SkidMaker &) = delete;
    SkidMaker &operator=(const SkidMaker &) = delete;

    // Lays the mark on to the point; a mark of another kind or a full one
    // goes on from where it ended.
    void MakeSkid(VehicleRenderConn *conn, bVector3 *centre, bVector3 *halfWidth, eDecalEffectType type,
                  eSkidTextureSegment texture, float intensity);
    // Ends the current skid, if one is under way.
    void MakeNoSkid();
    SkidSet *Current() const { return m_pSkidSet; }

private:
    friend class SkidSet;
    SkidSet *CreateNewSkidSet(bVector3 *centre, bVector3 *halfWidth, eDecalEffectType type,
                              eSkidTextureSegment texture, float intensity);
    SkidSet *m_pSkidSet = nullptr;
};
