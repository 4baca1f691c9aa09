#pragma once
// The cinematic camera action: plays the shot engine's chosen take on a
// player's view, anchored on the car the shot is about, until the director
// sees that no shot plays or the debug button cancels it.

#include "Camera/CameraAI.hpp"
#include "Sim/common/SimAttachable.hpp"
#include "World/WorldConn.hpp"
#include "eventsys/Zodeze.hpp"

struct CameraAnchor;
class IVehicle;
class MICECarAttach;
class User_ICECameraMover;

// Development switches (start-up switch rows, off): authoring mode, and a
// cinematic action even when no take was chosen.
extern int Tweak_EnableICEAuthoring;
extern int Tweak_ForceICEReplay;

class CDActionIce : public CameraAI::AttachableAction {
public:
    explicit CDActionIce(CameraAI::Director *director);
    ~CDActionIce() override;
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);
    static CameraAI::Action *Construct(CameraAI::Director *director);

    void Update(float dt) override;
    void Reset() override;
    Attrib::StringKey GetName() const override;
    Attrib::StringKey GetNext() const override;
    CameraMover *GetMover() override;
    void SetSpecial(float freeze) override { mAnchorFrozen = freeze > 0.0f; }

    void OnDetached(IAttachable *other) override;

    void OnICECarAttach(const MICECarAttach &message);

    CameraAnchor *GetAnchor() const { return mAnchor; }
    IVehicle *GetVehicle() const { return mVehicle; }
    HSIMABLE GetICECar() const { return mICECar; }
    bool IsAnchorFrozen() const { return mAnchorFrozen; }
    bool IsDone() const { return mDone; }
    ActionQueue *GetActionQueue() const { return mActionQ; }

private:
    void AquireCar();
    void ReleaseCar(bool detach);

    ActionQueue *mActionQ = nullptr;
    Attrib::StringKey mPrev;
    int mViewID;
    CameraAnchor *mAnchor = nullptr;
    User_ICECameraMover *mMover = nullptr;
    WorldConn::Reference mTarget{0};
    IVehicle *mVehicle = nullptr;
    const UCOM::Object *mVehicleObject = nullptr;
    HSIMABLE mICECar{};
    const UCOM::Object *mICECarObject = nullptr;
    Zodeze::HHANDLER mICECarAttach{};
    bool mAnchorFrozen = false;
    bool mDone = false;
};
