#pragma once
// The renderer's core of a view of the world: identity, projection
// parameters, camera and movers, this frame's world light context and the
// render target it draws into. The game's View derives from it; the
// platform keeps per-view matrices in the view's eViewPlatInfo.

#include "Lumivex/eViewPlat.hpp"
#include "Nokra/bList.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"

#include <cstdint>

class Camera;
class CameraMover;
class eModel;
struct eDynamicLightContext;
struct eRenderTarget;

class eView : public eViewPlatInterface {
public:
    const char *Name = nullptr;
    int ID = 0;
    int8_t Active = 0;
    int8_t LetterBox = 0;
    int8_t pad0 = 0;
    int8_t pad1 = 0;
    float H = 0.0f;
    float NearZ = 0.0f;
    float FarZ = 0.0f;
    float FovBias = 1.0f;
    float FovDegrees = 0.0f;
    uint16_t FovbAngle = 0;
    int BlackAndWhiteMode = 0;
    int PixelMinSize = 4;
    bVector3 ViewDirection{0.0f, 0.0f, 0.0f};
    Camera *pCamera = nullptr;
    bTList<CameraMover> CameraMoverList;
    eDynamicLightContext *WorldLightContext = nullptr;
    eRenderTarget *RenderTargetTable[1] = {};

    eView() = default;
    eView(const eView &) = delete;
    eView &operator=(const eView &) = delete;

    void SetID(int id, const char *name);
    int GetID() const { return ID; }
    eRenderTarget *GetRenderTarget() const { return RenderTargetTable[0]; }
    void SetRenderTarget(eRenderTarget *target) { RenderTargetTable[0] = target; }
    Camera *GetCamera() const { return pCamera; }
    CameraMover *GetFirstCameraMover() const;
    bool IsActive() const { return Active != 0; }

    eVisibleState GetVisibleState(const bVector3 *min, const bVector3 *max, bMatrix4 *local_world);
    eVisibleState GetVisibleState(eModel *model, bMatrix4 *local_world);
    int GetPixelSize(float size, float distance) const;
    int GetPixelSize(const bVector3 *position, float radius) const;
    int GetPixelSize(const bVector3 *min, const bVector3 *max) const;
    void BiasMatrixForZSorting(bMatrix4 *pL2W, float zBias) const;
    void SetupWorldLightContext();
};
