#pragma once
// Button textures of game actions, by controller configuration.

// The button texture hash of a game action under a configuration; 0 until
// the front end's button tables are loaded.
unsigned int FindButtonTextureHashForAction(int config, unsigned int actionKey, int port);
