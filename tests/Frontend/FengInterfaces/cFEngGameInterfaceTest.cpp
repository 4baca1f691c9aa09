// The engine's host on the game side: base names of resource paths, movie
// requests given a name block of their own, and which packages are drawn.

#include "FEng/FEHash.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEngStandard.hpp"
#include "Frontend/FEObjectCallbacks.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/FengInterfaces/cFEngGameInterface.hpp"
#include "MoviePlayer/MoviePlayer.hpp"
#include "Support/MovieSupport.hpp"
#include "Nokra/bStringHash.hpp"
#include "tests/Frontend/DrawingSupport.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Drives cFEngGameInterface's callbacks directly, then cFEng's conversion of seconds into ticks.
// Base fills its buffer with '#' before the call, so an output left unwritten or unterminated
// shows in the compared string; its size argument must not exceed the 64 bytes of that buffer. The
// movie and drawing tests change process-wide state, namely the player, the package manager, the
// disc error flag and the single-package name, and restore or clear it at their end so that later
// tests do not inherit it.
std::string Base(const char *path, int size = 64) {
    char out[64];
    std::memset(out, '#', sizeof out);
    cFEngGameInterface::GetBaseName(out, size, path);
    return out;
}

TEST(cFEngGameInterfaceTest, BaseNamesStopAtTheLastDotOfTheFileName) {
    EXPECT_EQ(Base("FRONTEND\\TEXTURES\\ICON.MAIN.TGA"), "ICON.MAIN");
    EXPECT_EQ(Base("a/b\\c.tga"), "c");
    EXPECT_EQ(Base("plain"), "plain");
    EXPECT_EQ(Base(".hidden"), ".hidden");
    // The only dot stands before the last slash, and the expected name is empty, not "file".
    EXPECT_EQ(Base("dir.v2/file"), "");
    EXPECT_EQ(Base(""), "");
    EXPECT_EQ(Base(nullptr), "");
    // Bounded by the output.
    EXPECT_EQ(Base("LONGNAME.TGA", 5), "LONG");
}

TEST(cFEngGameInterfaceTest, MovieRequestsGetANameBlockAndOthersAHash) {
    InitFEngMemoryPool();
    cFEngGameInterface host;
    FEResourceRequest requests[2];
    requests[0].pFilename = "MOVIES\\intro.mpc";
    requests[0].Type = 4;
    requests[1].pFilename = "textures/Checker.tga";
    requests[1].Type = 1;
    EXPECT_EQ(host.LoadResources(nullptr, 2, requests), 1);
    ASSERT_NE(requests[0].pHandle, nullptr);
    EXPECT_STREQ(static_cast<const char *>(requests[0].pHandle), "INTRO");
    // The two checks together fix the folding: the base name is hashed in upper case, and
    // FEHashUpper reaches the same number from lower case.
    EXPECT_EQ(requests[1].Handle, bStringHash("CHECKER"));
    EXPECT_EQ(requests[1].Handle, FEHashUpper("checker"));
    EXPECT_TRUE(host.UnloadResources(nullptr, 2, requests));
    EXPECT_EQ(requests[0].pHandle, nullptr);
    // An empty request list still counts as loaded.
    EXPECT_EQ(host.LoadResources(nullptr, 0, requests), 1);
}

