/*
 * Loads groups of animated scenery from chunks and moves their nodes on each update. The loader
 * expects a section's header chunk first and its tree chunks after it; a tree is checked,
 * assembled and, unless it belongs to the library, made into a WorldAnim in the pool
 * g_WorldAnimTrees. Library trees stay in an array from which later trees take nodes and key
 * frames. UpdateWorldAnims drives the pooled groups, whose nodes follow key frames timed by one
 * shared controller, or an animator of their own. Groups point into the loaded chunks instead of
 * copying them. InitWorldAnims has to run before loading, because a group that gets no controller
 * is refused.
 */
#include "Animation/WorldAnim.hpp"

#include "Animation/AnimDriverManager.hpp"
#include "Lumivex/eMathE.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSlotPool.hpp"
#include "World/SpaceNode.hpp"
#include "World/WorldModel.hpp"

#include <cmath>
#include <cstring>

WorldAnimTreePool g_WorldAnimTrees;
// Nonzero makes both the loader and the unloader return at once.
int AnimCfg_DisableWorldAnimations = 0;

namespace {

SlotPool *gWorldAnimCtrlSlotPool = nullptr;

// The section being loaded, and the library's trees.
const BBGAnimHeader *gCurrentHeader = nullptr;
// Trees accepted since the last header; for a library section it is also the next free index in
// g_LibAnimTreeArray.
int gTreeCounter = 0;
const BBGAnimHeader *gLibraryHeader = nullptr;
// Has gNumLibTrees entries; the two are set and cleared together.
SWorldAnimTree *g_LibAnimTreeArray = nullptr;
int gNumLibTrees = 0;
// A tree is assembled here, then copied into its group.
SWorldAnimTree gStaticTree;

constexpr int kMaxLibraryTrees = 256;
// Sweeps longer than this many frames (about a minute) are not tabled.
constexpr int kMaxSwingFrames = 1024;

bool IsLibrarySection(uint32_t section) {
    // Sections 2400 to 2499 qualify: 2401 / 100 is 24, and 24 + 64 is 88, the code of 'X'.
    return section / 100 + 64 == 'X';
}

void Refuse(const char *what, uint32_t section, const char *why) {
    const char *file = GetCurrentChunkFileName();
    bReleasePrintf("WorldAnimLoader: %s of section %u in \"%s\" refused: %s\n", what, section,
                   file ? file : "(no file)", why);
}

// Only the low 16 bits of an angle count: a value past an int's range
// (a file's speed may be anything) keeps those bits, one that is no number
// counts as 0.
int LowBitsOf(float v) {
    if (!std::isfinite(v))
        return 0;
    double d = v;
    // Casting a value outside int's range is undefined, so the remainder is taken first:
    // 2147483904 becomes 256, its low 16 bits.
    if (d >= 2147483648.0 || d < -2147483648.0)
        d = std::fmod(d, 65536.0);
    return static_cast<int>(d);
}

float To16(float degrees) {
    // A full circle is 65536 units, folded into a signed 16-bit value: 90 degrees gives 16384,
    // while 270 degrees gives 49152, which folds to -16384, the same angle turned the other way.
    return static_cast<float>(static_cast<int16_t>(LowBitsOf(degrees * 65536.0f / 360.0f)));
}

void Identity(bMatrix4 *m) {
    m->v0 = bVector4(1, 0, 0, 0);
    m->v1 = bVector4(0, 1, 0, 0);
    m->v2 = bVector4(0, 0, 1, 0);
    m->v3 = bVector4(0, 0, 0, 1);
}

unsigned short Angle(float a) {
    // A negative angle wraps to its positive equal: -16384 becomes 49152.
    return static_cast<unsigned short>(LowBitsOf(a) & 0xFFFF);
}

// m = Rx Ry Rz m, each rotation left out when its angle is 0.
void Rotate(bMatrix4 &m, const float angles[3]) {
    bMatrix4 r;
    Identity(&r);
    if (angles[0] != 0.0f)
        eRotateX(&r, &r, Angle(angles[0]));
    if (angles[1] != 0.0f)
        eRotateY(&r, &r, Angle(angles[1]));
    if (angles[2] != 0.0f)
        eRotateZ(&r, &r, Angle(angles[2]));
    eMulMatrix(&m, &r, &m);
}

void FromNode(bMatrix4 *m, const WorldAnimRTNode *node) {
    std::memcpy(m, node->instance_matrix, sizeof(*m));
}

float Random(float range, uint32_t *state) {
    // A range of zero or less gives 0 without drawing a number, so the state stays as it was.
    return range > 0.0f ? bRandom(range, state) : 0.0f;
}

} // namespace

// ---- controllers ----

void InitWorldAnimCtrls() {
    if (gWorldAnimCtrlSlotPool)
        return;
    gWorldAnimCtrlSlotPool = bNewSlotPool(static_cast<int>(sizeof(WorldAnimCtrl)), WorldAnimCtrl::kPoolSize,
                                          "WorldAnimCtrl_SlootPol", 0);
    if (gWorldAnimCtrlSlotPool)
        gWorldAnimCtrlSlotPool->ClearFlags(SLOTPOOL_FLAG_OVERFLOW_IF_FULL);
}

