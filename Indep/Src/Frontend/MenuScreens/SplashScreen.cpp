/*
 * Sets up the splash package when the screen is built and undoes it when the screen goes. The
 * constructor announces the screen, chooses the movie's shape from the widescreen option and
 * prepares the start prompt hidden, and ShowPressStart reveals it later. The enter and leave
 * messages and the sound control state are set in pairs, so a change to one end needs the same at
 * the other.
 */
#include "Frontend/MenuScreens/SplashScreen.hpp"

#include "Database/DAL/DALOptions.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Lumivex/Texture.hpp"
#include "QivXSound/SndControlState.hpp"

SplashScreen::SplashScreen(ScreenConstructorData *data) : MenuScreen(data) {
    const char *package = GetPackageName();
    if (cFEng::mInstance) {
        cFEng::mInstance->QueuePackageMessage(kEnterMessage, package, nullptr);
        cFEng::mInstance->QueuePackageMessage(FEHashUpper("PS2"), package, nullptr);
    }
    mInstance = this;
    SetSoundControlState(true, SNDSTATE_FE_UPSCREEN, "SplashScreen()");
    const unsigned movie = FEHashUpper("movie");
    // Read once, so a later change of the option does not reach a splash that is already up.
    mIsLetterBox = DALInt(DAL_OPTIONS_WIDESCREEN) != 0;
    FE::Object::SetScript(package, movie, FEHashUpper(mIsLetterBox ? "WS_LETTERBOX_MOVIE" : "STANDARD"),
                          true);
    for (const char *name : {"HD_GROUP", "XENON_ESRB"}) {
        FE::Object::SetInvisible(package, FEHashUpper(name));
        FE::Object::SetScript(package, FEHashUpper(name), FEHashUpper("HIDE"), true);
    }
    const unsigned start = FEHashUpper("START_CLICK");
    FE::String::SetLanguageHash(package, start, GetStartClickText());
    FE::Object::SetInvisible(package, start);
    FE::Movie::SetMovieName(package, movie, "FE_BG");
}

SplashScreen::~SplashScreen() {
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(kLeaveMessage, GetPackageName(), nullptr);
    if (mInstance == this)
        mInstance = nullptr;
    // Zero means no texture is held. The field is an array of one to the unload call, hence the
    // address and the count of 1.
    if (mBGTexture) {
        eUnloadStreamingTexture(&mBGTexture, 1);
        mBGTexture = 0;
    }
    SetSoundControlState(false, SNDSTATE_FE_UPSCREEN, "~SplashScreen()");
}

void SplashScreen::ShowPressStart() {
    FE::Object::SetVisible(GetPackageName(), FEHashUpper("START_CLICK"));
}
