#pragma once
// The part slots of a car and the part kinds they belong to, by number and
// by name, and the planes by which the car renderer may skip hidden parts.

#include "Nokra/bVector.hpp"
#include "UCOM/UCrc32.hpp"

enum CAR_SLOT_ID : int {
    CARSLOTID_INVALID = -1,
#define CAR_SLOT_ENUMERATORS
#include "World/CarSlotIDTables.inc"
#undef CAR_SLOT_ENUMERATORS
    CARSLOTID_NUM = 165,
    CARSLOTID_MODEL_FIRST = 0,
    CARSLOTID_MODEL_LAST = 112,
    CARSLOTID_MODEL_NUM = 113,
    CARSLOTID_FIRST_NONRENDER = 113,
    CARSLOTID_LAST_NONRENDER = 164,
    CARSLOTID_NONRENDER_NUM = 52,
    CARSLOTID_DAMAGE_MODEL_FIRST = 22,
    CARSLOTID_DAMAGE_MODEL_LAST = 53,
    CARSLOTID_DAMAGE_MODEL_NUM = 32,
    CARSLOTID_DAMAGE_PLAYER_MODEL_FIRST = 54,
    CARSLOTID_DAMAGE_PLAYER_MODEL_LAST = 59,
    CARSLOTID_DAMAGE_PLAYER_MODEL_NUM = 6,
    CARSLOTID_DECAL_MODEL_FIRST = 60,
    CARSLOTID_DECAL_MODEL_LAST = 61,
    CARSLOTID_DECAL_MODEL_NUM = 2,
};

enum CAR_PART_ID : int {
    CARPARTID_INVALID = -1,
#define CAR_PART_ENUMERATORS
#include "World/CarSlotIDTables.inc"
#undef CAR_PART_ENUMERATORS
    CARPARTID_NUM = 113,
    CARPARTID_MODEL_FIRST = 0,
    CARPARTID_MODEL_LAST = 91,
    CARPARTID_MODEL_NUM = 92,
    CARPARTID_FIRST_NONRENDER = 92,
    CARPARTID_LAST_NONRENDER = 112,
    CARPARTID_NONRENDER_NUM = 21,
};

// One name of a slot or part kind; the key is the name's stringhash32.
struct CarPartIDName {
    int mID;
    const char *mName;
    unsigned int mKey;
};

extern CarPartIDName CarSlotIDNames[CARSLOTID_NUM];
extern CarPartIDName CarPartIDNames[CARPARTID_NUM];
extern const CAR_PART_ID CarPartSlotMap[CARSLOTID_NUM];

int GetNumCarSlotIDNames();
int GetNumCarPartIDNames();
// The name (without the enumerator's prefix), null for an unknown id.
const char *GetCarSlotNameFromID(int id);
const char *GetCarPartNameFromID(int id);
// The first slot whose name is equal (case-sensitive), -1 when none.
int GetCarSlotIDFromName(const char *name);
// The first slot whose key is the given one, -1 when none. The keys are
// filled by InitializeCarSlotIDNamesTable during start-up.
int GetCarSlotIDFromHashName(UCrc32 key);
void InitializeCarSlotIDNamesTable();
// The part kind of a slot; CARPARTID_INVALID outside 0-164.
CAR_PART_ID GetCarPartFromSlot(CAR_SLOT_ID slot);

enum eCullableCarParts : int {
    CULLABLE_CAR_PART_TIRE_FL = 0,
    CULLABLE_CAR_PART_TIRE_FR = 1,
    CULLABLE_CAR_PART_TIRE_RR = 2,
    CULLABLE_CAR_PART_TIRE_RL = 3,
    CULLABLE_CAR_PART_BRAKE_FL = 4,
    CULLABLE_CAR_PART_BRAKE_FR = 5,
    CULLABLE_CAR_PART_BRAKE_RR = 6,
    CULLABLE_CAR_PART_BRAKE_RL = 7,
    CULLABLE_CAR_PART_SIDE_FRONT = 8,
    CULLABLE_CAR_PART_SIDE_REAR = 9,
    CULLABLE_CAR_PART_UNDERNEATH = 10,
    NUM_CULLABLE_CAR_PARTS = 11,
};

enum eCullingPolarity : int {
    CULLING_POLARITY_ANY_VISIBLE = 0,
    CULLING_POLARITY_ALL_MUST_BE_VISIBLE = 1,
};

struct CarPartCullingPlaneInfo {
    eCullableCarParts Type;
    const char *Name;
    eCullingPolarity Polarity;
    int NumPlanes;
    bVector3 Normal[3];
    float NormalDistance[3];

    CarPartCullingPlaneInfo(eCullableCarParts type, const char *name, eCullingPolarity polarity,
                            int numPlanes, const bVector3 &n0, const bVector3 &n1, const bVector3 &n2,
                            float d0, float d1, float d2)
        : Type(type), Name(name), Polarity(polarity),
          NumPlanes(numPlanes), Normal{n0, n1, n2}, NormalDistance{d0, d1, d2} {}
};

extern const CarPartCullingPlaneInfo CarPartCullingPlaneInfoTable[NUM_CULLABLE_CAR_PARTS];
