/*
 * Defines the packed records through which speech data is read, the run-time state in gSpch, and
 * the operations that join the event queue to the sentence picker. An event enters through
 * iSPCH_AddEvent as a block of 32-bit words, word 0 being its spec, and waits in one of 16 slots
 * shared by the channels. iSPCH_ChooseSingleSentence turns a slot into an EventChoice stored for
 * its channel, and playing that choice sends sample requests through the callbacks. The state is
 * one set of globals, and its adding and playing flags stop nested calls.
 */
#pragma once
// The speech library's records and internal operations.

#include "ruri/source/library/cmn/ruri.hpp"
#include "spch/source/library/cmn/spch.hpp"

#include "Nokra/bPtr32.hpp"

#include <cstdint>

#pragma pack(push, 1)
struct VoxData {
    int8_t majorRev;
    int8_t minorRev;
    int8_t release;
    int8_t prerelease;
    int32_t ruriOffset;
    uint8_t projectID;
    uint8_t datID;
    uint8_t bolloRev;
    uint8_t ruriResolved;
    uint16_t saveIncrement;
    uint16_t generateID;
    uint16_t numEvents;
    uint8_t numGlobalMatchParms;
    uint8_t pad1;
    uint16_t eventFilterLength;
    uint16_t eventFilterPriority;
};

struct VoxEvent {
    uint16_t ID;
    uint16_t expiryTime;
    uint16_t priority;
    uint8_t numSentences;
    uint8_t numRules;
    // The low four bits cap how many times in a row the event may be played; 0 means no cap.
    uint8_t numRowContexts;
    // Compared with a draw in 0..99 when the event is added: 99 or more lets it in each time, a
    // negative value keeps it out.
    int8_t frequency;
    uint8_t flags;
    int8_t numParms;
};

struct VoxSentence {
    // The low five bits are a mantissa and the top three a shift in steps of two bits, so 0x45
    // weighs 5 << 4 = 80.
    uint8_t expWeight;
    uint8_t frequency;
    // The low two bits hold a RuleStatus and the upper six the number of phrases; 0x0C is a usable
    // sentence of three phrases.
    uint8_t bitField;
    uint8_t numMatchParms;
    uint8_t numContexts;
    uint8_t pad0, pad1, pad2;
};

struct VoxPhrase {
    uint16_t bankID;
    // Index of the parameter word that gives the sub id of a multi bank or the sub-bank of an
    // array bank.
    uint8_t bankIDIndex;
    uint8_t bankType;
    int8_t numFilters;
    uint8_t pad1, pad2, pad3;
};

struct PhraseParmInfo {
    // One bit per accepted sample value 0..31: 0x0A accepts 1 and 3.
    uint32_t matchValues;
    // 1..253 names a parameter word the value must fit as well; 0 asks nothing more, 254 posts the
    // value as a match value and 255 compares it with one.
    uint8_t eventParmIndex;
    // Rule to which playback reports the chosen sample's value; 255 for none.
    uint8_t ruleIndex;
    // With the high bit set, the low seven bits index the sentence's own match values, 255
    // excepted; without it, this indexes the global ones.
    uint8_t matchParmIndex;
    uint8_t pad;
};

struct VOXBANKHDR {
    uint16_t type;
    uint8_t parmFlags;
    uint8_t numSamples;
    uint32_t subID;
    uint8_t sampleRepeat;
    uint8_t blockSize;
    uint16_t bankBlocks;
    uint16_t numSubBanks;
    uint8_t pad1;
    uint8_t pad2;
};
#pragma pack(pop)

struct RURI_Data {
    Ruri::InterfaceId interfaceID;
    Ruri::FunctionHandle handle;
    Ruri::FunctionClient client;
};

