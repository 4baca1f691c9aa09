#include <gtest/gtest.h>

#include <cstring>

#include "Generated/Messages/MGamePlayMoment.hpp"
#include "Generated/Messages/MHideHUD.hpp"
#include "Generated/Messages/MNotifyExitMatchup.hpp"
#include "Generated/Messages/MSetTrafficSpeed.hpp"
#include "Generated/Messages/MessageRegistry.hpp"
#include "eventsys/EventRegistry.hpp"

namespace {

using EventSys::Hash32;
using Zodeze::MessageDef;
using Zodeze::Registry::LookupMessage;

struct Expected {
    const char *name;
    uint32_t properties, fieldCount, staticSize;
};

// Every generated class, with what its definition must say.
const Expected kMessages[] = {
    {"MAudioReflection", 3, 3, 20},   {"MCommandRacerStart", 3, 2, 16}, {"MDriverNISComplete", 3, 1, 12},
    {"MGamePlayMoment", 0, 0, 0},     {"MHideHUD", 3, 2, 16},           {"MICECarAttach", 0, 0, 0},
    {"MNotifyEngineBlown", 3, 1, 12}, {"MNotifyEscaped", 3, 1, 12},     {"MNotifyExitMatchup", 3, 0, 8},
    {"MNotifyHudLoaded", 3, 0, 8},    {"MNotifySurfaceFX", 3, 1, 12},   {"MNotifyVehicleDestroyed", 3, 1, 12},
    {"MRestartRace", 3, 0, 8},        {"MSetTrafficSpeed", 3, 3, 20},   {"MShowHUD", 3, 0, 8},
};

TEST(MessageRegistry, EveryClassIsFoundWithItsDefinition) {
    for (const Expected &e : kMessages) {
        SCOPED_TRACE(e.name);
        const MessageDef *def = LookupMessage(Hash32(e.name));
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->Kind, Hash32(e.name).Value);
        EXPECT_STREQ(def->Name, e.name);
        EXPECT_EQ(def->Properties, e.properties);
        EXPECT_EQ(def->Construct, nullptr);
        EXPECT_EQ(def->PublicFieldCount, e.fieldCount);
        EXPECT_EQ(def->PublicFields == nullptr, e.fieldCount == 0);
        EXPECT_EQ(def->StaticDataSize, e.staticSize);
        uint32_t widths = 0;
        for (uint32_t i = 0; i < def->PublicFieldCount; ++i) {
            EXPECT_EQ(def->PublicFields[i].Properties, 0u);
            widths += def->PublicFields[i].Size;
        }
        if (e.properties != 0) {
            EXPECT_EQ(def->StaticDataSize, 8 + widths);
        }
    }
}

TEST(MessageRegistry, UnknownKindsAreAbsent) {
    EXPECT_EQ(LookupMessage(Hash32(0u)), nullptr);
    EXPECT_EQ(LookupMessage(Hash32("MNotifyTimerX")), nullptr);
    EXPECT_EQ(LookupMessage(Hash32(0xFFFFFFFFu)), nullptr);
}

TEST(MessageRegistry, FieldDefinitionsNameAndTypeEachField) {
    const MessageDef *def = LookupMessage(MSetTrafficSpeed::kKind);
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(def->PublicFieldCount, 3u);
    const char *names[] = {"fSpeedDefault", "fSpeedHighway", "fFixSpeed"};
    const uint32_t types[] = {0x8D53823Cu, 0x8D53823Cu, 0xAFEE4972u};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(def->PublicFields[i].Name, Hash32(names[i]).Value);
        EXPECT_EQ(def->PublicFields[i].Type, types[i]);
        EXPECT_EQ(def->PublicFields[i].Size, 4u);
    }
    const MessageDef *hud = LookupMessage(MHideHUD::kKind);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->PublicFields[0].Type, 0x199F65EFu); // bool
    EXPECT_EQ(hud->PublicFields[1].Type, 0x1FEBE3FEu); // int
}

TEST(MessageRegistry, RecordSizes) {
    EXPECT_EQ(MNotifyExitMatchup().mSize, 16u);
    MHideHUD hud(true, 5);
    EXPECT_EQ(hud.mSize, 24u);
    EXPECT_EQ(hud.fShowFlashers, 1u);
    EXPECT_EQ(hud.mID, 0u);
    MSetTrafficSpeed speed(77, 10.0f, 20.0f, 1);
    EXPECT_EQ(speed.mID, 77u);
    EXPECT_EQ(speed.mSize, 28u);
    // The tail padding of the 16-byte aligned record is not part of it.
    UMath::Vector4 v{};
    EXPECT_EQ(MGamePlayMoment(v, v, v, 1, 2).mSize, 72u);
}

} // namespace
