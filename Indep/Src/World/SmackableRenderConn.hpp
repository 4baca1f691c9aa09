#pragma once
// The packets of a prop's render connection (the class that also draws
// car fragments): what the renderer needs to draw the prop, and the
// per-frame exchange of its part visibility against its view state.

#include <cstdint>

#include "Sim/common/SimHandles.hpp"
#include "Sim/common/SimPacket.hpp"

struct ModelHeirarchy;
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
