#pragma once
// The lesson's introduction: its title, text and body text.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FETutorialIntro : public MenuScreen {
public:
    static inline FETutorialIntro *sInstance = nullptr;
    explicit FETutorialIntro(ScreenConstructorData *data) : MenuScreen(data) { sInstance = this; }
    ~FETutorialIntro() override {
        if (sInstance == this)
            sInstance = nullptr;
    }
    // Prints the texts of the three labels into "HEADER", "PRE" and "PRE_BODY".
    void SetupText(unsigned titleHash, unsigned textHash, unsigned bodyHash);
};
