/*
 * Connects the shot engine to the game: Init registers the timer, scene, generic-camera and world
 * services with TheICEManager, then adds the channels to its channel manager. Answers to the
 * engine's calls come from INIS::mInstance, TheAnimDirectory, the attribute database, the
 * collision manager or a wrapped Camera or CameraAnchor. Several of these sources can be absent,
 * and the methods then give a neutral answer such as 0, null or the caller's fallback. Positions
 * cross between two axis systems: ToSim goes from render to simulation, and PeekCameraAnchorMatrix
 * goes the other way. Several getters return a pointer to storage that their next call overwrites.
 */
#include "Camera/ICE/runtime/Jyx/ICEUser.hpp"

#include "Animation/AnimDirectory.hpp"
#include "Animation/NIS.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Camera/Camera.hpp"
#include "Camera/ICE/runtime/Jyx/ICEUserChannels.hpp"
#include "Camera/ICE/runtime/Jyx/User_ICECameraMover.hpp"
#include "Generated/AttribSys/feicecameras.hpp"
#include "Generated/AttribSys/nis_generic_cameras.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Lumivex/eView.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/FastMem.hpp"
#include "Render/View.hpp"
#include "World/WorldRender.hpp"
#include "World/common/WCollisionMgr.hpp"

#include <cctype>
#include <cstdio>
#include <cstring>

// The six classes named here are those that declare their own operator new and delete in the
// header.
FASTMEM_CLASS_OPERATORS(User_ICETimer)
FASTMEM_CLASS_OPERATORS(User_ICESceneManager)
FASTMEM_CLASS_OPERATORS(User_ICEGenericManager)
FASTMEM_CLASS_OPERATORS(User_ICEWorldManager)
FASTMEM_CLASS_OPERATORS(User_ICECamera)
FASTMEM_CLASS_OPERATORS(User_ICECameraAnchor)

int Tweak_World_RestoreScenery = 0;

