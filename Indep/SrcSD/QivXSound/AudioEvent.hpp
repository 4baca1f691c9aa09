#pragma once
// World audio events: sounds that the world's effects start at a place and
// keep up to date. An event is made by the factory entry of its attribute
// class; with no entry for the class there is no event.

#include "AttribSys/AttribInstance.hpp"
#include "AttribSys/AttribStringKey.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bVector.hpp"
#include "World/WorldConn.hpp"

#include <cstddef>
#include "Sim/common/SimHandles.hpp"
#include "UCOM/UCOMFactory.hpp"

class CSTATE_Base;
struct SND_Stich;

namespace Sound {

struct AudioEventParams {
    AudioEventParams(const bVector3 &position, const bVector3 &normal, const bVector3 &velocity,
                     float magnitude, const Attrib::RefSpec &attributes, WUID object, WUID otherObject)
        : mPosition(position), mNormal(normal), mVelocity(velocity), mMagnitude(magnitude),
          mAttributes(attributes), mObject(object), mOtherObject(otherObject) {}
    ~AudioEventParams() {}

    bVector3 mPosition;
    bVector3 mNormal;
    bVector3 mVelocity;
    float mMagnitude;
    Attrib::RefSpec mAttributes;
    WUID mObject;
    WUID mOtherObject;
};

class AudioEvent {
public:
    explicit AudioEvent(const AudioEventParams &params)
        : mParams(params), mAttributes(params.mAttributes, 0) {}
    virtual ~AudioEvent() {}
    AudioEvent(const AudioEvent &) = delete;
    AudioEvent &operator=(const AudioEvent &) = delete;

    // The holder lets go; the event plays out and frees itself.
    virtual void Release() = 0;
    virtual void Pause(bool paused) = 0;
    virtual void Update(const bVector3 &position, const bVector3 &normal, const bVector3 &velocity,
                        float magnitude) {
        mParams.mPosition = position;
        mParams.mNormal = normal;
        mParams.mVelocity = velocity;
        mParams.mMagnitude = magnitude;
    }

    AudioEventParams mParams;
    Attrib::Instance mAttributes;
};

// Keyed by the class key of the event's attributes.
typedef UCOM::Factory<const AudioEventParams &, AudioEvent, unsigned int> AudioEventFactory;

// The attribute class keys of the two collision entries.
constexpr unsigned int kCollisionImpactClass = 0xFBFFB107u;
constexpr unsigned int kCollisionScrapeClass = 0xFB111FEFu;

// Collision description bits.
enum eCollisionDescription : unsigned int {
    COLLISION_PRIMARY_TARGET = 0x001,
    COLLISION_SMOKABLE = 0x002,
    COLLISION_WALL = 0x004,
    COLLISION_SOLID = 0x008,
    COLLISION_CAR = 0x010,
    COLLISION_ROLLOVER = 0x020,
    COLLISION_BOTTOMOUT = 0x040,
    COLLISION_FRONT = 0x080,
    COLLISION_SIDE = 0x100,
    COLLISION_SCRAPE = 0x200,
    COLLISION_EVENT = 0x400,
};

enum SCRAPE_SURFACES {
    SCRAPE_NONE = 0,
    SCRAPE_CONCRETE = 1,
    SCRAPE_METAL = 2,
    SCRAPE_RUBBER = 3,
    SCRAPE_OFFROAD = 4,
};

// A world hit or a held scrape, handed to the collision sound states.
class CollisionEvent : public AudioEvent {
public:
    CollisionEvent(const AudioEventParams &params, bool impact);
    ~CollisionEvent() override;
    // From the audio pool; null when it is full.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p);

    // The factory entries: impacts answer null (the state keeps the only
    // reference); a scrape taken by a state comes back with a reference
    // for the caller.
    static AudioEvent *Play(const AudioEventParams &params);
    static AudioEvent *PlayScrape(const AudioEventParams &params);

    void Release() override;
    void Pause(bool) override {}
    void Update(const bVector3 &position, const bVector3 &normal, const bVector3 &velocity,
                float magnitude) override;
    void SetOwner(CSTATE_Base *owner) { mOwner = owner; }
    void AddRef() { ++mRefCount; }
    bool IsScrape() const { return (Description & COLLISION_SCRAPE) != 0; }
    // Seconds since creation or the last update.
    float GetAge() const;

    ::SND_Stich *ImpactStich = nullptr;
    Timer CollisionTime;
    bVector3 InitialContactPoint;
    bVector3 CurrentContactPoint;
    bVector3 CurrentVelocity;
    bVector3 ImpulseNormal;
    int mVolume = 32767;
    int Intensity = 0;
    WorldConn::Reference mTarget;
    unsigned int Description = 0;
    CSTATE_Base *mOwner = nullptr;
    int mRefCount = 1;
    void *mRURIEffect = nullptr;
    bool mActive = false;
    SCRAPE_SURFACES mSurface = SCRAPE_NONE;

private:
    void InitAsImpact();
    void InitAsScrape();
};

// The bit of a description word's hash; 0 for any other.
unsigned int GetCollisionDescription(const Attrib::StringKey &key);
// The world id is the anchor of player view 1's (else 2's) first camera.
bool IsPrimaryTarget(unsigned int worldID);

// The least distance from a point (renderer frame) to the camera of player
// view 1 or 2, counting views that have a camera; 100000 when neither has.
float DistanceToView(const bVector3 *position);

} // namespace Sound
