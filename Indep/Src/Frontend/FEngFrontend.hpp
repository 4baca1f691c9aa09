#pragma once
// Controller button glyphs and the names of the actions buttons perform,
// for pads, wheels and the G25 wheel, from the "controller" collections.

#include "Input/IOModule.hpp"

// Glyphs 0-25; an index outside gives 0 (no glyph).
unsigned int FindButtonTextureForLanguage(int glyph);
// The key text of button 0-16 on a pad, a wheel or a G25; null outside.
const char *GetButtonKeyString(int button, bool isWheel, bool isG25);
// The glyph of the first button bound to the action in that collection; 0 when none.
unsigned int SearchButtonTextureByAction(const unsigned &configKey, const unsigned &actionKey,
                                         JoystickPort port);
// config 0 "config1", 1 "config2"; any other names no collection.
unsigned int FindButtonTextureHashForAction(int config, unsigned int actionKey, int port);
// The text hash ("CTRL_" and the action's name) of the action a button is bound to; 0 when none.
unsigned int SearchControllerButtonName(const unsigned &configKey, const unsigned &buttonKey);
unsigned int FindButtonNameHashForFEString(int config, int button, JoystickPort port);
// The controller collection key of a configuration index (0 for none).
unsigned int GetControllerConfigKey(int config);
// Whether the device at the port is a Logitech G25 wheel.
bool IsJoystickG25(JoystickPort port);
