#pragma once
// The speech event table (Indep/SrcSD/QivXSound/SND_GEN/SpeechEvents.tbl) and
// what is made from it: the game's Ruri event structures, interface ids,
// function handles, parameter enumerations and event ids (C++). Header only:
// the build-time generator and mkdisc both use it, and the generator is
// built before any library.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace SpeechEventTable {

struct Type {
    std::string name;
    std::vector<std::string> values; // bit 0 upwards
};

struct Event {
    std::string name;
    int id = 0;
    int bytes = 0;
    int interfaceCrc = 0;
    std::string raisedBy;            // empty: nothing schedules it
    std::vector<std::string> fields; // after SpkrID
};

struct Table {
    int systemCrc = -1;
    int maxEventID = -1;
    std::vector<Type> types;
    std::vector<Event> events; // in id order
};

inline bool IsName(const std::string &s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return !(s[0] >= '0' && s[0] <= '9');
}

inline bool IsValue(const std::string &s) {
    return IsName("x" + s);
}

inline bool Number(const std::string &s, int &out) {
    char *end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 0);
    if (s.empty() || *end || v < 0 || v > 0xFFFF)
        return false;
    out = static_cast<int>(v);
    return true;
}

// Reads the table; false with the line and the problem in `error`.
inline bool Read(const std::string &path, Table &t, std::string &error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::map<std::string, size_t> types;
    std::set<std::string> events;
    int number = 0, lastID = -1;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;)
            w.push_back(s);
        const std::string at = path + ":" + std::to_string(number) + ": ";
        if (w.size() == 2 && w[0] == "S" && Number(w[1], t.systemCrc))
            continue;
        if (w.size() == 2 && w[0] == "M" && Number(w[1], t.maxEventID))
            continue;
        if (w.size() >= 3 && w[0] == "T" && IsName(w[1])) {
            Type ty{w[1], {}};
            std::set<std::string> seen;
            for (size_t i = 2; i < w.size(); ++i)
                if (!IsValue(w[i]) || !seen.insert(w[i]).second) {
                    error = at + "value \"" + w[i] + "\" of " + w[1] + " is not a name or is given twice";
                    return false;
                }
            ty.values.assign(w.begin() + 2, w.end());
            if (ty.values.size() > 31 || !types.emplace(ty.name, t.types.size()).second) {
                error = at + "type " + w[1] + " given twice or with more than 31 values";
                return false;
            }
            t.types.push_back(ty);
            continue;
        }
        if (w.size() >= 6 && w[0] == "E" && IsName(w[1]) && w.size() <= 9) {
            Event e;
            e.name = w[1];
            if (!Number(w[2], e.id) || !Number(w[3], e.bytes) || !Number(w[4], e.interfaceCrc) ||
                !(w[5] == "-" || IsName(w[5]))) {
                error = at + "expected \"E EVENT ID BYTES CRC RAISER FIELD...\"";
                return false;
            }
            e.raisedBy = w[5] == "-" ? "" : w[5];
            e.fields.assign(w.begin() + 6, w.end());
            for (const std::string &f : e.fields)
                if (!types.count(f)) {
                    error = at + "field " + f + " of " + e.name + " has no type";
                    return false;
                }
            if (e.bytes != 4 * static_cast<int>(1 + e.fields.size())) {
                error = at + e.name + ": " + std::to_string(e.bytes) + " bytes for " +
                        std::to_string(e.fields.size() + 1) + " fields";
                return false;
            }
            if (e.id <= lastID || !events.insert(e.name).second) {
                error = at + "event " + e.name + " given twice or out of id order";
                return false;
            }
            lastID = e.id;
            t.events.push_back(e);
            continue;
        }
        error = at + "not a table line";
        return false;
    }
    if (t.systemCrc < 0 || t.maxEventID <= lastID || t.events.empty()) {
        error = path + ": no system checksum, no events or an end id not past the last event";
        return false;
    }
    return true;
}

inline std::string Hex(int v) {
    char b[16];
    std::snprintf(b, sizeof(b), "0x%04X", v);
    return b;
}

