/*
 * Turns world hits and scrapes into collision events and hands them to the collision sound states.
 * The factory calls Play or PlayScrape, which first gate the request, then build an event from the
 * audio pool and look for a free state. An event that has no sound, or finds no state, is deleted
 * on the spot. The constructor reads the description, the stitch and the surface from the
 * attributes, and a reference count decides when an attached event is freed.
 */
#include "QivXSound/AudioEvent.hpp"

#include <cmath>

#include "Camera/Camera.hpp"
#include "Render/View.hpp"

namespace Sound {

float DistanceToView(const bVector3 *position) {
    // This start value lies far above the limit in Gate, so while neither view has a camera each
    // new sound is refused.
    float best = 100000.0f;
    for (int id : {EVIEW_PLAYER1, EVIEW_PLAYER2}) {
        View *view = View::GetView(id);
        CameraMover *mover = view ? view->GetFirstCameraMover() : nullptr;
        Camera *camera = mover ? mover->GetCamera() : nullptr;
        if (!camera)
            continue;
        const bVector3 &c = camera->GetCurrentKey().Position;
        const float dx = position->x - c.x, dy = position->y - c.y, dz = position->z - c.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d < best)
            best = d;
    }
    return best;
}

} // namespace Sound

#include "AttribSys/AttribHash.hpp"
#include "Misc/Startup.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/STICH_Playback.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/States/CSTATE_Base.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_Base.hpp"
#include "QivXSound/memory/AudioMemoryManager.hpp"

