#pragma once
// The speech library: binds speech event databases to channels, keeps the
// bank headers sorted, queues incoming events and picks what is said. It
// never touches audio: the game fetches and plays each requested sample.
// Images and bank headers are used in place (in the arena) and written by
// the library while bound.

#include <cstdint>

typedef uint32_t EventSpec;

inline EventSpec SPCH_MakeEventSpec(uint32_t projectID, uint32_t datID, uint32_t eventID) {
    return projectID << 24 | (datID & 0xFF) << 16 | (eventID & 0xFFFF);
}
inline uint16_t SPCH_SpecEventID(EventSpec s) {
    return static_cast<uint16_t>(s & 0xFFFF);
}
inline uint8_t SPCH_SpecDatID(EventSpec s) {
    return static_cast<uint8_t>(s >> 16);
}
inline uint8_t SPCH_SpecProjectID(EventSpec s) {
    return static_cast<uint8_t>(s >> 24);
}

struct SPCHType_SampleRequestData {
    int32_t bankNum;
    int32_t sampleOffset;
    int32_t numBytes;
    EventSpec eventSpec;
    int32_t channel;
    int32_t subID;
    int32_t datID;
    int32_t interruptFlag;
};
static_assert(sizeof(SPCHType_SampleRequestData) == 32);

typedef void (*SPCH_AbortMessageFn)(const char *fmt, ...);
typedef int (*SPCH_PrintFn)(const char *fmt, ...);
typedef uint32_t (*SPCH_GetTickFn)();

struct SPCHType_ExtVecs {
    SPCH_AbortMessageFn spchAbortMessage;
    SPCH_PrintFn spchPrint;
    SPCH_GetTickFn spchGetTick;
};

enum CompressionType { kSPCH_Compression_None = 0, kSPCH_Compression_Quellar = 1, kSPCH_Compression_XA = 2 };
enum SPCHType_EventRuleResult { kSPCH_EventRule_Delete = 0, kSPCH_EventRule_OK = 1 };

typedef void (*SPCH_RequestFn)(SPCHType_SampleRequestData *req);
typedef int (*SPCH_TestRuleFn)(EventSpec *spec, int ruleID, uint32_t value, int datID);
typedef void (*SPCH_SetRuleFn)(EventSpec *spec, int ruleID, uint32_t value, int datID);
typedef SPCHType_EventRuleResult (*SPCH_EventRuleFn)(EventSpec *spec);
typedef int (*SPCH_ReparmFn)(int retry, uint32_t *parms);

struct SPCH_Callbacks {
    SPCH_RequestFn request;
    SPCH_TestRuleFn testRule;
    SPCH_SetRuleFn setRule;
    SPCH_EventRuleFn eventRule;
    SPCH_ReparmFn reparm;
};

typedef void *(*SPCH_AllocFn)(int size);
typedef void (*SPCH_FreeFn)(void *p);

// Lifecycle.
void SPCH_SetMemCallbacks(SPCH_AllocFn alloc, SPCH_FreeFn release);
SPCHType_ExtVecs *SPCH_GetExtVecs();
int SPCH_GetSampleDataRate(int sampleRate, int sampleBits, int type);
int SPCH_Init(SPCH_RequestFn request, uint32_t gameNumber, int dataRate);
void SPCH_InitRuleCallbacks(SPCH_TestRuleFn testRule, SPCH_SetRuleFn setRule);
void SPCH_InitEventRuleCallback(SPCH_EventRuleFn eventRule);
void SPCH_InitReparmCallback(SPCH_ReparmFn reparm);
void SPCH_SetPreLoadTicks(uint32_t ticks);
uint32_t SPCHEXT_gettick();
const SPCH_Callbacks *SPCH_GetCallbacks();
uint32_t SPCH_GetGameNumber();
int SPCH_GetDataRate();
bool SPCH_IsInited();

// Event databases. The image of `size` bytes is checked whole before it is
// bound; a refused image (0) is left as it was and subscribes nothing.
int SPCH_AddEventDB(void *image, int size, int channel);
void SPCH_GetEventDatInfo(const void *image, uint8_t *projectID, uint8_t *datID);
void SPCH_ClearMatchParmSettings(int channel);
// Checks an image without binding it: 1 when sound, else 0 with the problem.
int SPCH_CheckEventDB(const void *image, int size, char *problem, int problemSize);

// Bank headers.
int SPCH_GetBankPtrMemSize(int numBanks);
void SPCH_InitBankMem(int numBanks, void *memory);
// `size` is the header image's size; -1 for a refused or duplicate bank.
int SPCH_AddBank(void *header, int size);
int SPCH_CheckBank(const void *header, int size, char *problem, int problemSize);

// Events, choice and playback.
int SPCH_AddEventV(EventSpec spec, int numArgs, ...);
int SPCH_Choose(int channel);
int SPCH_Play(int channel);
void SPCH_PlayLastEvent(int channel);
