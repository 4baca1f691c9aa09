/*
 * Plays one movie as a screen of its own. Callers store a name through the static PushMovie or
 * SwitchMovie, which queue the package; the constructor later reads that name from the shared
 * MovieFilename buffer, so it has to be set first. While the screen lives, NotificationMessage
 * feeds the subtitler and watches the play time. The destructor gives back what the constructor
 * took: the sound state, the subtitler and the hidden garage.
 */
#include "Frontend/FEAnyMovieScreen.hpp"

#include "Database/DAL/DALOptions.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/Ingame/FeChyron.hpp"
#include "Frontend/MenuScreens/Ingame/FeMusicChyron.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "MoviePlayer/SubTitler.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "QivXSound/SndControlState.hpp"
#include "generated/Events/ELoadingScreenOff.hpp"

#include <cstring>

char FEAnyMovieScreen::MovieFilename[FEAnyMovieScreen::kMaxMovieName] = "";
// Raised by the tick in NotificationMessage and lowered whenever a new movie screen is built, so
// one movie's timeout does not carry over to the next.
bool gSkipMovieFromTimeOut = false;

namespace {
constexpr unsigned kTickMessage = 0xC98356BA;
constexpr unsigned kMovieFinished = 0xC3960EB9u;
constexpr const char *kGaragePackage = "FeGarageMain.fng";

// Movies of other products, shown at their own aspect: none on this disc.
constexpr const char *kStandardAspectPrefixes[] = {nullptr};

// The game state alone is not enough: callers use spInstance straight after this test, so it must
// also be non-null.
bool InFrontEndWithGarage() {
    return TheGameFlowManager.GetState() == GAMEFLOW_STATE_IN_FRONTEND && FeGarageMain::spInstance;
}

MenuScreen *GarageScreen() {
    return FEPackageManager::mInstance ? FEPackageManager::mInstance->FindScreen(kGaragePackage) : nullptr;
}

// The package is on the disc: without it nobody would report the movie's end.
bool HavePackage() {
    return FEPackageManager::mInstance &&
           FEPackageManager::mInstance->GetPackageData(FEAnyMovieScreen::kPackage) != nullptr;
}

// A push leaves the current screen underneath, so only a switch needs the package check. When the
// package is missing, the finished message is queued here in the movie's place.
void QueueOrFinish(bool push) {
    if (!cFEng::mInstance)
        return;
    // A switch takes the current screen away: without the movie screen the
    // flow would wait for ever.
    if (!push && !HavePackage()) {
        bReleasePrintf("FEAnyMovie: no movie screen on the disc; \"%s\" ends at once\n",
                       FEAnyMovieScreen::MovieFilename);
        cFEng::mInstance->QueueGameMessage(kMovieFinished, nullptr, 0xFF);
        return;
    }
    if (push)
        cFEng::mInstance->QueuePackagePush(FEAnyMovieScreen::kPackage, 0);
    else
        cFEng::mInstance->QueuePackageSwitch(FEAnyMovieScreen::kPackage, 0);
}

} // namespace

FEAnyMovieScreen::FEAnyMovieScreen(ScreenConstructorData *data) : MenuScreen(data) {
    // Start stamp for the elapsed time that NotificationMessage measures.
    mTimer = RealTimer;
    mpSubtitler = nullptr;
    bHidGarage = false;
    gSkipMovieFromTimeOut = false;
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(FEHashUpper("PS2"), nullptr, nullptr);
    SetSoundControlState(true, SNDSTATE_FMV, "FEMovieStateManager()");
    FeChyron::Dismiss();
    FeMusicChyron::Dismiss();
    if (InFrontEndWithGarage())
        FeGarageMain::spInstance->CancelCarLoad();
    ELoadingScreenOff::Create(LoadingMonitor::eLOADING_RESET_ALL);
    // bHidGarage records that the hide message really went out, so the destructor sends the
    // matching show message only in that case.
    if (MenuScreen *garage = GarageScreen()) {
        garage->NotificationMessage(FeGarageMain::kHideForMovie, nullptr, 0, 0);
        bHidGarage = true;
    }
    const char *package = GetPackageName();
    const unsigned movieObject = FEHashUpper("movie");
    // The prefix table holds only a null entry, so in widescreen a script is always set:
    // "Qiv_Bumper" gets WS_MOVIE, and a name outside the two bumpers gets WS_LETTERBOX_MOVIE.
    if (DALInt(DAL_OPTIONS_WIDESCREEN) != 0) {
        if (!IsStandardAspectRatio())
            FE::Object::SetScript(package, movieObject,
                                  FEHashUpper(IsLetterBox() ? "WS_LETTERBOX_MOVIE" : "WS_MOVIE"), true);
    } else {
        FE::Object::SetScript(package, movieObject, FEHashUpper("STANDARD"), true);
    }
    FE::Movie::SetMovieName(package, FEHash("MOVIE"), MovieFilename);
    // The result may be null, so each use of mpSubtitler tests it first.
    mpSubtitler = SubTitler::CreateSubTitler(MovieFilename);
    if (mpSubtitler)
        mpSubtitler->BeginningMovie(MovieFilename, package);
    if (InFrontEndWithGarage())
        FeGarageMain::spInstance->HideBlackPoly();
}

