#pragma once
// The running in-game cinematic and its animation scene.

#include "Nokra/bMatrix.hpp"
#include "Sim/common/SimHandles.hpp"
#include "UCOM/UCOM.hpp"
#include "UCOM/UCrc32.hpp"
#include "UMath/UMath.hpp"

class ICEScene;
class ISimable;
class IVehicle;
class WorldModel;

class SpaceNode;

class CAnimEntity {
public:
    virtual ~CAnimEntity() {}
    virtual WorldModel *GetWorldModel() const = 0;
    virtual SpaceNode *GetSpaceNode() const { return nullptr; }
    virtual int GetTypeID() const { return 0; }
    virtual void SetupWorldModel(unsigned int model_hash, unsigned int render_flags, bool flag) {
        (void)model_hash, (void)render_flags, (void)flag;
    }
    // A random point of its animation (character entities).
    virtual void SetRandomTime() {}
};

// An animated character: a car's driver or passenger when a cinematic seats
// it in the car. Seated, its world model is left to the car's renderer,
// which hands it the car's matrix each time it draws the driver slot and
// then draws the model itself.
class CBasicCharacterAnimEntity : public CAnimEntity {
public:
    static constexpr int kTypeID = 1; // a basic character among the entity types

    explicit CBasicCharacterAnimEntity(WorldModel *model = nullptr, bool passenger = false);
    WorldModel *GetWorldModel() const override { return mWorldModel; }
    int GetTypeID() const override { return kTypeID; }
    // Keeps the car's matrix and places the rider at its local matrix
    // followed by it; the model's enabled flag stays as it is.
    void SetCarMatrix(bMatrix4 *matrix);
    const bMatrix4 &GetDriverMatrix() const { return mDriverMatrix; }
    bool IsPassenger() const { return mIsPassenger; }
    // The rider's place in the car's frame (its record's matrix).
    void SetLocalMatrix(const bMatrix4 &m) { mLocalMatrix = m; }

private:
    WorldModel *mWorldModel;
    bool mIsPassenger;
    bMatrix4 mLocalMatrix;
    bMatrix4 mDriverMatrix;
};

enum eAnimProperty {
    eAnimProp_ControlRaceCars = 0,
};

class CAnimScene {
public:
    virtual ~CAnimScene() {}
    // The entity whose model has that name, or null.
    virtual CAnimEntity *GetAnimEntityWithModelName(const char *name) const = 0;
    // When the scene allows it, hands the car back to its AI driver.
    virtual void EnableAICarControl(IVehicle *vehicle) = 0;
    virtual void SetPropertyEnabled(eAnimProperty property, bool enabled) { (void)property, (void)enabled; }
    virtual void Play() {}
    virtual void UpdateTime(float dt) { (void)dt; }
    virtual int GetNumInstancedEntities() const { return 0; }
    virtual CAnimEntity *GetInstancedEntity(int index) const {
        (void)index;
        return nullptr;
    }

    int mFrozenFrame = 0;
    bool mFrozen = false;
    bool mControllingCamera = true;
};

// The single running cinematic (mInstance is null when none runs); the
// cinematic activity offers it through its interface list.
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
    virtual bool IsPlaying() const { return false; }
    // The scene's kind (1 a race intro); 0 when unknown.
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
};

namespace NIS {
enum eNIS_TYPE {
    Intro = 1,
    Moment = 5,
    UcapPIP = 7,
    Countdown = 9,
    MomentDynamic = 11,
    FinishCam = 12,
    Replay = 14,
};
}

class CAnimChooser {
public:
    virtual ~CAnimChooser() {}
    // The cinematic type of a scene-type name (case-insensitive); 0 when none.
    static int eTypeStringToEnum(const char *name);
    // Picks the scene for a cinematic of that type: the scene name (a buffer
    // of kSceneNameSize) and the camera track are rewritten in place; the
    // track is -1 when no scene applies. No scene data is carried yet, so
    // only the countdown linked to the last intro is chosen.
    void ChooseAnim(const char *typeName, char *sceneName, int &cameraTrack);
    // Whether the first racer the data layer reports is placed first; true
    // when it reports none.
    static bool PlayerWon();

