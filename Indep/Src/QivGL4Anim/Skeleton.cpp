/*
 * Converts scale, rotation and translation to matrices and back, and takes a skeleton's poses from
 * rest through mirroring to model space. A pose is a flat float array: GetStillPose fills it,
 * MirrorPose rewrites it, and PoseSQTToGlobal reads it, builds a Transform per bone with BuildSQT
 * and chains it to the parent through the replaceable MatrixMultiply pointer. These loops take
 * counts and indices straight from the image data, which is why Check has to accept a skeleton
 * first.
 */
#include "QivGL4Anim/Skeleton.hpp"

#include <cmath>
#include <cstring>

namespace QivGL4 {

// Scale acts before rotation because each row is multiplied by its own factor. The quaternion has
// to be of unit length, or the rows come out stretched. With qz = qw = 0.7071 and scale 1, row 0
// becomes (0, 1, 0), so the x axis turns to +y.
void Transform::BuildSQT(float sx, float sy, float sz, float qx, float qy, float qz, float qw, float tx,
                         float ty, float tz) {
    const float x2 = 2.0f * qx, y2 = 2.0f * qy, z2 = 2.0f * qz;
    m[0][0] = sx * (1.0f - qy * y2 - qz * z2);
    m[0][1] = sx * (qx * y2 + qw * z2);
    m[0][2] = sx * (qx * z2 - qw * y2);
    m[0][3] = 0.0f;
    m[1][0] = sy * (qx * y2 - qw * z2);
    m[1][1] = sy * (1.0f - qx * x2 - qz * z2);
    m[1][2] = sy * (qy * z2 + qw * x2);
    m[1][3] = 0.0f;
    m[2][0] = sz * (qx * z2 + qw * y2);
    m[2][1] = sz * (qy * z2 - qw * x2);
    m[2][2] = sz * (1.0f - qx * x2 - qy * y2);
    m[2][3] = 0.0f;
    m[3][0] = tx;
    m[3][1] = ty;
    m[3][2] = tz;
    m[3][3] = 1.0f;
}

void MultMatrix(const UMath::Matrix4 *a, const UMath::Matrix4 *b, UMath::Matrix4 *result) {
    float ra[4][4], rb[4][4], r[4][4];
    std::memcpy(ra, a, sizeof(ra));
    std::memcpy(rb, b, sizeof(rb));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = ra[i][0] * rb[0][j];
            sum += ra[i][1] * rb[1][j];
            sum += ra[i][2] * rb[2][j];
            sum += ra[i][3] * rb[3][j];
            r[i][j] = sum;
        }
    std::memcpy(result, r, sizeof(r));
}

void Transform::PostMult(const Transform &b) {
    UMath::Matrix4 a, mb, out;
    std::memcpy(&a, m, sizeof(a));
    std::memcpy(&mb, b.m, sizeof(mb));
    MultMatrix(&a, &mb, &out);
    std::memcpy(m, &out, sizeof(out));
}

void Transform::ExtractQuatTrans(UMath::Vector4 *q, UMath::Vector4 *t) const {
    // The formulas below expect an unscaled rotation. There trace + 1 equals 4 * w * w, so s is 2w
    // and r is 1 / (4w).
    const float trace = m[0][0] + m[1][1] + m[2][2];
    float x, y, z, w;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        w = s / 2.0f;
        const float r = 0.5f / s;
        x = (m[1][2] - m[2][1]) * r;
        y = (m[2][0] - m[0][2]) * r;
        z = (m[0][1] - m[1][0]) * r;
    } else if (m[0][0] < m[1][1] ? m[1][1] < m[2][2] : m[0][0] < m[2][2]) {
        // Without a positive trace w may be near zero, so the largest diagonal element picks the
        // component to divide by. A half turn about Z has the diagonal (-1, -1, 1): s is 2, z is 1
        // and the rest are 0.
        const float s = std::sqrt(m[2][2] - (m[0][0] + m[1][1]) + 1.0f);
        z = s / 2.0f;
        const float r = s != 0.0f ? 0.5f / s : 0.0f;
        w = (m[0][1] - m[1][0]) * r;
        x = (m[2][0] + m[0][2]) * r;
        y = (m[2][1] + m[1][2]) * r;
    } else if (m[0][0] < m[1][1]) {
        const float s = std::sqrt(m[1][1] - (m[2][2] + m[0][0]) + 1.0f);
        y = s / 2.0f;
        const float r = s != 0.0f ? 0.5f / s : 0.0f;
        w = (m[2][0] - m[0][2]) * r;
        z = (m[1][2] + m[2][1]) * r;
        x = (m[1][0] + m[0][1]) * r;
    } else {
        const float s = std::sqrt(m[0][0] - (m[1][1] + m[2][2]) + 1.0f);
        x = s / 2.0f;
        const float r = s != 0.0f ? 0.5f / s : 0.0f;
        w = (m[1][2] - m[2][1]) * r;
        y = (m[0][1] + m[1][0]) * r;
        z = (m[0][2] + m[2][0]) * r;
    }
    if (q)
        *q = UMath::Vector4(x, y, z, w);
    if (t)
        *t = UMath::Vector4(m[3][0], m[3][1], m[3][2], m[3][3]);
}

} // namespace QivGL4

