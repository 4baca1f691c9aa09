/*
 * Fills the screen that tells the player which race modes lack a car. Init packs the missing modes
 * into consecutive numbered lines, marks the icons of the others, and then sends the package a SET
 * message chosen by how many lines the message text takes up.
 */
#include "Frontend/MenuScreens/HubMap/FEHubNotEligible.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FEngFont.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"

#include <algorithm>
#include <cstdio>

namespace {
// The order must match the flags in Init and kModeNames, since one index is used for all three.
const char *const kModeIcons[FEHubNotEligible::kModes] = {"MODE_ICON_GRIP", "MODE_ICON_DRIFT",
                                                          "MODE_ICON_DRAG", "MODE_ICON_SPEED"};
} // namespace

void FEHubNotEligible::Init(bool grip, bool drift, bool drag, bool speed) {
    const char *pkg = GetPackageName();
    const bool missing[kModes] = {grip, drift, drag, speed};
    mNumMissing = 0;
    for (int m = 0; m < kModes; ++m) {
        if (missing[m]) {
            char line[24];
            // Lines are numbered by missing modes, not by mode: with only drift and speed missing,
            // drift takes MODE_1_DATA and speed MODE_2_DATA.
            std::snprintf(line, sizeof(line), "MODE_%d_DATA", ++mNumMissing);
            if (FEObject *obj = FE::Object::FindObject(pkg, FEHashUpper(line))) {
                FE::String::SetLanguageHash(obj, kModeNames[m]);
                FE::Object::SetScript(obj, FEHashUpper("SHOW"), true);
            }
        } else {
            FE::Object::SetScript(pkg, FEHashUpper(kModeIcons[m]), FEHashUpper("ELIGIBLE"), true);
        }
    }
    char set[16];
    std::snprintf(set, sizeof(set), "SET_%d", GetNumMessageLines());
    if (cFEng::mInstance && pkg)
        cFEng::mInstance->QueuePackageMessage(FEHashUpper(set), pkg, nullptr);
}

int FEHubNotEligible::GetNumMessageLines() const {
    int lines = 1;
    if (FEString *text = FE::String::FindString(GetPackageName(), kMessage))
        if (const FEngFont *font = FindFont(text->Handle))
            lines = font->GetNumLines(text->string.GetString(), text->Leading, text->Flags, text->MaxWidth,
                                      (text->Format & 4u) != 0);
    // If the text or its font is not found the count stays 1 and becomes 2; a message of six lines
    // becomes 4.
    return std::clamp(lines, 2, 4);
}
