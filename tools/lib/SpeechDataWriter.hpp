#pragma once
// Writes speech event databases (revision 0x1503: events, sentences,
// phrases, filters, rules, row contexts, match values and the binding table)
// and speech bank headers (samples, value masks, cycle bits, repeat queue,
// template bits).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace SpeechData {

struct Filter {
    uint32_t matchValues = 0xFFFFFFFFu;
    uint8_t eventParmIndex = 0;
    uint8_t ruleIndex = 255;
    uint8_t matchParmIndex = 255;
};

struct Phrase {
    uint16_t bankID = 0;
    uint8_t bankIDIndex = 0;
    uint8_t bankType = 0;
    std::vector<Filter> filters;
};

struct Sentence {
    uint8_t expWeight = 1;
    uint8_t frequency = 100;
    uint8_t ruleStatus = 0;
    uint8_t numMatchParms = 0;
    std::vector<Phrase> phrases;
    std::vector<uint32_t> contexts; // one per row context of the event
    uint8_t ruleSettings[4] = {};
    uint8_t ruleFlags[4] = {};
    uint16_t exactMask = 0;
};

struct Rule {
    uint8_t id = 0;
    uint8_t parmIndex = 0;
    uint8_t type = 0;
};

struct Event {
    uint16_t id = 0;
    uint16_t expiryTime = 0;
    uint16_t priority = 0;
    uint8_t repeatLimit = 0;
    std::vector<uint8_t> rowContexts; // parameter index of each
    int8_t frequency = 100;
    uint8_t flags = 0;
    int8_t numParms = 0;
    std::vector<Rule> rules;
    std::vector<Sentence> sentences;
    uint32_t exactTypes = 0;
    std::vector<uint16_t> follow;
    std::string name;         // registry function name; empty: none
    int16_t interfaceCrc = 0; // 0: the checksum of the name
};

struct Database {
    uint16_t revision = 0x1503;
    uint8_t projectID = 0;
    uint8_t datID = 0;
    uint8_t numGlobalMatchParms = 0;
    bool bindings = true; // write the binding table
    std::string system = "Speech";
    int16_t systemCrc = 0; // 0: the checksum of the system name
    std::vector<Event> events;
};

std::vector<uint8_t> Build(const Database &d);

struct Sample {
    uint16_t start = 0; // in data units
    std::vector<uint8_t> parms;
};

struct Bank {
    uint16_t type = 0;
    uint32_t subID = 0;
    int numParms = 0;
    bool cycles = false;
    uint8_t cycleLength = 0;
    uint8_t sampleRepeat = 0;
    uint8_t blockSize = 7; // 2048-byte units
    uint16_t bankBlocks = 0;
    uint16_t numSubBanks = 0xFFFF;
    std::vector<Sample> samples;
    std::vector<bool> templateBits; // sub-bank x numSamples + i
};

std::vector<uint8_t> BuildBank(const Bank &b);

} // namespace SpeechData

namespace SpeechEventTable {
struct Table;
}

namespace SpeechData {

// The game speech files of the sample disc.
struct SpeechFiles {
    std::vector<uint8_t> events;         // the event database
    std::vector<uint8_t> index;          // the clump index with the bank headers
    std::vector<uint8_t> ruri;           // the speech interface image (every event of the table)
    std::vector<uint8_t> speech;         // the speech file: each sample a stream of 2048-byte units
    std::vector<uint32_t> sampleOffsets; // each sample's stream in the speech file, banks in order
};

// Compiles a speech description, one entry a line ('#' starts a comment):
//   bank NUMBER HZ...          a bank of type NUMBER, one voice-like tone a sample;
//                              HZ@VALUE gives the sample one value of a parameter
//   event EVENT BANK [priority=P] [expiry=MS] [by=FIELD]
//                              an event of the table, one sentence of one phrase;
//                              by= picks the sample whose value is the field's
// Banks are numbered 1, 2, ... in order. False with the problem.
// With a voice, each sample is said instead of its tone: the voice is given
// the event that names the sample's bank, the sample's value (-1: none) and
// how many samples of that value come before it in the bank, and fills the
// 16-bit mono samples at 22,050 Hz (false with the problem).
using Voice = std::function<bool(const std::string &event, long value, int nth, std::vector<int16_t> &pcm,
                                 std::string &error)>;
bool CompileSpeech(const std::vector<std::string> &lines, const SpeechEventTable::Table &table,
                   SpeechFiles &out, std::string &error, const Voice &voice = {});

// One voice-like tone: a pitch with a few vowel-like harmonics, vibrato and
// a syllable envelope.
std::vector<int16_t> VoiceTone(double hz, int rate, int frames);

} // namespace SpeechData
