/*
 * Works out which textures one ride needs and which names its own textures replace, as hashes of
 * names built from the car type's base model name and from part attributes. GetUsedCarTextureInfo
 * clears the record, then fills the mapped and replacing names and the load lists in one pass.
 * Hashes for the permanent list go through UsedCarTextureAddToTable, which drops zeros and
 * repeats, so they can be added without a check first. The running count is a local that reaches
 * the record only at the end.
 */
#include "World/CarTextureUsage.hpp"

#include <cstdio>
#include <cstring>

#include "Misc/GameFlow.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/CarInfo.hpp"
#include "World/CarSlotID.hpp"
#include "World/RideInfo.hpp"

namespace {

constexpr uint32_t kTextureNameKey = 0x10C98090;

} // namespace

// The count stays with the caller, who adds the returned 0 or 1 to it: at count 5 a new hash lands
// in table[5], and the next call must pass 6.
int UsedCarTextureAddToTable(uint32_t *table, int count, int max, uint32_t hash) {
    if (hash == 0 || count >= max)
        return 0;
    for (int i = 0; i < count; ++i)
        if (table[i] == hash)
            return 0;
    table[count] = hash;
    return 1;
}

void GetUsedCarTextureInfo(UsedCarTextureInfo *info, RideInfo *ride, int front_end_only) {
    // Clearing comes before the type lookup so that the early return leaves both counts at 0.
    std::memset(info, 0, sizeof(*info));
    const CarTypeInfo *type = ride ? GetCarTypeInfo(ride->Type) : nullptr;
    if (!type)
        return;
    const char *base = type->BaseModelName;
    auto name = [&](const char *format) {
        char text[96];
        // base is the single argument, so a format may hold just one %s; text past 95 characters
        // is cut before it is hashed.
        std::snprintf(text, sizeof(text), format, base);
        return bStringHash(text);
    };
    int n = 0;
    auto add = [&](uint32_t hash) { n += UsedCarTextureAddToTable(info->TexturesToLoadPerm, n, 113, hash); };

    info->MappedSkinHash = name("%s_SKIN1");
    const int wheelSlots[2] = {CARSLOTID_WHEEL_FRONT, CARSLOTID_WHEEL_REAR};
    // A missing wheel part leaves its hashes at the 0 set by memset, and the later add skips them.
    for (int w = 0; w < 2; ++w)
        if (const DBCarPart *wheel = ride->GetPart(wheelSlots[w]))
            info->MappedWheelHash[w] = info->ReplaceWheelHash[w] =
                bStringHash("_WHEEL", wheel->GetAppliedAttributeUParam(kTextureNameKey, 0));
    info->MappedSpoilerHash = bStringHash("SPOILER_SKIN1");
    info->MappedRoofScoopHash = bStringHash("ROOF_SKIN");
    const uint32_t skin = ride->GetSkinNameHash();
    if (skin) {
        info->ReplaceSkinHash = info->ReplaceSpoilerHash = info->ReplaceRoofScoopHash = skin;
    } else {
        // Without a skin of its own, a type that is not Skinnable replaces its SKIN1 name by that
        // same name, and the spoiler and roof scoop take it too.
        const uint32_t own = type->Skinnable ? bStringHash("DEFAULT_SKIN") : info->MappedSkinHash;
        info->ReplaceSkinHash = info->ReplaceSpoilerHash = info->ReplaceRoofScoopHash = own;
    }
    add(skin ? skin : info->ReplaceSkinHash);
    // When front and rear wheels share a hash, the second add finds the first and the pair takes
    // one entry.
    add(info->ReplaceWheelHash[0]);
    add(info->ReplaceWheelHash[1]);
    info->NumTexturesToLoadTemp = GetTempCarSkinTextures(info->TexturesToLoadTemp, 0, 113, ride);
    add(name("%s_SKIN2"));
    add(name("%s_SKIN3"));
    add(name("%s_SKIN4"));

    // The KIT00 names stand unless the left-hand part carries a nonzero attribute; the left part
    // decides for both sides.
    uint32_t hl = name("%s_KIT00_HEADLIGHT"), bl = name("%s_KIT00_BRAKELIGHT");
    if (const DBCarPart *p = ride->GetPart(CARSLOTID_HEADLIGHT_LEFT))
        if (const uint32_t t = p->GetAppliedAttributeUParam(kTextureNameKey, 0))
            hl = t;
    if (const DBCarPart *p = ride->GetPart(CARSLOTID_BRAKELIGHT_LEFT))
        if (const uint32_t t = p->GetAppliedAttributeUParam(kTextureNameKey, 0))
            bl = t;
    auto with = [](uint32_t seed, const char *suffix) { return bStringHash(suffix, seed); };
    // The position is the meaning: 0-1 headlights, 2-4 brakelights, 5-6 and 7-9 their glass. The
    // array must keep the 11 entries of MappedLightHash, as memcpy copies its full size.
    const uint32_t mapped[11] = {with(hl, "_ON"),
                                 with(hl, "_ON"),
                                 with(bl, "_OFF"),
                                 with(bl, "_OFF"),
                                 with(bl, "_OFF"),
                                 with(hl, "_GLASS_ON"),
                                 with(hl, "_GLASS_ON"),
                                 with(bl, "_GLASS_OFF"),
                                 with(bl, "_GLASS_OFF"),
                                 with(bl, "_GLASS_OFF"),
                                 0};
    std::memcpy(info->MappedLightHash, mapped, sizeof(mapped));
    const uint32_t light[2] = {hl, bl};
    uint32_t *plain[2] = {info->ReplaceHeadlightHash, info->ReplaceBrakelightHash};
    uint32_t *glass[2] = {info->ReplaceHeadlightGlassHash, info->ReplaceBrakelightGlassHash};
    // Index 0 of each list is off, 1 is on and 2 is damaged; l is 0 for headlights and 1 for
    // brakelights.
    for (int l = 0; l < 2; ++l) {
        plain[l][0] = with(light[l], "_OFF");
        plain[l][1] = with(light[l], "_ON");
        plain[l][2] = with(light[l], "_DAMAGE0");
        glass[l][0] = with(light[l], "_GLASS_OFF");
        glass[l][1] = with(light[l], "_GLASS_ON");
        glass[l][2] = with(light[l], "_GLASS_DAMAGE0");
    }
    for (uint32_t *list : {info->ReplaceHeadlightHash, info->ReplaceHeadlightGlassHash,
                           info->ReplaceBrakelightHash, info->ReplaceBrakelightGlassHash})
        for (int s = 0; s < 3; ++s)
            add(list[s]);

    add(name("%s_MISC"));
    add(name("%s_MISC_N"));
    if (front_end_only || std::strstr(base, "COP")) {
        add(name("%s_INTERIOR"));
        add(name("%s_INTERIOR_N"));
    }
    for (const char *f : {"%s_DRIVER", "%s_ENGINE", "%s_ENGINE_N", "%s_BADGING", "%s_BADGING_N",
                          "%s_BADGING_EU", "%s_SIDELIGHT", "%s_DOOR_HANDLE", "%s_LOGO"})
        add(name(f));
    if (TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING)
        add(bStringHash("AUDIO_SKIN"));
    char shadow[96];
    // The shadow has one version for the front end and one for the game: base "X" gives
    // "X_SHADOWFE" or "X_SHADOWIG".
    std::snprintf(shadow, sizeof(shadow), "%s_SHADOW%s", base, front_end_only ? "FE" : "IG");
    info->ShadowHash = bStringHash(shadow);
    add(info->ShadowHash);
    add(name("%s_NEON"));
    info->MappedBadging = name("%s_BADGING");
    info->MappedLicensePlateHash = name("%s_LICENSE_PLATE");

    info->MappedTireHash[0] = info->MappedTireHash[1] = name("%s_WHEEL");
    info->MappedRimHash = name("%s_RIM");
    info->MappedRimBlurHash = name("%s_RIM_BLUR");
    add(info->MappedTireHash[0]);
    add(info->MappedTireHash[1]);
    add(info->MappedRimHash);
    add(info->MappedRimBlurHash);
    add(name("%s_WHEEL_N"));
    add(name("%s_TREAD"));
    add(name("%s_TREAD_N"));
    info->NumTexturesToLoadPerm = n;
}
