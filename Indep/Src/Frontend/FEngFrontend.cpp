/*
 * Answers two questions for on-screen prompts: which button texture belongs to an action, and
 * which action name belongs to a button. Both paths turn a configuration index into a collection
 * key, and a button into the key text of a pad, wheel or G25. They then compare the hash of that
 * text with the device keys in the collection's records. Zero passes through each step as "nothing
 * found", so callers get 0 instead of an error. Results are not kept, so each query walks the
 * records again.
 */
#include "Frontend/FEngFrontend.hpp"

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribInstance.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Frontend/FEngFrontendTables.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Input/ActionNames.hpp"
#include "Input/ISteeringWheel.hpp"
#include "Input/InputDevice.hpp"
#include "Lumivex/Texture.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"

#include <cstdint>
#include <cstdio>

namespace {

constexpr unsigned int kControllerClassKey = 0x2DEE1998u;
constexpr int kLogitechG25 = 3;
constexpr int kNumActionIds = 150;

// Receives one record from Attribute::Get; the searches here read DeviceKey alone.
struct ControllerRecordView {
    uint32_t DeviceKey;
    uint32_t DeviceText;
    uint32_t UpdateType;
    float LowerDZ;
    float UpperDZ;
};
// Pins the view at five packed 4-byte fields, so adding or widening one stops the build here.
static_assert(sizeof(ControllerRecordView) == 20);

// Whether one of the attribute's records names the device key.
bool RecordsHold(const Attrib::Attribute &a, uint32_t deviceKey) {
    const uint32_t n = a.GetLength();
    for (uint32_t i = 0; i < n; ++i) {
        ControllerRecordView r{};
        // A record that Get cannot deliver is skipped, and the search goes on with the next one.
        if (a.Get(i, r) && r.DeviceKey == deviceKey)
            return true;
    }
    return false;
}

// Key 0 is what GetControllerConfigKey gives for an unknown index, so it yields null without a
// lookup.
const Attrib::Collection *Controller(unsigned int key) {
    return key ? Attrib::FindCollection(kControllerClassKey, key) : nullptr;
}

} // namespace

unsigned int GetControllerConfigKey(int config) {
    switch (config) {
    case 0:
        return Attrib::StringToKey("config1");
    case 1:
        return Attrib::StringToKey("config2");
    default:
        return 0;
    }
}

unsigned int FindButtonTextureForLanguage(int glyph) {
    if (glyph < 0 || glyph >= FEngFrontendTables::kNumGlyphs)
        return 0;
    const char *name = FEngFrontendTables::TextureStringNames[glyph];
    const unsigned int plain = bStringHash(name);
    Localize::eLanguages language = Localize::GetCurrentLanguage();
    if (language == Localize::eLANGUAGE_ENGLISH)
        return plain;
    // Mexican shares the Spanish textures, so the swap must come before the language name is
    // fetched.
    if (language == Localize::eLANGUAGE_MEXICAN)
        language = Localize::eLANGUAGE_SPANISH;
    const char *languageName = Localize::GetLanguageName(language);
    char localised[64];
    bSNPrintf(localised, sizeof localised, "%s_%s", name, languageName ? languageName : "");
    const unsigned int hash = bStringHash(localised);
    // The suffixed name, such as "SELECT_" plus the language name, counts only if its texture is
    // found. The plain hash is returned without that test.
    return GetTextureInfo(hash, 0, 0) ? hash : plain;
}

const char *GetButtonKeyString(int button, bool isWheel, bool isG25) {
    if (button < 0 || button >= FEngFrontendTables::kNumButtons)
        return nullptr;
    if (!isWheel)
        return FEngFrontendTables::Button_Action_Hashes_PS2[button];
    return isG25 ? FEngFrontendTables::Button_Action_Hashes_PS2_Wheel_G25[button][0]
                 : FEngFrontendTables::Button_Action_Hashes_PS2_Wheel[button][0];
}

bool IsJoystickG25(JoystickPort port) {
    if (!IsJoystickTypeWheel(port))
        return false;
    InputDevice *device = IOModule::GetIOModule().GetDevice(port);
    UCOM::IUnknown *secondary = device ? device->GetSecondaryDevice() : nullptr;
    // Each link may be missing, and a gap anywhere makes the answer "not a G25".
    ISteeringWheel *wheel = secondary ? secondary->QueryInterface<ISteeringWheel>() : nullptr;
    return wheel && wheel->GetWheelType() == kLogitechG25;
}

unsigned int SearchButtonTextureByAction(const unsigned &configKey, const unsigned &actionKey,
                                         JoystickPort port) {
    const Attrib::Collection *c = Controller(configKey);
    if (!c)
        return 0;
    Attrib::Instance config(c, 0);
    const Attrib::Attribute a = config.Get(actionKey);
    if (!a.IsValid())
        return 0;
    // A negative port is treated as a pad and never reaches the device queries.
    const bool wheel = port >= 0 && IsJoystickTypeWheel(port);
    const bool g25 = wheel && IsJoystickG25(port);
    const uint32_t n = a.GetLength();
    // Record order decides first: the earliest record matching a button wins. Within one record
    // the lowest button index wins.
    for (uint32_t i = 0; i < n; ++i) {
        ControllerRecordView r{};
        if (!a.Get(i, r))
            continue;
        for (int b = 0; b < FEngFrontendTables::kNumButtons; ++b) {
            const char *key = GetButtonKeyString(b, wheel, g25);
            if (key && Attrib::StringToKey(key) == r.DeviceKey)
                return FindButtonTextureForLanguage(b);
        }
    }
    return 0;
}

unsigned int FindButtonTextureHashForAction(int config, unsigned int actionKey, int port) {
    const unsigned key = GetControllerConfigKey(config);
    return SearchButtonTextureByAction(key, actionKey, static_cast<JoystickPort>(port));
}

unsigned int SearchControllerButtonName(const unsigned &configKey, const unsigned &buttonKey) {
    const Attrib::Collection *c = Controller(configKey);
    if (!c)
        return 0;
    Attrib::Instance config(c, 0);
    // Walks action ids rather than attributes because the result is built from the action's name.
    // If a button serves several actions, the lowest id wins.
    for (int id = 0; id < kNumActionIds; ++id) {
        const char *name = getActionIDString(id);
        if (!name || !*name)
            continue;
        const Attrib::Attribute a = config.Get(Attrib::StringToKey(name));
        if (a.IsValid() && RecordsHold(a, buttonKey))
            return bStringHash(name, bStringHash("CTRL_"));
    }
    return 0;
}

unsigned int FindButtonNameHashForFEString(int config, int button, JoystickPort port) {
    const bool wheel = port >= 0 && IsJoystickTypeWheel(port);
    const char *key = GetButtonKeyString(button, wheel, wheel && IsJoystickG25(port));
    if (!key)
        return 0;
    const unsigned buttonKey = Attrib::StringToKey(key);
    const unsigned configKey = GetControllerConfigKey(config);
    const unsigned int hash = SearchControllerButtonName(configKey, buttonKey);
    // A hash without a localised string is dropped in favour of the "hud" collection, whose result
    // is returned unchecked.
    if (hash && Localize::DoesStringExist(hash))
        return hash;
    const unsigned hudKey = Attrib::StringToKey("hud");
    return SearchControllerButtonName(hudKey, buttonKey);
}
