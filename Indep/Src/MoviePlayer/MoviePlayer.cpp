/*
 * Keeps at most one movie player alive and drives it from start to end. Initialize frees streaming
 * memory and builds the player, Play starts it, Update steps it and Shutdown deletes it. A
 * finished movie either is reported to the front end or, when looping, is built again from the
 * kept settings. IsMoviePlaying answers from fStatus, while Update watches fLiveStatus to learn
 * that the stream has ended. During a replay the recorded log decides the frame on which the movie
 * ends.
 */
#include "MoviePlayer/MoviePlayer.hpp"

#include "Frontend/FEManager.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Misc/GlobalLoads.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Misc/Timer.hpp"
#include "MoviePlayer/MoviePlayerImplBase.hpp"
#include "MoviePlayer/MoviePlayerRcmp.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndControlState.hpp"
#include "World/CarLoader.hpp"
#include "World/TrackStreamer.hpp"

#include <cstring>

MoviePlayerImplBase *MoviePlayer::gPlayer = nullptr;
MoviePlayer::Settings MoviePlayer::sSettings;
int MoviePlayer::sMemClass = 0;
bool MoviePlayer::sRefreshTrackWhenDone = false;

MoviePlayer::Settings::Settings()
    : volume(127), bufferSize(409600), activeController(0), type(eVP6), movieId(0), preload(false),
      sound(IsSoundEnabled != 0), loop(false), pal(false) {
    std::memset(filename, 0, sizeof(filename));
}

MoviePlayer::Settings &MoviePlayer::Settings::operator=(const Settings &other) {
    if (this == &other)
        return *this;
    volume = other.volume;
    bufferSize = other.bufferSize;
    activeController = other.activeController;
    type = other.type;
    movieId = other.movieId;
    preload = other.preload;
    sound = other.sound;
    loop = other.loop;
    pal = other.pal;
    // Clearing first also ends the string, as the copy stops one byte short of the array; a longer
    // name is cut. It would erase the name on self-assignment, hence the test above.
    std::memset(filename, 0, sizeof(filename));
    for (size_t i = 0; i + 1 < sizeof(filename) && other.filename[i]; ++i)
        filename[i] = other.filename[i];
    return *this;
}

void MoviePlayer::Initialize(const Settings &settings, int memClass) {
    // A player already running would be lost: it goes first.
    if (gPlayer)
        Shutdown();
    if (TheTrackStreamer.GetMemoryPool()) {
        TheCarLoader.MakeSpaceInPool(1048576);
        TheTrackStreamer.MakeSpaceInPool(3584000, true, FORCE_DEFRAG_TOP);
    }
    gPlayer = new MoviePlayerRcmp(settings);
    gPlayer->Initialize(memClass);
    gPlayer->HandleFatalError();
    // Update rebuilds a looping movie from these two.
    sSettings = settings;
    sMemClass = memClass;
}

void MoviePlayer::Play(const char *languageFilter) {
    // A skipped movie counts as completed at once, so a front end waiting for it goes on.
    if (SkipMovies) {
        if (FEManager::mInstance)
            FEManager::mInstance->OnMovieComplete();
        return;
    }
    if (!gPlayer)
        return;
    const STATUS s = gPlayer->Play(languageFilter);
    // The player may have been shut down from the front end's completion.
    if (gPlayer)
        gPlayer->fStatus = gPlayer->fLiveStatus = s;
}

void MoviePlayer::Update() {
    MoviePlayerImplBase *p = gPlayer;
    if (!p || p->fStatus != ePLAYING)
        return;
    if (TheDemoDiscManager.LastActivityTime.GetPackedTime() < RealTimer.GetPackedTime())
        TheDemoDiscManager.LastActivityTime = RealTimer;
    p->Update();
    bool finished = p->fLiveStatus != ePLAYING;
    if (Ridero::IsReplaying()) {
        // A 0 in the log means the movie was still running on this frame, so an earlier finish
        // here is held back.
        const unsigned int v = Ridero::GetData(4, RIDERO_CHANNEL_MOVIE_PLAYER_STATUS);
        if (v == 0) {
            finished = false;
        } else {
            // The recording ended the movie on this frame: so does the replay.
            // Within one pass the movie's clock stands still, so a picture
            // stream that is not over yet is not waited for long.
            for (int guard = 0; !finished && p->fLiveStatus != eCOMPLETED && guard < 8; ++guard)
                p->Update();
            finished = true;
        }
    }
    Ridero::AddData(finished ? 1u : 0u, 4, RIDERO_CHANNEL_MOVIE_PLAYER_STATUS);
    if (!finished) {
        p->HandleFatalError();
        return;
    }
    SoundPause(false, eSNDPAUSE_MOVIE);
    SetSoundControlState(false, SNDSTATE_PAUSE, "movie_done");
    if (!sSettings.loop) {
        p->fStatus = p->fLiveStatus;
        eWaitUntilRenderingDone();
        // Shut down before the front end is told, so a movie started from its callback finds no
        // old player and is not torn down here.
        Shutdown();
        if (FEManager::mInstance)
            FEManager::mInstance->OnMovieComplete();
        return;
    }
    // Looping: the same file again from the kept settings, unseen by the front end.
    Shutdown();
    const Settings again = sSettings;
    Initialize(again, sMemClass);
    Play(Localize::GetLanguageStreamFilter(static_cast<Localize::eLanguages>(0)));
}

void MoviePlayer::Shutdown() {
    MoviePlayerImplBase *p = gPlayer;
    if (!p)
        return;
    // Cleared first, so that code reached during the wait and the teardown sees no movie, and a
    // nested Shutdown returns at once.
    gPlayer = nullptr;
    if (sRefreshTrackWhenDone)
        TheTrackStreamer.RefreshLoading();
    eWaitUntilRenderingDone();
    p->Shutdown();
    delete p;
}

TextureInfo *MoviePlayer::GetTexture(int index) {
    return gPlayer ? gPlayer->GetTexture(index) : nullptr;
}

VIDEO_FORMAT MoviePlayer::GetVideoFormat() {
    return gPlayer ? gPlayer->mSettings.type : eMPC;
}

bool MoviePlayer::IsMoviePlaying() {
    return gPlayer && gPlayer->fStatus == ePLAYING;
}

void MoviePlayer::SetLooping(bool) {
    sSettings.loop = true;
}
