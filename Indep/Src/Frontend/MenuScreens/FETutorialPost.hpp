#pragma once
// The closing screen of a discipline: a title and pages the player leafs
// through.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/StateManagers/FETutorialStateManager.hpp"

class FETutorialPost : public MenuScreen {
public:
    static constexpr int kNumPages = 3;
    static inline FETutorialPost *sInstance = nullptr;
    explicit FETutorialPost(ScreenConstructorData *data) : MenuScreen(data) { sInstance = this; }
    ~FETutorialPost() override {
        if (sInstance == this)
            sInstance = nullptr;
    }
    // "TUTORIAL_END_<n>" into "HEADER" and its first page into "BODY".
    void SetupText(eTutorials tutorial);
    // The previous or next page, stopping at the first and the last.
    void ScrollLeft();
    void ScrollRight();
    int GetPage() const { return mPage; }

private:
    void ShowPage();
    eTutorials mTutorial = TUTORIAL_NONE;
    int mPage = 0;
};