void *WorldAnimCtrl::operator new(std::size_t) noexcept {
    // Being noexcept, a null return here makes the whole new expression null and skips the
    // constructor. LoadTree relies on that to notice a group without a controller.
    return gWorldAnimCtrlSlotPool ? bOMalloc(gWorldAnimCtrlSlotPool) : nullptr;
}

void WorldAnimCtrl::operator delete(void *p, std::size_t) {
    if (p && gWorldAnimCtrlSlotPool)
        bFree(gWorldAnimCtrlSlotPool, p);
}

// Moves the group's frame position on by dt. Of the flags, 8 runs forward, 16 runs back and forth,
// and 32 makes a forward run loop. True is returned only when a forward run without the loop flag
// passes the end.
bool WorldAnimCtrl::AdvanceAnimTime(float dt) {
    if (PlayState != 1)
        return false;
    const float step = dt * m_timeScale * m_f_speed_modifier * WorldAnimUpdateFPS;
    const float end = m_animLength;
    // Leaves exactly one of the two modes set: 8 is the default when neither is, and 8 wins when
    // both are.
    if (!(m_flags & (8 | 16)))
        m_flags |= 8;
    else if ((m_flags & 8) && (m_flags & 16))
        m_flags &= ~16u;
    if (m_flags & 8) {
        m_fframe += step;
        if (m_fframe > end) {
            if (m_flags & 32) {
                // With an end of 30, frame 31.5 wraps to 1.5. A step longer than the whole run
                // needs the remainder as well: 70 becomes 40, then 10. A length of zero gives
                // frame 0.
                m_fframe -= m_animLength;
                if (m_fframe > end || m_fframe < 0.0f)
                    m_fframe = end > 0.0f ? std::fmod(m_fframe, end) : 0.0f;
            } else {
                m_fframe = 2.0f * end - m_fframe;
                if (m_fframe < 0.0f)
                    m_fframe = 0.0f;
                return true;
            }
        }
    } else if (PlayDirection == 0) {
        m_fframe += step;
        if (m_fframe > end) {
            // The overshoot is reflected, so no time is lost at the turn: with an end of 30, frame
            // 32 becomes 28 and then runs down.
            PlayDirection = 1;
            m_fframe = 2.0f * end - m_fframe;
            if (m_fframe < 0.0f)
                m_fframe = 0.0f;
        }
    } else {
        m_fframe -= step;
        if (m_fframe < 0.0f) {
            PlayDirection = 0;
            // The same reflection at the start: -2 becomes 2, held to the end in case the step was
            // longer than the run.
            m_fframe = -m_fframe;
            if (m_fframe > end)
                m_fframe = end;
        }
    }
    return false;
}

// ---- procedural animators ----

void ProcRotate::Update(bMatrix4 &m, float dt) {
    for (int i = 0; i < 3; ++i) {
        // Angles are kept within one circle either way. A single correction is enough as long as
        // one step is shorter than a full circle.
        m_vCurrentPos[i] += m_vSpeed[i] * dt;
        if (m_vCurrentPos[i] >= m_FullCircleAngle)
            m_vCurrentPos[i] -= m_FullCircleAngle;
        else if (m_vCurrentPos[i] <= -m_FullCircleAngle)
            m_vCurrentPos[i] += m_FullCircleAngle;
    }
    Rotate(m, m_vCurrentPos);
}

void ProcSwing::Update(bMatrix4 &m, float dt) {
    if (m_Pausing > 0.0f) {
        m_Pausing -= dt;
    } else if (m_nFrames > 0 && m_OffsetAngle) {
        // The table holds one sweep, half a sine wave from rest out to the peak and back. Each
        // finished sweep flips the sign, so two sweeps swing to both sides. During a pause this
        // branch is skipped and the last angles are applied again.
        m_SweepCycle += dt;
        int f = static_cast<int>(m_SweepCycle * WorldAnimUpdateFPS);
        if (f >= m_nFrames) {
            f -= m_nFrames;
            m_SweepCycle = 0.0f;
            m_Direction = -m_Direction;
            m_PausedThisSweep = false;
        }
        // A step longer than two sweeps would still index past the table after the one subtraction
        // above.
        if (f >= m_nFrames)
            f = m_nFrames - 1;
        // Once a sweep, at its farthest point.
        if (f == m_nFrames / 2 && !m_PausedThisSweep) {
            m_Pausing = m_Pause;
            m_PausedThisSweep = true;
        }
        for (int i = 0; i < 3; ++i)
            m_vCurrentPos[i] = m_Direction > 0 ? m_OffsetAngle[f][i] : -m_OffsetAngle[f][i];
    }
    Rotate(m, m_vCurrentPos);
}

