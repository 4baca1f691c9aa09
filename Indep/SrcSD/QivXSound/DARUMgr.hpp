#pragma once
// Game-audio asset loading: the start-up of the sound driver and the loads
// of the front-end and in-game audio assets, which call back when done.

typedef void (*DaruLoadCallback)(void *param);

void InitDARUMgr();
// Creates the audio root when sound is enabled.
void InitializeSoundDriver();
void InitializeSoundLoad();

void LoadDaruFrontEnd(DaruLoadCallback callback, void *param);
void UnloadDaruFrontEnd();
void LoadDaruInGame(DaruLoadCallback callback, void *param);
void UnloadDaruInGame();

// True while a load waits for its completion.
bool DaruLoadsPending();
// Completes the loads asked for; the audio root's update calls it.
void DaruServiceLoads();
bool IsDaruFrontEndLoaded();
bool IsDaruInGameLoaded();
