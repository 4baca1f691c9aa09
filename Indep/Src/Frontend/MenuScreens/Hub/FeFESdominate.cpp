/*
 * Plays one of three celebrations on the same package: won, dominated or track record. Each Start
 * method writes its texts, shows its own group and posts its own music cue. When the package
 * reports ANIMATION_DONE, the screen passes event 2 to the FEManager, which is how the flow learns
 * that it can go on.
 */
#include "Frontend/MenuScreens/Hub/FeFESdominate.hpp"

#include "FEng/FEHash.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Generated/Messages/MControlRouteweaver.hpp"
#include "eventsys/EventSys.hpp"

FeFESdominate *FeFESdominate::mInstance = nullptr;

namespace {

void Localised(const char *package, unsigned object, unsigned label) {
    FE::String::Printf(package, object, "{0:s}", Localize::GetLocalizedString(label));
}

// Writes the same line to two text objects: the label, a space and the amount in plain digits, so
// 5000 is shown without separators.
void Cash(const char *package, int cash) {
    const char *label = Localize::GetLocalizedString(0xBD60322Eu);
    FE::String::Printf(package, 0xD51E0499u, "{0:s} {1:d}", label, cash);
    FE::String::Printf(package, 0x94B19B49u, "{0:s} {1:d}", label, cash);
}

// The music follows the celebration; without an event queue (before the
// event system is up) there is no music to cue.
void Cue(int control) {
    if (EventSys::Internal::GetQueue(0))
        MControlRouteweaver(true, 0, control, 0).Post(EventSys::Hash32("FrontendScreen"));
}

} // namespace

FeFESdominate::FeFESdominate(ScreenConstructorData *data) : MenuScreen(data) {
    mInstance = this;
}

FeFESdominate::~FeFESdominate() {
    if (mInstance == this)
        mInstance = nullptr;
}

void FeFESdominate::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    if (msg == FE::String::HashString("ANIMATION_DONE")) {
        if (FEManager::mInstance)
            FEManager::mInstance->OnEvent(2);
        // The message ends here and is not handed to MenuScreen, even when there is no FEManager
        // to tell.
        return;
    }
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
}

void FeFESdominate::StartWonFES(int cash) {
    Localised(PackageFilename, 0x96792F81u, 0xC79C30CFu);
    Cash(PackageFilename, cash);
    FE::Object::SetScript(PackageFilename, FEHashUpper("WON_GROUP"), FEHashUpper("SHOW"), true);
    Cue(kCueWon);
}

// Unlike the won celebration this writes no title, only the cash; any heading has to come from the
// package itself.
void FeFESdominate::StartDominatedFES(int cash) {
    Cash(PackageFilename, cash);
    FE::Object::SetScript(PackageFilename, FEHashUpper("DOMINATED_GROUP"), FEHashUpper("SHOW"), true);
    Cue(kCueDominated);
}

// Takes no cash, and puts one label into two objects so that both copies of the text read the
// same.
void FeFESdominate::StartTrackRecordBrokenFES() {
    Localised(PackageFilename, 0x7CF2326Au, 0x9CC0EBCEu);
    Localised(PackageFilename, 0x25E5E34Eu, 0x9CC0EBCEu);
    FE::Object::SetScript(PackageFilename, FEHashUpper("TRACK_RECORD"), FEHashUpper("ANIMATE"), true);
    Cue(kCueTrackRecord);
}
