#pragma once
// The audio options set from the main menu by the pad so that what plays in
// a race is the announcer alone, for the runs that listen for its lines.

#include "InputReplay/PadRun.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Nokra/bPrintf.hpp"

#include <utility>

namespace PadRun {

inline int MainMenuRow() {
    FeMainMenu *menu = FeMainMenu::Get();
    FEAnimMenuLevel *level = menu ? menu->GetCurrentLevel() : nullptr;
    return level ? level->GetHighlightedId() : -1;
}

inline float Option(int id) {
    float v = -1.0f;
    gTheDALManager.GetFloat(id, v, 0, -1, -1);
    return v;
}

// From the main menu, the audio options' sound effects, car, menu music and
// race music sliders to 0 (speech stays at full), then back to the menu's
// career row: what plays in a race is the announcer alone.
inline void OnlySpeechHeard(const Pad &run) {
    for (int i = 0; i < 8 && MainMenuRow() != FEOPTION_OPTIONS; ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    run.Press(SDL_CONTROLLER_BUTTON_A, 30); // options
    run.Press(SDL_CONTROLLER_BUTTON_A, 30); // audio
    const std::pair<int, int> sliders[] = {
        {FEOPTION_OPTIONS_AUDIO_SOUND_EFFECTS_VOLUME, DAL_OPTIONS_SOUND_EFFECTS_VOL},
        {FEOPTION_OPTIONS_AUDIO_CAR_VOLUME, DAL_OPTIONS_CAR_VOL},
        {FEOPTION_OPTIONS_AUDIO_MENU_MUSIC, DAL_OPTIONS_FE_MUSIC_VOL},
        {FEOPTION_OPTIONS_AUDIO_INTERACTIVE_MUSIC, DAL_OPTIONS_IG_MUSIC_VOL}};
    for (const auto &[row, option] : sliders) {
        for (int i = 0; i < 12 && MainMenuRow() != row; ++i)
            run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        run.Press(SDL_CONTROLLER_BUTTON_A, 10);
        for (int i = 0; i < 60 && Option(option) > 0.0f; ++i)
            run.Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        run.Press(SDL_CONTROLLER_BUTTON_A, 10);
    }
    bPrintf("test: options effects %.2f, car %.2f, menu music %.2f, race music %.2f, speech %.2f\n",
            static_cast<double>(Option(DAL_OPTIONS_SOUND_EFFECTS_VOL)),
            static_cast<double>(Option(DAL_OPTIONS_CAR_VOL)),
            static_cast<double>(Option(DAL_OPTIONS_FE_MUSIC_VOL)),
            static_cast<double>(Option(DAL_OPTIONS_IG_MUSIC_VOL)),
            static_cast<double>(Option(DAL_OPTIONS_SPEECH_VOL)));
    for (int i = 0; i < 4 && MainMenuRow() != FEOPTION_OPTIONS; ++i)
        run.Press(SDL_CONTROLLER_BUTTON_Y, 30);
    for (int i = 0; i < 8 && MainMenuRow() != FEOPTION_CAREER; ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    bPrintf("test: back on the career row: %s\n", MainMenuRow() == FEOPTION_CAREER ? "yes" : "no");
}

} // namespace PadRun
