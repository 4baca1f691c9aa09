#pragma once
// The language list of the boot flow: a tree menu of one level, the current
// language first. The controller-unplugged message waits while it is up.

#include "Frontend/IUnplugErrorAllowable.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenu.hpp"

class LanguageSelectScreen : public FEAnimMenu, public IUnplugErrorAllowable {
public:
    static constexpr const char *kPackage = "LS_LangSelect.fng";
    static inline LanguageSelectScreen *sInstance = nullptr;
    explicit LanguageSelectScreen(ScreenConstructorData *data) : FEAnimMenu(data) { sInstance = this; }
    ~LanguageSelectScreen() override {
        if (sInstance == this)
            sInstance = nullptr;
    }
    bool IsUnplugMessageAllowed() override { return false; }
};