void ProcBounce::Update(bMatrix4 &m, float dt) {
    if (m_Pausing > 0.0f) {
        m_Pausing -= dt;
    } else {
        const float d = static_cast<float>(m_Direction);
        for (int i = 0; i < 3; ++i)
            m_vCurrentPos[i] += d * m_vSpeed[i] * dt;
        // m_sPos measures the way travelled along the path, from 0 to m_Range. It stays in step
        // with the position because m_speed is the length of m_vSpeed.
        m_sPos += d * m_speed * dt;
        if (m_sPos >= m_Range) {
            // The direction is set, not flipped, so a node still beyond the end after a short step
            // back keeps heading inward.
            m_Direction = -1;
            m_Pausing = m_Pause;
        } else if (m_sPos <= 0.0f) {
            m_Direction = 1;
            m_Pausing = m_Pause;
        }
    }
    // Only the translation is replaced; the rotation stays as the caller passed it.
    m.v3.x = m_vCurrentPos[0];
    m.v3.y = m_vCurrentPos[1];
    m.v3.z = m_vCurrentPos[2];
}

// ---- a node's prop side ----

bool WorldAnimNodeInterface::GetPropPose(UMath::Matrix4 *transform, UMath::Vector3 *linearVelocity,
                                         UMath::Vector3 *angularVelocity) {
    SpaceNode *node = mWorldAnim->mSpaceNodes[mNode];
    if (!node)
        return false;
    const bMatrix4 &w = node->GetWorldMatrix();
    if (transform) {
        const bVector4 &r0 = w.v0, &r1 = w.v1, &r2 = w.v2, &r3 = w.v3;
        // A vector (x, y, z) becomes (-y, z, x), so (1, 2, 3) turns into (-2, 3, 1). The rows
        // change places by the same rule: the new first row is the old y row, converted and
        // negated, the second is the old z row and the third the old x row. The velocities below
        // need only the change of components.
        transform->v0 = UMath::Vector4(r1.y, -r1.z, -r1.x, r1.w);
        transform->v1 = UMath::Vector4(-r2.y, r2.z, r2.x, r2.w);
        transform->v2 = UMath::Vector4(-r0.y, r0.z, r0.x, r0.w);
        transform->v3 = UMath::Vector4(-r3.y, r3.z, r3.x, r3.w);
    }
    const bVector3 &v = node->WorldVelocity, &a = node->WorldAngularVelocity;
    if (linearVelocity)
        *linearVelocity = UMath::Vector3(-v.y, v.z, v.x);
    if (angularVelocity)
        *angularVelocity = UMath::Vector3(-a.y, a.z, a.x);
    return true;
}

void WorldAnimNodeInterface::SetPropState(State state, bool on) {
    if (state == STATE_VISIBLE) {
        if (WorldModel *m = mWorldAnim->mWorldModels[mNode])
            m->SetEnabledFlag(on);
    } else if (state == STATE_PAUSED) {
        // The controller is shared, so pausing through one node stops the whole group, whereas
        // visibility above concerns this node alone.
        if (on)
            mWorldAnim->Pause();
        else
            mWorldAnim->Play();
    }
}

bool WorldAnimNodeInterface::GetPropState(State state) {
    if (state == STATE_VISIBLE) {
        WorldModel *m = mWorldAnim->mWorldModels[mNode];
        return m && m->IsEnabled();
    }
    // A group without a controller counts as paused, since Update skips it.
    if (state == STATE_PAUSED)
        return !mWorldAnim->m_pAnimCtrl || mWorldAnim->m_pAnimCtrl->PlayState != 1;
    return false;
}

// ---- groups ----

WorldAnim::WorldAnim(int numNodes) : mNumNodes(numNodes < MAX_NUM_NODES ? numNodes : MAX_NUM_NODES) {
    Next = Prev = this;
    // Null when the controller pool is missing or gives no slot; the other methods test for it.
    m_pAnimCtrl = new WorldAnimCtrl;
}

WorldAnim::~WorldAnim() {
    for (int i = 0; i < mNumNodes; ++i) {
        // The prop was given mInterfaces[i] as its animator, so it has to let go before that
        // object is deleted below.
        if (mProps[i])
            mProps[i]->ReleaseAnimator();
        mProps[i] = nullptr;
        delete mWorldModels[i];
        mWorldModels[i] = nullptr;
        if (mSpaceNodes[i])
            DeleteSpaceNode(mSpaceNodes[i]);
        mSpaceNodes[i] = nullptr;
        delete mInterfaces[i];
        mInterfaces[i] = nullptr;
        delete m_ProcAnim[i].m_pAnimObj;
        m_ProcAnim[i].m_pAnimObj = nullptr;
    }
    delete m_pAnimCtrl;
    m_pAnimCtrl = nullptr;
}

