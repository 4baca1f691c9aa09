/*
 * Holds the live particles of one emitterdata collection in a fixed array, moves and ages them,
 * and draws them as quads, a linked ribbon or models. Reset binds the data and empties the cloud,
 * AddParticle appends, and Update packs the survivors to the front, so the first
 * m_NumActiveParticles entries are the live ones. The bounding box follows along and decides which
 * force fields act. Size and colour come from the shared data at each particle's age, scaled by
 * its own variances.
 */
#include "Render/AcidParticleCloud.hpp"

#include "Camera/Camera.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eImmediateE.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Nokra/FastMem.hpp"
#include "Render/AcidEmitter.hpp"
#include "Render/AcidForceField.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/ParticlePlat.hpp"
#include "Render/ParticleQuad.hpp"
#include "Render/View.hpp"
#include "World/SunAndSky.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

const bVector3 ROTATIONAL_AXIS[8] = {
#include "Render/RotationalAxis.inc"
};

FASTMEM_CLASS_OPERATORS(AcidParticleCloud)

namespace {

void Grow(bVector3 *box, float x, float y, float z) {
    box[0].x = std::min(box[0].x, x), box[0].y = std::min(box[0].y, y), box[0].z = std::min(box[0].z, z);
    box[1].x = std::max(box[1].x, x), box[1].y = std::max(box[1].y, y), box[1].z = std::max(box[1].z, z);
}
// An inverted box, so that the first Grow sets both corners.
void Empty(bVector3 *box) {
    box[0] = bVector3(1e30f, 1e30f, 1e30f);
    box[1] = bVector3(-1e30f, -1e30f, -1e30f);
}
int Clamp255(float v, int hi) {
    const int i = static_cast<int>(v);
    return i < 0 ? 0 : (i > hi ? hi : i);
}
bVector3 Normal(float x, float y, float z) {
    const float l = std::sqrt(x * x + y * y + z * z);
    return l > 0.0f ? bVector3(x / l, y / l, z / l) : bVector3(0.0f, 0.0f, 0.0f);
}
bVector3 Cross(const bVector3 &a, const bVector3 &b) {
    return bVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

} // namespace

void EmitterParticle::SetVariance(bool direction, unsigned int axis, float size, float colour,
                                  float rotation) {
    auto byte = [](float v) { return static_cast<uint32_t>(ClampV(v) * 63.75f) & 0xFFu; };
    mVariance = (direction ? 1u : 0u) | ((axis & 7u) << 1) | (byte(size) << 4) | (byte(colour) << 12) |
                (byte(rotation) << 20);
}

AcidParticleCloud::AcidParticleCloud() {
    std::memset(static_cast<void *>(m_ParticleArray), 0, sizeof(m_ParticleArray));
    Empty(m_BoundingBox);
}

// Old particles stay in the array but are out of reach once the count is 0. Only the pointer is
// kept, so the data must outlive its use here.
void AcidParticleCloud::Reset(EmitterDataAttribWrapper *data) {
    mEmitterData = data;
    m_NumActiveParticles = 0;
    mEmitterTexture = nullptr;
    Empty(m_BoundingBox);
}

// A particle offered to a full cloud is dropped without notice. The data argument is ignored: what
// Reset bound applies to the whole cloud.
void AcidParticleCloud::AddParticle(const EmitterParticle &particle, EmitterDataAttribWrapper *) {
    if (IsFull())
        return;
    m_ParticleArray[m_NumActiveParticles++] = particle;
    Grow(m_BoundingBox, particle.mPosX, particle.mPosY, particle.mPosZ);
}

int AcidParticleCloud::GetEmitterPostProcessingEffect() const {
    return mEmitterData ? mEmitterData->GetAttributes().PostProcessingEffect : 0;
}

// Puts the particle closest to death first. Being stable, the sort keeps particles of equal life
// in order, so ribbon links do not swap between frames.
void AcidParticleCloud::Sort() {
    std::stable_sort(m_ParticleArray, m_ParticleArray + m_NumActiveParticles,
                     [](const EmitterParticle &a, const EmitterParticle &b) { return a.mLife < b.mLife; });
}

// The position is a 16-bit fraction of the whole animation cycle, and the mask makes it loop. With
// side 4, 16 fps and dt 0.25 the step is 16383, so a start at 0 shows frame 16 * 16383 / 65536 =
// 3. A position below 65536 keeps the index below frames.
int AcidParticleCloud::GetAnimatedTextureFrameIndex(int side, int fps, float dt, int position,
                                                    int *newPosition) {
    const int frames = side * side;
    if (frames <= 0) {
        *newPosition = position;
        return 0;
    }
    const int step = static_cast<int>(dt * static_cast<float>(fps) / static_cast<float>(frames) * 65535.0f);
    *newPosition = (position + step) & 0xFFFF;
    return static_cast<int>(static_cast<long long>(frames) * *newPosition / 65536);
}

void AcidParticleCloud::Update(float dt, IAcidForceField *const *fields, int numFields) {
    if (m_NumActiveParticles == 0 || !mEmitterData)
        return;
    // The fields are tested against the box left by the last Update and any AddParticle since, so
    // this must come before Empty. At most eight are kept; further ones are ignored.
    IAcidForceField *kept[8];
    int numKept = 0;
    for (int i = 0; i < numFields && numKept < 8; ++i)
        if (fields[i] && fields[i]->IsWithInField(m_BoundingBox))
            kept[numKept++] = fields[i];
    Empty(m_BoundingBox);
    const EmitterDataValues &d = mEmitterData->GetAttributes();
    // Life counts in 1/1024 s: a dt of 1/64 takes 16 off. The cap keeps the value within 16 bits.
    const uint16_t dl = static_cast<uint16_t>(std::min(dt * 1024.0f, 65535.0f));
    unsigned int out = 0;
    for (unsigned int i = 0; i < m_NumActiveParticles; ++i) {
        // Works on a copy. As out never passes i, writing survivors back cannot overwrite an entry
        // still to be read, and their order is kept.
        EmitterParticle p = m_ParticleArray[i];
        // A particle of no life dies here.
        if (p.mLife <= dl)
            continue;
        if (d.TextureAnimation.AnimType != 0) {
            int position = p.mAnimFrame;
            const int frame = GetAnimatedTextureFrameIndex(d.TextureAnimation.AnimType,
                                                           d.TextureAnimation.FPS, dt, position, &position);
            p.mAnimFrame = static_cast<uint16_t>(position);
            uint32_t s, e;
            AcidEmitter::GetStandardUVs(s, e);
            GetAnimatedUVs(static_cast<EffectParticleAnimation>(d.TextureAnimation.AnimType), frame, &s, &e);
            p.mUVStart = s, p.mUVEnd = e;
        }
        const float t = mEmitterData->AgeFraction(static_cast<float>(p.mLife));
        // Cannot go below zero, as particles with no more than dl left are already gone. A force
        // field may add to it, hence the clamp before it is stored in 16 bits again.
        float life = static_cast<float>(p.mLife - dl);
        bVector3 pos(p.mPosX, p.mPosY, p.mPosZ), vel = p.mVel, acc = p.mAcc;
        int16_t field = p.mForceFieldData;
        for (int f = 0; f < numKept; ++f)
            kept[f]->Apply(mEmitterData, pos, vel, acc, life, field, dt);
        // Movement uses the velocity from before drag and gravity, so those two show in the
        // position from the next frame on.
        const bVector3 u = vel;
        if (d.Drag > 0.0f) {
            const float speed = std::sqrt(vel.x * vel.x + vel.y * vel.y + vel.z * vel.z);
            // The share lost grows with speed: drag 0.5, speed 10 and dt 0.1 give -0.5 and halve
            // the velocity. The limit of -1 lets drag stop a particle but not turn it round.
            const float k = std::max(-dt * d.Drag * speed, -1.0f);
            vel = bVector3(vel.x + vel.x * k, vel.y + vel.y * k, vel.z + vel.z * k);
        }
        vel.z -= d.Gravity * dt;
        pos.x += (u.x + acc.x * dt) * dt;
        pos.y += (u.y + acc.y * dt) * dt;
        pos.z += (u.z + acc.z * dt) * dt;
        // An end speed of 0 means a constant spin, not a slowdown to rest. Going from 90 to 30,
        // half the age gives 60.
        const float speed = d.RotationalVelocityEnd != 0.0f
                                ? d.RotationalVelocity + (d.RotationalVelocityEnd - d.RotationalVelocity) * t
                                : d.RotationalVelocity;
        float degrees = static_cast<float>(p.mAngle) * 360.0f / 65536.0f;
        const float turn = speed * p.GetRotationalVariance() * dt;
        degrees += p.GetRotationDirection() ? -turn : turn;
        // Narrowing to 16 bits wraps the angle at a full turn: -90 degrees becomes -16384, stored
        // as 49152, which reads back as 270.
        p.mAngle = static_cast<uint16_t>(static_cast<int>(degrees * 65536.0f) / 360);
        p.mVel = vel, p.mAcc = acc;
        p.mPosX = pos.x, p.mPosY = pos.y, p.mPosZ = pos.z;
        p.mLife = static_cast<uint16_t>(std::clamp(life, 0.0f, 65535.0f));
        p.mForceFieldData = field;
        m_ParticleArray[out++] = p;
        Grow(m_BoundingBox, pos.x, pos.y, pos.z);
    }
    m_NumActiveParticles = out;
}

void AcidParticleCloud::Render(View *view) {
    if (m_NumActiveParticles == 0 || !mEmitterData)
        return;
    const EmitterDataValues &d = mEmitterData->GetAttributes();
    mEmitterTexture = GetTextureInfo(d.Texture.mEnum, 0, 0);
    if (!mEmitterTexture)
        return;
    bVector4 ambient(1.0f, 1.0f, 1.0f, 1.0f);
    if (SunAndSky *sky = SunAndSky::Get()) {
        ambient = *sky->GetAmbientColour();
        ambient.w = 1.0f;
    }
    if (!PlatStartParticleRender(view, mEmitterTexture, static_cast<int>(m_NumActiveParticles)))
        return;
    const auto constraint = static_cast<EffectParticleConstraint>(d.AxisConstraint);
    bMatrix4 *worldView = view && view->PlatInfo ? view->PlatInfo->WorldViewMatrix : nullptr;
    for (unsigned int i = 0; i < m_NumActiveParticles; ++i) {
        const EmitterParticle &p = m_ParticleArray[i];
        const float t = mEmitterData->AgeFraction(static_cast<float>(p.mLife));
        const float size = mEmitterData->SizeAt(t) * p.GetSizeVariance();
        const bVector4 c = mEmitterData->ColourAt(t);
        const float k = p.GetColorVariance() * 255.0f;
        const uint32_t r = static_cast<uint32_t>(Clamp255(c.x * k * ambient.x, 255));
        const uint32_t g = static_cast<uint32_t>(Clamp255(c.y * k * ambient.y, 255));
        const uint32_t b = static_cast<uint32_t>(Clamp255(c.z * k * ambient.z, 255));
        // Full opacity is 127 here: 1.0 gives 127.5, cut to 127. The clamps also stop a large
        // colour variance from spilling into the next byte of the packed colour.
        const uint32_t a = static_cast<uint32_t>(Clamp255(c.w * k * 0.5f, 127));
        const uint32_t colour = a << 24 | b << 16 | g << 8 | r;
        bVector4 right, up;
        unsigned short angle = p.mAngle;
        unsigned int flags = 0;
        // If no basis is found, flags stays 0 and the particle is sent unconstrained, with null
        // axes.
        if (constraint != CONSTRAIN_PARTICLE_NONE &&
            GetConstraintBasis(constraint, right, up, angle, worldView)) {
            const float h = size * 0.5f;
            right = bVector4(right.x * h, right.y * h, right.z * h, 0.0f);
            up = bVector4(up.x * h, up.y * h, up.z * h, 0.0f);
            flags = kParticleAxisConstrained;
        }
        PlatAddParticle(&p, nullptr, nullptr, flags, flags ? &right : nullptr, flags ? &up : nullptr, size,
                        colour);
    }
    PlatEndParticleRender();
}

// The result is at right angles to both the link and the line of sight, which turns the ribbon to
// the camera. The last particle uses the link before it. Coincident neighbours give the zero
// vector and pinch the ribbon to no width there. The index must be below m_NumActiveParticles.
bVector3 AcidParticleCloud::GetLinkedParticleUpVector(View *view, unsigned int index) const {
    const EmitterParticle &p = m_ParticleArray[index];
    bVector3 eye(0.0f, 0.0f, 0.0f);
    if (Camera *camera = view ? view->GetCamera() : nullptr)
        eye = *camera->GetPosition();
    const bVector3 toCamera = Normal(p.mPosX - eye.x, p.mPosY - eye.y, p.mPosZ - eye.z);
    bVector3 dir;
    if (index + 1 < m_NumActiveParticles) {
        const EmitterParticle &n = m_ParticleArray[index + 1];
        dir = Normal(n.mPosX - p.mPosX, n.mPosY - p.mPosY, n.mPosZ - p.mPosZ);
    } else if (index > 0) {
        const EmitterParticle &q = m_ParticleArray[index - 1];
        dir = Normal(p.mPosX - q.mPosX, p.mPosY - q.mPosY, p.mPosZ - q.mPosZ);
    } else {
        dir = bVector3(0.0f, 0.0f, 0.0f);
    }
    const bVector3 c = Cross(dir, toCamera);
    return Normal(c.x, c.y, c.z);
}

void AcidParticleCloud::RenderLinked(View *view) {
    if (m_NumActiveParticles < 2 || !mEmitterData)
        return;
    // Array neighbours become ribbon neighbours, so the order must be settled before any vertex is
    // made.
    Sort();
    const EmitterDataValues &d = mEmitterData->GetAttributes();
    mEmitterTexture = GetTextureInfo(d.Texture.mEnum, 0, 0);
    const unsigned int n = m_NumActiveParticles;
    unsigned int first = 0;
    for (;;) {
        // Strips of up to 48 particles share one at each joint, or the ribbon would have gaps. For
        // 100 particles they cover 0-47, 47-94 and 94-99.
        const unsigned int count = std::min(48u, n - first);
        if (exBeginStrip(mEmitterTexture, static_cast<int>(2 * count), nullptr)) {
            for (unsigned int j = 0; j < count; ++j) {
                const unsigned int i = first + j;
                const EmitterParticle &p = m_ParticleArray[i];
                const float t = mEmitterData->AgeFraction(static_cast<float>(p.mLife));
                const bVector4 c = mEmitterData->ColourAt(t);
                const float k = p.GetColorVariance() * 255.0f;
                const uint32_t r = static_cast<uint32_t>(Clamp255(c.x * k, 255));
                const uint32_t g = static_cast<uint32_t>(Clamp255(c.y * k, 255));
                const uint32_t b = static_cast<uint32_t>(Clamp255(c.z * k, 255));
                // Tests the place in the whole ribbon, not in the strip, so only its two ends fade
                // out and the joints stay visible.
                const uint32_t a =
                    (i == 0 || i + 1 == n) ? 0u : static_cast<uint32_t>(Clamp255(c.w * k * 0.5f, 127));
                const uint32_t colour = a << 24 | b << 16 | g << 8 | r;
                const float w = mEmitterData->SizeAt(t) * p.GetSizeVariance();
                const bVector3 up = GetLinkedParticleUpVector(view, i);
                const float u = static_cast<float>(j & 1);
                exAddVertex(bVector3(p.mPosX + up.x * w, p.mPosY + up.y * w, p.mPosZ + up.z * w));
                exAddUV(u, 0.0f);
                exAddColour(colour);
                exAddVertex(bVector3(p.mPosX - up.x * w, p.mPosY - up.y * w, p.mPosZ - up.z * w));
                exAddUV(u, 1.0f);
                exAddColour(colour);
            }
            exEndStrip(view);
        }
        if (first + count >= n)
            break;
        first += count - 1;
    }
}

void AcidParticleCloud::RenderGeometry(View *view) {
    if (m_NumActiveParticles == 0 || !mEmitterData || !gEmitterSystem)
        return;
    const EmitterDataValues &d = mEmitterData->GetAttributes();
    eModel *model = gEmitterSystem->GetGeometry(d.GeometryEmission.mIndex, d.GeometryEmission.mEnum);
    if (!model)
        return;
    // Drawn unlit: the particle light context is not built.
    for (unsigned int i = 0; i < m_NumActiveParticles; ++i) {
        const EmitterParticle &p = m_ParticleArray[i];
        auto *m = static_cast<bMatrix4 *>(FrameMalloc(sizeof(bMatrix4)));
        if (!m)
            return; // FrameMalloc records the failure
        const float t = mEmitterData->AgeFraction(static_cast<float>(p.mLife));
        eCreateAxisRotationMatrix(m, ROTATIONAL_AXIS[p.GetRotationAxis()], p.mAngle);
        const float s = mEmitterData->SizeAt(t) * p.GetSizeVariance();
        // Scales the three axis rows only. The position is written afterwards, so size never
        // shifts the particle.
        for (bVector4 *row : {&m->v0, &m->v1, &m->v2})
            *row = bVector4(row->x * s, row->y * s, row->z * s, row->w);
        m->v3 = bVector4(p.mPosX, p.mPosY, p.mPosZ, 1.0f);
        view->Render(model, m, nullptr, 0, nullptr, nullptr, nullptr);
    }
}
