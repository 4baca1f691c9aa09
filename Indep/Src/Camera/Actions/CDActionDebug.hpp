#pragma once
// Development camera actions: a free debug camera flown from where the last
// camera was (world and car cameras in turn), and a driving camera watching
// any car the two watch switches name.

#include "Camera/CameraAI.hpp"
#include "UCOM/UCOM.hpp"
#include "UTL/UTLListable.hpp"
#include "World/WorldConn.hpp"

struct CameraAnchor;
class DrivingCameraMover;
class ISimable;

// Start-up switch rows, off: keep the watch-car camera, and which car of
// which vehicle list it watches.
extern int CameraDebugWatchCar;
extern int mToggleCar;
extern int mToggleCarList;

class CDActionDebug : public CameraAI::Action {
public:
    explicit CDActionDebug(CameraAI::Director *director);
    ~CDActionDebug() override;
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);
    static CameraAI::Action *Construct(CameraAI::Director *director);

    void Update(float dt) override;
    void Reset() override {}
    Attrib::StringKey GetName() const override;
    Attrib::StringKey GetNext() const override;
    CameraMover *GetMover() override { return mMover; }
    void SetSpecial(float) override {}

    ActionQueue *GetActionQueue() const { return mActionQ; }

    // The next debug camera is the car camera.
    static bool bSwapCarToWorld;

private:
    ActionQueue *mActionQ = nullptr;
    CameraMover *mMover = nullptr;
    Attrib::StringKey mPrev;
    bool mDone = false;
};

class IDebugWatchCar : public UCOM::IUnknown, public UTL::Listable<IDebugWatchCar, 2> {
public:
    UCOM_DECLARE_INTERFACE(IDebugWatchCar)
    explicit IDebugWatchCar(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IDebugWatchCar() override {}
    virtual ISimable *GetSimable() = 0;
};

class CDActionDebugWatchCar : public CameraAI::Action, public IDebugWatchCar {
public:
    explicit CDActionDebugWatchCar(CameraAI::Director *director);
    ~CDActionDebugWatchCar() override;
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);
    static CameraAI::Action *Construct(CameraAI::Director *director);

    void Update(float dt) override;
    void Reset() override {}
    Attrib::StringKey GetName() const override;
    Attrib::StringKey GetNext() const override;
    CameraMover *GetMover() override;
    void SetSpecial(float) override {}
    ISimable *GetSimable() override;

    HSIMABLE GetWatched() const { return mhSimable; }
    DrivingCameraMover *GetDrivingMover() const { return mMover; }

private:
    void AquireTarget();
    void ReleaseTarget();

    DrivingCameraMover *mMover = nullptr;
    CameraAnchor *mAnchor = nullptr;
    WorldConn::Reference mTarget{0};
    Attrib::StringKey mPrev;
    HSIMABLE mhSimable{};
};
