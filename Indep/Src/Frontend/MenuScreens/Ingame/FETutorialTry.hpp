#pragma once
// The card that invites the player to try the lesson: its title and body
// take the small, medium or large layout, whichever fits them both.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEngFont;

class FETutorialTry : public MenuScreen {
public:
    static inline FETutorialTry *sInstance = nullptr;
    explicit FETutorialTry(ScreenConstructorData *data);
    ~FETutorialTry() override {
        if (sInstance == this)
            sInstance = nullptr;
    }
    void SetupText(unsigned titleHash, unsigned bodyHash);

    int mNumTitleLines = 4;
    int mNumBodyLines = 6;
    float mMaxSmallTitle = 0.0f;
    float mMaxSmallBody = 0.0f;
    float mMaxMediumTitle = 0.0f;
    float mMaxMediumBody = 0.0f;
    const FEngFont *mTitleFont = nullptr;
    const FEngFont *mBodyFont = nullptr;
};