// Creates the space nodes, models, prop links and animators for the nodes already stored in
// mNodes, then starts the group. A node that is missing or gets no space node is skipped and
// leaves its slots empty.
void WorldAnim::Init(uint32_t seed) {
    for (int i = 0; i < mNumNodes; ++i) {
        const WorldAnimRTNode *n = mNodes[i].mNode;
        if (!n)
            continue;
        // 0xFF means no parent. A parent needs a lower index, because its space node must have
        // been created earlier in this loop.
        SpaceNode *parent =
            n->parent_index != 0xFF && n->parent_index < i ? mSpaceNodes[n->parent_index] : nullptr;
        SpaceNode *node = CreateSpaceNode(parent);
        mSpaceNodes[i] = node;
        if (!node)
            continue;
        bMatrix4 local;
        FromNode(&local, n);
        node->SetLocalMatrix(local);
        unsigned int lods[4] = {n->lod_hash[0], n->lod_hash[1], n->lod_hash[2], n->lod_hash[3]};
        WorldModel *model = new WorldModel(node, lods, false, false);
        mWorldModels[i] = model;
        if (model) {
            // The default level is applied only if the model really has that level of detail.
            if (n->DefaultLodLevel < 4 && model->m_pModel[n->DefaultLodLevel])
                model->SetDefaultLod(static_cast<int>(n->DefaultLodLevel));
            model->SetSeneryGUID(n->SceneryGUID);
            model->RetrieveVertPcaIndicesFromInstance();
        }
        node->NameHash = n->lod_hash[0];
        // Must exist before SetAnimator, which hands it to the prop. Nodes without a smackable id
        // get one too, but it is not registered.
        mInterfaces[i] = new WorldAnimNodeInterface(this, n->MeshNameHash, i);
        if (n->smackable_id && mInterfaces[i])
            mProps[i] = Props::SetAnimator(n->smackable_id, mInterfaces[i]);

        // Every node draws from a state of its own: seed 10 and node 2 start from 83. A group has
        // at most 8 nodes, so neighbouring seeds do not overlap.
        uint32_t state = seed * 8u + static_cast<uint32_t>(i) + 1u;
        // For the rotating and swinging types only; a bounce moves by distance and reads the raw
        // speeds.
        const float speed16[3] = {To16(n->RotateSpeedX), To16(n->RotateSpeedY), To16(n->RotateSpeedZ)};
        m_ProcAnim[i].m_AnimType = n->AnimType;
        switch (n->AnimType) {
        case WORLDANIM_KEYFRAMES:
            if (m_pAnimCtrl) {
                // All key-frame nodes write to the one controller, so the last of them decides
                // length and time scale, while the flags add up.
                m_pAnimCtrl->m_animLength = static_cast<float>(n->mNumKeys);
                // The low four bits count fifteenths: 0x18 gives 1 + 8/15, about 1.53, and 0x1F
                // gives 2.
                m_pAnimCtrl->m_timeScale =
                    static_cast<float>(n->speed >> 4) + static_cast<float>(n->speed & 15) * 0.06666667f;
                // The top bit turns on looping; the next one picks back and forth instead of
                // forward.
                if (n->length_delays_style_and_type & 0x80000000u)
                    m_pAnimCtrl->m_flags |= 32;
                m_pAnimCtrl->m_flags |= (n->length_delays_style_and_type & 0x40000000u) ? 16 : 8;
            }
            break;
        case WORLDANIM_ROTATE: {
            ProcRotate *r = new ProcRotate;
            if (r)
                for (int k = 0; k < 3; ++k)
                    r->m_vSpeed[k] = speed16[k];
            m_ProcAnim[i].m_pAnimObj = r;
            break;
        }
        case WORLDANIM_SWING: {
            ProcSwing *s = new ProcSwing;
            m_ProcAnim[i].m_pAnimObj = s;
            if (!s)
                break;
            for (int k = 0; k < 3; ++k)
                s->m_vSpeed[k] = speed16[k];
            s->m_Variance = n->Variance;
            // Milliseconds to seconds: 500 becomes 0.5.
            s->m_Pause = static_cast<float>(n->Pause) * 0.001f;
            const float r = To16(std::fabs(n->Range));
            s->m_speed =
                std::sqrt(speed16[0] * speed16[0] + speed16[1] * speed16[1] + speed16[2] * speed16[2]);
            s->m_Range = 2.0f * r;
            // A swing of no speed stands still.
            if (s->m_speed <= 0.0f)
                break;
            // Seconds for one sweep. A Range of 30 degrees at 60 degrees a second around one axis
            // gives 10922 units for both m_Range and m_speed, so T is 1 and the table peaks at
            // 10922 units, about 60 degrees from rest.
            const float T = s->m_Range / s->m_speed;
            const float frames = std::round(T * WorldAnimUpdateFPS);
            // Checked as a float before the cast, so a huge count cannot overflow an int. With 0
            // frames no table is made and Update leaves the angles alone.
            s->m_nFrames = frames > 0.0f && frames <= kMaxSwingFrames ? static_cast<int>(frames) : 0;
            if (s->m_nFrames > 0) {
                s->m_OffsetAngle = new float[s->m_nFrames][3];
                if (!s->m_OffsetAngle) {
                    s->m_nFrames = 0;
                    break;
                }
                for (int k = 0; k < s->m_nFrames; ++k) {
                    const float radians =
                        3.14159265f * static_cast<float>(k) / static_cast<float>(s->m_nFrames);
                    // Half a turn is 32768 units. Frame 0 gives 0, the middle frame of an even
                    // count gives the peak, and the last one stops just short of the return to
                    // rest.
                    const float sine =
                        bSin(static_cast<bAngle>(static_cast<int>(radians * 65536.0f / 6.2831853f)));
                    for (int a = 0; a < 3; ++a)
                        s->m_OffsetAngle[k][a] = speed16[a] * T * sine;
                }
                // Starts somewhere in the first half of a sweep and on a random side, so that
                // equal swings do not move in step.
                s->m_SweepCycle = Random(0.5f, &state) * T;
                s->m_Direction = Random(1.0f, &state) < 0.5f ? 1 : -1;
            }
            s->m_Pausing = 0.0f;
            break;
        }
        case WORLDANIM_BOUNCE: {
            ProcBounce *b = new ProcBounce;
            m_ProcAnim[i].m_pAnimObj = b;
            if (!b)
                break;
            // Plain distances a second along each axis, not angles.
            b->m_vSpeed[0] = n->RotateSpeedX;
            b->m_vSpeed[1] = n->RotateSpeedY;
            b->m_vSpeed[2] = n->RotateSpeedZ;
            for (int k = 0; k < 3; ++k)
                b->m_vCurrentPos[k] = b->m_vStartPos[k] = n->instance_matrix[3][k];
            b->m_Range = n->Range;
            b->m_Variance = n->Variance;
            b->m_Pause = static_cast<float>(n->Pause) * 0.001f;
            b->m_speed = std::sqrt(b->m_vSpeed[0] * b->m_vSpeed[0] + b->m_vSpeed[1] * b->m_vSpeed[1] +
                                   b->m_vSpeed[2] * b->m_vSpeed[2]);
            // Variance is a percentage of the path: 50 with a Range of 4 starts the node up to 2
            // along it.
            b->m_sPos = Random(static_cast<float>(b->m_Variance) * 0.01f, &state) * b->m_Range;
            // Moves the position by the same way as m_sPos: a speed of (3, 0, 4) has length 5, so
            // an m_sPos of 2 adds (1.2, 0, 1.6). A zero speed would divide by zero.
            if (b->m_speed > 0.0f)
                for (int k = 0; k < 3; ++k)
                    b->m_vCurrentPos[k] += b->m_vSpeed[k] * (b->m_sPos / b->m_speed);
            b->m_Direction = Random(1.0f, &state) < 0.5f ? 1 : -1;
            b->m_Pausing = 0.0f;
            break;
        }
        default:
            break;
        }
    }
    Show();
    Play();
}

