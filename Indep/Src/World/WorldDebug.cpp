/*
 * Polls the tweak variables on each Service call and turns a non-zero one into an action: the next
 * car for the local player, a save of the car's place, or a jump to a saved place.
 * DebugVehicleSelection gathers its car names once, at construction, and steps an index through
 * them. DebugWorld keeps no positions in memory: a save and a jump each read the region's file,
 * and a save then rewrites it whole. A save or jump request with no player car to act on stays set
 * and is tried again on the next call.
 */
#include "World/WorldDebug.hpp"

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/KavoScript.hpp"
#include "Nokra/bFunk.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/PVehicle.hpp"
#include "Sim/common/Sim.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "World/TrackInfo.hpp"

#include <cstring>

int SaveHotPosition = 0;
int JumpToHotPosition = 0;
int ChangePlayerVehicle = 0;

DebugVehicleSelection *DebugVehicleSelection::mThis = nullptr;
int DebugVehicleSelection::mOnOff = 0;

DebugVehicleSelection::DebugVehicleSelection() : UCOM::Object(), IVehicleCache(this), mSelectionIndex(0) {
    // This is only capacity; the list may end up with fewer or more than 32 names.
    mSelectionList.reserve(32);
    InitSelectionList();
}

DebugVehicleSelection::~DebugVehicleSelection() = default;

// A repeated Init keeps the existing instance with its list and index, and only sets mOnOff again.
void DebugVehicleSelection::Init() {
    if (!mThis) {
        mThis = new DebugVehicleSelection();
        bPrintf("DebugVehicleSelection: %d player-usable car(s) to cycle through\n",
                static_cast<int>(mThis->mSelectionList.size()));
    }
    mOnOff = 1;
}

// Without an instance this only resets the statics. mThis has to return to null, since Init
// creates and Service runs by that test.
void DebugVehicleSelection::Shutdown() {
    delete mThis;
    mThis = nullptr;
    mOnOff = 0;
}

// Walks the pvehicle collections until a key of 0 ends the walk. Without a database or the class
// the list stays empty and Service does nothing.
void DebugVehicleSelection::InitSelectionList() {
    if (!Attrib::Database::sThis)
        return;
    const Attrib::Class *vehicles = Attrib::Database::Get().GetClass(Attrib::Gen::pvehicle::ClassKey());
    if (!vehicles)
        return;
    for (Attrib::Key key = vehicles->GetFirstCollection(); key; key = vehicles->GetNextCollection(key)) {
        const Attrib::Gen::pvehicle vehicle(vehicles->GetCollection(key));
        if (vehicle.GetCollection() == 0 || vehicle.PlayerUsable() == 0)
            continue;
        // The name is what the list keeps and what the switch later hashes back into a key, so a
        // car without one cannot be offered.
        const char *name = vehicle.CollectionName();
        if (name && *name)
            mSelectionList.emplace_back(name);
    }
}

void DebugVehicleSelection::Service() {
    DebugVehicleSelection *self = mThis;
    if (!self || ChangePlayerVehicle == 0 || self->mSelectionList.empty())
        return;
    // The index moves before the switch, so the first request picks entry 1, not entry 0. With
    // three names it runs 0, 1, 2, 0; with one name it stays 0 and the same car is made anew. The
    // empty test above keeps the modulo from dividing by zero.
    self->mSelectionIndex = (self->mSelectionIndex + 1) % static_cast<uint32_t>(self->mSelectionList.size());
    // The result is not used: the index stays advanced and the request is cleared even when no car
    // was made.
    self->SwitchPlayerVehicle(self->mSelectionList[self->mSelectionIndex].c_str(), nullptr, nullptr);
    ChangePlayerVehicle = 0;
    bRefreshTweaker();
}

bool DebugVehicleSelection::SwitchPlayerVehicle(const char *name, const RideInfo *ride,
                                                const Physics::Info::PerformanceMatching *matched) {
    return name && SwitchPlayerVehicle(Attrib::StringToKey(name), ride, matched);
}

