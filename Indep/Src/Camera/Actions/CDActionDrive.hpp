#pragma once
// The driving camera action: a player's view while the player drives. It
// feeds the camera anchor from the player's car, picks the point of view,
// runs slow motion, the game-breaker zoom and shake, and owns the mirror.

#include "Camera/CameraAI.hpp"
#include "Sim/common/SimAttachable.hpp"
#include "Sim/common/SimCollision.hpp"
#include "World/WorldConn.hpp"
#include "eventsys/Zodeze.hpp"

struct CameraAnchor;
class DrivingCameraMover;
class IVehicle;
class MJumpCut;
class RearViewMirrorCameraMover;

// True while the slow-motion weight is above 0.5.
extern bool gCinematicMomementCamera;
// True while the game-breaker zoom runs.
extern bool gGameBreakerCamera;
// Length of the slow-motion ramp-out, seconds.
extern float kCinematicMomementSeconds;
// Every car counts as in a drift race while racing (off).
extern bool SmartLookAheadCamera;

class CDActionDrive : public CameraAI::Action, public IAttachable, public Sim::Collision::IListener {
public:
    CDActionDrive(CameraAI::Director *director, IPlayer *player);
    ~CDActionDrive() override;
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    static CameraAI::Action *Construct(CameraAI::Director *director);
    // The key of the car's camera collection: its "ecar" reference at its
    // blueprint; 0 without a car.
    static unsigned int ECarOf(const IVehicle *vehicle);

    void Update(float dt) override;
    void Reset() override;
    Attrib::StringKey GetName() const override;
    Attrib::StringKey GetNext() const override { return CameraAI::ActionKey(""); }
    CameraMover *GetMover() override;
    void SetSpecial(float seconds) override;

    bool Attach(UCOM::IUnknown *other) override;
    bool Detach(UCOM::IUnknown *other) override;
    bool IsAttached(const UCOM::IUnknown *other) const override;
    void OnAttached(IAttachable *) override {}
    void OnDetached(IAttachable *other) override;
    const Sim::Attachments *GetAttachments() const override { return mAttachments; }

    void OnCollision(const Sim::Collision::Info &info) override;

    // For tests and the director's neighbours.
    CameraAnchor *GetAnchor() const { return mAnchor; }
    DrivingCameraMover *GetDrivingMover() const { return mMover; }
    RearViewMirrorCameraMover *GetMirrorMover() const { return mRearViewMirrorMover; }
    IVehicle *GetVehicle() const { return mVehicle; }
    float GetGameBreakerScale() const { return mGameBreakerScale; }
    float GetCinematicMomementTimer() const { return mCinematicMomementTimer; }
    float GetObjectCollisionTime() const { return mObjectCollisionTime; }

private:
    void AquireCar();
    void OnCarDetached();
    void MessageJumpCut(const MJumpCut &message);
    // The matrix's translation becomes the car's base point.
    void ToBasePoint(bMatrix4 &matrix) const;

    CameraAI::Director *mDirector;
    DrivingCameraMover *mMover = nullptr;
    RearViewMirrorCameraMover *mRearViewMirrorMover = nullptr;
    CameraAnchor *mAnchor = nullptr;
    WorldConn::Reference mTarget{0};
    IPlayer *mPlayer;
    const UCOM::Object *mPlayerObject; // mPlayer's object, noted while it is whole
    Sim::Attachments *mAttachments = nullptr;
    IVehicle *mVehicle = nullptr;
    const UCOM::Object *mVehicleObject = nullptr;
    float mGameBreakerScale = 0.0f;
    int mViewID;
    float mWorldCollisionTime = 0.0f, mGroundCollisionTime = 0.0f, mObjectCollisionTime = 0.0f;
    float mPulseTimer = 0.0f;
    float mCinematicMomementTimer = 0.0f;
    bool mCinematicMomementTimerInc = false;
    int mGear = 0;
    Zodeze::HHANDLER mMsgJumpCut{};
};