void WorldAnim::Play() {
    if (m_pAnimCtrl)
        m_pAnimCtrl->PlayState = 1;
}

void WorldAnim::Pause() {
    // Pausing also enables every model again, so a node hidden through its prop state becomes
    // visible.
    Show();
    if (m_pAnimCtrl)
        m_pAnimCtrl->PlayState = 2;
}

void WorldAnim::Show() {
    for (int i = 0; i < mNumNodes; ++i)
        if (mWorldModels[i])
            mWorldModels[i]->SetEnabledFlag(true);
}

void WorldAnim::Update(float dt) {
    if (!m_pAnimCtrl || m_pAnimCtrl->PlayState != 1)
        return;
    m_pAnimCtrl->m_f_speed_modifier = 1.0f;
    int f = 0;
    float u = 0.0f;
    // Only node 0 can drive the clock. If it has no keys, the frame stays 0 and key-frame nodes
    // hold their first key, while the animators below still run.
    if (mNodes[0].mNode && mNodes[0].mKeys && mNodes[0].mNode->mNumKeys > 0) {
        m_pAnimCtrl->AdvanceAnimTime(dt);
        f = static_cast<int>(m_pAnimCtrl->m_fframe);
        u = m_pAnimCtrl->m_fframe - static_cast<float>(f);
    }
    for (int i = 0; i < mNumNodes; ++i) {
        const WorldAnimRTNode *n = mNodes[i].mNode;
        SpaceNode *node = mSpaceNodes[i];
        if (!n || !node)
            continue;
        bMatrix4 m;
        if (n->AnimType == WORLDANIM_KEYFRAMES) {
            const bMatrix4 *keys = mNodes[i].mKeys;
            if (keys && n->mNumKeys > 0) {
                // The controller's length equals a key count, so the frame can reach that count
                // exactly and has to wrap: frame 30 of 30 keys shows key 0. Nodes with fewer keys
                // wrap earlier.
                const int k = f % n->mNumKeys;
                m = keys[k];
                // Only the position is blended; rotation is taken from key k. With u at 0.25, x
                // values 4 and 8 give 5. The last key has no next one to blend with and is used as
                // it is.
                if (k != n->mNumKeys - 1) {
                    const bVector4 &a = keys[k].v3, &b = keys[k + 1].v3;
                    m.v3.x = a.x * (1.0f - u) + b.x * u;
                    m.v3.y = a.y * (1.0f - u) + b.y * u;
                    m.v3.z = a.z * (1.0f - u) + b.z * u;
                }
            } else {
                FromNode(&m, n);
            }
        } else if (n->AnimType >= WORLDANIM_ROTATE && n->AnimType <= WORLDANIM_BOUNCE) {
            // Starting from the stored matrix each time keeps the motion from piling up: the
            // animators hold the total angle or position themselves.
            FromNode(&m, n);
            if (m_ProcAnim[i].m_pAnimObj)
                m_ProcAnim[i].m_pAnimObj->Update(m, dt);
        } else {
            // A node of another type keeps the matrix Init gave it.
            continue;
        }
        node->SetLocalMatrix(m);
    }
}

