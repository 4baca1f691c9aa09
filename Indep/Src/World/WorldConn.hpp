#pragma once
// World-effect connections of the simulation.

#include <cstdint>

#include "Sim/common/SimPacket.hpp"
#include "UMath/UMath.hpp"

namespace WorldConn {

// One-shot world body: places a model without a physical object.
class Pkt_Body_Send : public Sim::Packet {
public:
    Pkt_Body_Send(const UMath::Matrix4 &matrix, uint32_t id) : mMatrix(matrix), mID(id) {}

    UMath::Matrix4 mMatrix;
    uint32_t mID; // world id
};

} // namespace WorldConn
