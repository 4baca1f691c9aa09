#pragma once
// The jukebox's flow: browse the profile's playlist, change a song's play
// state, play a song at once or reset every song. It owns no data: the
// playlist lives in the profile and changes through the data layer. Ends
// with 1 when anything changed, else 0; the music rebuilds its playlist.

#include "Frontend/StateManagers/FEStateManager.hpp"

class JukeboxStateManager : public FEStateManager {
public:
    enum eState { STATE_LIST = 0, STATE_RESET_CONFIRM = 1 };
    static constexpr unsigned int kSoundTemplate = 0xB2A35983u;
    static constexpr unsigned int kResetText = 0x25B3C0DEu;
    static constexpr unsigned int kMusicPort = 0x4B505784u;

    JukeboxStateManager(FEStateManager *parent, int mode);
    ~JukeboxStateManager() override;
    void Start() override { Push("FEJukebox.fng", STATE_LIST); }
    void HandleScreenConstructed() override;
    void HandlePadAccept() override;
    void HandlePadLeft(unsigned) override { ChangePlayState(-1); }
    void HandlePadRight(unsigned) override { ChangePlayState(1); }
    void HandlePadButton5() override;
    void HandlePadBack() override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned button) override;

    void SetupQivTunq();
    void AddTunq(int index);
    // The number of songs the jukebox lists: every playlist entry but the last.
    static int NumListed();

    int mPrevQivTunqSelected = 0;
    bool mDidChange = false;

private:
    void ChangePlayState(int step);
};
