// Speech event databases and bank headers.

#include "tools/lib/SpeechDataWriter.hpp"

#include "ruri/source/library/cmn/ruri.hpp"

#include <cstring>

namespace SpeechData {

namespace {

// A growing byte buffer that writes numbers low byte first: U32(0x01020304) gives 04 03 02 01.
// Values too wide for their field lose their upper bits without notice. Put16 and Put32 fill in
// places that were already written as zeros, for offsets known only later.
struct Out {
    std::vector<uint8_t> b;
    size_t At() const { return b.size(); }
    void U8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
    void U16(uint32_t v) {
        U8(v & 0xFF);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    // Pads to a multiple of 4 counted from `from`, not from the buffer's start: 6 bytes since
    // `from` get 2 zeros.
    void Pad(size_t from) {
        while ((b.size() - from) % 4)
            U8(0);
    }
    void Put16(size_t at, uint32_t v) {
        b[at] = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    void Put32(size_t at, uint32_t v) {
        Put16(at, v & 0xFFFF);
        Put16(at + 2, v >> 16);
    }
};

// Writes an 8-byte head, a one-byte offset per phrase, the contexts, a zero word per match
// parameter, and then the phrases with their filters. The counts in the head must agree with what
// follows, since nothing else marks where a part ends.
void WriteSentence(Out &o, const Sentence &s) {
    const size_t at = o.At();
    o.U8(s.expWeight);
    o.U8(s.frequency);
    // The rule status takes the low 2 bits and the phrase count the upper 6, so a sentence can
    // hold 63 phrases at most. Status 1 with 3 phrases gives 13.
    o.U8((s.ruleStatus & 3u) | static_cast<uint32_t>(s.phrases.size()) << 2);
    o.U8(s.numMatchParms);
    o.U8(static_cast<uint32_t>(s.contexts.size()));
    o.U8(0);
    o.U8(0);
    o.U8(0);
    const size_t table = o.At();
    for (size_t i = 0; i < s.phrases.size(); ++i)
        o.U8(0);
    o.Pad(at);
    for (uint32_t c : s.contexts)
        o.U32(c);
    for (int i = 0; i < s.numMatchParms; ++i)
        o.U32(0);
    for (size_t i = 0; i < s.phrases.size(); ++i) {
        const Phrase &p = s.phrases[i];
        // Counted in 4-byte words from the sentence's start, so a phrase must begin within 255
        // words. With one phrase, no contexts and no match parameters, 9 bytes are padded to 12
        // and the entry is 3.
        o.b[table + i] = static_cast<uint8_t>((o.At() - at) / 4);
        o.U16(p.bankID);
        o.U8(p.bankIDIndex);
        o.U8(p.bankType);
        o.U8(static_cast<uint32_t>(p.filters.size()));
        o.U8(0);
        o.U8(0);
        o.U8(0);
        for (const Filter &f : p.filters) {
            o.U32(f.matchValues);
            o.U8(f.eventParmIndex);
            o.U8(f.ruleIndex);
            o.U8(f.matchParmIndex);
            o.U8(0);
        }
    }
}

// Writes a 12-byte head, a 16-bit offset per sentence, the rules and their per-sentence bits, the
// row contexts, the optional blocks and last the sentences. Each part is padded from the event's
// start, which keeps the word offsets exact.
void WriteEvent(Out &o, const Event &e) {
    const size_t at = o.At();
    o.U16(e.id);
    o.U16(e.expiryTime);
    o.U16(e.priority);
    o.U8(static_cast<uint32_t>(e.sentences.size()));
    o.U8(static_cast<uint32_t>(e.rules.size()));
    // Two 4-bit fields: the repeat limit below, the number of row contexts above, so at most 15 of
    // each.
    o.U8((e.repeatLimit & 15u) | static_cast<uint32_t>(e.rowContexts.size()) << 4);
    o.U8(static_cast<uint8_t>(e.frequency));
    o.U8(e.flags);
    o.U8(static_cast<uint8_t>(e.numParms));
    const size_t table = o.At();
    for (size_t i = 0; i < e.sentences.size(); ++i)
        o.U16(0);
    o.Pad(at);
    for (const Rule &r : e.rules) {
        o.U8(r.id);
        o.U8(r.parmIndex);
        o.U8(r.type);
    }
    o.Pad(at);
    // One bit a rule, rounded up to bytes: 9 rules take 2 bytes in each sentence's entry.
    const size_t ruleBytes = (e.rules.size() + 7) / 8;
    // The settings of every sentence come first, then the flags of every sentence. Both are read
    // for 4 bytes at most; further bytes are written as zero.
    for (int pass = 0; pass < 2; ++pass)
        for (const Sentence &s : e.sentences)
            for (size_t k = 0; k < ruleBytes; ++k)
                o.U8(k < 4 ? (pass == 0 ? s.ruleSettings[k] : s.ruleFlags[k]) : 0);
    o.Pad(at);
    for (uint8_t c : e.rowContexts) {
        o.U8(0);
        o.U8(c);
        o.U8(0);
    }
    o.Pad(at);
    // Flag 8 is the sign that this block exists, so the flag and the data have to be set together.
    // The same goes for flag 16 and the follow list.
    if (e.flags & 8) {
        o.U32(e.exactTypes);
        for (const Sentence &s : e.sentences)
            o.U16(s.exactMask);
        o.Pad(at);
    }
    if (e.flags & 16) {
        o.U8(static_cast<uint32_t>(e.follow.size()));
        o.U8(0);
        for (uint16_t f : e.follow)
            o.U16(f);
        o.Pad(at);
    }
    for (size_t i = 0; i < e.sentences.size(); ++i) {
        // Words from the event's start: with one sentence, no rules and no optional blocks, 14
        // bytes are padded to 16 and the entry is 4.
        o.Put16(table + 2 * i, static_cast<uint32_t>((o.At() - at) / 4));
        WriteSentence(o, e.sentences[i]);
    }
}

} // namespace

// Lays out a 24-byte header, the event offset table, a byte per global match parameter, the events
// and, if wanted, the binding table. Both kinds of offset are written as zero first and filled in
// once the position is known.
std::vector<uint8_t> Build(const Database &d) {
    Out o;
    o.U16(d.revision);
    o.U8(0);
    o.U8(0);
    o.U32(0); // binding table offset, below
    o.U8(d.projectID);
    o.U8(d.datID);
    o.U8(0);
    o.U8(0);
    o.U16(0);
    o.U16(0);
    o.U16(static_cast<uint32_t>(d.events.size()));
    o.U8(d.numGlobalMatchParms);
    o.U8(0);
    o.U16(0);
    o.U16(0);
    for (size_t i = 0; i < d.events.size(); ++i)
        o.U16(0);
    o.Pad(0);
    for (int i = 0; i < d.numGlobalMatchParms; ++i)
        o.U8(0xFF);
    o.Pad(0);
    for (size_t i = 0; i < d.events.size(); ++i) {
        // The table starts right after the 24-byte header, so a change to the header's size must
        // change this 24 too. Entries count 4-byte words from the file's start, which limits an
        // event's start to 262140 bytes.
        o.Put16(24 + 2 * i, static_cast<uint32_t>(o.At() / 4));
        WriteEvent(o, d.events[i]);
    }
    if (d.bindings && !d.events.empty()) {
        const size_t ruri = o.At();
        // A byte offset, unlike the event offsets. Without bindings or events it stays 0.
        o.Put32(4, static_cast<uint32_t>(ruri));
        // A checksum given by the caller wins; zero means none was given, and the name is hashed
        // instead.
        const int16_t sys = d.systemCrc ? d.systemCrc : Ruri::NameCrc(d.system.c_str());
        std::string names;
        for (const Event &e : d.events) {
            // The name's place within the text that follows all the 32-byte records, with each
            // name's closing zero counted: after "abc" at 0 the next name is at 4.
            o.U32(static_cast<uint32_t>(names.size()));
            o.U16(static_cast<uint16_t>(sys));
            o.U16(static_cast<uint16_t>(e.interfaceCrc ? e.interfaceCrc : Ruri::NameCrc(e.name.c_str())));
            for (int k = 0; k < 24; ++k)
                o.U8(0);
            names += e.name;
            names += '\0';
        }
        for (char c : names)
            o.U8(static_cast<uint8_t>(c));
        o.Pad(0);
    }
    return o.b;
}

// Writes a 16-byte header, the samples, one mask per parameter and then the optional parts. Those
// have no offsets of their own: a reader finds them from the header's counts and flags, so their
// order is fixed.
std::vector<uint8_t> BuildBank(const Bank &b) {
    Out o;
    o.U16(b.type);
    // The parameter count has the low 7 bits; the top bit says that the cycle part follows.
    o.U8((b.numParms & 0x7F) | (b.cycles ? 0x80 : 0));
    o.U8(static_cast<uint32_t>(b.samples.size()));
    o.U32(b.subID);
    o.U8(b.sampleRepeat);
    o.U8(b.blockSize);
    o.U16(b.bankBlocks);
    o.U16(b.numSubBanks);
    o.U8(0);
    o.U8(0);
    // One mask a parameter, with a bit for each value that some sample has: values 0, 2 and 5 give
    // 37.
    std::vector<uint32_t> masks(static_cast<size_t>(b.numParms), 0);
    for (const Sample &s : b.samples) {
        // The start goes high byte first, unlike the other numbers here.
        o.U8(s.start >> 8);
        o.U8(s.start & 0xFF);
        for (int j = 0; j < b.numParms; ++j) {
            // A sample with too few parameters gets 0 for the rest, which also sets bit 0 of the
            // mask.
            const uint8_t v = j < static_cast<int>(s.parms.size()) ? s.parms[static_cast<size_t>(j)] : 0;
            o.U8(v);
            // Larger values are still written with the sample but have no bit in the mask, and
            // shifting by them would be undefined.
            if (v < 32)
                masks[static_cast<size_t>(j)] |= 1u << v;
        }
    }
    o.Pad(0);
    for (uint32_t m : masks)
        o.U32(m);
    if (b.cycles) {
        // The length is followed by one cleared bit per sample, rounded up to bytes.
        o.U8(b.cycleLength);
        for (size_t i = 0; i < (b.samples.size() + 7) / 8; ++i)
            o.U8(0);
    }
    if (b.sampleRepeat) {
        o.U8(0);
        // An empty queue holds no sample index.
        for (int i = 0; i < b.sampleRepeat; ++i)
            o.U8(0xFF);
    }
    // 0xFFFF stands for no template bits. Otherwise there is a bit per sub-bank and sample, lowest
    // bit first: 2 sub-banks of 5 samples take 2 bytes. Missing bits stay 0 and surplus ones are
    // dropped.
    if (b.numSubBanks != 0xFFFF) {
        std::vector<uint8_t> bits((static_cast<size_t>(b.numSubBanks) * b.samples.size() + 7) / 8, 0);
        for (size_t i = 0; i < b.templateBits.size() && i / 8 < bits.size(); ++i)
            if (b.templateBits[i])
                bits[i / 8] = static_cast<uint8_t>(bits[i / 8] | (1u << (i % 8)));
        for (uint8_t v : bits)
            o.U8(v);
    }
    o.Pad(0);
    return o.b;
}

} // namespace SpeechData

#include "tools/lib/RuriImageWriter.hpp"
#include "tools/lib/SoundStreamWriter.hpp"
#include "tools/spchgen/SpeechEventTable.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace SpeechData {

// Five harmonics with a slight 5.5 Hz vibrato under two swells of loudness.
std::vector<int16_t> VoiceTone(double hz, int rate, int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames > 0 ? frames : 0));
    const double weights[5] = {1.0, 0.6, 0.45, 0.25, 0.12};
    double phase = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double f = hz * (1.0 + 0.02 * std::sin(2.0 * M_PI * 5.5 * t));
        // The phase is added up frame by frame because the frequency keeps changing; computing it
        // from f and t alone would distort the vibrato.
        phase += 2.0 * M_PI * f / rate;
        double v = 0.0;
        for (int h = 0; h < 5; ++h)
            v += weights[h] * std::sin((h + 1) * phase);
        // Two syllables: rise, hold, fall.
        const double x = static_cast<double>(i) / frames;
        const double env = std::sin(M_PI * std::fmod(x * 2.0, 1.0));
        // The weights add up to 2.42, so the result stays within 9000 and the cast needs no clamp.
        out[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(9000.0 * env * v / 2.42));
    }
    return out;
}

