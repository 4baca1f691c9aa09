#pragma once
// Stand-in for the USB keyboard on SDL keyboard events. Keys are USB HID
// usage codes (SDL scancodes are the same numbers). Only key events are
// taken from the SDL queue; the window's events stay for the display.

#include <cstdint>

struct HostKeyEvent {
    int UsageCode; // 0..255
    bool Pressed;
    char Character; // the key's character, 0 when none
};

bool HostKeyboard_Init();
void HostKeyboard_Shutdown();
// Takes the key events that arrived since the last call.
void HostKeyboard_Update();
int HostKeyboard_NumEvents();
// Event i of the last update, or null.
const HostKeyEvent *HostKeyboard_GetEvent(int i);
bool HostKeyboard_IsDown(int usageCode);