namespace {

// Render axes to simulation axes.
UMath::Vector3 ToSim(const ICE::Vector3 &p) {
    // Render z is up and becomes simulation y; render y changes sign. The render point (3, -1, 2)
    // becomes (1, 2, 3).
    return UMath::Vector3{-p.y, p.z, p.x};
}

// "FEICECAM_" and the moment in upper case.
void FrontEndCameraName(const char *moment, char *out, int size) {
    // The prefix takes 9 characters, so a 64-byte buffer leaves room for 54 of the moment and the
    // terminator. A longer moment is cut, and a null one gives the bare prefix.
    ICE::StrCpy(out, "FEICECAM_", size);
    int n = static_cast<int>(std::strlen(out));
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char can hold.
    for (const char *p = moment ? moment : ""; *p && n < size - 1; ++p)
        out[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    out[n] = 0;
}

// Visits the class's collections until a zero key ends the walk, and does nothing without a
// database or class. The walk can't be stopped early, so a search must keep its own found flag, as
// GetNameOfSceneHash does.
template <class F> void ForEachCollection(Attrib::Key classKey, F f) {
    const Attrib::Class *cls = Attrib::Database::sThis ? Attrib::Database::Get().GetClass(classKey) : nullptr;
    if (!cls)
        return;
    for (Attrib::Key key = cls->GetFirstCollection(); key; key = cls->GetNextCollection(key))
        f(cls->GetCollection(key));
}

// Looks only at the view's first mover. The type test is what makes the static_cast valid, so it
// has to stay ahead of it.
User_ICECameraMover *ICEMoverOfView(int i) {
    View *v = View::GetView(i);
    CameraMover *m = v ? v->GetFirstCameraMover() : nullptr;
    return m && m->GetType() == CM_ICE ? static_cast<User_ICECameraMover *>(m) : nullptr;
}

// The loop returns on its first pass; an empty player list falls through to null.
IVehicle *FirstPlayerVehicle() {
    for (IVehicle *v : IVehicle::GetList(VEHICLE_PLAYERS))
        return v;
    return nullptr;
}

} // namespace

namespace ICE {
namespace User {

void ConvertVector3(Vector3 *out, const bVector3 *in) {
    *out = {in->x, in->y, in->z};
}

// Copies raw bytes, so both types must keep the same row and element order. The assertion checks
// only that their sizes match.
void ConvertMatrix4(Matrix4 *out, const bMatrix4 *in) {
    static_assert(sizeof(Matrix4) == sizeof(bMatrix4));
    std::memcpy(out, in, sizeof(Matrix4));
}

void GetSceneShortName(const char *sceneName, char *out, int size) {
    if (!out || size <= 0)
        return;
    out[0] = 0;
    // For "A_HUB_1" the underscores are at 1 and 5, so 5 - 1 - 1 = 3 characters are copied and the
    // result is "HUB". With fewer than two underscores the terminator written above leaves out
    // empty.
    const char *first = sceneName ? std::strchr(sceneName, '_') : nullptr;
    const char *second = first ? std::strchr(first + 1, '_') : nullptr;
    if (second)
        StrNCpy(out, first + 1, static_cast<int>(second - first - 1), size);
}

// Matches prefixes without regard to case, so "intro02" gives 1. A null name and one that matches
// no prefix both give 2.
int GetNISTypeOfShortName(const char *s) {
    // Captures s before the null test but reads it only when called, so each call must come after
    // that test.
    auto begins = [s](const char *prefix) { return strncasecmp(s, prefix, std::strlen(prefix)) == 0; };
    if (!s)
        return 2;
    if (begins("HUB"))
        return 13;
    if (begins("ENDING"))
        return 3;
    if (begins("WM"))
        return 5;
    if (begins("FINISH"))
        return 12;
    if (begins("INTRO"))
        return 1;
    return 2;
}

// Does nothing without a channel manager, so that manager must exist before Init runs. There is no
// guard against repeats here: a second direct call would create and register another 13 channels.
// The new objects are handed over by pointer and not kept here.
void RegisterChannels() {
    ICEChannelManager *m = TheICEManager.mChannelManager;
    if (!m)
        return;
    m->RegisterChannel(new ICEUserChannelLens);
    m->RegisterChannel(new ICEUserChannelFade);
    m->RegisterChannel(new ICEUserChannelLetterBox);
    m->RegisterChannel(new ICEUserChannelEvents);
    m->RegisterChannel(new ICEUserChannelOverlays);
    m->RegisterChannel(new ICEUserChannelFocus);
    m->RegisterChannel(new ICEUserChannelRawFocus);
    m->RegisterChannel(new ICEUserChannelFreezeBomb);
    m->RegisterChannel(new ICEUserChannelLensFlare);
    m->RegisterChannel(new ICEUserChannelColour);
    m->RegisterChannel(new ICEUserChannelGradFilter);
    m->RegisterChannel(new ICEUserChannelAnchorFreeze);
    m->RegisterChannel(new ICEUserChannelSmoke);
}

// Later calls return at once, so each service is created and registered a single time.
void Init() {
    static bool done = false;
    if (done)
        return;
    done = true;
    TheICEManager.Register(static_cast<ICETimer *>(new User_ICETimer));
    TheICEManager.Register(static_cast<ICESceneManager *>(new User_ICESceneManager));
    TheICEManager.Register(static_cast<ICEGenericManager *>(new User_ICEGenericManager));
    TheICEManager.Register(static_cast<ICEWorldManager *>(new User_ICEWorldManager));
    RegisterChannels();
}

} // namespace User
} // namespace ICE

// The slowest of the frame's rates is the simulation's fixed one.
float User_ICETimer::GetFrameRate() {
    return 60.0f;
}

int User_ICESceneManager::GetAvatarCount() {
    return INIS::mInstance ? INIS::mInstance->GetAvatarCount() : 0;
}

const char *User_ICESceneManager::GetAvatarName(int avatar) {
    return INIS::mInstance ? INIS::mInstance->GetAvatarName(avatar) : nullptr;
}

namespace {
// The avatar's world matrix from the cinematic; identity without one.
bMatrix4 AvatarMatrix(int avatar, bool lockToRender) {
    // Starts as identity, so without a cinematic the orientation is unrotated and the position is
    // (0, 0, 0).
    bMatrix4 m{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    if (INIS::mInstance)
        INIS::mInstance->GetAvatarMatrix(avatar, m, lockToRender);
    return m;
}
} // namespace

// One shared result: a caller copies it before asking again.
const ICE::Matrix4 *User_ICESceneManager::GetAvatarOrientation(int avatar, bool lockToRender) {
    static ICE::Matrix4 result;
    const bMatrix4 m = AvatarMatrix(avatar, lockToRender);
    ICE::User::ConvertMatrix4(&result, &m);
    // Clears the translation row so that the result holds orientation alone; GetAvatarPosition
    // supplies the place.
    result.v3 = {0, 0, 0, 1};
    return &result;
}

// Has its own static result, separate from the orientation's, so asking for one leaves the other's
// pointer contents intact. A second position query overwrites the first.
const ICE::Vector3 *User_ICESceneManager::GetAvatarPosition(int avatar, bool lockToRender) {
    static ICE::Vector3 result;
    const bMatrix4 m = AvatarMatrix(avatar, lockToRender);
    result = {m.v3.x, m.v3.y, m.v3.z};
    return &result;
}

// The scenes are those of the region's scene directory.
unsigned int User_ICESceneManager::GetSceneCount() {
    return TheAnimDirectory ? TheAnimDirectory->mAnimSceneCount : 0;
}

// The index must be below both the directory's count and kMaxScenes, the limit applied before the
// load table is read. Anything else gives 0.
unsigned int User_ICESceneManager::GetSceneHash(unsigned int index) {
    return TheAnimDirectory && index < GetSceneCount() && index < AnimDirectory::kMaxScenes
               ? TheAnimDirectory->mAnimSceneLoadInfo[index].mAnimSceneHash
               : 0;
}

void User_ICESceneManager::GetNameOfSceneHash(unsigned int sceneHash, char *buffer, int size) {
    if (!buffer || size <= 0)
        return;
    // Writes the hash itself as text: 0x1a2b becomes "0x00001a2b". That needs 11 bytes with the
    // terminator, and snprintf cuts it to fit a smaller buffer.
    std::snprintf(buffer, static_cast<size_t>(size), "0x%08x", sceneHash);
}

// A cinematic that exists but isn't playing counts as no active scene.
ICEScene *User_ICESceneManager::GetActiveScene() {
    INIS *nis = INIS::mInstance;
    return nis && nis->IsPlaying() ? nis->GetScene() : nullptr;
}

bool User_ICESceneManager::IsSceneLoadable(unsigned int, int) {
    return FirstPlayerVehicle() != nullptr && GetSceneCount() != 0;
}

// The release comes first whatever the answer, so even a false return leaves the current cinematic
// released.
bool User_ICESceneManager::LoadScene(unsigned int sceneHash, int marker) {
    ReleaseScene();
    return IsSceneLoadable(sceneHash, marker);
}

void User_ICESceneManager::ReleaseScene() {
    if (INIS::mInstance)
        INIS::mInstance->Release();
}

// Gives 0 both when there is no directory and when the hash isn't in it.
int User_ICESceneManager::GetSceneContext(unsigned int sceneHash) {
    const AnimSceneLoadInfo *info =
        TheAnimDirectory ? TheAnimDirectory->GetSceneLoadInfoByHash(sceneHash) : nullptr;
    return info ? info->mICEContext : 0;
}

// Builds the anchor from the first player vehicle's transform. Without a vehicle or simable, *m
// keeps what the caller put in it, so a caller should fill it beforehand.
void User_ICESceneManager::PeekCameraAnchorMatrix(ICE::Matrix4 *m, unsigned int, int) {
    IVehicle *v = FirstPlayerVehicle();
    const ISimable *s = v ? v->GetSimable() : nullptr;
    if (!s || !m)
        return;
    UMath::Matrix4 t;
    s->GetTransform(t);
    // The inverse of ToSim, applied to each row: simulation (1, 2, 3) becomes render (3, -1, 2).
    auto conv = [](const UMath::Vector4 &r) { return ICE::Vector4{r.z, -r.x, r.y, r.w}; };
    m->v0 = conv(t.v2);
    // The simulation's x axis maps to minus render y, so the row is negated to make v1 point along
    // plus y. With this, an identity transform comes out as identity.
    const ICE::Vector4 left = conv(t.v0);
    m->v1 = {-left.x, -left.y, -left.z, -left.w};
    m->v2 = conv(t.v1);
    m->v3 = conv(t.v3);
}

// Groups are keyed by the hash of the camera's name. GetNameOfSceneHash finds a name again by
// hashing the same names, so both must use ICE::StringHash.
void User_ICEGenericManager::InitCameraGroups() {
    ForEachCollection(Attrib::Gen::nis_generic_cameras::ClassKey(), [](const Attrib::Collection *c) {
        const Attrib::Gen::nis_generic_cameras cam(c);
        TheICEContextManager.AddCameraGroup(eICE_GENERIC, ICE::StringHash(cam.Name()));
    });
}

void User_ICEGenericManager::CopyCameraName(const char *name, char *buffer, int size) {
    ICE::StrNCpy(buffer, name, 19, size);
}

void User_ICEGenericManager::GetNameOfSceneHash(unsigned int hash, char *buffer, int size) {
    if (!buffer || size <= 0)
        return;
    // Written first so that the buffer holds a valid string on every path where no name matches.
    CopyCameraName("Unknown", buffer, size);
    bool found = false;
    ForEachCollection(Attrib::Gen::nis_generic_cameras::ClassKey(), [&](const Attrib::Collection *c) {
        const Attrib::Gen::nis_generic_cameras cam(c);
        // The first match wins; the flag keeps later collections from replacing it. The full name
        // is hashed, though CopyCameraName may shorten what is stored.
        if (!found && ICE::StringHash(cam.Name()) == hash) {
            CopyCameraName(cam.Name(), buffer, size);
            found = true;
        }
    });
    // Front-end cameras are searched only in the front end, after the generic ones failed, and not
    // for the hash of an empty name.
    if (found || !TheGameFlowManager.IsInFrontend() || hash == ICE::StringHash(""))
        return;
    ForEachCollection(Attrib::Gen::feicecameras::ClassKey(), [&](const Attrib::Collection *c) {
        const Attrib::Gen::feicecameras cam(c);
        char name[64];
        FrontEndCameraName(cam.ECinematicMoment(), name, sizeof(name));
        if (!found && ICE::StringHash(name) == hash) {
            // The prefix uses 9 of the 19 characters kept, so at most 10 of the moment are shown.
            CopyCameraName(name, buffer, size);
            found = true;
        }
    });
}

bool User_ICEWorldManager::Reset() {
    Tweak_World_RestoreScenery = 1;
    return true;
}

void User_ICEWorldManager::ResetEffects() {
    FlushAccumulationBuffer();
}

// Takes both ends in render axes and converts them for the collision query. A nonzero fType in the
// result counts as a hit.
bool User_ICEWorldManager::SegmentCollideWithWorld(const ICE::Vector3 *from, const ICE::Vector3 *to) {
    const UMath::Vector3 a = ToSim(*from), b = ToSim(*to);
    const UMath::Vector4 seg[2] = {UMath::Vector4{a.x, a.y, a.z, 1.0f}, UMath::Vector4{b.x, b.y, b.z, 1.0f}};
    WCollisionMgr::WorldCollisionInfo info;
    WCollisionMgr(0).CheckHitWorld(seg, info, 3);
    return info.fType != 0;
}

bool User_ICEWorldManager::ResolveAgainstStaticObjects(ICE::Matrix4 *m, const ICE::Vector3 *carPos) {
    bool answer = false;
    for (int i = 0; i < NUM_EVIEWS; ++i)
        if (User_ICECameraMover *mover = ICEMoverOfView(i)) {
            bVector3 eye(m->v3.x, m->v3.y, m->v3.z);
            const bVector3 car(carPos->x, carPos->y, carPos->z);
            answer = mover->AdjustHeightAroundTopology(&eye, &car);
            // Written back inside the loop, so with more than one such view the next mover starts
            // from the height already adjusted.
            m->v3 = {eye.x, eye.y, eye.z, 1.0f};
        }
    return answer;
}

bool User_ICEWorldManager::ResolveAgainstDynamicObjects(ICE::Matrix4 *m, const ICE::Vector3 *carPos,
                                                        const ICE::Vector3 *) {
    bool raised = false;
    for (int i = 0; i < NUM_EVIEWS; ++i) {
        User_ICECameraMover *mover = ICEMoverOfView(i);
        if (!mover)
            continue;
        // Taken anew for each mover, so the tilt below answers only to the rise made for this
        // view.
        const float z0 = m->v3.z;
        bVector3 at(m->v3.x, m->v3.y, m->v3.z);
        float a = mover->AdjustHeightAroundCar(&at);
        // Raises the eye by the amount returned and asks again, since the new height may need a
        // further step. Returns of 0.5, 0.25 and 0 lift it by 0.75 in two passes. The limit of 16
        // ends the loop if the amount never reaches zero.
        for (int n = 0; n < 16 && a > 0.0f; ++n) {
            m->v3.z += a;
            at = bVector3(m->v3.x, m->v3.y, m->v3.z);
            a = mover->AdjustHeightAroundCar(&at);
        }
        if (m->v3.z - z0 > 0.0f) {
            const ICE::Vector3 d = {m->v3.x - carPos->x, m->v3.y - carPos->y, m->v3.z - carPos->z};
            // Tilts the matrix by an angle built from the distance to the car and the total rise;
            // an eye that wasn't raised keeps its rotation.
            ICE::RotateY(m, m, ICE::ATan(ICE::Length(&d), m->v3.z - z0));
            raised = true;
        }
    }
    return raised;
}

float User_ICEWorldManager::GetGroundElevation(float fallback, const ICE::Vector3 *p) {
    if (TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING || !p)
        return fallback;
    // The point itself and the corners of an equilateral triangle around it, with sides of 1 and
    // corners 0.577 from the centre. Averaging them softens small steps in the ground.
    static const float kOffsets[4][2] = {{0.0f, 0.0f}, {-0.5f, -0.289f}, {0.5f, -0.289f}, {0.0f, 0.577f}};
    UMath::Vector3 base = ToSim(*p);
    // Simulation y is up, so each query point lies 2 units above p.
    base.y += 2.0f;
    float sum = 0.0f;
    int found = 0;
    const WCollisionMgr mgr(0);
    for (const auto &o : kOffsets) {
        const UMath::Vector3 pt{base.x + o[0], base.y, base.z + o[1]};
        float h = 0.0f;
        if (mgr.GetWorldHeightAtPointRigorous(pt, h, nullptr)) {
            sum += h;
            ++found;
        }
    }
    // Averages only the points that found ground: heights 10 and 10.2 with two misses give 20.2 /
    // 2 = 10.1. With no hit the division is skipped and the fallback returned.
    return found ? sum / static_cast<float>(found) : fallback;
}

// Leaves the camera's placement alone: it only sets the clear-velocity flag and stamps the current
// real-time frame.
void User_ICECamera::Reset() {
    if (!mCamera)
        return;
    mCamera->bClearVelocity = true;
    mCamera->LastDisparateTime = RealTimeFrames;
}

void User_ICECamera::SetSimTimeMultiplier(float m) {
    if (mCamera)
        mCamera->SetSimTimeMultiplier(m);
}

// Dropped while Camera::StopUpdating is set, as is the target distance. The other setters of this
// class test only for a camera.
void User_ICECamera::SetFieldOfView(unsigned short angle) {
    if (mCamera && !Camera::StopUpdating)
        mCamera->SetFieldOfView(angle);
}

unsigned short User_ICECamera::GetFieldOfView() {
    return mCamera ? mCamera->GetFieldOfView() : 0;
}

void User_ICECamera::SetTargetDistance(float d) {
    if (mCamera && !Camera::StopUpdating)
        mCamera->SetTargetDistance(d);
}

void User_ICECamera::SetLetterBox(float h) {
    if (mCamera)
        mCamera->SetLetterBox(h);
}

void User_ICECamera::SetNearZ(float z) {
    if (mCamera)
        mCamera->SetNearZ(z);
}

void User_ICECamera::SetFadeColor(float r, float g, float b, float a) {
    if (mCamera)
        mCamera->SetFadeColor(r, g, b, a);
}

// Refreshes a member copy and returns its address, so the pointer is never null. Without a camera
// it still points at the initial zeros.
const ICE::Vector3 *User_ICECamera::GetPosition() {
    if (mCamera)
        ICE::User::ConvertVector3(&mPosition, mCamera->GetPosition());
    return &mPosition;
}

const ICE::Vector3 *User_ICECamera::GetDirection() {
    if (mCamera)
        ICE::User::ConvertVector3(&mDirection, mCamera->GetDirection());
    return &mDirection;
}

void User_ICECamera::SetCameraMatrix(const ICE::Matrix4 &m, float dt) {
    if (!mCamera)
        return;
    // The camera looks along +z of its view space, x right and y down.
    ICE::Matrix4 b = {{-m.v1.x, -m.v1.y, -m.v1.z, 0.0f},
                      {-m.v2.x, -m.v2.y, -m.v2.z, 0.0f},
                      {m.v0.x, m.v0.y, m.v0.z, 0.0f},
                      {m.v3.x, m.v3.y, m.v3.z, 1.0f}};
    // The rows above place the camera in the world, while SetCameraMatrix wants the world brought
    // into view space, hence the inverse. An identity m gives right (0, -1, 0), down (0, 0, -1)
    // and forward (1, 0, 0) before this step.
    ICE::InvertTransformationMatrix(&b, &b);
    bMatrix4 out;
    std::memcpy(&out, &b, sizeof(out));
    mCamera->SetCameraMatrix(out, dt);
}

// Unlike the camera's getters, the anchor's return null when there is no car, so callers must test
// the pointer.
const ICE::Matrix4 *User_ICECameraAnchor::GetOrientation() {
    if (!pCar)
        return nullptr;
    ICE::User::ConvertMatrix4(&mRot, &pCar->mGeomRot);
    return &mRot;
}

const ICE::Vector3 *User_ICECameraAnchor::GetPosition() {
    if (!pCar)
        return nullptr;
    ICE::User::ConvertVector3(&mPos, &pCar->mGeomPos);
    return &mPos;
}

const ICE::Vector3 *User_ICECameraAnchor::GetVelocity() {
    if (!pCar)
        return nullptr;
    ICE::User::ConvertVector3(&mVel, &pCar->mVelocity);
    return &mVel;
}

const ICE::Vector3 *User_ICECameraAnchor::GetAcceleration() {
    if (!pCar)
        return nullptr;
    ICE::User::ConvertVector3(&mAccel, &pCar->mAccel);
    return &mAccel;
}
