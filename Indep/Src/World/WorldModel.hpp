#pragma once
// A drawable model placed in the world outside the streamed scenery: props,
// car fragments, icons, cinematic props and characters, replaced scenery.
// It holds up to four detail models or one node of a model hierarchy, its
// own transform or a space node that moves it, and flags that choose the
// views and passes it is drawn in. All world models sit in one list, drawn
// per view by RenderWorldModels; at most 128 exist at once.

#include <cstddef>
#include <cstdint>

#include "Nokra/bList.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"

class SpaceNode;
class View;
class eModel;
class eLightMaterial;
struct ePcaBlendData;
class eReplacementTextures;
struct ModelHeirarchy;

class WorldModel : public bTNode<WorldModel> {
public:
    static constexpr int kMaxWorldModels = 128;

    // A model without art: listed, never drawn.
    WorldModel();
    WorldModel(unsigned int nameHash, bMatrix4 *m, bool addLighting, bool isCar);
    // Up to four detail models (0: none in that slot), moved by node.
    WorldModel(SpaceNode *node, unsigned int *hashes, bool addLighting, bool isCar);
    // Node index of a hierarchy.
    WorldModel(const ModelHeirarchy *h, unsigned int index, bool addLighting, bool isCar);
    virtual ~WorldModel();
    WorldModel(const WorldModel &) = delete;
    WorldModel &operator=(const WorldModel &) = delete;

    // From the slot pool; null, with a message, when it is full.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    virtual bool InvisibleInside() const { return mInvisibleInside != 0; }
    virtual const bMatrix4 *GetMatrix();
    virtual const bVector4 *GetPosition();
    virtual bool IsEnabled() const { return mEnabled != 0; }
    virtual bool IsCar() const { return mIsCar != 0; }
    virtual bool IsCharacter() const;
    virtual void SetEnabledFlag(bool enabled) { mEnabled = enabled ? 1 : 0; }
    virtual void SetExcludeFlags(uint32_t flags) { mExcludeFlags = flags; }
    virtual bool CanRenderInSplitScreen() const { return mRenderInSplitScreen != 0; }
    virtual void SetRenderInSplitScreenFlag(bool on) { mRenderInSplitScreen = on ? 1 : 0; }
    virtual const char *GetName();
    virtual eModel *GetModel();
    // The detail level the view draws; null when none is drawn.
    virtual eModel *GetModel(View *view);
    virtual void Render(View *view, unsigned int flags);
    virtual unsigned int GetNameHash();

    // Null hides the model; otherwise shows it at m.
    void SetMatrix(const bMatrix4 *m);
    void GetLocalBoundingBox(bVector3 *min, bVector3 *max);
    void AttachReplacementTextureTable(eReplacementTextures *table);
    // The vertex-colour sets of the scenery instance this model stands for.
    bool RetrieveVertPcaIndicesFromInstance();

    void SetAddLighting(bool on) { mAddLighting = on ? 1 : 0; }
    void SetDamageLevel(int level) { mDamageLevel = static_cast<uint8_t>(level); }
    void SetInvisibleInside(bool on) { mInvisibleInside = on ? 1 : 0; }
    void SetCastShadow(bool on) { mCastsShadow = on ? 1 : 0; }
    void SetChildVisibility(uint32_t bits) { mChildVisibility = bits; }
    void SetRenderFlags(uint32_t flags) { mRenderFlags = flags; }
    void SetUCapPcaBlendData(ePcaBlendData *data) { mUCapPcaBlendData = data; }
    void AttachLightMaterial(uint32_t skinHash, eLightMaterial *material) {
        mLightMaterialSkinHash = skinHash;
        mLightMaterial = material;
    }
    void SetDefaultLod(int lod) { mDefaultLod = lod; }
    void SetSeneryGUID(uint32_t guid) { mSceneryGUID = guid; }
    void SetScenerySection(int16_t s) { mScenerySection = s; }
    void SetSceneryInstance(int16_t i) { mSceneryInstance = i; }
    uint32_t GetExcludeFlags() const { return mExcludeFlags; }
    uint32_t GetChildVisibility() const { return mChildVisibility; }
    uint32_t GetSceneryGUID() const { return mSceneryGUID; }
    int GetDefaultLod() const { return mDefaultLod; }
    unsigned int GetNumLods() const { return mNumLods; }
    SpaceNode *GetSpaceNode() const { return pSpaceNode; }
    const ModelHeirarchy *GetHeirarchy() const { return mHeirarchy; }

    int32_t mDefaultLod = -1;
    eModel *m_pModel[4] = {};
    const ModelHeirarchy *mHeirarchy = nullptr;
    uint32_t mHeirarchyIndex = 0;
    uint32_t mChildVisibility = 0;
    uint32_t mLastVisibleFrame = 0;
    uint32_t mLastRenderFrame = 0;
    float mDistanceToGameView = 1000000.0f;
    float mRadius = 0.001f;
    SpaceNode *pSpaceNode = nullptr;
    bMatrix4 mMatrix;
    eLightMaterial *mLightMaterial = nullptr;
    uint32_t mLightMaterialSkinHash = 0;
    ePcaBlendData *mUCapPcaBlendData = nullptr;
    uint32_t mExcludeFlags = 0;
    uint32_t mNumLods = 0;
    uint32_t mRenderFlags = 0;
    uint8_t mEnabled = 1;
    uint8_t mRenderInSplitScreen = 1;
    uint8_t mInvisibleInside = 0;
    uint8_t mAddLighting = 0;
    uint8_t mDamageLevel = 0;
    uint8_t mCastsShadow = 1;
    uint8_t mIsCar = 0;
    uint32_t mSceneryGUID = 0;
    int16_t mPcaVertexColourIndex[4] = {-1, -1, -1, -1};
    int16_t mScenerySection = -1;
    int16_t mSceneryInstance = -1;

private:
    void Construct(SpaceNode *node, const bMatrix4 *m, const ModelHeirarchy *h, unsigned int index,
                   bool addLighting, bool isCar);
    eModel *HeirarchyModel() const;
    // The transform the model is drawn with (its space node's when it has one).
    const bMatrix4 *Transform();
    void RenderNode(const ModelHeirarchy *h, unsigned int index, View *view, unsigned int flags,
                    const bMatrix4 *world, uint8_t *visited);
    void RenderModel(eModel *model, View *view, unsigned int flags, bMatrix4 *blend, const bMatrix4 *world);
};

// Creates the slot pool (start-up, and again by the animation's manager).
void InitWorldModels();
// Does the art of a model exist?
bool DoesArtExist(unsigned int nameHash);
// The first world model standing for a scenery instance; null when none.
WorldModel *FindWorldModel(unsigned int guid);
// Deletes every world model still listed (front-end and region unloads).
void VerifyWorldModels();
// World models listed now.
int CountWorldModels();
// Draws the list for one view: the car group, the others, or both.
void DrawWorldModels(View *view, int flags, bool cars, bool others);
