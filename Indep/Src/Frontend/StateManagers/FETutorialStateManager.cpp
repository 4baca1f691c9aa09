/*
 * Runs one lesson from its first screen to its exit, choosing the texts by lesson number and the
 * moves by mCurState. An ordinary lesson goes from introduction to movie to try screen, where
 * accept ends the flow; a closing lesson starts on its paged end screen instead. Texts are filled
 * in when a screen reports that it has been constructed, because the screen objects do not exist
 * earlier. The introduction and try texts are passed as hashes built from one name per lesson.
 */
#include "Frontend/StateManagers/FETutorialStateManager.hpp"

#include "Frontend/Localization/FEString.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/Ingame/FETutorialIntro.hpp"
#include "Frontend/MenuScreens/Ingame/FETutorialPost.hpp"
#include "Frontend/MenuScreens/Ingame/FETutorialTry.hpp"
#include "Frontend/StateManagers/Statistics/FEStatsTables.hpp"

#include <cstdio>
#include <iterator>

FETutorialStateManager::~FETutorialStateManager() {
    // A newer flow may already have put itself in sInstance, so only the flow still registered
    // there clears it.
    if (sInstance == this)
        sInstance = nullptr;
}

// Takes the name from a table and writes an empty string for a lesson outside it, such as
// TUTORIAL_NONE (-1). The write is cut at kNameSize, terminator included, so the caller's buffer
// must be at least that large.
void FETutorialStateManager::GetStringName(eTutorials tutorial, char *buffer) {
    const int n = static_cast<int>(std::size(FEStatsTables::kTutorialNames));
    std::snprintf(buffer, kNameSize, "%s",
                  tutorial >= 0 && tutorial < n ? FEStatsTables::kTutorialNames[tutorial] : "");
}

void FETutorialStateManager::GetIntroHashes(unsigned &header, unsigned &pre, unsigned &preBody,
                                            eTutorials tutorial) {
    char name[kNameSize];
    GetStringName(tutorial, name);
    // The suffixes are part of the text keys: a lesson named X gives the hashes of X_HEADER, X_PRE
    // and X_PRE_BODY.
    header = FE::String::HashString("%s_HEADER", name);
    pre = FE::String::HashString("%s_PRE", name);
    preBody = FE::String::HashString("%s_PRE_BODY", name);
}

void FETutorialStateManager::GetTryHashes(unsigned &first, unsigned &second, eTutorials tutorial) {
    char name[kNameSize];
    GetStringName(tutorial, name);
    // The first text uses the POST2 suffix and the second uses POST; swapping them would swap the
    // two texts on the try screen.
    first = FE::String::HashString("%s_POST2", name);
    second = FE::String::HashString("%s_POST", name);
}

void FETutorialStateManager::Start() {
    if (IsClosingLesson(mCurrentTutorial))
        Push("TutorialEndstate.fng", STATE_POST);
    else
        Push("Tutorial_Intro.fng", STATE_INTRO);
}

void FETutorialStateManager::HandleScreenConstructed() {
    switch (mCurState) {
    case STATE_INTRO:
        if (FETutorialIntro::sInstance) {
            unsigned header, pre, preBody;
            GetIntroHashes(header, pre, preBody, mCurrentTutorial);
            FETutorialIntro::sInstance->SetupText(header, pre, preBody);
        }
        break;
    case STATE_TRY:
        if (FETutorialTry::sInstance) {
            unsigned first, second;
            GetTryHashes(first, second, mCurrentTutorial);
            FETutorialTry::sInstance->SetupText(first, second);
        }
        break;
    case STATE_POST:
        if (FETutorialPost::sInstance)
            FETutorialPost::sInstance->SetupText(mCurrentTutorial);
        break;
    default:
        break;
    }
    if (FeGarageMain::spInstance)
        FeGarageMain::spInstance->ICECamFinished();
}

void FETutorialStateManager::HandlePadAccept() {
    switch (mCurState) {
    case STATE_INTRO:
        // From here the movie either runs out, which calls HandleMovieComplete, or is skipped by
        // another accept below; both lead to STATE_TRY.
        SwitchMovie("Attract", STATE_MOVIE_PLAYING);
        break;
    case STATE_TRY:
    case STATE_POST:
        Exit(true);
        break;
    case STATE_MOVIE_PLAYING:
        SwitchForward("Tutorial_Try.fng", STATE_TRY, 1);
        break;
    default:
        break;
    }
}

void FETutorialStateManager::HandleMovieComplete() {
    Push("Tutorial_Try.fng", STATE_TRY);
}

void FETutorialStateManager::HandlePadLeft(unsigned) {
    // Paging belongs to the end screen, which Start opens for closing lessons (13 to 16) alone.
    if (IsClosingLesson(mCurrentTutorial) && FETutorialPost::sInstance)
        FETutorialPost::sInstance->ScrollLeft();
}

void FETutorialStateManager::HandlePadRight(unsigned) {
    if (IsClosingLesson(mCurrentTutorial) && FETutorialPost::sInstance)
        FETutorialPost::sInstance->ScrollRight();
}
