/*
 * Shows or hides the Y help with its matching script and keeps a second help object hidden either
 * way; an object the package lacks is skipped.
 */
#include "Frontend/MenuScreens/HubMap/FEMapTreeMenu.hpp"

#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"

void FEMapTreeMenu::ShowYHelp(bool show) {
    const char *pkg = GetPackageName();
    if (FEObject *help = FE::Object::FindObject(pkg, kYHelp)) {
        FE::Object::SetVisibility(help, show);
        FE::Object::SetScript(help, FEHashUpper(show ? "SHOW" : "HIDE"), true);
    }
    if (FEObject *other = FE::Object::FindObject(pkg, kHiddenHelp)) {
        FE::Object::SetInvisible(other);
        FE::Object::SetScript(other, FEHashUpper("HIDE"), true);
    }
}