// Reads the description into banks and an event database, then builds the event file, the samples
// with their bank headers, the clump index and the ruri image. Errors in the lines are found
// before `out` is touched; a failure while making samples leaves it partly filled. `error` is set
// only on failure.
bool CompileSpeech(const std::vector<std::string> &lines, const SpeechEventTable::Table &table,
                   SpeechFiles &out, std::string &error, const Voice &voice) {
    struct BankSrc {
        std::vector<double> tones;
        std::vector<int> bits; // each tone's value as its bit; empty: none
        std::string event;     // the first event that names it
    };
    // Bank number N is at index N - 1, which the check on each "bank" line guarantees.
    std::vector<BankSrc> banks;
    Database db;
    db.projectID = 0;
    db.datID = 1;
    db.systemCrc = static_cast<int16_t>(table.systemCrc);
    for (size_t n = 0; n < lines.size(); ++n) {
        std::istringstream words(lines[n].substr(0, lines[n].find('#')));
        std::string kind;
        if (!(words >> kind))
            continue;
        const std::string at = "line " + std::to_string(n + 1) + ": ";
        if (kind == "bank") {
            int number = 0;
            BankSrc b;
            if (!(words >> number) || number != static_cast<int>(banks.size()) + 1) {
                error = at + "banks are numbered 1, 2, ... in order";
                return false;
            }
            for (std::string tone; words >> tone;) {
                // HZ, or HZ@VALUE: the sample for one value of a parameter.
                const size_t sign = tone.find('@');
                char *end = nullptr;
                const double hz = std::strtod(tone.c_str(), &end);
                // The number must end exactly at the '@' or at the end of the word, so "440x" and
                // "440x@4" are refused. Writing the test as !(hz > 0.0) refuses a NaN as well.
                if (end == tone.c_str() || !(hz > 0.0) ||
                    (sign == std::string::npos ? *end != '\0' : end != tone.c_str() + sign)) {
                    error = at + "cannot read the tone \"" + tone + "\"";
                    return false;
                }
                if (sign != std::string::npos) {
                    const unsigned long v = std::strtoul(tone.c_str() + sign + 1, &end, 10);
                    int bit = 0;
                    // Finds the bit's number: "440@4" gives bit 2. The search stops at 31, so the
                    // test below has to compare again to refuse 0, 3 or text that is no number.
                    while (bit < 31 && (1ul << bit) != v)
                        ++bit;
                    if (*end != '\0' || (1ul << bit) != v) {
                        error = at + "the value of \"" + tone + "\" is not a single bit";
                        return false;
                    }
                    b.bits.push_back(bit);
                }
                b.tones.push_back(hz);
            }
            // BuildBank stores the sample count in one byte.
            if (b.tones.empty() || b.tones.size() > 255) {
                error = at + "a bank holds 1 to 255 tones";
                return false;
            }
            // Only tones with a value add to bits, so a shorter list means a mix. Later code
            // indexes bits by tone and needs both lists equally long.
            if (!b.bits.empty() && b.bits.size() != b.tones.size()) {
                error = at + "either every tone of a bank has a value or none";
                return false;
            }
            banks.push_back(b);
        } else if (kind == "event") {
            std::string name;
            int bank = 0;
            if (!(words >> name >> bank) || bank < 1 || bank > static_cast<int>(banks.size())) {
                error = at + "expected \"event EVENT BANK\" with a bank given above";
                return false;
            }
            const SpeechEventTable::Event *te = nullptr;
            // If the table has a name twice, the last entry is taken.
            for (const SpeechEventTable::Event &e : table.events)
                if (e.name == name)
                    te = &e;
            if (!te) {
                error = at + "event " + name + " is not in the speech event table";
                return false;
            }
            Event e;
            e.id = static_cast<uint16_t>(te->id);
            e.priority = 5;
            e.expiryTime = 4000;
            e.numParms = static_cast<int8_t>(te->bytes / 4);
            e.name = te->name;
            e.interfaceCrc = static_cast<int16_t>(te->interfaceCrc);
            Phrase p;
            for (std::string opt; words >> opt;) {
                const size_t eq = opt.find('=');
                // A number outside 16 bits matches neither branch below and ends as an unknown
                // option, not as a cut-off value.
                const int v = eq == std::string::npos ? -1 : std::atoi(opt.c_str() + eq + 1);
                if (opt.rfind("priority=", 0) == 0 && v >= 0 && v < 65536)
                    e.priority = static_cast<uint16_t>(v);
                else if (opt.rfind("expiry=", 0) == 0 && v >= 0 && v < 65536)
                    e.expiryTime = static_cast<uint16_t>(v);
                else if (opt.rfind("by=", 0) == 0) {
                    // The field whose value picks the bank's sample: the
                    // library's parameter words are the event's, SpkrID at 1.
                    const std::string field = opt.substr(3);
                    size_t k = 0;
                    while (k < te->fields.size() && te->fields[k] != field)
                        ++k;
                    if (k == te->fields.size()) {
                        error = at + "event " + name + " has no field " + field;
                        return false;
                    }
                    // Without values the bank's header has no parameter for the filter to match.
                    if (banks[static_cast<size_t>(bank - 1)].bits.empty()) {
                        error = at + "bank " + std::to_string(bank) + " gives its tones no values";
                        return false;
                    }
                    Filter f;
                    // The first field, k = 0, becomes parameter 2, as SpkrID holds 1.
                    f.eventParmIndex = static_cast<uint8_t>(k + 2);
                    p.filters.push_back(f);
                } else {
                    error = at + "unknown option \"" + opt + "\"";
                    return false;
                }
            }
            Sentence s;
            // The first event to name the bank decides which event's samples are asked of `voice`;
            // later events share them.
            if (banks[static_cast<size_t>(bank - 1)].event.empty())
                banks[static_cast<size_t>(bank - 1)].event = name;
            p.bankID = static_cast<uint16_t>(bank);
            s.phrases.push_back(p);
            e.sentences.push_back(s);
            db.events.push_back(e);
        } else {
            error = at + "unknown entry \"" + kind + "\"";
            return false;
        }
    }
    if (db.events.empty()) {
        error = "the description has no event";
        return false;
    }
    out.events = Build(db);

    // Samples: each tone a stream, its start and length in 2048-byte units.
    constexpr uint32_t kUnit = 2048;
    const SoundStream::Format format{22050, 8, false};
    std::vector<std::vector<uint8_t>> headers;
    std::vector<uint32_t> offsets;
    out.speech.clear();
    out.sampleOffsets.clear();
    for (size_t b = 0; b < banks.size(); ++b) {
        // A bank's offset is in bytes from the start of the speech data, while its samples' starts
        // count 2048-byte units from the bank.
        offsets.push_back(static_cast<uint32_t>(out.speech.size()));
        Bank bank;
        bank.type = static_cast<uint16_t>(b + 1);
        bank.blockSize = 7;
        uint32_t units = 0;
        bank.numParms = banks[b].bits.empty() ? 0 : 1;
        for (size_t t = 0; t < banks[b].tones.size(); ++t) {
            std::vector<int16_t> pcm;
            if (voice) {
                const BankSrc &src = banks[b];
                // Turns the bit back into the value written after '@', or -1 where the bank has
                // none.
                const long value = src.bits.empty() ? -1 : 1L << src.bits[t];
                // Counts the earlier tones of the same value, so that repeated values can get
                // different takes: for bits 1, 2, 1 the third tone has nth 1. Without values it is
                // the tone's index.
                const int nth = static_cast<int>(
                    src.bits.empty()
                        ? t
                        : std::count(src.bits.begin(), src.bits.begin() + static_cast<long>(t), src.bits[t]));
                std::string problem;
                if (src.event.empty()) {
                    error = "bank " + std::to_string(b + 1) +
                            " is named by no event, so nothing says its samples";
                    return false;
                }
                // A voice that reports success but gives no samples counts as a failure too.
                if (!voice(src.event, value, nth, pcm, problem) || pcm.empty()) {
                    error = "bank " + std::to_string(b + 1) + " (" + src.event + ") sample " +
                            std::to_string(t + 1) + ": " + (problem.empty() ? "said as nothing" : problem);
                    return false;
                }
            } else {
                pcm = VoiceTone(banks[b].tones[t], 22050, 22050 * 3 / 4);
            }
            std::vector<uint8_t> stream = SoundStream::Request(format, {pcm}, 4096);
            // Fills up to whole units, 5000 bytes to 6144, so that the next sample starts on a
            // unit boundary.
            stream.resize((stream.size() + kUnit - 1) / kUnit * kUnit, 0);
            std::vector<uint8_t> parms;
            // The bit's number is stored, not the value: BuildBank sets that bit in the mask,
            // which gives the value again.
            if (!banks[b].bits.empty())
                parms.push_back(static_cast<uint8_t>(banks[b].bits[t]));
            bank.samples.push_back({static_cast<uint16_t>(units), parms});
            out.sampleOffsets.push_back(static_cast<uint32_t>(out.speech.size()));
            units += static_cast<uint32_t>(stream.size() / kUnit);
            out.speech.insert(out.speech.end(), stream.begin(), stream.end());
        }
        bank.bankBlocks = static_cast<uint16_t>(units);
        headers.push_back(BuildBank(bank));
    }

    // The clump index: one type (1), a bank a number, headers after the items.
    Out idx;
    idx.U32(1);
    for (int t = 0; t < 20; ++t)
        idx.U32(t == 0 ? static_cast<uint32_t>(banks.size()) : 0);
    idx.U32(static_cast<uint32_t>(banks.size()));
    // The first header lies after the 88 bytes written above (1 + 20 + 1 words) and 16 bytes a
    // bank: at 120 for two banks.
    uint32_t header = static_cast<uint32_t>(88 + 16 * banks.size());
    for (size_t b = 0; b < banks.size(); ++b) {
        // The type, 1, is in the top byte and the bank's index from 0 below it.
        idx.U32((1u << 24) + static_cast<uint32_t>(b));
        idx.U32(static_cast<uint32_t>(headers[b].size()));
        idx.U32(header);
        idx.U32(offsets[b]);
        // The item holds the unpadded size, but the next offset is rounded up to 4, matching the
        // padding added after each header below.
        header += static_cast<uint32_t>((headers[b].size() + 3) / 4 * 4);
    }
    for (const std::vector<uint8_t> &h : headers) {
        const size_t from = idx.At();
        idx.b.insert(idx.b.end(), h.begin(), h.end());
        idx.Pad(from);
    }
    out.index = idx.b;

    RuriImage::Description ruri;
    ruri.system = db.system;
    std::vector<int32_t> crcs;
    // Takes in every event of the table, not just those described. Names and checksums are added
    // in step, so that equal indexes belong together.
    for (const SpeechEventTable::Event &e : table.events) {
        ruri.functions.push_back(e.name);
        crcs.push_back(e.interfaceCrc);
    }
    out.ruri = RuriImage::Build(ruri, table.systemCrc, crcs);
    return true;
}

} // namespace SpeechData