// ---- the pool ----

namespace {

// The slot must be occupied, or the count would fall below the number of groups.
void DestroyGroup(int slot) {
    delete g_WorldAnimTrees.g_WorldAnimTrees[slot];
    g_WorldAnimTrees.g_WorldAnimTrees[slot] = nullptr;
    --g_WorldAnimTrees.NumAnimTrees;
}

} // namespace

void InitWorldAnims() {
    for (int i = 0; i < kNumWorldAnimTrees; ++i) {
        delete g_WorldAnimTrees.g_WorldAnimTrees[i];
        g_WorldAnimTrees.g_WorldAnimTrees[i] = nullptr;
    }
    g_WorldAnimTrees.NumAnimTrees = 0;
    InitWorldAnimCtrls();
}

void UpdateWorldAnims(float dt) {
    int found = 0;
    // Slots may have gaps, so the scan ends once as many groups have been met as NumAnimTrees
    // says. With groups in slots 0 and 5 it stops after slot 5. A count that is too low would
    // leave groups unmoved.
    for (int i = 0; i < kNumWorldAnimTrees && found < g_WorldAnimTrees.NumAnimTrees; ++i)
        if (WorldAnim *a = g_WorldAnimTrees.g_WorldAnimTrees[i]) {
            ++found;
            a->Update(dt);
        }
}

void DeInitWorldAnims() {
    CAnimDriverManager::Remove();
}

void VerifyWorldAnimCtrls() {}

// ---- the loader ----

