#pragma once
// The render connection of a breakable prop: while the prop serves its
// packets the connection owns the prop's world model, places it at the
// prop's body each frame and passes on which of its hierarchy's children
// show. An unserved frame deletes the model; the next served one makes it
// again.

#include <cstdint>

#include "Nokra/bList.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"
#include "Sim/common/SimHandles.hpp"
#include "Sim/common/SimPacket.hpp"
#include "World/WorldConn.hpp"

struct ModelHeirarchy;
class WorldModel;
namespace CollisionGeometry {
struct Bounds;
}

namespace RenderConn {

class Pkt_Smackable_Open : public Sim::NamedPacket<Pkt_Smackable_Open> {
public:
    static constexpr const char *kTypeName = "Pkt_Smackable_Open";
    static constexpr const char *kConnectionName = "SmackableRenderConn";

    uint32_t mModelHash = 0;
    WUID mObjectWUID = 0;
    const CollisionGeometry::Bounds *mCollisionNode = nullptr;
    const ModelHeirarchy *mHeirarchy = nullptr;
    uint32_t mRenderNode = 0;
    uint32_t mExcludeFlags = 0;
    int16_t mScenerySection = -1;
    int16_t mSceneryInstance = -1;
};

class Pkt_Smackable_Service : public Sim::NamedPacket<Pkt_Smackable_Service> {
public:
    static constexpr const char *kTypeName = "Pkt_Smackable_Service";
    static constexpr const char *kConnectionName = "SmackableRenderConn";

    bool mVisible = false;         // from the renderer
    float mDistanceToView = 0.0f;  // from the renderer
    uint32_t mChildVisibility = 0; // from the model
};

} // namespace RenderConn

class SmackableRenderConn : public Sim::Connection, public bTNode<SmackableRenderConn> {
public:
    static Sim::Connection *Construct(const Sim::ConnectionData &data);
    SmackableRenderConn(const Sim::ConnectionData &data, const RenderConn::Pkt_Smackable_Open &open);
    ~SmackableRenderConn() override;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    void Update(float dT);
    static void UpdateAll(float dT);
    static const bTList<SmackableRenderConn> &GetList();

    WorldModel *GetModel() const { return mModel; }
    const bMatrix4 &GetRenderMatrix() const { return mRenderMatrix; }
    const bVector4 &GetModelOffset() const { return mModelOffset; }

protected:
    void OnClose() override { delete this; }
    int OnStatusCheck() override { return Sim::CONNSTATUS_READY; }

private:
    uint32_t mModelHash;
    const ModelHeirarchy *mHeirarchy;
    WorldConn::Reference mTarget;
    WorldModel *mModel = nullptr;
    uint32_t mRenderNode;
    uint32_t mExcludeFlags;
    int16_t mScenerySection;
    int16_t mSceneryInstance;
    bVector4 mModelOffset{0.0f, 0.0f, 0.0f, 0.0f};
    bMatrix4 mRenderMatrix;
    int mLOD = 0;
};

void SmackableRender_Init();
void SmackableRender_Shutdown();
void SmackableRender_Service(float dT);
