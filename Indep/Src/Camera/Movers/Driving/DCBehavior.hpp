#pragma once
// A driving-camera behaviour: nudges the mover's targets (field of view, up,
// eye, look, all in camera space) or lengthens its smoothing, once a frame.

#include "Nokra/bList.hpp"
#include "Nokra/bVector.hpp"

struct CameraAnchor;

namespace Attrib::Gen {
class camera;
} // namespace Attrib::Gen

class DCBehavior : public bTNode<DCBehavior> {
public:
    DCBehavior() = default;
    DCBehavior(const DCBehavior &) = delete;
    DCBehavior &operator=(const DCBehavior &) = delete;
    virtual ~DCBehavior() = default;

    virtual void Reset() = 0;
    // fov is in 16-bit angle units; damper (seconds added to every smoothing
    // curve) starts at 0 each frame. Only the last five are changed.
    virtual void Update(float dt, bool outside, bool lookback, const Attrib::Gen::camera *attributes,
                        const CameraAnchor *anchor, const bVector3 *accel, unsigned short *fov, bVector3 *up,
                        bVector3 *eye, bVector3 *look, float *damper) = 0;
};