// Builds the new car where the old one stands, facing the same way. The old object is killed last,
// after the new car is attached, so a failed creation leaves the player with the car already
// there.
bool DebugVehicleSelection::SwitchPlayerVehicle(unsigned int key, const RideInfo *ride,
                                                const Physics::Info::PerformanceMatching *matched) {
    IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    ISimable *old = player ? player->GetSimable() : nullptr;
    if (!old)
        return false;
    UMath::Matrix4 transform;
    old->GetTransform(transform);
    const UMath::Vector3 direction(transform.v2.x, transform.v2.y, transform.v2.z);
    const UMath::Vector3 position(transform.v3.x, transform.v3.y, transform.v3.z);
    const Attrib::Gen::pvehicle attributes(key);
    // The factory takes the ride as its own to fill; this tool only hands it on.
    VehicleParams params(this, DRIVER_HUMAN, attributes, direction, position, VPF_SNAP_TO_GROUND,
                         const_cast<RideInfo *>(ride), matched);
    ISimable *car =
        UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(UCrc32(stringhash32("PVehicle")), params);
    if (!car)
        return false;
    car->Attach(player);
    old->Kill();
    bPrintf("DebugVehicleSelection: the player's car is now \"%s\"\n",
            attributes.CollectionName() ? attributes.CollectionName() : "");
    return true;
}

DebugWorld *DebugWorld::mThis = nullptr;
int DebugWorld::mOnOff = 0;

void DebugWorld::Init() {
    if (!mThis)
        mThis = new DebugWorld();
    mOnOff = 1;
}

void DebugWorld::Shutdown() {
    delete mThis;
    mThis = nullptr;
    mOnOff = 0;
}

void DebugWorld::Service() {
    HandleSaveHotPosition();
    HandleJumpToHotPosition();
}

bool DebugWorld::GetHotPositionFilename(char *out, int size) {
    const TrackInfo *track = TrackInfo::LoadedTrackInfo;
    if (!track)
        return false;
    bSNPrintf(out, size, "TRACKS\\HotPosition%s.HOT", track->RegionName);
    return true;
}

namespace {
int ClampSlot(int slot) {
    // A slot of 0 or less is as far out of range as one above 5.
    if (slot > DebugWorld::kMaxHotPositions)
        return DebugWorld::kMaxHotPositions;
    return slot < 1 ? 1 : slot;
}
} // namespace

void DebugWorld::HandleSaveHotPosition() {
    if (SaveHotPosition == 0)
        return;
    IVehicle *vehicle = IVehicle::First(VEHICLE_PLAYERS);
    ISimable *simable = vehicle ? vehicle->GetSimable() : nullptr;
    const ICollisionBody *body = simable ? simable->QueryInterface<ICollisionBody>() : nullptr;
    if (!body)
        return;
    char file[64];
    if (GetHotPositionFilename(file, sizeof(file))) {
        SavedHotPosition positions[kMaxHotPositions];
        // The whole file is rewritten from this array, so the other slots have to be read before
        // one is replaced.
        const int n = ReadHotPositionScript(file, positions, kMaxHotPositions);
        // The clamped value is stored back because the index and the count below both use it: 7
        // saves to slot 5, -2 to slot 1.
        SaveHotPosition = ClampSlot(SaveHotPosition);
        SavedHotPosition &e = positions[SaveHotPosition - 1];
        const UMath::Vector3 &p = simable->GetPosition();
        // Simulation to track axes: (10, 2, 30) is stored as (30, -10, 2).
        e.Position = bVector3(p.z, -p.x, p.y);
        const UMath::Vector3 &f = body->GetForwardVector();
        e.Angle = bATan(f.z, -f.x);
        e.Speed = vehicle->GetSpeed();
        // The count reaches the highest slot in use. With 2 entries in the file and a save to slot
        // 4, four lines are written, the third all zeros; with 5 entries and a save to slot 2, all
        // five are kept.
        SaveHotPositionScript(file, positions, n > SaveHotPosition ? n : SaveHotPosition);
    }
    SaveHotPosition = 0;
    bRefreshTweaker();
}

