/* What a module's C source sees of the sound-module runtime: the node states
 * it lays out in its instance, the runtime node functions it calls (each
 * call becomes a fix-up) and the records that tell modbank what a module is.
 * Built by modbank with the main processor's cross compiler. */
#ifndef DARU_H
#define DARU_H

typedef int int32_t;
typedef short int16_t;
typedef unsigned short uint16_t;
typedef unsigned char uint8_t;
typedef signed char int8_t;

#define offsetof(t, m) __builtin_offsetof(t, m)

/* A registry client: two link words, the function id and its data. */
typedef struct {
    int32_t link[2];
    int32_t fn;
    int32_t data;
} RuriClient;

typedef struct {
    RuriClient client;
    int32_t triggered;
} ClassDestructorState;

typedef struct {
    RuriClient client;
    uint8_t numOutputs;
    uint8_t pad[3];
} ClassDataState;

typedef struct {
    int32_t triggered;
} CreateState;

typedef struct {
    int32_t pModule, pModuleInstance, pClass;
    int32_t triggered;
} DestroyState;

typedef struct {
    uint8_t type, priority, pad[2];
    int32_t patnum;
    int32_t reserved;
} SampleEntry;

typedef struct {
    int32_t pModuleBank;
    const void *psamplegroup;
    int32_t handle;
    int8_t prevplaycontrol[2];
    uint8_t numinputs, updateoutputs;
    int8_t sampletype;
    uint8_t numuseroutputs, pad[2];
    int32_t sampleselect;
    int32_t playcontrol;
} PlayerState;

typedef struct {
    uint8_t type, pad[3];
    int32_t prevvalue, value;
} PlayerInput;

/* Player input types. */
enum { INPUT_PITCH = 0, INPUT_TIME = 1, INPUT_VOLUME = 2, INPUT_AZIMUTH = 3 };

/* What modbank reads of a module NAME: NAME_info, NAME_update (its routine)
 * and NAME_template (its node area as every instance starts). Offsets are
 * those of the node area. */
typedef struct {
    int32_t id;
    int16_t maxinstances;
    uint8_t numGlobals, numFunctions, numPlayers, classDestructorPresent, classDataPresent, numClassControllers;
    int32_t destroyoffset;
    int32_t nodeoffsets[8]; /* the players, then the class controls */
} DaruModuleInfo;

#define DARU_INFO __attribute__((section(".daru"), used))

int SNDAEMSI_UpdateClassDestructor(void *state);
int SNDAEMSI_UpdateClassData(void *state);
int SNDAEMSI_UpdateGlobalVariable(void *state);
int SNDAEMSI_updatecreate(void *state);
int SNDAEMSI_updatedestroy(void *state);
int UpdateCallFunction(void *state);
int SNDAEMSI_updatecounter(void *state);
int SNDAEMSI_updaterandom(void *state);
int SNDAEMSI_updaterandomshuffle(void *state);
int SNDAEMSI_updatemerge(void *state);
int SNDAEMSI_updateenvelope(void *state);
int SNDAEMSI_updatetable(void *state);
int SNDAEMSI_updateplayer(void *state);
int SNDAEMSI_updateramp(void *state);
int SNDAEMSI_updateadd2(void *state);
int SNDAEMSI_updatedivide(void *state);

#endif
