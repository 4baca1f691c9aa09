#pragma once
// Camera actions that frame a player's car from outside: the track-side
// camera beside the road and the showcase camera beside the car.

#include "Camera/CameraAI.hpp"
#include "Sim/common/SimAttachable.hpp"
#include "World/WorldConn.hpp"

struct CameraAnchor;
class IVehicle;
class ShowcaseCameraMover;
class TrackCarCameraMover;
struct bMatrix4;

// Whether the showcase camera stands on the car's other side: the player
// leads (or trails) a car within 6 m on the side the camera would show.
bool IsRightSide();

// The part both share: the player, its car, the anchor fed from the car.
class CDActionCarFollow : public CameraAI::AttachableAction {
public:
    CDActionCarFollow(CameraAI::Director *director, IPlayer *player);
    ~CDActionCarFollow() override;

    void Reset() override {}
    Attrib::StringKey GetNext() const override { return CameraAI::ActionKey(""); }
    void SetSpecial(float) override {}

    void OnDetached(IAttachable *other) override;

    CameraAnchor *GetAnchor() const { return mAnchor; }
    IVehicle *GetVehicle() const { return mVehicle; }
    IPlayer *GetPlayer() const { return mPlayer; }

    // The player of the director's view when it has a car in the world.
    static IPlayer *PlayerWithCar(CameraAI::Director *director);
    // The matrix's translation becomes the car's centre of gravity in the
    // world, its lateral part dropped unless kept; unchanged without a
    // collision body.
    static void ToCenterOfGravity(const IVehicle *vehicle, bMatrix4 &matrix, bool keepLateral);

protected:
    void AquireCar(bool topSpeed);
    void OnCarDetached();
    void ReleaseCar();
    // Anchor update from the reference at the matrix given.
    void FeedAnchor(float dt, const bMatrix4 &matrix);

    CameraAnchor *mAnchor = nullptr;
    WorldConn::Reference mTarget{0};
    IPlayer *mPlayer;
    const UCOM::Object *mPlayerObject; // noted while the player is whole
    IVehicle *mVehicle = nullptr;
    const UCOM::Object *mVehicleObject = nullptr;
    int mViewID;
};

class CDActionTrackCar : public CDActionCarFollow {
public:
    CDActionTrackCar(CameraAI::Director *director, IPlayer *player);
    ~CDActionTrackCar() override;
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);
    static CameraAI::Action *Construct(CameraAI::Director *director);

    void Update(float dt) override;
    Attrib::StringKey GetName() const override;
    CameraMover *GetMover() override;
    TrackCarCameraMover *GetTrackCarMover() const { return mMover; }

private:
    TrackCarCameraMover *mMover = nullptr;
};

class CDActionShowcase : public CDActionCarFollow {
public:
    CDActionShowcase(CameraAI::Director *director, IPlayer *player);
    ~CDActionShowcase() override;
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);
    static CameraAI::Action *Construct(CameraAI::Director *director);

    void Update(float dt) override;
    Attrib::StringKey GetName() const override;
    CameraMover *GetMover() override;
    ShowcaseCameraMover *GetShowcaseMover() const { return mMover; }

private:
    ShowcaseCameraMover *mMover = nullptr;
};
