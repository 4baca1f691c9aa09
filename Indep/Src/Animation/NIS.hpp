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
    virtual void AddRaceCars(int type, const char *scene) { (void)type, (void)scene; }
    // heading in turns.
    virtual void StartLocation(const UMath::Vector3 &position, float heading) {
        (void)position, (void)heading;
    }
    virtual void SetPreMovie(const char *movie) { (void)movie; }
    virtual void SetPostMovie(const char *movie) { (void)movie; }
    virtual void Load(int type, const char *scene, int cameraTrack, bool flag) {
        (void)type, (void)scene, (void)cameraTrack, (void)flag;
    }
    virtual CAnimScene *GetAnimScene() const = 0;
    // The cinematic is a moment of the world (played in the race's slow motion).
    virtual bool IsWorldMomement() const { return false; }
    // A cinematic car by the key of its name ("car1", "car2"), or null.
    virtual ISimable *GetCar(UCrc32 name) const {
        (void)name;
        return nullptr;
    }
    // The cars of the race itself; the cinematic's own come after them.
    virtual int GetGameCarCount() const { return 0; }
    virtual bool IsPlaying() const { return false; }
    // The scene's kind (NIS::eNIS_TYPE); 0 when unknown.
    virtual int GetType() const { return 0; }
    virtual void Pause() {}
    virtual void UnPause() {}
    virtual void SetDrawHud(bool draw) { (void)draw; }
    virtual bool GetDrawHud() const { return true; }
    virtual bool IsLoaded() const { return true; }
    // Streams what the cinematic still needs; the world service asks each pass.
    virtual void ServiceLoads() {}
    // A movie of the scene plays.
    virtual bool InMovie() const { return false; }
    virtual void StartRaceCountdown(bool showClock) { (void)showClock; }
    // What the shot engine asks of the playing cinematic; a cinematic
    // without avatars or a scene of its own answers none.
    virtual ICEScene *GetScene() const { return nullptr; }
    virtual void Release() {}
    // Lets go of the scene's data; the activity ends once released.
    virtual void Unload() {}
    // The cars the users drive in the race day (count at most 2).
    virtual void UpdateCarList(HSIMABLE **cars, int count) { (void)cars, (void)count; }
    virtual void FireEventTag(unsigned int tag) { (void)tag; }
    virtual int GetAvatarCount() const { return 0; }
    virtual const char *GetAvatarName(int avatar) const {
        (void)avatar;
        return "";
    }
    // The avatar's world matrix in render axes; false leaves it.
    virtual bool GetAvatarMatrix(int avatar, bMatrix4 &matrix, bool lockToRender) const {
        (void)avatar, (void)matrix, (void)lockToRender;
        return false;
    }
    virtual void StartLocationInRenderCoords(const UMath::Vector3 &position, unsigned short angle) {
        (void)position, (void)angle;
    }
    // The cinematic plays its own car sounds.
    virtual bool UseNISAudio() const { return false; }
};

namespace NIS {
enum eNIS_TYPE {
    Intro = 1,
    Moment = 5,
    UcapPIP = 7,
    Countdown = 9,
    MomentDynamic = 11,
    FinishCam = 12,
    HUB = 13,
    Replay = 14,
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
