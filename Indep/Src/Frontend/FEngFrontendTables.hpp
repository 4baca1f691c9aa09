/*
 * Ties a button index to its glyph texture name and to the key text that each kind of device uses
 * for it. The index is the only link between the tables, so a row moved in one of them must move
 * in the others too.
 */
#pragma once
// Generated: controller button glyph textures and the button key texts of
// pads, wheels and the G25 wheel (buttons 0-16; glyphs 17-25 have no key).

namespace FEngFrontendTables {

constexpr int kNumGlyphs = 26;
constexpr int kNumButtons = 17;

// The position is the glyph number, and the first 17 match the button indices. Button 3 is
// "TRIANGLE" here, "Triangle" on a pad and "W_TRIANGLE" on a wheel. Glyphs 18 and 24 share one
// name and so one texture.
constexpr const char *TextureStringNames[kNumGlyphs] = {
    "L2",
    "LEFT_ANALOG",
    "R2",
    "TRIANGLE",
    "CIRCLE",
    "CROSS",
    "SQUARE",
    "DPAD_UP",
    "DPAD_LEFT",
    "DPAD_RIGHT",
    "DPAD_DOWN",
    "R1",
    "L1",
    "SELECT",
    "RIGHT_ANALOG_UP",
    "RIGHT_ANALOG_DOWN",
    "START",
    "RIGHT_ANALOG",
    "R3",
    "L1_LOADING",
    "R1_LOADING",
    "L3",
    "PC_KEY_ESC",
    "PC_KEY_SPC",
    "R3",
    "PC_KEY_M",
};

constexpr const char *Button_Action_Hashes_PS2[kNumButtons] = {
    "L2",     "ALX_L", "R2", "Triangle", "Circle", "Cross", "Square", "DUp",   "DLeft",
    "DRight", "DDown", "R1", "L1",       "Select", "ARY_U", "ARY_D",  "Start",
};

// Only the first text of a row is used.
constexpr const char *Button_Action_Hashes_PS2_Wheel[kNumButtons][3] = {
    {"W_L2", nullptr, nullptr},
    {"W_LEFT", nullptr, nullptr},
    {"W_R2", nullptr, nullptr},
    {"W_TRIANGLE", nullptr, nullptr},
    {"W_CIRCLE", nullptr, nullptr},
    {"W_CROSS", nullptr, nullptr},
    {"W_SQUARE", nullptr, nullptr},
    {"W_DUP_DIGITAL", nullptr, nullptr},
    {"W_DLEFT_DIGITAL", nullptr, nullptr},
    {"W_DRIGHT_DIGITAL", nullptr, nullptr},
    {"W_DDOWN_DIGITAL", nullptr, nullptr},
    {"W_R1", nullptr, nullptr},
    {"W_L1", nullptr, nullptr},
    {"W_SELECT", nullptr, nullptr},
    {"W_BUTTON1", nullptr, nullptr},
    {"W_BUTTON0", nullptr, nullptr},
    {"W_R3", nullptr, nullptr},
};

// Several inputs sit at other indices than in the plain wheel table. A record for "W_L1" resolves
// to button 12 on a plain wheel but to button 0 here, so the wheel type must be known before
// matching.
constexpr const char *Button_Action_Hashes_PS2_Wheel_G25[kNumButtons][3] = {
    {"W_L1", nullptr, nullptr},
    {"W_LEFT", nullptr, nullptr},
    {"W_R1", nullptr, nullptr},
    {"W_TRIANGLE", nullptr, nullptr},
    {"W_R2", nullptr, nullptr},
    {"W_SQUARE", nullptr, nullptr},
    {"W_SQUARE", nullptr, nullptr},
    {"W_DUP_DIGITAL", nullptr, nullptr},
    {"W_DLEFT_DIGITAL", nullptr, nullptr},
    {"W_DRIGHT_DIGITAL", nullptr, nullptr},
    {"W_DDOWN_DIGITAL", nullptr, nullptr},
    {"W_CROSS", nullptr, nullptr},
    {"W_CIRCLE", nullptr, nullptr},
    {"W_SELECT", nullptr, nullptr},
    {"W_BUTTON1", nullptr, nullptr},
    {"W_BUTTON0", nullptr, nullptr},
    {"W_R3", nullptr, nullptr},
};

} // namespace FEngFrontendTables
