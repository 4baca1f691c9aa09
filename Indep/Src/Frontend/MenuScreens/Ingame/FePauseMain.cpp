/*
 * Writes the pause menu's title and second help line into package objects found by hash, skipping
 * text whose object isn't found.
 */
#include "Frontend/MenuScreens/Ingame/FePauseMain.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"

void FePauseMain::ChangeYHelpText(const char *text) {
    // Null text blanks the line instead of reaching the formatter.
    if (FEObject *obj = FE::Object::FindObject(GetPackageName(), kYHelpText))
        FE::String::Printf(obj, "{0:s}", text ? text : "");
}

void FePauseMain::ShowYHelp(bool show) {
    const char *pkg = GetPackageName();
    if (show)
        FE::Object::SetVisible(pkg, kYHelp);
    else
        FE::Object::SetInvisible(pkg, kYHelp);
    // Visibility and script are set together; the hiding script has the same hash as
    // FeChyronBase's kScriptHide.
    FE::Object::SetScript(pkg, kYHelp, show ? 0x001CA7C0u : 0x0016A259u, true);
}

void FePauseMain::SetTitleText(unsigned textHash) {
    if (FEObject *obj = FE::Object::FindObject(GetPackageName(), kTitle))
        FE::String::Printf(obj, "{0:s}", Localize::GetLocalizedString(textHash));
}
