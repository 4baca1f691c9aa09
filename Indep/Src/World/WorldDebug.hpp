#pragma once
// Development tools of the world, driven by tweak variables: saving the
// player's position, heading and speed in one of five slots per region, and
// jumping back to a saved slot.

#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/bVector.hpp"
#include "UCOM/UCOM.hpp"

#include <cstdint>
#include <string>
#include <vector>

class RideInfo;
namespace Physics::Info {
struct PerformanceMatching;
}

// A slot number 1 to 5; 0: nothing to do. Cleared after each action.
extern int SaveHotPosition;
extern int JumpToHotPosition;
// Non-zero: the player's car becomes the next car of the selection list.
extern int ChangePlayerVehicle;

// Cycles the player's car through the player-usable vehicles of the
// database, one step per ChangePlayerVehicle request.
class DebugVehicleSelection : public UCOM::Object, public IVehicleCache {
public:
    DebugVehicleSelection();
    ~DebugVehicleSelection() override;

    static void Init();
    static void Shutdown();
    static void Service();

    // False, changing nothing, without a local player with a simulated
    // object, or when no car is made.
    bool SwitchPlayerVehicle(unsigned int key, const RideInfo *ride,
                             const Physics::Info::PerformanceMatching *matched);
    bool SwitchPlayerVehicle(const char *name, const RideInfo *ride,
                             const Physics::Info::PerformanceMatching *matched);

    const char *GetCacheName() const override { return "DebugVehicleSelection"; }
    eVehicleCacheResult OnQueryVehicleCache(const IVehicle *vehicle,
                                            const IVehicleCache *requester) const override {
        (void)vehicle, (void)requester;
        return VCR_DONTCARE;
    }
    void OnRemovedVehicleCache(IVehicle *vehicle) override { (void)vehicle; }

    const std::vector<std::string> &GetSelectionList() const { return mSelectionList; }
    uint32_t GetSelectionIndex() const { return mSelectionIndex; }

    static DebugVehicleSelection *mThis;
    static int mOnOff;

private:
    void InitSelectionList();

    uint32_t mSelectionIndex;
    std::vector<std::string> mSelectionList;
    std::string mCollisionObject;
    std::string mCollisionSurface;
};

struct SavedHotPosition {
    bVector3 Position; // track axes
    uint16_t Angle;    // 65536 to the turn
    float Speed;
};

class DebugWorld {
public:
    static constexpr int kMaxHotPositions = 5;

    static void Init();
    static void Shutdown();
    static void Service();
    virtual void OnDebugDraw() {}
    virtual ~DebugWorld() = default;

    static DebugWorld *mThis;
    static int mOnOff;

    // "TRACKS\HotPosition<region>.HOT" of the loaded track, or false without one.
    static bool GetHotPositionFilename(char *out, int size);

private:
    static void HandleSaveHotPosition();
    static void HandleJumpToHotPosition();
};

// Zeroes max entries, then reads at most max; a missing file reads as none.
int ReadHotPositionScript(const char *file, SavedHotPosition *positions, int max);
// Nothing is written when the file cannot be opened.
void SaveHotPositionScript(const char *file, SavedHotPosition *positions, int count);
