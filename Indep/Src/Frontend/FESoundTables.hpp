#pragma once
// Generated: the attribute that each front-end sound id reads (ids 1-32).

namespace FESoundTables {

constexpr int kNumSoundIds = 32;
// Index id - 1.
constexpr const char *kSoundAttributeNames[kNumSoundIds] = {
    "sound_accept",
    "sound_back",
    "sound_enter",
    "sound_exit",
    "sound_scroll_down",
    "sound_scroll_up",
    "sound_scroll_left",
    "sound_scroll_right",
    "sound_button0",
    "sound_button1",
    "sound_button4",
    "sound_button5",
    "sound_left_trigger",
    "sound_right_trigger",
    "sound_l3",
    "sound_r3",
    "sound_start",
    "sound_accept_disabled",
    "sound_back_disabled",
    "sound_scroll_down_disabled",
    "sound_scroll_up_disabled",
    "sound_scroll_left_disabled",
    "sound_scroll_right_disabled",
    "sound_button0_disabled",
    "sound_button1_disabled",
    "sound_button4_disabled",
    "sound_button5_disabled",
    "sound_left_trigger_disabled",
    "sound_right_trigger_disabled",
    "sound_l3_disabled",
    "sound_r3_disabled",
    "sound_start_disabled",
};
// Ids whose attribute sits in the class layout (read by offset).
constexpr int kLayoutScrollRightId = 8;
constexpr int kLayoutScrollLeftId = 7;

} // namespace FESoundTables
