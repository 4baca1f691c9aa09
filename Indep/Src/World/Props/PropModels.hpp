#pragma once
// Prop models: the simulation side of one prop. While a scenery prop stands
// untouched the scenery draws it and its model keeps only a trigger box (or
// world collision objects) in the world; a hit makes it a live object that
// the model draws itself; it can be put back. Animated props take their
// pose from their animator while they rest; placeable props are picked up
// and placed by other systems as live objects.

#include <cstdint>

#include "AI/AIAvoidable.hpp"
#include "Generated/AttribSys/smackable.hpp"
#include "Interfaces/SimModels/ISceneryModel.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IBody.hpp"
#include "Nokra/bList.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "Sim/common/SimModel.hpp"
#include "UTL/UTLCountable.hpp"
#include "UTL/UTLVector.hpp"

class SmackableTrigger;
struct ModelHeirarchy;
struct WCollisionObject;

namespace Props {

class Spawner;

class BaseModel : public Sim::Model,
                  public ITriggerableModel,
                  public AI::IAvoidable,
                  public Attrib::Gen::smackable {
public:
    enum eEnvironmentMode { ENV_NONE = 0, ENV_TRIGGER = 1, ENV_COLLISION = 2 };
    enum Flags : uint16_t { F_CAMERA_AVOIDABLE = 1 };
    static constexpr uint32_t kRootNode = 0x9756DF79u; // "ROOT"
    // From the model tables (the attribute instance has its own).
    using Sim::Model::operator new;
    using Sim::Model::operator delete;

    // World collision objects standing for a resting prop, one per
    // object-colliding box of its bounds.
    class CollisionScene : public UCOM::Object,
                           public CollisionGeometry::IBoundable,
                           public UTL::Countable<CollisionScene> {
    public:
        struct Node {
            UMath::Vector4 mLocalOrient;
            UMath::Vector3 mLocalOffset;
            WCollisionObject *mObject;
            void Transform(const UMath::Vector4 &orient, const UMath::Vector3 &position, float height,
                           UMath::Matrix4 &out) const;
        };

        static void *operator new(std::size_t size) noexcept;
        static void operator delete(void *p, std::size_t size);

        CollisionScene(const UMath::Matrix4 &transform, const CollisionGeometry::Bounds *bounds);
        ~CollisionScene() override;

        const CollisionGeometry::Bounds *GetGeometryNode() const override { return mBounds; }
        int AddCollisionPrimitive(UCrc32 name, const UMath::Vector3 &half, float radius,
                                  const UMath::Vector3 &offset, const SimSurface &surface,
                                  const UMath::Vector4 &orientation,
                                  CollisionGeometry::BoundFlags flags) override;
        void AddCollisionMesh(UCrc32, const UMath::Vector4 *, unsigned int, const SimSurface &,
                              CollisionGeometry::BoundFlags, bool) override {}

        void Move(const UMath::Matrix4 &transform);
        void Enable(bool on);
        void GetTransform(UMath::Matrix4 &out) const;
        std::size_t NumNodes() const { return mNodes.size(); }
        const Node &GetNode(std::size_t i) const { return mNodes[i]; }
        bool IsEnabled() const { return mEnabled; }

    private:
        void SetContext(const UMath::Matrix4 &transform);

        UMath::Vector4 mOrientation;
        UMath::Vector3 mPosition;
        const CollisionGeometry::Bounds *mBounds;
        UTL::Vector<Node> mNodes;
        bool mEnabled;
    };

    // The AI avoidance entry of a prop: it asks its model.
    class Avoidable : public AIAvoidable {
    public:
        static void *operator new(std::size_t size) noexcept;
        static void operator delete(void *p, std::size_t size);
        Avoidable(BaseModel *model, UCOM::IUnknown *owner) : AIAvoidable(owner), mModel(model) {}
        bool OnUpdateAvoidable(UMath::Vector3 &position, float &sweep) override {
            return mModel->OnUpdateAvoidable(position, sweep);
        }
        BaseModel *mModel;
    };

    // The model as a body, for the cameras and the avoidance.
    class Body : public IBody {
    public:
        explicit Body(BaseModel *model) : IBody(model), mModel(model) {}
        void GetTransform(UMath::Matrix4 &transform) const override { mModel->GetTransform(transform); }
        void GetLinearVelocity(UMath::Vector3 &v) const override { mModel->GetLinearVelocity(v); }
        void GetAngularVelocity(UMath::Vector3 &v) const override { mModel->GetAngularVelocity(v); }
        void GetDimension(UMath::Vector3 &dimension) const override { mModel->GetDimension(dimension); }
        const Attrib::Instance &GetAttributes() const override { return *mModel; }
        unsigned int GetWorldID() const override { return mModel->GetWorldID(); }
        BaseModel *mModel;
    };

    // extra: interfaces the derived class adds.
    BaseModel(uint32_t rendermesh, const CollisionGeometry::Bounds *geometry, UCrc32 rendernode,
              BaseModel *parent, const Attrib::Collection *attribs, const ModelHeirarchy *heirarchy,
              uint32_t heirarchynode, bool visible, unsigned int extra = 0);
    ~BaseModel() override;

    void SetEnvironment(eEnvironmentMode mode, bool enabled, const UMath::Matrix4 &transform);
    void UpdateEnvironment();
    void SpawnEnvironment();
    void DisableEnvironment();

    // ITriggerableModel
    void PlaceTrigger(const UMath::Matrix4 &transform, bool enable) override;
    // AI::IAvoidable
    void MakeAIAvoidable(bool on) override;
    bool IsAIAvoidable() const override;
    void SetCameraAvoidable(bool on);
    bool OnUpdateAvoidable(UMath::Vector3 &position, float &sweep);

    virtual bool OnRemoveOffScreen(float dT);
    virtual uint32_t GetExcludeFlags() const { return 0; }
    virtual int16_t GetScenerySection() const { return -1; }
    virtual int16_t GetSceneryInstance() const { return -1; }

    int FindHeirarchyChild(const UCrc32 &name) const;

    // IModel
    void OnProcessFrame(float dT) override;
    void GetTransform(UMath::Matrix4 &out) const override;
    const Attrib::Collection *GetAttributes() const override { return GetConstCollection(); }
    IModel *SpawnModel(UCrc32 rendernode, UCrc32 collisionnode, UCrc32 attributes) override;
    void HidePart(const UCrc32 &name) override;
    void ShowPart(const UCrc32 &name) override;
    bool IsPartVisible(const UCrc32 &name) const override;
    bool GetContextDebugName(char *, unsigned int) override { return false; }

    void GetDimension(UMath::Vector3 &dimension) const;
    IBody *GetBody() { return &mBody; }

    SmackableTrigger *GetTrigger() const { return mTrigger; }
    CollisionScene *GetCollisionScene() const { return mCollisionScene; }
    Avoidable *GetAvoidable() const { return mAvoidable; }
    float GetOffScreenTimer() const { return mOffScreenTimer; }
    uint32_t GetChildVisibility() const { return mChildVisibility; }
    uint16_t GetFlags() const { return mFlags; }
    const ModelHeirarchy *GetHeirarchy() const { return mHeirarchy; }
    uint32_t GetRenderMesh() const { return mRenderMesh; }

protected:
    void OnBeginSimulation() override;
    void OnEndSimulation() override;
    void OnBeginDraw() override;
    bool OnDraw(Sim::Packet *packet) override;
    void OnEndDraw() override;

    // Opens the render connection (nothing when one is open).
    void OpenRenderConnection(uint32_t excludeFlags, int16_t section, int16_t instance);
    void DestroyEnvironment();

private:
    Body mBody;
    const ModelHeirarchy *mHeirarchy;
    uint32_t mRenderMesh;
    SmackableTrigger *mTrigger;
    float mOffScreenTimer;
    bool mOffScreenCounting = false;
    uint16_t mHeirarchyNode;
    uint16_t mFlags;
    uint32_t mChildVisibility;
    Avoidable *mAvoidable;
    CollisionScene *mCollisionScene;
};

// The model of a spawner, bound to the scenery instance that draws it at rest.
class Scenery : public BaseModel, public ISceneryModel, public UTL::Countable<Scenery> {
public:
    static constexpr uint32_t kMaxScenery = 256;

