#pragma once
// Sound-module banks: compiled module graphs for the main processor, loaded,
// bound to the runtime's node functions and to the interface registry, and
// run by the host's interpreter once per variable-timer tick. Images and
// instance blocks keep their 32-bit layouts in the arena.

#include "snd/source/library/cmn/sndi.hpp"

#include "Nokra/bPtr32.hpp"
#include "ruri/source/library/cmn/ruri.hpp"

#include <cstdint>

namespace DaruDef {

struct LN {
    uint32_t pnext; // arena offsets
    uint32_t pprev;
};

struct ModuleBank {
    uint8_t id[4];
    uint8_t ver;
    uint8_t vertoolmajor;
    uint8_t vertoolminor;
    uint8_t vertoolpatch;
    uint8_t platform;
    uint8_t targetType;
    uint16_t nummodules;
    int32_t debugcrc;
    int32_t uniqueid;
    int32_t totalsize;
    int32_t residentsize;
    int32_t moduleoffset;
    int32_t sfxbankoffset;
    int32_t sfxbanksizepadded;
    int32_t midibankoffset;
    int32_t midibanksizepadded;
    int32_t funcfixupoffset;
    int32_t staticdatafixupoffset;
    int32_t interfaceOffset;
    int32_t modulebankhandle;
    int32_t sfxbhandle;
    int32_t midibhandle;
    bPtr32<char> streamfilepath;
    int32_t streamfileoffset;
    LN ln;
    uint32_t ptweakheader;
};
static_assert(sizeof(ModuleBank) == 92);

struct Module {
    int32_t id;
    Ruri::ClassHandle classHandle;
    Ruri::ClassConstructorClient constructorClient;
    int16_t curinstances;
    int16_t maxinstances;
    uint16_t numGlobals;
    uint16_t numFunctions;
    uint8_t numPlayers;
    uint8_t classDestructorPresent;
    uint8_t classDataPresent;
    uint8_t numClassControllers;
    uint32_t pcode; // image offsets, arena offsets once resolved
    uint32_t pdata;
    int32_t datasize;
    int32_t destroydataoffset;
    uint32_t moduleInstance; // head of the instance list
};
static_assert(sizeof(Module) == 60);

inline int ModuleRecordSize(const Module &m) {
    return 60 + 4 * (m.numPlayers + m.numClassControllers);
}

struct InterfaceReference {
    int32_t handleOffset;
    int32_t IDOffset;
    uint8_t type; // InterfaceType
    uint8_t pad[3];
};
static_assert(sizeof(InterfaceReference) == 12);

enum InterfaceType { GLOBALVARIABLE = 0, CLASS = 1, FUNCTION = 2 };

struct TIMERCLIENT {
    LN ln;
    uint32_t pclientfn;   // the module's update routine
    uint32_t pclientdata; // the node area
};
static_assert(sizeof(TIMERCLIENT) == 16);

struct MODULEINSTANCE {
    LN ln;
    TIMERCLIENT timerclient;
};
static_assert(sizeof(MODULEINSTANCE) == 24);

// Registry-facing inputs at the start of a node area.
struct ClassDestructorState {
    Ruri::ClassDestructorClient client;
    int32_t triggered;
};
static_assert(sizeof(ClassDestructorState) == 20);

struct GlobalVariableState {
    Ruri::GlobalVariableHandle globalVariableHandle;
    Ruri::FunctionClient client;
    int32_t globalValue;
};
static_assert(sizeof(GlobalVariableState) == 28);

struct ClassDataState {
    Ruri::FunctionClient client;
    uint8_t numOutputs;
    uint8_t pad[3];
    // then numOutputs values
};
static_assert(sizeof(ClassDataState) == 20);

struct FunctionState {
    Ruri::FunctionHandle functionHandle;
    Ruri::FunctionClient client;
    uint8_t numParameters;
    uint8_t triggered;
    uint8_t pad[2];
    // then numParameters values
};
static_assert(sizeof(FunctionState) == 28);

struct DESTROYSTATE {
    uint32_t pModule;
    uint32_t pModuleInstance;
    uint32_t pClass;
    int32_t triggered;
};
static_assert(sizeof(DESTROYSTATE) == 16);

struct SAMPLEENTRY {
    uint8_t type; // 0 bank patch, 1 stream, 2 looped stream, 3 MIDI
    uint8_t priority;
    uint8_t pad[2];
    int32_t patnum;
    int32_t reserved;
};
static_assert(sizeof(SAMPLEENTRY) == 12);

struct PLAYERSTATE {
    uint32_t pModuleBank;
    uint32_t psamplegroup;
    int32_t handle;
    int8_t prevplaycontrol[2];
    uint8_t numinputs;
    uint8_t updateoutputs;
    int8_t sampletype;
    uint8_t numuseroutputs;
    uint8_t pad[2];
    int32_t sampleselect;
    int32_t playcontrol;
};
static_assert(sizeof(PLAYERSTATE) == 28);

struct PLAYERINPUTSTATE {
    uint8_t type;
    uint8_t pad[3];
    int32_t prevvalue;
    int32_t value;
};
static_assert(sizeof(PLAYERINPUTSTATE) == 12);

} // namespace DaruDef