FEAnyMovieScreen::~FEAnyMovieScreen() {
    sIsMoviePlaying = false;
    // With the name emptied, a later PushMovie or SwitchMovie given null returns without queueing
    // anything.
    MovieFilename[0] = 0;
    delete mpSubtitler;
    mpSubtitler = nullptr;
    SetSoundControlState(false, SNDSTATE_FMV, "~FEMovieStateManager()");
    // The garage screen is looked up again instead of being kept as a pointer, since it may have
    // gone while the movie ran.
    if (bHidGarage)
        if (MenuScreen *garage = GarageScreen())
            garage->NotificationMessage(FeGarageMain::kShowAfterMovie, nullptr, 0, 0);
    if (FEManager::mInstance)
        FEManager::mInstance->SetQivTunqSecondButton();
    if (TheGameFlowManager.GetState() == GAMEFLOW_STATE_IN_FRONTEND && cFEng::mInstance &&
        !cFEng::mInstance->IsPackagePushed("QIV_TUNQ.fng"))
        cFEng::mInstance->PushNoControlPackage("QIV_TUNQ.fng", 104, 0);
}

void FEAnyMovieScreen::SetMovieName(const char *name) {
    bStrNCpy(MovieFilename, name ? name : "", kMaxMovieName);
    // A name that fills the buffer is still terminated: of 70 characters the first 63 stay. A null
    // name is stored as an empty one.
    MovieFilename[kMaxMovieName - 1] = 0;
}

// Null or an empty name replays the one already stored; if none is stored, nothing is queued and
// sIsMoviePlaying stays as it was.
void FEAnyMovieScreen::PushMovie(const char *name) {
    if (name && name[0])
        SetMovieName(name);
    else if (!MovieFilename[0])
        return;
    sIsMoviePlaying = true;
    QueueOrFinish(true);
}

// Only null falls back to the stored name here; any other pointer replaces it.
void FEAnyMovieScreen::SwitchMovie(const char *name) {
    if (name)
        SetMovieName(name);
    else if (!MovieFilename[0])
        return;
    sIsMoviePlaying = true;
    QueueOrFinish(false);
}

bool FEAnyMovieScreen::IsLetterBox() const {
    return bStrICmp(MovieFilename, "Qiv_Bumper") != 0 && bStrICmp(MovieFilename, "Qiv_Bumper_WS") != 0;
}

// Compares only the length of each prefix, ignoring case. Null entries are skipped, so a table of
// nulls yields false.
bool FEAnyMovieScreen::IsStandardAspectRatio() const {
    for (const char *prefix : kStandardAspectPrefixes)
        if (prefix && bStrNICmp(MovieFilename, prefix, bStrLen(prefix)) == 0)
            return true;
    return false;
}

bool FEAnyMovieScreen::CanStartRandomizingStrings() const {
    return mpSubtitler && mpSubtitler->CanStartRandomizingStrings();
}

void FEAnyMovieScreen::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    if (mpSubtitler)
        mpSubtitler->Update(msg);
    // The limit is 5.0 / 0.00025 = 20000 packed time units since construction. It is tested on
    // tick messages only, and the flag then stays up until the next movie screen is built.
    if (msg == kTickMessage &&
        static_cast<float>(RealTimer.GetPackedTime() - mTimer.GetPackedTime()) * 0.00025f > 5.0f)
        gSkipMovieFromTimeOut = true;
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
}
