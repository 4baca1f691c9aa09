#include "Frontend/MenuScreens/FeMainMenu.hpp"

#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Generated/Messages/MControlRouteweaver.hpp"
#include "eventsys/EventSys.hpp"

FeMainMenu *FeMainMenu::mInstance = nullptr;

FeMainMenu::FeMainMenu(ScreenConstructorData *data) : FEAnimMenu(data) {
    mInstance = this;
    ShowYHelp(false);
    // The music cue waits in the event queue; before the event system is
    // up there is no queue to hold it and no music to start.
    if (EventSys::Internal::GetQueue(0))
        MControlRouteweaver(true, 0, 7, 0).Post(EventSys::Hash32("FrontendScreen"));
}

// Whichever menu goes, none is the live one afterwards.
FeMainMenu::~FeMainMenu() {
    mInstance = nullptr;
}

void FeMainMenu::Show(unsigned object, bool show) {
    FEObject *o = FE::Object::FindObject(PackageFilename, object);
    if (!o)
        return;
    FE::Object::SetVisibility(o, show);
    FE::Object::SetScript(o, FEHashUpper(show ? "SHOW" : "HIDE"), true);
}

void FeMainMenu::ShowBHelp(bool show) {
    Show(kBackHelp, show);
}

void FeMainMenu::ShowYHelp(bool show) {
    Show(kYHelp, show);
    if (show)
        Show(kYHelpLong, false);
}

void FeMainMenu::ShowYHelpLong(bool show) {
    Show(kYHelpLong, show);
}

namespace {

// A localised text may hold placeholders: they are filled (empty here) and
// the result shown as it is, never read as a printf format.
void Fill(const char *package, unsigned object, const char *text) {
    FE::String::Printf(package, object, text ? text : "");
}

} // namespace

void FeMainMenu::ChangeBHelpText(const char *text) {
    Fill(PackageFilename, kBackHelpText, text);
}

void FeMainMenu::ChangeYHelpText(const char *text) {
    Fill(PackageFilename, kYHelpText, text);
    Fill(PackageFilename, kYHelpLongText, text);
}
