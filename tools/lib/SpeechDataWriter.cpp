// Speech event databases and bank headers.

#include "tools/lib/SpeechDataWriter.hpp"

#include "ruri/source/library/cmn/ruri.hpp"

#include <cstring>

namespace SpeechData {

namespace {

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

void WriteSentence(Out &o, const Sentence &s) {
    const size_t at = o.At();
    o.U8(s.expWeight);
    o.U8(s.frequency);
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

void WriteEvent(Out &o, const Event &e) {
    const size_t at = o.At();
    o.U16(e.id);
    o.U16(e.expiryTime);
    o.U16(e.priority);
    o.U8(static_cast<uint32_t>(e.sentences.size()));
    o.U8(static_cast<uint32_t>(e.rules.size()));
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
    const size_t ruleBytes = (e.rules.size() + 7) / 8;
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
        o.Put16(table + 2 * i, static_cast<uint32_t>((o.At() - at) / 4));
        WriteSentence(o, e.sentences[i]);
    }
}

} // namespace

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
        o.Put16(24 + 2 * i, static_cast<uint32_t>(o.At() / 4));
        WriteEvent(o, d.events[i]);
    }
    if (d.bindings && !d.events.empty()) {
        const size_t ruri = o.At();
        o.Put32(4, static_cast<uint32_t>(ruri));
        const int16_t sys = d.systemCrc ? d.systemCrc : Ruri::NameCrc(d.system.c_str());
        std::string names;
        for (const Event &e : d.events) {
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

std::vector<uint8_t> BuildBank(const Bank &b) {
    Out o;
    o.U16(b.type);
    o.U8((b.numParms & 0x7F) | (b.cycles ? 0x80 : 0));
    o.U8(static_cast<uint32_t>(b.samples.size()));
    o.U32(b.subID);
    o.U8(b.sampleRepeat);
    o.U8(b.blockSize);
    o.U16(b.bankBlocks);
    o.U16(b.numSubBanks);
    o.U8(0);
    o.U8(0);
    std::vector<uint32_t> masks(static_cast<size_t>(b.numParms), 0);
    for (const Sample &s : b.samples) {
        o.U8(s.start >> 8);
        o.U8(s.start & 0xFF);
        for (int j = 0; j < b.numParms; ++j) {
            const uint8_t v = j < static_cast<int>(s.parms.size()) ? s.parms[static_cast<size_t>(j)] : 0;
            o.U8(v);
            if (v < 32)
                masks[static_cast<size_t>(j)] |= 1u << v;
        }
    }
    o.Pad(0);
    for (uint32_t m : masks)
        o.U32(m);
    if (b.cycles) {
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