struct SNDAEMS {
    uint32_t timerclient; // head of the running instances' timer clients
    uint32_t modulebank;  // head of the loaded banks
    uint8_t streamchannels;
    int8_t timerUpdatesSkipped;
    bool instreamsynctask;
    bool asyncloading;
    Snd::VariableTimerClient variabletimerclient;
    void (*logaddmodulebank)();
    void (*logremovemodulebank)();
};
extern SNDAEMS sndaems;

// The number of runtime node functions a fix-up may name.
constexpr int SNDAEMS_NUMFUNCS = 40;

int SNDAEMS_addmodulebank(DaruDef::ModuleBank *image, char *streamfile, int streamoffset,
                          void *(*relocate)(void *image, int size, int totalsize));
int SNDAEMS_asyncloadmodulebank(char *filename, int fileoffset, char *streamfile, int streamoffset,
                                void *loadbuf, int loadbufsize, void *(*mallocfn)(int));
int SNDAEMS_asyncloadmodulebankdone();
int SNDAEMS_asyncloadmodulebankmem(DaruDef::ModuleBank *image, char *streamfile, int streamoffset,
                                   void *(*mallocfn)(int));
// 1 once the bank is set up, 0 while it is being set up, negative when the
// set-up ended without it (a sample bank refused or its header with no room).
int SNDAEMS_asyncloadmodulebankmemdone();
int SNDAEMS_removemodulebank(int handle);
extern int SNDAEMSalmbcurrentpriority;

// Checks a module bank image of `bytes` bytes (the whole file) before it is
// used: 0, or -7 with the fault in the buffer.
int SNDAEMSI_checkmodulebank(const DaruDef::ModuleBank *image, int bytes, char *problem, int problemSize);
// The same for the parts a file load holds: the resident part and the
// load-time part (`loadtime` holds bytes from funcfixupoffset on).
int SNDAEMSI_checkparts(const DaruDef::ModuleBank *resident, const uint8_t *loadtime, int loadtimebytes,
                        char *problem, int problemSize);

int SNDAEMSI_createmodulebankhandle();
void SNDAEMSI_resolvemodulebank(DaruDef::ModuleBank *bank, const uint8_t *fixups, const char *streamfile,
                                int streamoffset);
void SNDAEMSI_restore();
void SNDAEMSI_almbservice();
void SNDAEMSI_almbmservice();
int SNDAEMSI_stopmodulebanks(int all);

// Runtime.
void SNDAEMSI_timerupdate(void *data);
void SNDAEMSI_CreateModuleInstance(Ruri::Class *instance, Ruri::Parameter *params, void *module);
// Destroys an instance (its block of datasize bytes, MODULEINSTANCE first).
void SNDAEMSI_destroyinstance(DaruDef::Module *module, DaruDef::MODULEINSTANCE *instance);
// Runs runtime node function n on a node state inside [blockBegin, blockEnd):
// false when the state (or what it points at) lies outside.
bool SNDAEMSI_callnode(uint32_t n, uint32_t state, uint32_t blockBegin, uint32_t blockEnd, uint32_t bankBegin,
                       uint32_t bankEnd, int32_t *result);
// The bank whose resident part holds a module record.
DaruDef::ModuleBank *SNDAEMSI_bankofmodule(const DaruDef::Module *module);