namespace {

// The chunk after `chunk` when it lies inside the chunks being loaded.
bChunk *Following(bChunk *chunk, const char *end) {
    const char *here = reinterpret_cast<const char *>(chunk);
    // The size is compared with the bytes left after the 8-byte header before it is added to the
    // pointer: with 100 bytes left, up to 92 pass.
    if (!end || chunk->GetSize() < 0 || chunk->GetSize() > end - here - 8)
        return nullptr;
    const char *next = here + 8 + chunk->GetSize();
    if (end - next < 8 || !bChunkIsAligned(next, 4))
        return nullptr;
    bChunk *c = reinterpret_cast<bChunk *>(const_cast<char *>(next));
    // The next chunk's own body must fit too, so a caller may read the whole of what is returned.
    if (c->GetSize() < 0 || c->GetSize() > end - next - 8)
        return nullptr;
    return c;
}

// Reads a tree in three stages: collect its nodes and keys from the chunks that follow, fill in
// what comes from the library or a parent, then check the result and build a group. Library trees
// stop after the first stage. A refusal at any point creates no group.
void LoadTree(bChunk *chunk) {
    const uint32_t section = gCurrentHeader ? gCurrentHeader->mSectionNumber : 0;
    if (!gCurrentHeader) {
        Refuse("a tree", 0, "it comes before its section's header");
        return;
    }
    if (chunk->GetAlignedSize(16) < 4) {
        Refuse("a tree", section, "its chunk is shorter than its node count");
        return;
    }
    int32_t count;
    std::memcpy(&count, chunk->GetAlignedData(16), 4);
    if (count < 0 || count > MAX_NUM_NODES) {
        Refuse("a tree", section, "it has more than 8 nodes");
        return;
    }
    const bool library = IsLibrarySection(section);
    SWorldAnimTree *tree = &gStaticTree;
    if (library) {
        if (!g_LibAnimTreeArray || gTreeCounter >= gNumLibTrees) {
            Refuse("a tree", section, "the library has no room for it");
            return;
        }
        // Library trees are filled in place, as they have to outlast this call; the others use the
        // scratch tree.
        tree = &g_LibAnimTreeArray[gTreeCounter];
    }
    ++gTreeCounter;
    *tree = SWorldAnimTree();
    const char *end = static_cast<const char *>(GetCurrentChunksEnd());
    // Expected order: the tree chunk, then for each node its node chunk, directly followed by a
    // key chunk if it has keys of its own.
    bChunk *at = chunk;
    for (int i = 0; i < count; ++i) {
        at = Following(at, end);
        if (!at) {
            Refuse("a tree", section, "its nodes run past the chunks loaded with it");
            *tree = SWorldAnimTree();
            return;
        }
        if (at->GetID() != BCHUNK_WORLD_ANIM_NODE)
            continue; // that node stays empty
        if (at->GetAlignedSize(16) < static_cast<int>(sizeof(WorldAnimRTNode))) {
            Refuse("a tree", section, "a node chunk is shorter than 144 bytes");
            *tree = SWorldAnimTree();
            return;
        }
        WorldAnimRTNode *node = reinterpret_cast<WorldAnimRTNode *>(at->GetAlignedData(16));
        // Points into the loaded chunk, so the speeds and style written in the second stage change
        // the chunk's data itself.
        tree->m_NodePtrArray[i] = node;
        if (node->mNumKeys != 0 &&
            !(node->Properties & (WORLDANIM_PROP_LIBRARY_INSTANCE | WORLDANIM_PROP_PARENT_ANIMATION))) {
            bChunk *keys = Following(at, end);
            // Dividing the size instead of multiplying the count keeps a huge count from
            // overflowing. A matrix takes 64 bytes, so 10 keys need 640.
            if (node->mNumKeys < 0 || !keys || keys->GetID() != BCHUNK_WORLD_ANIM_KEYS ||
                keys->GetAlignedSize(16) / static_cast<int>(sizeof(bMatrix4)) < node->mNumKeys) {
                Refuse("a tree", section, "a node's key frames are missing or shorter than its key count");
                *tree = SWorldAnimTree();
                return;
            }
            tree->m_pKeyArray[i] = reinterpret_cast<const bMatrix4 *>(keys->GetAlignedData(16));
            // Steps over the keys, so the next round looks for a node after them.
            at = keys;
        }
    }
    tree->m_NumOfNodes = count;
    if (library)
        return;

    int total = count;
    // Runs to count, not total, so nodes added from the library are not expanded in turn.
    for (int i = 0; i < count; ++i) {
        WorldAnimRTNode *n = tree->m_NodePtrArray[i];
        if (!n)
            continue;
        if ((n->Properties & WORLDANIM_PROP_LIBRARY_INSTANCE) && g_LibAnimTreeArray) {
            for (int t = 0; t < gNumLibTrees; ++t) {
                SWorldAnimTree &lib = g_LibAnimTreeArray[t];
                const WorldAnimRTNode *root = lib.m_NodePtrArray[0];
                // A library tree is found by its root's name, which may match either of the node's
                // first two model hashes; the first match wins.
                if (!root || (root->MeshNameHash != n->lod_hash[0] && root->MeshNameHash != n->lod_hash[1]))
                    continue;
                n->RotateSpeedX = root->RotateSpeedX;
                n->RotateSpeedY = root->RotateSpeedY;
                n->RotateSpeedZ = root->RotateSpeedZ;
                n->length_delays_style_and_type = root->length_delays_style_and_type;
                // The root stands for the node itself, so copying begins with its children. A tree
                // of 2 nodes that uses a library tree of 4 gets them at 2, 3 and 4, for a total of
                // 5.
                for (int k = 1; k < lib.m_NumOfNodes; ++k) {
                    if (total >= MAX_NUM_NODES) {
                        Refuse("a tree", section, "with its library nodes it has more than 8 nodes");
                        return;
                    }
                    tree->m_NodePtrArray[total] = lib.m_NodePtrArray[k];
                    tree->m_pKeyArray[total] = lib.m_pKeyArray[k];
                    ++total;
                }
                break;
            }
        } else if ((n->Properties & WORLDANIM_PROP_PARENT_ANIMATION) && n->ParentNameHash) {
            const int p = n->parent_index;
            // The test also covers 0xFF, as i is below 8. Parents come first, so a parent has
            // already taken over its own parent's values and a chain passes them down.
            const WorldAnimRTNode *parent = p < i ? tree->m_NodePtrArray[p] : nullptr;
            if (parent) {
                n->RotateSpeedX = parent->RotateSpeedX;
                n->RotateSpeedY = parent->RotateSpeedY;
                n->RotateSpeedZ = parent->RotateSpeedZ;
                n->length_delays_style_and_type = parent->length_delays_style_and_type;
                tree->m_pKeyArray[i] = tree->m_pKeyArray[p];
                // The node reads the parent's key array by its own count, so a larger count would
                // run past the end.
                if (tree->m_pKeyArray[i] && n->mNumKeys > parent->mNumKeys) {
                    Refuse("a tree", section, "a node has more keys than the parent it copies");
                    return;
                }
            }
        }
    }
    tree->m_NumOfNodes = total;
    for (int i = 0; i < total; ++i) {
        const WorldAnimRTNode *n = tree->m_NodePtrArray[i];
        // Init can attach a node only to a space node it has already made.
        if (n && n->parent_index != 0xFF && n->parent_index >= i) {
            Refuse("a tree", section, "a node's parent is not before it");
            return;
        }
        if (n && n->AnimType == WORLDANIM_KEYFRAMES && n->mNumKeys > 0 && !tree->m_pKeyArray[i]) {
            Refuse("a tree", section, "a key-frame node has no key frames");
            return;
        }
    }
    // A full pool drops the tree without a message. Passing this test also guarantees the search
    // below a free slot.
    if (g_WorldAnimTrees.NumAnimTrees >= kNumWorldAnimTrees)
        return;
    int slot = 0;
    while (g_WorldAnimTrees.g_WorldAnimTrees[slot])
        ++slot;
    WorldAnim *anim = new WorldAnim(total);
    if (!anim || !anim->m_pAnimCtrl) {
        delete anim;
        Refuse("a tree", section, "no memory or controller for its group");
        return;
    }
    g_WorldAnimTrees.g_WorldAnimTrees[slot] = anim;
    ++g_WorldAnimTrees.NumAnimTrees;
    // Init reads mNodes, so the nodes have to be in place before the call below.
    for (int i = 0; i < total; ++i) {
        anim->mNodes[i].mNode = tree->m_NodePtrArray[i];
        anim->mNodes[i].mKeys = tree->m_pKeyArray[i];
    }
    anim->m_node_ix = slot;
    // Taken from the first node if there is one, which may differ from the header's section. The
    // unloader therefore accepts a match on either this or mHeader.
    anim->mSectionNumber = tree->m_NodePtrArray[0] ? tree->m_NodePtrArray[0]->section_number : section;
    anim->mHeader = gCurrentHeader;
    // A slot is below kNumWorldAnimTrees, so each pair of section and slot gives its own seed, and
    // the same pair gives the same one again.
    anim->Init(section * kNumWorldAnimTrees + static_cast<uint32_t>(slot));
}

} // namespace

