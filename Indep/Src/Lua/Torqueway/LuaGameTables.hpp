#pragma once
// The small script tables beside Game: activity control, heads-up display,
// cinematics, camera, music and speech cues, effects, racer overrides, the
// movie and track switches and a few utilities.

struct lua_State;
class GRuntimeInstance;

// Binds every function of those tables that the core bindings do not
// (Table.Randomize, Lua.ResetHeap, LuaDebug.ExecuteLine, Debug.Print,
// Debug.PrintInstance, Debug.Assert and Platform.IsNextGen come from
// LuaBindery::BindToGameCode).
void BindGameTables(lua_State *L);

// NIS.Play: plays the scene, or completes at once when cinematics are off
// or no scene is named (Game.PlayFinishCamera plays through it too).
void PlayNIS(GRuntimeInstance *marker, const char *scene, const char *sceneType, int index,
             const char *preMovie, const char *postMovie);
