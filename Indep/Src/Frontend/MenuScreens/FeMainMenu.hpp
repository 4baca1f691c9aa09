#pragma once
// The main menu screen: the animated tree menu of the main menu packages,
// with single-instance access, the front-end music cue and the back and Y
// button help texts.

#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenu.hpp"

class FeMainMenu : public FEAnimMenu {
public:
    static constexpr unsigned kBackHelp = 0x34BE16BBu;
    static constexpr unsigned kBackHelpText = 0x00ADE59Cu;
    static constexpr unsigned kYHelp = 0xCE386166u;
    static constexpr unsigned kYHelpText = 0xBC928EF4u;
    static constexpr unsigned kYHelpLong = 0x32048027u;
    static constexpr unsigned kYHelpLongText = 0xBC000461u;

    explicit FeMainMenu(ScreenConstructorData *data);
    ~FeMainMenu() override;

    static FeMainMenu *Get() { return mInstance; }
    void ShowBHelp(bool show);
    void ShowYHelp(bool show);
    void ShowYHelpLong(bool show);
    void ChangeBHelpText(const char *text);
    void ChangeYHelpText(const char *text);

    static FeMainMenu *mInstance;
    bool m_bStatsShowing = false;

private:
    void Show(unsigned object, bool show);
};