// Offsets into the data rest on these sizes: filters start right after the 8-byte phrase, and
// samples 16 bytes into the bank.
static_assert(sizeof(VoxData) == 24 && sizeof(VoxEvent) == 12 && sizeof(VoxSentence) == 8 &&
              sizeof(VoxPhrase) == 8 && sizeof(PhraseParmInfo) == 8 && sizeof(VOXBANKHDR) == 16 &&
              sizeof(RURI_Data) == 32);

enum ParmType {
    kParmType_Variable = 0,
    kParmType_Constant = 1,
    kParmType_User = 2,
    kParmType_BankID = 3,
    kParmType_Context = 4,
    kParmType_Match = 5
};
enum ExactMatchType { kExactMatch_NoCompare = 0, kExactMatch_GameValue = 1, kExactMatch_BankID = 2 };
// Short-rule status of a sentence: 1 and 3 keep it from ever being used.
enum RuleStatus {
    kRuleStatus_Usable = 0,
    kRuleStatus_Never = 1,
    kRuleStatus_UsableToo = 2,
    kRuleStatus_NeverToo = 3
};
enum BankType { kBankType_Single = 0, kBankType_Multi = 1, kBankType_Array = 2 };
enum {
    kEventFlag_Kept = 1 << 2,
    kEventFlag_ExactMatch = 1 << 3,
    kEventFlag_Follow = 1 << 4,
    kEventFlag_Interrupt = 1 << 5
};

constexpr int SPCH_NUM_CHANNELS = 8;
constexpr int SPCH_NUM_DATABASES = 8;
constexpr uint32_t SPCH_INIT_MARKER = 0x1789A34;

struct EventDatInfo {
    VoxData *image;
    int size;
    int channel;
};

struct VoxBankInfo {
    int32_t bankHandle;
    bPtr32<VOXBANKHDR> header;
};
static_assert(sizeof(VoxBankInfo) == 8);

struct VOXINGAME {
    EventSpec lastEventSpec;
    int numEventTimes;
};

struct RandHandle {
    uint16_t rand;
    uint16_t handle;
};

struct SpchRandom {
    uint32_t x[6];
    RandHandle history[32];
    int recent;
};

constexpr int SPCH_MAX_PHRASES = 12;
constexpr int SPCH_NUM_SLOTS = 16;

struct PhraseChoice {
    // The handle identifies the bank, while bankIndex is a position that can go stale, so playback
    // checks one against the other before it requests samples.
    int32_t bankHandle;
    uint32_t subBankIndex;
    int16_t bankIndex;
    uint16_t sampleIndex;
};

struct EventChoice {
    VoxEvent *event;
    VoxSentence *sentence;
    uint8_t sentenceNum;
    uint8_t validChoice;
    uint8_t numPhrases;
    // The choice's own copy, released by iSPCH_ClearChoice, so the queue slot can be emptied
    // before the choice is played.
    uint32_t *memParms;
    int numParmWords;
    PhraseChoice phrases[SPCH_MAX_PHRASES];
};

struct VoxEventItem {
    uint32_t entryTime;
    // Orders events that were added within the same tick.
    uint16_t subTicks;
    uint8_t pending;
    uint8_t channel;
    VoxEvent *event;
    uint32_t *memParms;
    int numParmWords;
};

struct VoxPendingEvents {
    int numPending[SPCH_NUM_CHANNELS];
    // Slot of the channel's newest event, or -1 when there is none or it has been cleared.
    int lastAddedEvent[SPCH_NUM_CHANNELS];
    VoxEventItem items[SPCH_NUM_SLOTS];
};

struct SPCHType_FollowData {
    int count;
    const uint8_t *ids; // count little-endian u16 event ids
};

struct SpchGlobals {
    SPCH_AllocFn alloc;
    SPCH_FreeFn release;
    SPCHType_ExtVecs ext;
    uint32_t marker;
    SPCH_Callbacks callbacks;
    uint32_t gameNumber;
    int dataRate;
    uint32_t preloadTicks;
    uint32_t lastTick, lastSubTick;
    VoxBankInfo *banks;
    int bankCapacity, bankCount, nextHandle;
    EventDatInfo dat[SPCH_NUM_DATABASES];
    VOXINGAME inGame[SPCH_NUM_CHANNELS];
    SpchRandom random;
    VoxPendingEvents pending;
    EventChoice choice[SPCH_NUM_CHANNELS];
    bool adding, playing;
};
extern SpchGlobals gSpch;