// A package that goes stops the playing movie at its first movie object;
// other objects are passed over, and without a player nothing is stopped.
TEST(cFEngGameInterfaceTest, APackageThatGoesStopsThePlayingMovieAtItsMovieObject) {
    FEObject text, movie;
    text.Type = FE_String;
    movie.Type = FE_Movie;
    // Made with new because stopping the movie deletes it; a delete at the end of the test would
    // be a second one.
    auto *player = new FakeMoviePlayer();
    player->fStatus = MoviePlayer::ePLAYING;
    MoviePlayerImplBase *const saved = MoviePlayer::gPlayer;
    FEngMovieStopper stop;
    MoviePlayer::gPlayer = nullptr;
    EXPECT_FALSE(stop.Callback(&movie));
    MoviePlayer::gPlayer = player;
    // True lets the walk go on to the next object, while the false returned for a movie object
    // ends it.
    EXPECT_TRUE(stop.Callback(&text));
    EXPECT_TRUE(MoviePlayer::IsMoviePlaying());
    EXPECT_FALSE(stop.Callback(&movie));
    EXPECT_FALSE(MoviePlayer::IsMoviePlaying());
    EXPECT_EQ(MoviePlayer::gPlayer, nullptr) << "the player was shut down and deleted";
    MoviePlayer::gPlayer = saved;
}

TEST(cFEngGameInterfaceTest, ADiscErrorDrawsOnlyTheDiscErrorScreen) {
    Drawing::Start();
    // Packages without a record in the package manager are hidden; these
    // two have none, so the manager is set aside for the test.
    FEPackageManager *manager = FEPackageManager::mInstance;
    FEPackageManager::mInstance = nullptr;
    cFEngGameInterface host;
    FEPackage disc, menu;
    disc.SetName("DiscError.fng");
    menu.SetName("FeMainMenu.fng");
    // The cases below depend on this name being recognised by its hash, so a mismatch ends the
    // test here.
    ASSERT_EQ(disc.GetNameHash(), cFEngGameInterface::kDiscErrorHash);
    struct Case {
        int error;
        FEPackage *package;
        bool drawn;
    };
    // Without an error both packages are drawn; with the flag at 1 the menu drops out and the disc
    // screen stays.
    for (const Case c :
         {Case{0, &menu, true}, Case{0, &disc, true}, Case{1, &menu, false}, Case{1, &disc, true}}) {
        g_discErrorOccured = c.error;
        host.BeginPackageRendering(c.package);
        EXPECT_EQ(host.RenderThisPackage, c.drawn) << c.error << c.package->GetName();
        host.EndPackageRendering(c.package);
    }
    g_discErrorOccured = 0;
    FEngPleaseRenderSinglePackage = "DISCERROR.FNG";
    // The disc error flag is 0 again, so only the single-package name can hide the menu here.
    host.BeginPackageRendering(&menu);
    EXPECT_FALSE(host.RenderThisPackage);
    FEngPleaseRenderSinglePackage = nullptr;
    FEPackageManager::mInstance = manager;
}

} // namespace

namespace {

// At 144 passes a second each is worth 8.33 ticks: dropping the fraction would give 8 * 144 = 1152
// instead of 1200. At 2400 passes each is worth half a tick, and time would stand still.
TEST(cFEngTest, ShortPassesCarryTheirFractionOfATick) {
    struct Case {
        int passesPerSecond;
    };
    for (const Case c : {Case{60}, Case{144}, Case{1000}, Case{2400}, Case{7}}) {
        // A new object for each rate keeps a fraction left by one from counting towards the next.
        cFEng feng;
        long total = 0;
        for (int i = 0; i < c.passesPerSecond; ++i)
            total += feng.TicksForSeconds(1.0f / static_cast<float>(c.passesPerSecond));
        // Within one tick of a second's worth, never frozen.
        EXPECT_NEAR(static_cast<double>(total), 1200.0, 1.0) << c.passesPerSecond;
        EXPECT_GT(total, 1100) << c.passesPerSecond;
    }
    cFEng feng;
    long total = 0;
    for (int i = 0; i < 144; ++i)
        total += feng.TicksForSeconds(1.0f / 144.0f);
    EXPECT_EQ(total, 1200);
    // Asked of the object that has just run 144 passes, so the zero also shows that no whole tick
    // was left over.
    EXPECT_EQ(feng.TicksForSeconds(0.0f), 0);
    EXPECT_EQ(feng.TicksForSeconds(-1.0f), 0);
}

} // namespace
