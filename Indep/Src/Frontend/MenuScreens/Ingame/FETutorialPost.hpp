#pragma once
// The summary after a discipline's last lesson: its lessons as tabbed
// pages, leafed through with left and right.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/StateManagers/FETutorialStateManager.hpp"

class FETutorialPost : public MenuScreen {
public:
    static constexpr int kMaxPages = 4;
    static inline FETutorialPost *sInstance = nullptr;
    explicit FETutorialPost(ScreenConstructorData *data) : MenuScreen(data) { sInstance = this; }
    ~FETutorialPost() override {
        if (sInstance == this)
            sInstance = nullptr;
    }
    // Sets up the summary of a finished discipline; any other value leaves
    // the screen as it is.
    void SetupText(eTutorials tutorial);
    // The previous or next page, wrapping round.
    void ScrollLeft();
    void ScrollRight();
    int GetPage() const { return mCurrentTab; }
    int GetPageCount() const { return mCurrentTutorial < 0 ? 0 : mMaxTabs[mCurrentTutorial]; }

    int mCurrentTutorial = -1;
    int mCurrentTab = 0;
    int mMaxTabs[4] = {4, 3, 2, 3};
    unsigned mBodyTitleHash[kMaxPages] = {};
    unsigned mBodyTextHash[kMaxPages] = {};

private:
    void ShowPage();
    void Highlight();
};
