/*
 * Plays the subtitles of one sequence for as long as the screen lives. SetMovieName has to be
 * called before the screen is constructed, because the constructor takes the name from a shared
 * static buffer and the destructor empties that buffer again.
 */
#include "Frontend/MenuScreens/Ingame/FESubtitler.hpp"

#include "Frontend/FEManager.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "MoviePlayer/SubTitler.hpp"
#include "Nokra/bString.hpp"

char FESubtitler::MovieFilename[FESubtitler::kMaxMovieName] = "";

FESubtitler::FESubtitler(ScreenConstructorData *data) : MenuScreen(data) {
    mpSubtitler = SubTitler::CreateSubTitler(MovieFilename);
    if (mpSubtitler) {
        mpSubtitler->BeginningMovie(MovieFilename, GetPackageName());
        SubTitler::NotifyFirstFrame();
    }
}

FESubtitler::~FESubtitler() {
    MovieFilename[0] = 0;
    delete mpSubtitler;
    mpSubtitler = nullptr;
}

void FESubtitler::SetMovieName(const char *name) {
    if (!name)
        return;
    bStrNCpy(MovieFilename, name, kMaxMovieName);
    // At most 63 characters of a name survive, as the last of the 64 places goes to the
    // terminator.
    MovieFilename[kMaxMovieName - 1] = 0;
}

void FESubtitler::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    if (mpSubtitler)
        mpSubtitler->Update(msg);
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
}

bool FESubtitler::IsUnplugMessageAllowed() {
    return FEManager::mInstance && FEManager::mInstance->IsGameMode(FE_GAME_MODE_EVENT_HUB);
}
