/*
 * Acts on one UI object at a time: each Callback is handed an object, inspects or changes it and
 * answers with a bool. The movie starter turns the name held by a movie object into a localized
 * file for MoviePlayer, or queues a finished message when there is nothing to play; the stopper
 * shuts that same player down. The others work on object flags and on the renderer's cached
 * drawing, which is left alone while no renderer exists.
 */
#include "Frontend/FEObjectCallbacks.hpp"

#include "FEng/FEGroup.hpp"
#include "FEng/FEPackage.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FEngRender.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Misc/BuildRegion.hpp"
#include "Misc/Startup.hpp"
#include "Misc/bFile.hpp"
#include "MoviePlayer/MoviePlayer.hpp"
#include "Nokra/bPrintf.hpp"

namespace {
constexpr unsigned kMovieFinished = 0xC3960EB9u;

void QueueMovieFinished(FEPackage *package) {
    if (cFEng::mInstance && package)
        cFEng::mInstance->QueueGameMessage(kMovieFinished, package->GetName(), 255);
}
} // namespace

void CalculateMovieFilename(char *out, int size, const char *name, int language) {
    if (!out || size <= 0)
        return;
    using namespace Localize;
    // Mexican has no file name of its own. It takes the English suffix, so the starter's first try
    // for Mexican looks for the English movie.
    const eLanguages l =
        language == eLANGUAGE_MEXICAN ? eLANGUAGE_ENGLISH : static_cast<eLanguages>(language);
    char suffix[40];
    bSNPrintf(suffix, sizeof suffix, "_%s", GetLanguageName(l));
    bSNPrintf(out, size, "%sMOVIES\\%s%s%s%s%s", "", "", name ? name : "", suffix,
              BuildRegion::IsPal() ? "_pal" : "_ntsc", ".mpc");
}

bool FEngMovieStarter::Callback(FEObject *obj) {
    if (obj->Type != FE_Movie)
        return true;
    if (SkipMovies) {
        QueueMovieFinished(pPackage);
        return false;
    }
    const char *name = static_cast<const char *>(obj->pHandle);
    char file[64];
    using namespace Localize;
    int language = GetCurrentLanguage();
    CalculateMovieFilename(file, sizeof file, name, language);
    // Mexican tries the English file, then the Spanish one, then English again; any other
    // non-English language tries its own file, then English. The last step changes only the file:
    // language keeps its value, and the stream filter passed to Play follows language.
    if (language == eLANGUAGE_MEXICAN && !bFileExists(file)) {
        language = eLANGUAGE_SPANISH;
        CalculateMovieFilename(file, sizeof file, name, language);
    }
    if (language != eLANGUAGE_ENGLISH && !bFileExists(file))
        CalculateMovieFilename(file, sizeof file, name, eLANGUAGE_ENGLISH);
    // A movie that is not on the disc is over at once; the screen hears it
    // once it is built.
    if (!bFileExists(file)) {
        bReleasePrintf("FEngMovieStarter: %s is not on the disc; the movie ends at once\n", file);
        QueueMovieFinished(pPackage);
        return false;
    }
    MoviePlayer::Settings settings;
    settings.type = eMPC;
    settings.pal = BuildRegion::IsPal();
    bSNPrintf(settings.filename, sizeof settings.filename, "%s", file);
    MoviePlayer::Initialize(settings, 0);
    MoviePlayer::Play(GetLanguageStreamFilter(static_cast<eLanguages>(language)));
    return false;
}

bool FEngMovieStopper::Callback(FEObject *obj) {
    if (obj->Type != FE_Movie)
        return true;
    // A package with a movie that goes takes the playing movie with it.
    MoviePlayer::Shutdown();
    return false;
}

bool FEngHidePCObjects::Callback(FEObject *obj) {
    if (obj->Flags & 0x8) {
        FE::Object::SetInvisible(obj);
        // Hiding alone would leave FF_IsButton set, so the object is also taken out of the
        // buttons.
        obj->Flags &= ~static_cast<uint32_t>(FF_IsButton);
        obj->Flags |= FF_DirtyCode;
    }
    return true;
}

bool FEngTransferFlagsToChildren::Callback(FEObject *obj) {
    if (obj->Type == FE_Group && (obj->Flags & FlagToTransfer))
        for (FEObject *c = static_cast<FEGroup *>(obj)->GetFirstChild(); c; c = c->GetNext()) {
            // The child gets the flag before the recursive call, so a nested group passes the test
            // above and hands it further down.
            c->Flags |= FlagToTransfer;
            Callback(c);
        }
    return true;
}

bool RenderObjectDisconnect::Callback(FEObject *obj) {
    if (cFEngRender::mInstance)
        cFEngRender::mInstance->RemoveCachedRender(obj);
    return true;
}

bool ObjectDirtySetter::Callback(FEObject *obj) {
    obj->Flags |= FF_DirtyCode;
    if (cFEngRender::mInstance)
        cFEngRender::mInstance->RemoveCachedRender(obj);
    return true;
}

bool ObjectVisibilitySetter::Callback(FEObject *obj) {
    FE::Object::SetVisibility(obj, Visible);
    return true;
}