    static Scenery *CreateInstance(Spawner *spawner, const Attrib::Collection *attributes);
    static void DestroyInstance(Scenery *model);

    Scenery(Spawner *spawner, const CollisionGeometry::Bounds *geometry,
            const Attrib::Collection *attributes);
    ~Scenery() override;

    void InitScene();
    void ShowInstance(bool show);
    Spawner *GetSpawner() const { return mSpawner; }
    // After the spawner's pack moved in memory.
    void SetSpawner(Spawner *spawner) { mSpawner = spawner; }

    // ISceneryModel
    bool GetSceneryTransform(UMath::Matrix4 &out) const override;
    void RestoreScene() override { InitScene(); }
    uint32_t GetSpawnerID() const override;
    void WakeUp() override;
    int GetWakeCount() const override { return mWakeCount; }

    // IModel
    bool IsHidden() const override;
    void HideModel() override;
    void GetTransform(UMath::Matrix4 &out) const override;
    void ReleaseModel() override;

    uint32_t GetExcludeFlags() const override;
    int16_t GetScenerySection() const override;
    int16_t GetSceneryInstance() const override;

protected:
    void OnBeginSimulation() override;
    void OnBeginDraw() override;

private:
    Spawner *mSpawner;
    int mWakeCount;
};

// A scenery prop posed by its animator while it rests.
class Animation : public Scenery, public bTNode<Animation> {
public:
    Animation(Spawner *spawner, const CollisionGeometry::Bounds *geometry,
              const Attrib::Collection *attributes);
    ~Animation() override;

    void Pose();
    void GetLinearVelocity(UMath::Vector3 &v) const override;
    void GetAngularVelocity(UMath::Vector3 &v) const override;

private:
    bool RestsAsScenery() const;

    UMath::Vector3 mAngularVel;
    UMath::Vector3 mLinearVel;
};

// A prop that other systems pick up and place anywhere as a live object.
class Placeable : public BaseModel, public IPlaceableScenery {
public:
    Placeable(uint32_t rendermesh, const CollisionGeometry::Bounds *geometry,
              const Attrib::Collection *attributes, const ModelHeirarchy *heirarchy);

    // IPlaceableScenery
    void PickUp() override;
    bool Place(const UMath::Matrix4 &transform, bool snap_to_ground) override;
    void Destroy() override;

    bool OnRemoveOffScreen(float) override { return false; }
    void ReleaseModel() override { PickUp(); }
};

// Every animated prop, in creation order.
bTList<Animation> &ThePropAnims();

} // namespace Props
