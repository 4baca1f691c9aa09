#include "World/WorldDebug.hpp"

#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/KavoScript.hpp"
#include "Nokra/bFunk.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "Sim/common/Sim.hpp"
#include "World/TrackInfo.hpp"

#include <cstring>

int SaveHotPosition = 0;
int JumpToHotPosition = 0;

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
        const int n = ReadHotPositionScript(file, positions, kMaxHotPositions);
        SaveHotPosition = ClampSlot(SaveHotPosition);
        SavedHotPosition &e = positions[SaveHotPosition - 1];
        const UMath::Vector3 &p = simable->GetPosition();
        e.Position = bVector3(p.z, -p.x, p.y);
        const UMath::Vector3 &f = body->GetForwardVector();
        e.Angle = bATan(f.z, -f.x);
        e.Speed = vehicle->GetSpeed();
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
        if (JumpToHotPosition >= 1 && JumpToHotPosition <= n) {
            const SavedHotPosition &e = positions[JumpToHotPosition - 1];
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
        script.GetNextArgumentString();
        e.Angle = static_cast<uint16_t>(script.GetNextArgumentShort());
        e.Speed = 0.0f;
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
        bFPrintf(out, "HOTPOSITION: %8.2f,%8.2f,%8.2f  Angle = 0x%04x  Speed = %.2f\r\n",
                 static_cast<double>(e.Position.x), static_cast<double>(e.Position.y),
                 static_cast<double>(e.Position.z), static_cast<unsigned int>(e.Angle),
                 static_cast<double>(e.Speed));
    }
    bClose(out);
}
