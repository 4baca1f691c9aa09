#pragma once
// The world's connection packets: bodies the world follows (opened, then
// serviced each frame, or placed once) and world effects (looping through a
// connection, or fired once). Each packet kind names its connection class;
// Size answers the bytes the console's packet took.

#include <cstdint>

#include "Nokra/bStringHash.hpp"
#include "Sim/common/SimHandles.hpp"
#include "Sim/common/SimPacket.hpp"
#include "UMath/UMath.hpp"

namespace Attrib {
class Collection;
}

namespace WorldConn {

// The server key every world packet goes to: stringhash32("WORLD").
constexpr uint32_t kWorldServer = 0x998C21C0u;

// Type, connection class and size of a packet class from its names,
// hashed once.
template <class T> class PacketOf : public Sim::Packet {
public:
    static UCrc32 SType() {
        static const UCrc32 key(stringhash32(T::kTypeName));
        return key;
    }
    static UCrc32 SConnectionClass() {
        static const UCrc32 key(stringhash32(T::kConnectionName));
        return key;
    }
    UCrc32 ConnectionClass() override { return SConnectionClass(); }
    UCrc32 Type() override { return SType(); }
    unsigned int Size() override { return T::kSize; }
};

class Pkt_Body_Open : public PacketOf<Pkt_Body_Open> {
public:
    static constexpr const char *kTypeName = "Pkt_Body_Open";
    static constexpr const char *kConnectionName = "WorldBodyConn";
    static constexpr unsigned int kSize = 96;
    Pkt_Body_Open(const UMath::Matrix4 &matrix, WUID id) : mMatrix(matrix), mID(id) {}

    UMath::Matrix4 mMatrix;
    WUID mID;
};

class Pkt_Body_Service : public PacketOf<Pkt_Body_Service> {
public:
    static constexpr const char *kTypeName = "Pkt_Body_Service";
    static constexpr const char *kConnectionName = "WorldBodyConn";
    static constexpr unsigned int kSize = 96;

    UMath::Matrix4 mMatrix;
    UMath::Vector3 mVelocity;
};

// Places a body once (a model without a physical object).
class Pkt_Body_Send : public PacketOf<Pkt_Body_Send> {
public:
    static constexpr const char *kTypeName = "Pkt_Body_Send";
    static constexpr const char *kConnectionName = "World_UpdateBody";
    static constexpr unsigned int kSize = 96;
    Pkt_Body_Send(const UMath::Matrix4 &matrix, WUID id) : mMatrix(matrix), mID(id) {}

    UMath::Matrix4 mMatrix;
    WUID mID;
};

class Pkt_Effect_Open : public PacketOf<Pkt_Effect_Open> {
public:
    static constexpr const char *kTypeName = "Pkt_Effect_Open";
    static constexpr const char *kConnectionName = "WorldEffectConn";
    static constexpr unsigned int kSize = 32;
    Pkt_Effect_Open(const Attrib::Collection *group, WUID owner, const Attrib::Collection *ownerAttributes,
                    const Attrib::Collection *context, WUID actee)
        : mEffectGroup(group), mOwner(owner), mOwnerAttributes(ownerAttributes), mContext(context),
          mActee(actee) {}

    const Attrib::Collection *mEffectGroup;
    WUID mOwner;
    const Attrib::Collection *mOwnerAttributes;
    const Attrib::Collection *mContext;
    WUID mActee;
};

// What an effect's connection takes each frame; in the owner's frame while tracking.
class Pkt_Effect_Service : public PacketOf<Pkt_Effect_Service> {
public:
    static constexpr const char *kTypeName = "Pkt_Effect_Service";
    static constexpr const char *kConnectionName = "WorldEffectConn";
    static constexpr unsigned int kSize = 48;

    UMath::Vector3 mPosition{0, 0, 0};
    bool mTracking = false;
    UMath::Vector3 mMagnitude{0, 0, 0};
};

class Pkt_Effect_Send : public PacketOf<Pkt_Effect_Send> {
public:
    static constexpr const char *kTypeName = "Pkt_Effect_Send";
    static constexpr const char *kConnectionName = "World_OneShotEffect";
    static constexpr unsigned int kSize = 64;
    Pkt_Effect_Send(const UMath::Vector3 &position, WUID owner, const UMath::Vector3 &magnitude,
                    const Attrib::Collection *group, const Attrib::Collection *ownerAttributes,
                    const Attrib::Collection *context, WUID actee)
        : mPosition(position), mOwner(owner), mMagnitude(magnitude), mEffectGroup(group),
          mOwnerAttributes(ownerAttributes), mContext(context), mActee(actee) {}

    UMath::Vector3 mPosition;
    WUID mOwner;
    UMath::Vector3 mMagnitude;
    const Attrib::Collection *mEffectGroup;
    const Attrib::Collection *mOwnerAttributes;
    const Attrib::Collection *mContext;
    WUID mActee;
};

} // namespace WorldConn
