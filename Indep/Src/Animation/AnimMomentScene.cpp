/*
 * Serves the ICE camera code with the rotation and position given at construction, converted into
 * ICE types, and takes the object's memory from gFastMem.
 */
#include "Animation/AnimMomentScene.hpp"

#include <cstring>
#include <new>

#include "Nokra/FastMem.hpp"

CAnimMomentScene::CAnimMomentScene(unsigned int sceneHash, int cameraTrack, float total,
                                   const bMatrix4 &rotation, const bMatrix4 &transform)
    : mSceneHash(sceneHash), mCamera_track_number(cameraTrack), mTotalTime(total),
      mSceneRotationMatrix(rotation), mSceneTransformMatrix(transform) {}

void *CAnimMomentScene::operator new(std::size_t size) {
    void *p = gFastMem.Alloc(static_cast<uint32_t>(size), "ICEScene");
    // A throwing operator new may not return null, since the constructor would then run on a null
    // pointer.
    if (!p)
        throw std::bad_alloc();
    return p;
}

void CAnimMomentScene::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "ICEScene");
}

const ICE::Matrix4 &CAnimMomentScene::GetOrientation() {
    static_assert(sizeof(ICE::Matrix4) == sizeof(bMatrix4));
    // Both matrix types have the same size, so the floats are copied as they lie, without
    // conversion.
    std::memcpy(&mICEOrientation, &mSceneRotationMatrix, sizeof(mICEOrientation));
    return mICEOrientation;
}

const ICE::Vector3 &CAnimMomentScene::GetPosition() {
    mICEPosition =
        ICE::Vector3{mSceneTransformMatrix.v3.x, mSceneTransformMatrix.v3.y, mSceneTransformMatrix.v3.z};
    return mICEPosition;
}