namespace QivGL4Anim {

const Skeleton *(*Skeleton::gTargetFinder)(uint16_t checkSum) = nullptr;

void MatrixMultiplyDefault(QivGL4::Transform *result, const QivGL4::Transform *right,
                           const QivGL4::Transform *left) {
    UMath::Matrix4 a, b, out;
    std::memcpy(&a, left->m, sizeof(a));
    std::memcpy(&b, right->m, sizeof(b));
    // The product goes through a local, so result may be one of the inputs. PoseSQTToGlobal passes
    // the same transform as result and left, and a replacement for MatrixMultiply must allow that
    // too.
    UMath::Mult(a, b, out);
    std::memcpy(result->m, &out, sizeof(out));
}

void (*MatrixMultiply)(QivGL4::Transform *result, const QivGL4::Transform *right,
                       const QivGL4::Transform *left) = MatrixMultiplyDefault;

namespace {
bool InMask(const BoneMask *mask, int bone) {
    return !mask || mask->GetBone(bone);
}
} // namespace

void Skeleton::GetStillPose(float *pose, const BoneMask *mask) const {
    const BoneData *bones = GetBones();
    const float *scales = mInvBoneScales.get();
    for (int i = 0; i < mNumBones; ++i) {
        // Bones outside the mask keep what the buffer held.
        if (!InMask(mask, i))
            continue;
        float *p = pose + kSQTFloatsPerBone * i;
        const BoneData &b = bones[i];
        p[0] = b.mS[0];
        p[1] = b.mS[1];
        p[2] = b.mS[2];
        p[3] = scales ? scales[i] : 1.0f;
        p[4] = b.mQ[0];
        p[5] = b.mQ[1];
        p[6] = b.mQ[2];
        p[7] = b.mQ[3];
        p[8] = b.mT[0];
        p[9] = b.mT[1];
        p[10] = b.mT[2];
        p[11] = 1.0f;
    }
}

void Skeleton::MirrorPose(float *source, float *destination, bool mirrorLocal, const BoneMask *mask) {
    const BoneData *bones = GetBones();
    const bool same = source == destination;
    for (int i = 0; i < mNumBones; ++i) {
        if (!InMask(mask, i))
            continue;
        const int j = bones[i].mLeftRightIdx;
        float *a = source + kSQTFloatsPerBone * i;
        float *d = destination + kSQTFloatsPerBone * j;
        if (!same) {
            d[0] = a[0];
            d[1] = a[1];
            d[2] = a[2];
            // Negating quaternion x and y and translation z reflects the bone in Z. Slots 3 and 11
            // of the destination are not written here.
            d[4] = -a[4];
            d[5] = -a[5];
            d[6] = a[6];
            d[7] = a[7];
            d[8] = a[8];
            d[9] = a[9];
            d[10] = -a[10];
        } else if (i < j) {
            // In place, a pair is swapped once, at its lower index: bones 3 and 5 change places at
            // i = 3, and i = 5 does nothing. The copies are needed because a is overwritten before
            // d is filled.
            float qi[4] = {a[4], a[5], a[6], a[7]}, ti[3] = {a[8], a[9], a[10]};
            a[4] = -d[4];
            a[5] = -d[5];
            a[6] = d[6];
            a[7] = d[7];
            a[8] = d[8];
            a[9] = d[9];
            a[10] = -d[10];
            d[4] = -qi[0];
            d[5] = -qi[1];
            d[6] = qi[2];
            d[7] = qi[3];
            d[8] = ti[0];
            d[9] = ti[1];
            d[10] = -ti[2];
        } else if (i == j) {
            a[4] = -a[4];
            a[5] = -a[5];
            a[10] = -a[10];
        }
    }
    if (!mirrorLocal && mNumBones > 0) {
        // Half a turn about Y for the root: with the mirror in Z, a mirror
        // of the whole pose across the YZ plane.
        float *r = destination;
        // A root translation (1, 2, 3) was mirrored to (1, 2, -3) above and becomes (-1, 2, 3)
        // here. The old quaternion is saved first since its components trade places.
        const float x = r[4], y = r[5], z = r[6], w = r[7];
        r[4] = z;
        r[5] = w;
        r[6] = -x;
        r[7] = -y;
        r[8] = -r[8];
        r[10] = -r[10];
    }
}

void Skeleton::PoseSQTToGlobal(float *pose, QivGL4::Transform *transforms, BoneMask *mask) {
    const BoneData *bones = GetBones();
    for (int i = 0; i < mNumBones; ++i) {
        if (!InMask(mask, i))
            continue;
        const float *p = pose + kSQTFloatsPerBone * i;
        QivGL4::Transform &t = transforms[i];
        t.BuildSQT(p[0], p[1], p[2], p[4], p[5], p[6], p[7], p[8], p[9], p[10]);
        // The bone-length scale stretches column 0 of the axes, which is x in the parent's space,
        // and leaves the bone's own translation alone.
        t.m[0][0] *= p[3];
        t.m[1][0] *= p[3];
        t.m[2][0] *= p[3];
        // Parents have lower indices, so transforms[parent] is already in model space. If the mask
        // leaves the parent out, the matrix the caller had there is used.
        const int parent = bones[i].mParentIdx;
        if (parent >= 0)
            MatrixMultiply(&t, &transforms[parent], &t);
    }
}

bool Skeleton::Check(const void *data, const ImageSpan &image, const char **why) {
    auto fail = [why](const char *text) {
        if (why)
            *why = text;
        return false;
    };
    const Skeleton *s = static_cast<const Skeleton *>(data);
    // The object's extent is tested before its fields are read, and the count before it sizes the
    // bone and scale arrays.
    if (!image.Holds(s, sizeof(SkeletonData), 4))
        return fail("its skeleton object lies outside the image");
    if (s->mNumBones < 0 || s->mNumBones > BoneMask::kNumBones)
        return fail("its bone count is not 0 to 256");
    const int n = s->mNumBones;
    if (!image.HoldsArray(s->GetBones(), static_cast<size_t>(n)))
        return fail("its bones lie outside the image");
    if (s->mInvBoneScales && !RecordIn(image, s->mInvBoneScales, static_cast<size_t>(n) * sizeof(float)))
        return fail("its bone-length scales lie outside the image");
    const BoneData *bones = s->GetBones();
    for (int i = 0; i < n; ++i) {
        if (bones[i].mParentIdx >= i)
            return fail("a bone's parent does not come before it");
        if (bones[i].mLeftRightIdx < 0 || bones[i].mLeftRightIdx >= n)
            return fail("a bone's mirror bone is not one of its bones");
    }
    return true;
}

const Skeleton *Skeleton::FindTarget(uint16_t checkSum) {
    return gTargetFinder ? gTargetFinder(checkSum) : nullptr;
}

int TargetPoseSize(const AnimMemoryMap *map) {
    // A skeleton of 20 bones gives 240; -1 keeps a failed look-up apart from the 0 of an empty
    // skeleton.
    const Skeleton *s = Skeleton::FindTarget(map->mTargetCheckSum);
    return s ? s->GetPoseSize() : -1;
}

} // namespace QivGL4Anim
