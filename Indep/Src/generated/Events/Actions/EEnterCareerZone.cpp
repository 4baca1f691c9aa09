/*
 * Announces a career zone to the first local player. The heat level picks icon and script, the
 * localised text is filled with zone and crew and upper-cased, and EFlasherGeneric receives the
 * finished string.
 */
#include "generated/Events/EEnterCareerZone.hpp"

#include <cctype>
#include <cstdio>

#include "Frontend/Hud/FEngHud.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "generated/Events/EFlasherGeneric.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "AI/GPS.hpp"
#include "Nokra/bStringHash.hpp"

namespace {

// Flasher scripts by heat level: plain, and with the mirror and route guidance up.
constexpr unsigned int kScripts[5][2] = {
    {0x1B1D96E5, 0x96C4C18E}, {0xA19BB14C, 0x72667455}, {0xFE276C77, 0xF6CCE260},
    {0xE7B913F7, 0x3B1339E0}, {0xA7AA2F78, 0xC1D6AE01},
};
constexpr int kPlayerView1 = 1;

// Fills the zone text's first "%s" with the zone and the second with the
// crew; nothing else in the text is interpreted.
void FillZoneText(char *out, size_t size, const char *text, const char *zone, const char *crew) {
    // One byte is kept for the terminator, so long text is cut off. The size must be at least 1,
    // as the terminator is written even for empty text.
    size_t n = 0;
    int arg = 0;
    for (const char *p = text; *p && n + 1 < size; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            // A null name counts as empty, and any "%s" after the second repeats the crew.
            const char *s = arg++ == 0 ? zone : crew;
            for (s = s ? s : ""; *s && n + 1 < size; ++s)
                out[n++] = *s;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out[n++] = '%';
            ++p;
        } else {
            out[n++] = *p;
        }
    }
    out[n] = 0;
}

} // namespace

void EEnterCareerZone::OnProcess() {
    // Each 20 points of heat make a level: 0 gives 1, 45 gives 65 / 20 = 3, and 80 or more stays
    // at 5.
    int level = (fHeatLevel + 20) / 20;
    if (level > 5)
        level = 5;
    char iconName[40];
    std::snprintf(iconName, sizeof(iconName), "FLASHER_ICON_HEAT_LVL_%d", level);
    unsigned int icon = bStringHash(iconName);
    bool alternate = FEngHud::ShouldRearViewMirrorBeVisible(kPlayerView1) && GPS_IsEngaged();
    // A negative heat gives level 0 or lower, which takes the fixed script instead of reading
    // outside the table.
    unsigned int script = level >= 1 && level <= 5 ? kScripts[level - 1][alternate ? 1 : 0] : 0x8AB83EDBu;
    char text[64];
    FillZoneText(text, sizeof(text), Localize::GetLocalizedString(0xE4EFFECD), fZoneName, fCrewName);
    // toupper is not defined for negative values other than EOF, hence the cast to unsigned char.
    for (char *c = text; *c; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    IPlayer *player = FirstLocalPlayer();
    EFlasherGeneric::Create(player ? player->GetSettingsIndex() : 0, text, static_cast<int>(icon),
                            static_cast<int>(script), 1, 1, 1);
}