namespace Sound {

namespace {

constexpr Attrib::Key kDescription = 0x9925106u;
constexpr Attrib::Key kStitchLevels[4] = {0xC15856DFu, 0xDADB5580u, 0xC9218F8Cu, 0xEFBCA3C9u};
constexpr Attrib::Key kVolumes = 0xFCC8E754u;
constexpr Attrib::Key kScrapeFX_ID = 0x3D6598BEu;
// These checks tie the literal keys to the names they are hashed from, so a mistyped digit stops
// the build instead of silently missing the attribute.
static_assert(Attrib::StringToKeyConst("DESCRIPTION") == kDescription);
static_assert(Attrib::StringToKeyConst("STITCH_LEVEL_0") == kStitchLevels[0] &&
              Attrib::StringToKeyConst("STITCH_LEVEL_1") == kStitchLevels[1] &&
              Attrib::StringToKeyConst("STITCH_LEVEL_2") == kStitchLevels[2] &&
              Attrib::StringToKeyConst("STITCH_LEVEL_3") == kStitchLevels[3]);
static_assert(Attrib::StringToKeyConst("Volumes") == kVolumes);
static_assert(Attrib::StringToKeyConst("ScrapeFX_ID") == kScrapeFX_ID);

struct DescriptionBit {
    uint32_t hash;
    unsigned int bit;
};
constexpr DescriptionBit kDescriptionBits[] = {
    {0x57F6E227u, COLLISION_SMOKABLE}, {0x3E275E32u, COLLISION_WALL},     {0xFDC476A6u, COLLISION_SOLID},
    {0x336FCACFu, COLLISION_CAR},      {0x32CCE9F5u, COLLISION_ROLLOVER}, {0x8FE44DFEu, COLLISION_BOTTOMOUT},
    {0xD5ADD1AAu, COLLISION_FRONT},    {0x15562639u, COLLISION_SIDE},     {0x47645FBu, COLLISION_EVENT},
};
static_assert(Attrib::StringToKeyConst("SMOKABLE") == 0x57F6E227u &&
              Attrib::StringToKeyConst("WALL") == 0x3E275E32u &&
              Attrib::StringToKeyConst("CAR") == 0x336FCACFu &&
              Attrib::StringToKeyConst("ROLLOVER") == 0x32CCE9F5u &&
              Attrib::StringToKeyConst("BOTTOMOUT") == 0x8FE44DFEu &&
              Attrib::StringToKeyConst("FRONT") == 0xD5ADD1AAu &&
              Attrib::StringToKeyConst("SIDE") == 0x15562639u &&
              Attrib::StringToKeyConst("EVENT") == 0x47645FBu);

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

// Advances on every impact, so equal tiers cycle through their list.
unsigned int gImpactCounter = 0;

// Null until the sound system exists, which both factory entries treat like having no free state.
CSTATEMGR_Base *CollisionManager() {
    return g_pQivXSound ? QivXSound::GetStateMgr(eMM_COLLISION) : nullptr;
}

// Run before anything is allocated, so sounds that are too far away cost no pool memory. A
// distance of exactly 100 still passes, and a collection key of 0 does not.
bool Gate(const AudioEventParams &params) {
    return IsSoundEnabled && DistanceToView(&params.mPosition) <= 100.0f &&
           params.mAttributes.GetCollectionKey();
}

} // namespace

unsigned int GetCollisionDescription(const Attrib::StringKey &key) {
    for (const DescriptionBit &d : kDescriptionBits)
        if (d.hash == key.mHash32)
            return d.bit;
    // An unknown word gives no bit, so the constructor can OR the result in without testing it.
    return 0;
}

bool IsPrimaryTarget(unsigned int worldID) {
    for (int id : {EVIEW_PLAYER1, EVIEW_PLAYER2}) {
        View *view = View::GetView(id);
        CameraMover *mover = view ? view->GetFirstCameraMover() : nullptr;
        if (!mover || !mover->GetAnchor())
            continue;
        // The first view with an anchored camera decides alone: if view 1 follows another object
        // the answer is false, and view 2 is not asked.
        return mover->GetAnchorID() == worldID;
    }
    return false;
}

// Each early return leaves ImpactStich null and mSurface at SCRAPE_NONE, and by those values the
// factory entries know that there is nothing to play.
CollisionEvent::CollisionEvent(const AudioEventParams &params, bool impact)
    : AudioEvent(params), CollisionTime(WorldTimer), InitialContactPoint(params.mPosition),
      CurrentContactPoint(params.mPosition), CurrentVelocity(params.mVelocity), ImpulseNormal(params.mNormal),
      mTarget(params.mObject) {
    if (!mTarget.GetMatrix() || !mAttributes.GetConstCollection())
        return;
    const Attrib::Attribute description = mAttributes.Get(kDescription);
    const uint32_t entries = description.GetLength();
    for (uint32_t i = 0; i < entries; ++i)
        Description |= GetCollisionDescription(description.Get<Attrib::StringKey>(i));
    if (IsPrimaryTarget(params.mObject) || IsPrimaryTarget(params.mOtherObject))
        Description |= COLLISION_PRIMARY_TARGET;
    // Scaled to 0 to 127 and truncated, so a magnitude of 0.5 gives 63.
    Intensity = static_cast<int>(Clamp01(params.mMagnitude) * 127.0f);
    // Drops faint hits, but only when both bits are set. A magnitude of 0.07 gives 8 and is
    // dropped, while 0.08 gives 10 and goes on.
    if ((Description & (COLLISION_SMOKABLE | COLLISION_WALL)) == (COLLISION_SMOKABLE | COLLISION_WALL) &&
        Intensity < 10)
        return;
    if (impact)
        InitAsImpact();
    else
        InitAsScrape();
}

CollisionEvent::~CollisionEvent() {}

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, which is why the callers test the pointer.
void *CollisionEvent::operator new(std::size_t size) noexcept {
    return gAudioMemoryManager.AllocateMemory(static_cast<int>(size), "AUD:CollisionEvent", false);
}

void CollisionEvent::operator delete(void *p) {
    if (p)
        gAudioMemoryManager.FreeMemory(p);
}

void CollisionEvent::InitAsImpact() {
    uint32_t lengths[4] = {};
    int usable = 0;
    // Counts the filled levels from 0 up to the first empty one. If levels 0, 1 and 3 have entries
    // but 2 has none, usable is 2 and level 3 is not reached.
    for (int t = 0; t < 4; ++t) {
        lengths[t] = mAttributes.Get(kStitchLevels[t]).GetLength();
        if (!lengths[t])
            break;
        usable = t + 1;
    }
    if (!usable)
        return;
    // Rounds to the nearest tier: with four usable tiers a magnitude of 0.5 gives 0.5 * 3 + 0.5 =
    // 2, and 0.1 gives 0.8, which truncates to 0.
    int tier = static_cast<int>(Clamp01(mParams.mMagnitude) * static_cast<float>(usable - 1) + 0.5f);
    tier = tier < 0 ? 0 : tier > usable - 1 ? usable - 1 : tier;
    ++gImpactCounter;
    // The tier is below usable, so its length is not zero and the remainder is defined. With three
    // entries, counter values 1, 2 and 3 pick entries 1, 2 and 0.
    const int number = mAttributes.Get(kStitchLevels[tier]).Get<int>(gImpactCounter % lengths[tier]);
    mVolume = mAttributes.Get(kVolumes).Get<int16_t>(static_cast<uint32_t>(tier));
    cSTICH_PlayBack *player = g_pQivXSound ? g_pQivXSound->GetStichPlayer() : nullptr;
    // Without a stitch player this stays null, and Play then deletes the event.
    ImpactStich = player ? player->GetStich(STICH_TYPE_COLLISION, number) : nullptr;
    SndLogCaptured("collision: impact tier %d of %d, stitch %d, volume %d", tier, usable, number, mVolume);
}

// Picks no stitch; it only records the surface, which is 0 if the attribute is absent. PlayScrape
// keeps the event only for a surface above 0.
void CollisionEvent::InitAsScrape() {
    const void *layout = mAttributes.GetLayoutPointer();
    int32_t surface = 0;
    if (const void *p = mAttributes.GetAttributePointer(kScrapeFX_ID, 0))
        surface = *static_cast<const int32_t *>(p);
    else if (layout)
        surface = 0;
    mSurface = static_cast<SCRAPE_SURFACES>(surface);
    Description |= COLLISION_SCRAPE;
    mActive = true;
}

float CollisionEvent::GetAge() const {
    // The factor is 1/4000, so 2000 packed units make half a second.
    return static_cast<float>((WorldTimer - CollisionTime).GetPackedTime()) * 0.00025f;
}

AudioEvent *CollisionEvent::Play(const AudioEventParams &params) {
    if (!Gate(params))
        return nullptr;
    CollisionEvent *event = new CollisionEvent(params, true);
    if (!event)
        return nullptr;
    CSTATEMGR_Base *manager = CollisionManager();
    // A state is requested only once there is a stitch, so a silent event does not take one up.
    CSTATE_Base *state = event->ImpactStich && manager ? manager->GetFreeState(event) : nullptr;
    // No state holds the event yet, so it is deleted directly and not through Release.
    if (!state) {
        delete event;
        return nullptr;
    }
    state->Attach(event);
    return nullptr;
}

AudioEvent *CollisionEvent::PlayScrape(const AudioEventParams &params) {
    if (!Gate(params))
        return nullptr;
    CollisionEvent *event = new CollisionEvent(params, false);
    if (!event)
        return nullptr;
    CSTATEMGR_Base *manager = CollisionManager();
    CSTATE_Base *state = event->mSurface > 0 && manager ? manager->GetFreeState(event) : nullptr;
    if (!state) {
        delete event;
        return nullptr;
    }
    state->Attach(event);
    // Raises the count from 1 to 2, one for the state and one for the caller, so that the event
    // outlasts the first of them to let go.
    event->AddRef();
    return event;
}

// The owner is detached before the count is lowered, while the event's members can still be read.
// The deletion comes last because nothing in the event may be touched after it.
void CollisionEvent::Release() {
    mActive = false;
    if (mOwner)
        mOwner->Detach();
    if (--mRefCount <= 0)
        delete this;
}

// The base call refreshes mParams, and the lines after it refresh the event's own copies.
// InitialContactPoint keeps the place of creation, and resetting CollisionTime starts the age
// again from zero.
void CollisionEvent::Update(const bVector3 &position, const bVector3 &normal, const bVector3 &velocity,
                            float magnitude) {
    AudioEvent::Update(position, normal, velocity, magnitude);
    Intensity = static_cast<int>(Clamp01(magnitude) * 32767.0f);
    CurrentVelocity = velocity;
    ImpulseNormal = normal;
    CurrentContactPoint = position;
    CollisionTime = WorldTimer;
}

namespace {

// Registered impact first, then scrape, each at the head: the scrape entry
// is found first, which makes no difference as their keys differ.
AudioEventFactory::Prototype _CollisionImpact(kCollisionImpactClass, &CollisionEvent::Play);
// Nothing in this file uses the object by name; its constructor does the registering while statics
// are initialised.
AudioEventFactory::Prototype _CollisionScrape(kCollisionScrapeClass, &CollisionEvent::PlayScrape);

} // namespace

} // namespace Sound
