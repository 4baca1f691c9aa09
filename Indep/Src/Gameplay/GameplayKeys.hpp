#pragma once
// Keys, names and sizes of the gameplay runtime. Generated from the design
// tables by a table extraction; each key is checked against its name below.

#include <cstdint>

#include "AttribSys/AttribHash.hpp"

enum GameplayObjType : int32_t {
    kGameplayObjType_Invalid = -1,
    kGameplayObjType_Activity = 0,
    kGameplayObjType_Handler = 1,
    kGameplayObjType_State = 2,
    kGameplayObjType_Character = 3,
    kGameplayObjType_Trigger = 4,
    kGameplayObjType_Marker = 5,
    kGameplayObjType_TrackLayout = 6,
    kGameplayObjType_Count = 7,
};

namespace GameplayKeys {

constexpr uint32_t kGameplayClass = 0x5CEA9D46u; // "gameplay"
// Template collection of each kind, by GameplayObjType.
constexpr uint32_t kTemplateKeys[kGameplayObjType_Count] = {
    0x7FCB7ABAu, // "activity" (GActivity)
    0xBB61C9E5u, // "messagehandler" (GHandler)
    0x5F91F83Du, // "state" (GState)
    0xFF4FE4B0u, // "character" (GCharacter)
    0x3C779B79u, // "trigger" (GTrigger)
    0xA7BCCF63u, // "marker" (GMarker)
    0x52772ADDu, // "track_layout" (GTrackLayout)
};
constexpr const char *kTemplateNames[kGameplayObjType_Count] = {
    "activity", "messagehandler", "state", "character", "trigger", "marker", "track_layout",
};
constexpr uint32_t kChildren = 0x916E0E78u;        // "Children"
constexpr uint32_t kAutoStart = 0x883C65E3u;       // "AutoStart"
constexpr uint32_t kTemplateBinding = 0x0357A77Bu; // "TemplateBinding"
// The map template, known by its key alone.
constexpr uint32_t kMapTemplate = 0xE04CBEBBu;

// "TemplateBinding" values: kind of object a collection becomes.
enum TemplateBinding : uint8_t {
    kBinding_None = 0,
    kBinding_Activity = 1,
    kBinding_Handler = 2,
    kBinding_State = 3,
    kBinding_Character = 4,
    kBinding_Marker = 5,
    kBinding_Trigger = 6,
    kBinding_TrackLayout = 7,
};

// GVault::mFlags.
constexpr uint32_t kVaultFlag_Locked = 0x1u;
constexpr uint32_t kVaultFlag_Resident = 0x2u;
constexpr uint32_t kVaultFlag_RaceBin = 0x4u;
constexpr uint32_t kVaultFlag_Track = 0x8u;
constexpr uint32_t kVaultFlag_Race = 0x10u;
constexpr uint32_t kVaultFlag_Region = 0x20u;
// Slot of a streamed vault, by its flags in this order of precedence.
struct SlotRule {
    uint32_t mFlag;
    int mSlot;
};
constexpr SlotRule kSlotRules[] = {
    {0x8u, 3},  // track
    {0x10u, 2}, // race
    {0x20u, 1}, // region
    {0x4u, 0},  // race bin
};

constexpr const char *kVaultPackName = "GLOBAL\\GAMEPLAY.BIN";
constexpr const char *kCoreVaultName = "gpcore";
constexpr const char *kMeasuringPoolName = "GManager Temp";
constexpr uint32_t kMeasuringPoolSize = 0x164000u;
constexpr uint32_t kObjectStateBufferSize = 16384u;
constexpr const char *kCareerStartFormat = "career_start_%s";
constexpr uint32_t kTimerNameBytes = 20u;
constexpr uint32_t kTimerNameCopyLimit = 19u; // at most 18 characters kept

static_assert(Attrib::StringToKeyConst("activity") == kTemplateKeys[kGameplayObjType_Activity]);
static_assert(Attrib::StringToKeyConst("messagehandler") == kTemplateKeys[kGameplayObjType_Handler]);
static_assert(Attrib::StringToKeyConst("state") == kTemplateKeys[kGameplayObjType_State]);
static_assert(Attrib::StringToKeyConst("character") == kTemplateKeys[kGameplayObjType_Character]);
static_assert(Attrib::StringToKeyConst("trigger") == kTemplateKeys[kGameplayObjType_Trigger]);
static_assert(Attrib::StringToKeyConst("marker") == kTemplateKeys[kGameplayObjType_Marker]);
static_assert(Attrib::StringToKeyConst("track_layout") == kTemplateKeys[kGameplayObjType_TrackLayout]);
static_assert(Attrib::StringToKeyConst("Children") == kChildren);
static_assert(Attrib::StringToKeyConst("AutoStart") == kAutoStart);
static_assert(Attrib::StringToKeyConst("TemplateBinding") == kTemplateBinding);
static_assert(Attrib::StringToKeyConst("gameplay") == kGameplayClass);

} // namespace GameplayKeys

// The template keys under their own names.
inline constexpr uint32_t sActivityKey = GameplayKeys::kTemplateKeys[kGameplayObjType_Activity];
inline constexpr uint32_t sHandlerKey = GameplayKeys::kTemplateKeys[kGameplayObjType_Handler];
inline constexpr uint32_t sStateKey = GameplayKeys::kTemplateKeys[kGameplayObjType_State];
inline constexpr uint32_t sCharacterKey = GameplayKeys::kTemplateKeys[kGameplayObjType_Character];
inline constexpr uint32_t sTriggerKey = GameplayKeys::kTemplateKeys[kGameplayObjType_Trigger];
inline constexpr uint32_t sMarkerKey = GameplayKeys::kTemplateKeys[kGameplayObjType_Marker];
inline constexpr uint32_t sTrackLayoutKey = GameplayKeys::kTemplateKeys[kGameplayObjType_TrackLayout];