int WorldAnimLoader(bChunk *chunk) {
    if (!chunk || AnimCfg_DisableWorldAnimations)
        return 1;
    switch (chunk->GetID()) {
    case BCHUNK_WORLD_ANIM_HEADER: {
        if (chunk->GetAlignedSize(16) < static_cast<int>(sizeof(BBGAnimHeader))) {
            Refuse("the header", 0, "it is shorter than 16 bytes");
            gCurrentHeader = nullptr;
            return 1;
        }
        gCurrentHeader = reinterpret_cast<const BBGAnimHeader *>(chunk->GetAlignedData(16));
        // Each header restarts the count, so library trees fill their array from index 0.
        gTreeCounter = 0;
        // Only one library array exists at a time; a further library header does not replace it.
        if (IsLibrarySection(gCurrentHeader->mSectionNumber) && !g_LibAnimTreeArray) {
            // Tested before the cast and the allocation, as the count comes straight from the
            // chunk.
            if (gCurrentHeader->mNumTrees > static_cast<uint32_t>(kMaxLibraryTrees)) {
                Refuse("the library", gCurrentHeader->mSectionNumber, "it has more than 256 trees");
                gCurrentHeader = nullptr;
                return 1;
            }
            gNumLibTrees = static_cast<int>(gCurrentHeader->mNumTrees);
            g_LibAnimTreeArray = gNumLibTrees ? new SWorldAnimTree[gNumLibTrees] : nullptr;
            if (!g_LibAnimTreeArray)
                gNumLibTrees = 0;
            // Remembered so that only the unloading of this same header frees the array.
            gLibraryHeader = gCurrentHeader;
        }
        return 1;
    }
    case BCHUNK_WORLD_ANIM_TREE:
        LoadTree(chunk);
        return 1;
    default:
        return 1;
    }
}

int WorldAnimUnLoader(bChunk *chunk) {
    if (!chunk || AnimCfg_DisableWorldAnimations || chunk->GetID() != BCHUNK_WORLD_ANIM_HEADER)
        return 1;
    if (chunk->GetAlignedSize(16) < static_cast<int>(sizeof(BBGAnimHeader)))
        return 1;
    const BBGAnimHeader *header = reinterpret_cast<const BBGAnimHeader *>(chunk->GetAlignedData(16));
    // Once forgotten, a tree chunk without a new header is refused instead of reading the unloaded
    // one.
    if (header == gCurrentHeader)
        gCurrentHeader = nullptr;
    if (IsLibrarySection(header->mSectionNumber)) {
        if (header == gLibraryHeader) {
            delete[] g_LibAnimTreeArray;
            g_LibAnimTreeArray = nullptr;
            gNumLibTrees = 0;
            gLibraryHeader = nullptr;
        }
        return 1;
    }
    // A section can own several groups, so all slots are scanned and the search does not stop at
    // the first match.
    for (int i = 0; i < kNumWorldAnimTrees; ++i)
        if (WorldAnim *a = g_WorldAnimTrees.g_WorldAnimTrees[i])
            if (a->mSectionNumber == header->mSectionNumber || a->mHeader == header)
                DestroyGroup(i);
    return 1;
}
