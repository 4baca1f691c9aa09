#pragma once
// An effect connection follows a looping world effect: each frame it takes
// the effect's position and magnitude from its owner and drives a particle
// effect and a looping world sound, culled by distance to the views. The
// one-shot effect service does the same once for a single packet.

#include <cstddef>
#include <cstdint>

#include "AttribSys/AttribSys.hpp"
#include "Generated/AttribSys/effects.hpp"
#include "Nokra/bList.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"
#include "Sim/common/SimPacket.hpp"
#include "UMath/UMath.hpp"
#include "World/SkidMaker.hpp"
#include "World/WorldConn.hpp"

class AcidEffect;
namespace Sound {
class AudioEvent;
}

namespace WorldConn {

// The particle and audio strength of a magnitude m over the curve
// (c0, c1, c2, c3), kept to [0, 1].
float Intensity(const UMath::Vector4 &curve, float m);
// CAR_EFFECT or SMACKABLE_EFFECT by the owner's class, and COLLISION_EFFECT
// for a surface context, else EVENT_SEQUENCE_EFFECT.
unsigned int EffectCreationFlags(const Attrib::Collection *ownerAttributes,
                                 const Attrib::Collection *context);
// The rotation that lays up onto the normal, as a matrix whose translation
// row is the position.
bMatrix4 EffectOrientation(const UMath::Vector3 &up, const UMath::Vector3 &normal, const bVector4 &position);
// The audio set of a one-shot impact by the side of the owner it struck
// (presentation frame); the default set without an owner or a normal.
const Attrib::RefSpec &ChooseAudioAttributes(const Attrib::Gen::effects &effects, const bMatrix4 *ownerMatrix,
                                             const bVector3 *normal);

} // namespace WorldConn

class WorldEffectConn : public Sim::Connection, public bTNode<WorldEffectConn> {
public:
    WorldEffectConn(const Sim::ConnectionData &data, const WorldConn::Pkt_Effect_Open &open);
    ~WorldEffectConn() override;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // The factory entry of "WorldEffectConn"; null for another packet.
    static Sim::Connection *Construct(const Sim::ConnectionData &data);
    // Updates every effect connection, in list order.
    static void FetchData(float dT);

    void Update(float dT);
    // The services go down under a live connection: it lets go of its owner.
    void ForgetServer() { mOwnerRef.Unlock(); }

    AcidEffect *GetEmitters() const { return mEmitters; }
    Sound::AudioEvent *GetAudioEvent() const { return mAudioEvent; }
    bool IsPaused() const { return mPaused; }
    bool IsSilent() const { return mSilent; }
    const WorldConn::Reference &GetOwner() const { return mOwnerRef; }
    const Attrib::RefSpec &GetSurface() const { return mSurface; }

    static bTList<WorldEffectConn> mList;

protected:
    void OnClose() override { delete this; }
    int OnStatusCheck() override { return 1; }

private:
    static void HandleWorldEffectAcidEffectDelete(void *self, AcidEffect *effect);
    void Pause();
    void UpdateParticles(float dT, float intensity, float distance, const bVector3 &position,
                         const bVector3 &normal, const bVector3 &velocity);
    void UpdateAudio(float intensity, float distance, const bVector3 &position, const bVector3 &normal,
                     const bVector3 &velocity);

    Attrib::Gen::effects mAttributes;
    Attrib::RefSpec mSurface;
    WorldConn::Reference mOwnerRef;
    AcidEffect *mEmitters;
    bool mPaused;
    bool mSilent;
    Sound::AudioEvent *mAudioEvent;
    WUID mActee;
    SkidMaker mSkidMaker;
    bVector3 mPrevSkidPoint;
    bool mPrevSkid;
};