inline std::string CppHeader(const Table &t) {
    std::ostringstream h;
    h << "#pragma once\n// Generated by tools/spchgen from SpeechEvents.tbl: do not edit.\n\n"
         "#include \"ruri/source/library/cmn/ruri.hpp\"\n\n#include <cstdint>\n\nnamespace Ruri {\n\n";
    for (const Type &ty : t.types) {
        h << "enum Type_" << ty.name << " : int32_t {\n    Invalid_Type_" << ty.name << " = 0,\n";
        for (size_t i = 0; i < ty.values.size(); ++i)
            h << "    Type_" << ty.name << "_" << ty.values[i] << " = " << (1u << i) << ",\n";
        h << "};\n";
    }
    h << "\n";
    for (const Event &e : t.events) {
        h << "struct " << e.name << "Struct {\n    int32_t SpkrID;\n";
        for (const std::string &f : e.fields)
            h << "    Type_" << f << " " << f << ";\n";
        h << "};\nstatic_assert(sizeof(" << e.name << "Struct) == " << e.bytes << ");\n";
        h << "extern InterfaceId " << e.name << "Id;\nextern FunctionHandle g" << e.name << "Handle;\n";
    }
    h << "\nconstexpr int16_t kSpeechSystemCrc = static_cast<int16_t>(" << Hex(t.systemCrc) << ");\n\n"
      << "} // namespace Ruri\n\nenum SPCHType_1_EventID : int32_t {\n";
    for (const Event &e : t.events)
        h << "    kSPCH1_EventID_" << e.name << " = " << e.id << ",\n";
    h << "    kSPCH1_EventID_MaxEventID = " << t.maxEventID << ",\n};\n\n"
      << "namespace Speech {\n\n"
         "// One speech event of the table: its interface id and handle, the size of\n"
         "// its structure and the announcer operation that raises it (null: none).\n"
         "struct SpeechEventRecord {\n    const char *name;\n    SPCHType_1_EventID id;\n    int bytes;\n"
         "    int16_t interfaceCrc;\n    Ruri::InterfaceId *iid;\n    Ruri::FunctionHandle *handle;\n"
         "    const char *raisedBy;\n};\n\nconstexpr int kNumSpeechEvents = "
      << t.events.size() << ";\nconstexpr int kNumSpeechParameterTypes = " << t.types.size()
      << ";\nextern const SpeechEventRecord kSpeechEvents[kNumSpeechEvents];\n\n} // namespace Speech\n";
    return h.str();
}

inline std::string CppSource(const Table &t) {
    std::ostringstream s;
    s << "// Generated by tools/spchgen from SpeechEvents.tbl: do not edit.\n"
         "#include \"QivXSound/SND_GEN/SpeechEvents.hpp\"\n\n"
         "#include \"QivXSound/Stream/SpeechManager.hpp\"\n\nnamespace Ruri {\n\n";
    // The names are set once the speech manager has memory for them.
    for (const Event &e : t.events)
        s << "InterfaceId " << e.name << "Id = {{0}, kSpeechSystemCrc, static_cast<int16_t>("
          << Hex(e.interfaceCrc) << ")};\nFunctionHandle g" << e.name << "Handle;\n";
    s << "\n} // namespace Ruri\n\nnamespace Speech {\n\nconst SpeechEventRecord "
         "kSpeechEvents[kNumSpeechEvents] = {\n";
    for (const Event &e : t.events)
        s << "    {\"" << e.name << "\", kSPCH1_EventID_" << e.name << ", " << e.bytes
          << ", static_cast<int16_t>(" << Hex(e.interfaceCrc) << "), &Ruri::" << e.name << "Id, &Ruri::g"
          << e.name << "Handle, " << (e.raisedBy.empty() ? std::string("nullptr") : "\"" + e.raisedBy + "\"")
          << "},\n";
    s << "};\n\n";
    for (const Event &e : t.events)
        if (!e.raisedBy.empty())
            s << "template ScheduleSpeechReturnCode Manager::ScheduleSpeech<Ruri::" << e.name
              << "Struct>(Ruri::" << e.name
              << "Struct &, const Ruri::InterfaceId &, Ruri::FunctionHandle &, VoiceActor *);\n";
    s << "\n} // namespace Speech\n";
    return s.str();
}

inline bool WriteIfChanged(const std::string &path, const std::string &text) {
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream old;
            old << in.rdbuf();
            if (old.str() == text)
                return true;
        }
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

} // namespace SpeechEventTable