    static constexpr int kSceneNameSize = 64;
    static constexpr const char *mAutomaticFlag = "(Automatic)";
    // Set to switch every cinematic off.
    static inline int kDisableNIS = 0;
    int mLinkedCountdownCamera = -1;
    char mLinkedCountdown[kSceneNameSize] = {};
};

inline CAnimChooser TheAnimChooser;

// The local player's car against its rival, for the drag-staging camera.
// The choosers are not built: neither holds.
bool AnimChooser_IsPlayerOnRightSide();
bool AnimChooser_IsPlayerFrontWheelDrive();

// The cinematic's extra light, reset when the cinematic is released.
extern int gTWEAKER_NISLightEnabled;
extern float gTWEAKER_NISLightIntensity;
extern float gTWEAKER_NISLightPosX;
extern float gTWEAKER_NISLightPosY;
extern float gTWEAKER_NISLightPosZ;
// The flood light drawn with the cinematic's characters.
extern float gFloodLightSize;
extern unsigned int gFloodLightColour;

constexpr int kNumCopDoors = 4;

struct CopDoorAnim {
    bool mActive;
    float mPosition, mLength, mEnd;
};

// Door animation of cop car 0 to 3; other cars are ignored.
void StartCopDoorAnim(int car, float position, float length, float end);
const CopDoorAnim *GetCopDoorAnim(int car);
// Resets the vehicle's entry in the car animation states.
void ResetCarAnimState(IVehicle *vehicle);
int GetCarAnimStateResets();

// Driver cinematics shown in a picture-in-picture or as a camera cut.
class CAnimDriverManager {
public:
    static bool mEnableCameraCut;
    // The in-game driver scene; none runs yet.
    static ICEScene *GetInGameScene() { return nullptr; }
    static void EndCameraCut() { mEnableCameraCut = false; }
    // Starts the driver scene; the last request is kept for the player.
    static void TriggerAnim(const char *scene, int cameraTrack, unsigned int audio);
    // A cinematic's event tag for the driver scene; the last one is kept.
    static void FireEventTag(unsigned int tag) { mLastEventTag = tag; }
    static inline unsigned int mLastEventTag = 0;
    static char mLastScene[32];
    static int mLastCameraTrack;
    static unsigned int mLastAudio;
};

// The cinematic player of global (scene-wide) animations.
class CAnimPlayer {
public:
    enum eMemType {
        TRACK = 0,
    };
    // No scene is loaded in this build: a load request is kept, an instance
    // has no scene.
    void Load(unsigned int scene_hash, int index, eMemType memory, bool flag) {
        (void)index, (void)memory, (void)flag;
        mLastLoad = scene_hash;
    }
    bool IsLoading() const { return false; }
    int CreateAnimInstance(unsigned int scene_hash, int index) {
        (void)scene_hash, (void)index;
        return 0;
    }
    CAnimScene *FindAnimScene(int handle) const {
        (void)handle;
        return nullptr;
    }
    void Stop(int handle, bool immediately) { (void)handle, (void)immediately; }
    void Unload(unsigned int scene_hash) {
        if (mLastLoad == scene_hash)
            mLastLoad = 0;
    }
    unsigned int mLastLoad = 0;
    // Stops the current global scene and resets the global animation state.
    void ResetGlobalAnims() { ++mResets; }
    // Advances the playing scene's clock; no scene plays in this build.
    void UpdateTime(float dT) { mTime += dT; }
    int mResets = 0;
    float mTime = 0.0f;
};

inline CAnimPlayer TheAnimPlayer;

struct bMatrix4;

// Where the running scene is placed in the world.
class CAnimLocator {
public:
    // The scene's initial matrices from its origin and angle; false (identity) without a scene.
    static bool GetInitialAnimMatricies(bMatrix4 *first, bMatrix4 *second, bool includeOrigin);
    // Set by the cinematic when it places its scene.
    static void SetInitialAnimMatricies(const bMatrix4 *first, const bMatrix4 *second);
    static void Clear();
};