// Random numbers (one sequence per game number).
void iSPCH_Zorvseedrandom(uint32_t s);
uint32_t iSPCH_Zorvrandom();
void iSPCH_InitRandom(uint32_t gameNumber);
// A value in 0..range-1; handle -1 draws without history.
uint32_t iSPCH_Random(uint32_t range, int handle);

// Databases.
int iSPCH_FindDat(EventSpec spec);
VoxEvent *iSPCH_FindEvent(EventSpec spec);
int iSPCH_ChannelOfSpec(EventSpec spec);
uint8_t *iSPCH_GlobalMatchParms(EventSpec spec, int *count);
const uint16_t *iSPCH_EventTable(const VoxData *d);
// Takes a parameter block of `numWords` words allocated through the memory
// callbacks; 1 when queued (the library then owns it), 0 when the caller
// must free it.
int iSPCH_AddEvent(uint32_t *parms, int numWords);
void iSPCH_ClearSlot(int slot);
void iSPCH_ClearChoice(int channel);
void iSPCH_ResetQueue();

// The variable parts of an event and of a sentence (checked at binding).
struct EventParts {
    const uint16_t *sentences;
    // Three bytes per rule: the id handed to the callbacks, a parameter index (0 for none) and a
    // ParmType.
    const uint8_t *rules;
    uint32_t ruleBytes;
    const uint8_t *settings;
    const uint8_t *flags;
    int numRowContexts;
    const uint8_t *rowContexts;
    uint32_t exactTypes;
    const uint8_t *exactMasks;
    int followCount;
    const uint8_t *follow;
};
EventParts iSPCH_EventParts(const VoxEvent *e);
VoxSentence *iSPCH_Sentence(VoxEvent *e, int s);
VoxPhrase *iSPCH_Phrase(VoxSentence *s, int i);
inline PhraseParmInfo *iSPCH_Filters(VoxPhrase *p) {
    return reinterpret_cast<PhraseParmInfo *>(p + 1);
}
uint32_t *iSPCH_SentenceContexts(VoxSentence *s);
uint32_t *iSPCH_SentenceMatchParms(VoxSentence *s);

// Sentence and sample picking.
int iSPCH_ChooseSingleSentence(int slot);
// Answers 1 when a choice was made, 0 when no sentence fits and -1 when the event has no
// sentences, in which case new parameters are not asked for.
int iSPCH_ChooseSentence(uint32_t *parms, int numWords);

// Banks.
struct BankLayout {
    int numParms;
    bool cycles;
    uint32_t maskOffset, cycleOffset, repeatOffset, templateOffset, end;
};
bool iSPCH_BankLayout(const VOXBANKHDR *h, BankLayout *out);
int iSPCH_FindBankByType(uint16_t type, int *handle);
int iSPCH_FindBankByTypeAndSub(uint16_t type, uint32_t subID, int *handle);
bool iSPCH_SubBankValid(int index, uint32_t subBank);
int iSPCH_BankIndexOfHandle(int handle);
VOXBANKHDR *iSPCH_BankHeader(int index);
const uint8_t *iSPCH_SampleParms(int index, int i);
bool iSPCH_SampleSize(int index, int i, uint32_t subBank, int32_t *offset, int32_t *bytes);
bool iSPCH_BankHasUsableSamples(const VoxPhrase *phrase, int index, const uint32_t *parms, int numWords);
void iSPCH_RepeatAdd(int index, int i);
int iSPCH_RepeatAge(int index, int i);
bool iSPCH_SampleExists(int index, int i, uint32_t subBank);
void iSPCH_ClearCycleBit(int index, int i);
