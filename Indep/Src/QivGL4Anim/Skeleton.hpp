#pragma once
// The skeleton of a linked image (type "Skeleton"): the rest pose, the bone
// hierarchy (every parent before its children) and the left/right pairs for
// mirroring. It turns a local SQT pose (12 floats per bone: scale, bone-length
// scale, rotation quaternion, translation, 1.0) into one model-space
// transform per bone.

#include <cstdint>

#include "QivGL4Anim/AnimImage.hpp"
#include "QivGL4Anim/AnimTypes.hpp"
#include "UMath/UMath.hpp"

namespace QivGL4 {

// 4x4 floats in rows; points are row vectors multiplied on the left.
struct alignas(16) Transform {
    float m[4][4];

    void BuildSQT(float sx, float sy, float sz, float qx, float qy, float qz, float qw, float tx, float ty,
                  float tz);
    // this = this x b.
    void PostMult(const Transform &b);
    void ExtractQuatTrans(UMath::Vector4 *q, UMath::Vector4 *t) const;
};
static_assert(sizeof(Transform) == 64);

// result = a x b, summed k = 0 to 3; result must be neither input.
void MultMatrix(const UMath::Matrix4 *a, const UMath::Matrix4 *b, UMath::Matrix4 *result);

} // namespace QivGL4

namespace QivGL4Anim {

constexpr int kSQTFloatsPerBone = 12;

// Bank data: 112 bytes per bone.
struct BoneData {
    float mS[3];
    int32_t mParentIdx; // negative for a root
    float mQ[4];
    float mT[3];
    int32_t mLeftRightIdx;
    float mInvBaseMatrix[16];
};
static_assert(sizeof(BoneData) == 112);

// Bank data: what animations are made for, named by its check-sum.
struct AnimationTarget {
    uint16_t mCheckSum;
    uint16_t mNumDofs;
};
static_assert(sizeof(AnimationTarget) == 4);

// Bank data: the bones follow.
struct SkeletonData : AnimationTarget {
    uint16_t mCoreSkelCheckSum;
    uint16_t mFlags;
    int32_t mNumBones;
    bPtr32<float> mInvBoneScales;
};
static_assert(sizeof(SkeletonData) == 16);

class Skeleton : public SkeletonData {
public:
    const BoneData *GetBones() const {
        return reinterpret_cast<const BoneData *>(reinterpret_cast<const uint8_t *>(this) +
                                                  sizeof(SkeletonData));
    }
    int GetNumBones() const { return mNumBones; }
    // Floats of one pose of this skeleton.
    int GetPoseSize() const { return mNumBones * kSQTFloatsPerBone; }

    void GetStillPose(float *pose, const BoneMask *mask) const;
    void MirrorPose(float *source, float *destination, bool mirrorLocal, const BoneMask *mask);
    void PoseSQTToGlobal(float *pose, QivGL4::Transform *transforms, BoneMask *mask);

    // Whether the skeleton and its bones lie inside the image: at most 256
    // bones, each parent before its child, mirror bones among them.
    static bool Check(const void *data, const ImageSpan &image, const char **why);

    // The loaded skeleton an animation of that target check-sum poses, or
    // null; the game installs the look-up.
    static const Skeleton *FindTarget(uint16_t checkSum);
    static const Skeleton *(*gTargetFinder)(uint16_t checkSum);
};
static_assert(sizeof(Skeleton) == 16);

// result = left x right; replaceable.
extern void (*MatrixMultiply)(QivGL4::Transform *result, const QivGL4::Transform *right,
                              const QivGL4::Transform *left);
void MatrixMultiplyDefault(QivGL4::Transform *result, const QivGL4::Transform *right,
                           const QivGL4::Transform *left);

// The floats of one pose of the skeleton a record targets, or -1 when no
// loaded skeleton has its check-sum (the record is then refused).
int TargetPoseSize(const AnimMemoryMap *map);

} // namespace QivGL4Anim