void DebugWorld::HandleJumpToHotPosition() {
    if (JumpToHotPosition == 0)
        return;
    IVehicle *vehicle = IVehicle::First(VEHICLE_PLAYERS);
    if (!vehicle)
        return;
    char file[64];
    if (GetHotPositionFilename(file, sizeof(file))) {
        SavedHotPosition positions[kMaxHotPositions];
        const int n = ReadHotPositionScript(file, positions, kMaxHotPositions);
        // A jump does not clamp as a save does: a slot outside the entries read moves nothing, and
        // the request is still cleared.
        if (JumpToHotPosition >= 1 && JumpToHotPosition <= n) {
            const SavedHotPosition &e = positions[JumpToHotPosition - 1];
            // Undoes the axis change made on saving: (30, -10, 2) becomes (10, 2, 30) again. An
            // angle of 0 faces (0, 0, 1), and 0x4000, a quarter turn, faces (-1, 0, 0).
            const UMath::Vector3 position(-e.Position.y, e.Position.z, e.Position.x);
            const UMath::Vector3 direction(-bSin(e.Angle), 0.0f, bCos(e.Angle));
            vehicle->SetVehicleOnGround(position, direction, true);
            Sim::SetStream(position, true);
            vehicle->SetSpeed(e.Speed);
        }
    }
    JumpToHotPosition = 0;
    bRefreshTweaker();
}

int ReadHotPositionScript(const char *file, SavedHotPosition *positions, int max) {
    if (!positions || max <= 0)
        return 0;
    std::memset(static_cast<void *>(positions), 0, sizeof(SavedHotPosition) * static_cast<size_t>(max));
    if (!file || !bFileExists(file))
        return 0;
    KavoScript script(file, false);
    int n = 0;
    while (n < max && script.GetNextCommand("HOTPOSITION:")) {
        SavedHotPosition &e = positions[n++];
        e.Position = script.GetNextArgumentVector3();
        // Reads past the label in front of the number.
        script.GetNextArgumentString();
        // The cast keeps the angle in 0 to 65535: 0xC000 is three quarters of a turn, not a
        // negative quarter.
        e.Angle = static_cast<uint16_t>(script.GetNextArgumentShort());
        e.Speed = 0.0f;
        // The speed is optional; a line that ends after the angle gives 0.
        if (script.IsAnotherArgument()) {
            script.GetNextArgumentString();
            e.Speed = script.GetNextArgumentFloat();
        }
    }
    return n;
}

void SaveHotPositionScript(const char *file, SavedHotPosition *positions, int count) {
    bFile *out = file ? bOpen(file, BOPEN_MODE_WRITE) : nullptr;
    if (!out) {
        bPrintf("World: hot positions not saved: \"%s\" cannot be opened for writing\n", file ? file : "");
        return;
    }
    bFPrintf(out, "//\r\n// HotPosition - %s\r\n//\r\n\r\n", file);
    for (int i = 0; i < count; ++i) {
        const SavedHotPosition &e = positions[i];
        // The order of position, angle and speed, and a label before each of the last two, must
        // match what ReadHotPositionScript expects. Positions and speeds keep two decimals.
        bFPrintf(out, "HOTPOSITION: %8.2f,%8.2f,%8.2f  Angle = 0x%04x  Speed = %.2f\r\n",
                 static_cast<double>(e.Position.x), static_cast<double>(e.Position.y),
                 static_cast<double>(e.Position.z), static_cast<unsigned int>(e.Angle),
                 static_cast<double>(e.Speed));
    }
    bClose(out);
}
