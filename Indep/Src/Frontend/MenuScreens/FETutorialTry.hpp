#pragma once
// The screen that invites the player to try the lesson.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FETutorialTry : public MenuScreen {
public:
    static inline FETutorialTry *sInstance = nullptr;
    explicit FETutorialTry(ScreenConstructorData *data) : MenuScreen(data) { sInstance = this; }
    ~FETutorialTry() override {
        if (sInstance == this)
            sInstance = nullptr;
    }
    // Prints the texts of the two labels into "POST2" and "POST".
    void SetupText(unsigned first, unsigned second);
};
