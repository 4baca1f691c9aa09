/*
 * Connects the jukebox screen with the profile's playlist and the data layer. Rows carry only an
 * index, and that same index selects the playlist entry to play and the play state to change.
 * Edits are written through at once and noted in mDidChange, which decides the exit result. The
 * handlers check the current state, so list input does nothing while the reset question is open.
 */
#include "Frontend/StateManagers/JukeboxStateManager.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Options/FeJukeboxScreen.hpp"
#include "Generated/Messages/MPlayJukeboxSong.hpp"
#include "QivXSound/QivXSound.hpp"

JukeboxStateManager::JukeboxStateManager(FEStateManager *parent, int mode) : FEStateManager(parent, mode) {
    // The template pushed here is popped by the destructor, so the two must stay paired.
    if (FESound::mInstance)
        FESound::mInstance->PushSoundTemplate(kSoundTemplate);
}

JukeboxStateManager::~JukeboxStateManager() {
    if (FESound::mInstance)
        FESound::mInstance->PopSoundTemplate();
}

int JukeboxStateManager::NumListed() {
    const UserProfile *profile = UserProfile::Get(0);
    // The last entry is left out: 12 entries list 11 songs, while 1 entry, 0 entries or no profile
    // list none.
    const int count = profile ? const_cast<UserProfile *>(profile)->GetPlaylist().size() : 0;
    return count > 1 ? count - 1 : 0;
}

void JukeboxStateManager::SetupQivTunq() {
    FeJukeboxScreen *screen = FeJukeboxScreen::mInstance;
    if (!screen)
        return;
    // Old rows go first, otherwise building the list again would append a second set.
    screen->ClearData();
    for (int i = 0; i < NumListed(); ++i)
        AddTunq(i);
    screen->SetInitialPosition(0, 0);
    screen->RefreshHeader();
    mPrevQivTunqSelected = screen->GetCurrentSong();
}

void JukeboxStateManager::AddTunq(int index) {
    if (FeJukeboxScreen *screen = FeJukeboxScreen::mInstance)
        screen->AddDatum(new JukeboxDatum(static_cast<unsigned int>(index)));
}

void JukeboxStateManager::HandleScreenConstructed() {
    if (mCurState == STATE_LIST)
        SetupQivTunq();
}

void JukeboxStateManager::HandlePadAccept() {
    FeJukeboxScreen *screen = FeJukeboxScreen::mInstance;
    UserProfile *profile = UserProfile::Get(0);
    if (mCurState != STATE_LIST || !screen || !profile)
        return;
    const int song = screen->GetCurrentSong();
    // The bound is the listed count, not the playlist size: with 12 entries, 0 to 10 can be played
    // and 11 is refused.
    if (song < 0 || song >= NumListed())
        return;
    FESound::PlayId(1);
    MPlayJukeboxSong(profile->GetPlaylist()[song].SongKey).Post(EventSys::Hash32(kMusicPort));
}

void JukeboxStateManager::ChangePlayState(int step) {
    FeJukeboxScreen *screen = FeJukeboxScreen::mInstance;
    if (mCurState != STATE_LIST || !screen)
        return;
    const int song = screen->GetCurrentSong();
    if (song < 0)
        return;
    int state = 0;
    // The step is relative, so the stored state is read first: from 1, right writes 2 and left
    // writes 0.
    gTheDALManager.GetInt(DAL_OPTIONS_QIV_TUNQ_SONG_PLAYABLILITY, state, song);
    gTheDALManager.SetInt(DAL_OPTIONS_QIV_TUNQ_SONG_PLAYABLILITY, state + step, song);
    mDidChange = true;
    screen->RefreshHeader();
    FESound::PlayId(step < 0 ? 7 : 8);
}

void JukeboxStateManager::HandlePadButton5() {
    if (mCurState != STATE_LIST)
        return;
    FESound::PlayId(12);
    ShowDialog(STATE_RESET_CONFIRM);
}

void JukeboxStateManager::HandleShowDialog() {
    if (mCurState == STATE_RESET_CONFIRM)
        FEDialogScreen::ShowYesNo(kResetText);
}

void JukeboxStateManager::HandleButtonPressed(unsigned button) {
    if (mCurState != STATE_RESET_CONFIRM)
        return;
    // Only this button resets, setting each listed song to 1; other buttons just close the
    // question.
    if (button == FEDialogScreen::GetButtonHash(1)) {
        for (int i = 0; i < NumListed(); ++i)
            gTheDALManager.SetInt(DAL_OPTIONS_QIV_TUNQ_SONG_PLAYABLILITY, 1, i);
        mDidChange = true;
        if (FeJukeboxScreen::mInstance)
            FeJukeboxScreen::mInstance->RefreshHeader();
    }
    PopBack(STATE_LIST);
}

void JukeboxStateManager::HandlePadBack() {
    // Back on the question counts as a refusal: it returns to the list and changes nothing.
    if (mCurState == STATE_RESET_CONFIRM) {
        PopBack(STATE_LIST);
        return;
    }
    if (mCurState != STATE_LIST)
        return;
    FESound::PlayId(2);
    Exit(mDidChange ? 1 : 0, true);
    // The music is set up again with the stored play state even when no song was changed.
    InitializeQivTunq(true, DALInt(DAL_OPTIONS_PLAY_STATE));
}
