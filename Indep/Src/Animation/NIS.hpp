#pragma once
// The running in-game cinematic, as the rest of the game sees it: one
// instance at most, offered by the cinematic activity through its
// interface list.

#include "Nokra/bMatrix.hpp"
#include "Sim/common/SimHandles.hpp"
#include "UCOM/UCOM.hpp"
#include "UCOM/UCrc32.hpp"
#include "UMath/UMath.hpp"

class CAnimScene;
class ICEScene;
class ISimable;

// The single running cinematic (mInstance is null when none runs).
class INIS : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(INIS)

    static INIS *mInstance;

    explicit INIS(UCOM::Object *owner = nullptr);
    ~INIS() override;
    // In the order of the interface's slots.
    virtual void AddRaceCars(int type, const char *scene) { (void)type, (void)scene; }
    // A cinematic car by the key of its channel name ("car1", "car2"), or null.
    virtual ISimable *GetCar(UCrc32 name) const {
        (void)name;
        return nullptr;
    }
    // heading in turns.
    virtual void StartLocation(const UMath::Vector3 &position, float heading) {
        (void)position, (void)heading;
    }
    virtual void StartLocationInRenderCoords(const UMath::Vector3 &position, unsigned short angle) {
        (void)position, (void)angle;
    }
    virtual const UMath::Vector3 &GetStartLocation() const { return kOrigin; }
    virtual const UMath::Vector3 &GetStartCameraLocation() { return kOrigin; }
    virtual void SetPreMovie(const char *movie) { (void)movie; }
    virtual void SetPostMovie(const char *movie) { (void)movie; }
    // The scene's kind (NIS::eNIS_TYPE); 0 when unknown.
    virtual int GetType() const { return 0; }
    virtual void Load(int type, const char *scene, int cameraTrack, bool flag) {
        (void)type, (void)scene, (void)cameraTrack, (void)flag;
    }
    // Whether the skip happened.
    virtual bool SkipOverNIS() { return false; }
    virtual bool HasSkipped() const { return false; }
    virtual void Pause() {}
    virtual void UnPause() {}
    virtual bool IsLoaded() const { return true; }
    virtual bool IsPlaying() const { return false; }
    virtual bool GetDrawHud() const { return true; }
    virtual void SetDrawHud(bool draw) { (void)draw; }
    // A movie of the scene plays.
    virtual bool InMovie() const { return false; }
    virtual bool InPreRaceMatchUp() const { return false; }
    // Streams what the cinematic still needs; the world service asks each pass.
    virtual void ServiceLoads() {}
    // What the shot engine asks of the playing cinematic; a cinematic
    // without avatars or a scene of its own answers none.
    virtual ICEScene *GetScene() const { return nullptr; }
    virtual CAnimScene *GetAnimScene() const = 0;
    virtual unsigned int GetSceneKey() const { return 0; }
    virtual void Release() {}
    // The cars the users drive in the race day (count at most 2).
    virtual void UpdateCarList(HSIMABLE **cars, int count) { (void)cars, (void)count; }
    virtual void StartEvents() {}
    virtual void FireEventTag(unsigned int tag) { (void)tag; }
    virtual void ResetEvents(float time) { (void)time; }
    virtual void StartPlayingNow() {}
    // The cinematic is a moment of the world (played in the race's slow motion).
    virtual bool IsWorldMomement() const { return false; }
    virtual void StartRaceCountdown(bool showClock) { (void)showClock; }
    virtual bool UseNISAudio() const { return false; }
    // The cars of the race itself; the cinematic's own come after them.
    virtual int GetGameCarCount() const { return 0; }
    // Lets go of the scene's data; the activity ends once released.
    virtual void Unload() {}
    virtual int GetAvatarCount() const { return 0; }
    virtual const char *GetAvatarName(int avatar) const {
        (void)avatar;
        return nullptr;
    }
    // The avatar's world matrix in render axes; false leaves it.
    virtual bool GetAvatarMatrix(int avatar, bMatrix4 &matrix, bool lockToRender) const {
        (void)avatar, (void)matrix, (void)lockToRender;
        return false;
    }
private:
    static inline const UMath::Vector3 kOrigin{};
};

namespace NIS {
enum eNIS_TYPE {
    Unknown = 0,
    Intro = 1,
    Arrest = 2,
    Ending = 3,
    World = 4,
    Moment = 5,
    PIP = 6,
    UcapPIP = 7,
    Ucap = 8,
    Countdown = 9,
    Career = 10,
    MomentDynamic = 11,
    FinishCam = 12,
    HUB = 13,
    Replay = 14,
    HUB_Challenge = 15,
    HUB_Pinkslip = 16,
    Crowd = 17,
};
}

// The cinematic's extra light, reset when the cinematic is released.
extern int gTWEAKER_NISLightEnabled;
extern float gTWEAKER_NISLightIntensity;
extern float gTWEAKER_NISLightPosX;
extern float gTWEAKER_NISLightPosY;
extern float gTWEAKER_NISLightPosZ;
// The flood light drawn with the cinematic's characters.
extern float gFloodLightSize;
extern unsigned int gFloodLightColour;
