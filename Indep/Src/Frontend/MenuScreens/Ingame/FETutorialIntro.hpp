#pragma once
// The lesson's introduction card: a header, and a title and body that take
// the small, medium or large layout, whichever fits them both.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEngFont;

class FETutorialIntro : public MenuScreen {
public:
    static inline FETutorialIntro *sInstance = nullptr;
    explicit FETutorialIntro(ScreenConstructorData *data);
    ~FETutorialIntro() override {
        if (sInstance == this)
            sInstance = nullptr;
    }
    void SetupText(unsigned headerHash, unsigned titleHash, unsigned bodyHash);

    int mNumBodyLines = 6;
    int mNumTitleLines = 3;
    float mMaxSmallTitle = 0.0f;
    float mMaxSmallBody = 0.0f;
    float mMaxMediumTitle = 0.0f;
    float mMaxMediumBody = 0.0f;
    const FEngFont *mTitleFont = nullptr;
    const FEngFont *mBodyFont = nullptr;
};
