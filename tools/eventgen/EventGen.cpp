// Generates the event classes and the event registry from EventDefs.tbl.
//   EventGen <EventDefs.tbl> <actions dir> <output dir> <stamp file>
// Writes <output dir>/E<Name>.hpp, E<Name>.cpp and EventRegistry.cpp, each
// only when its text changed, and checks the table against the known counts.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "eventsys/BTree.hpp"
#include "eventsys/EventHash.hpp"

namespace fs = std::filesystem;

namespace {

// Turns the event table into C++ source text in stages that share the Field and EventClass
// records. ReadTable parses the lines, Check tests the result against fixed counts and console
// sizes, main adds the hook flags by searching the action sources, Generate builds one header and
// source pair per event, and GenerateRegistry ties the events together by hashed name. Field kinds
// are resolved through LookupKind; ReadTable drops fields of unknown kind, so the later stages use
// its answer without testing it. Problems are counted in gErrors, which main tests once before
// writing anything and again before the stamp.
struct Field {
    // The source tells Fire where the value comes from: "a" is read from the authored static data,
    // "d*" takes the whole dynamic data, "d:" plus a name takes that one member of it, and other
    // values, such as the "c" of code-only events, give a value-initialised argument.
    std::string name, kind, source;
    // Both flags are valid on Text fields only, which Check enforces. They end up as bits 1 and 2
    // of the field definition, and embedded also makes the constructor copy the text into the
    // record.
    bool embedded = false, tagref = false;
};

struct EventClass {
    std::string name;
    // Bit set: 1 gives the class a Fire function, 4 must be present exactly when a field is a tag
    // reference. Check accepts only the values 0, 1, 3 and 7.
    unsigned props = 0;
    int queue = 0;
    // Record size on the console as the table states it, already rounded to 16 bytes. It is only
    // compared in Check; the generated code uses sizeof instead.
    unsigned consoleSize = 0;
    std::vector<Field> fields;
    // Not read from the table: main sets these from the action sources, and Generate then declares
    // the hooks and emits the calls to them.
    bool onConstruct = false, onProcess = false;
};

int gErrors = 0;

// Reports and counts, but does not stop, so one run can list several problems. Callers carry on
// with whatever data they have until main looks at the count.
void Error(const std::string &text) {
    std::fprintf(stderr, "EventGen: %s\n", text.c_str());
    ++gErrors;
}

struct KindInfo {
    const char *cppType; // storage type in the record
    // Layout in the 32-bit console record, where a pointer takes 4 bytes whatever the size on the
    // machine that builds the generated code.
    unsigned consoleSize, consoleAlign;
    const char *typeCode; // authored type code name, or null
    unsigned authoredSize;
};

// Fills the description of a kind and returns true, or returns false and leaves the output as it
// was. A kind added here also needs a branch in DescribeField, and one with a type code needs an
// entry in TypeCode.
bool LookupKind(const std::string &kind, KindInfo &k) {
    static const std::map<std::string, KindInfo> kinds = {
        {"Int32", {"int", 4, 4, "Int32", 4}},
        {"UInt32", {"unsigned int", 4, 4, "UInt32", 4}},
        {"Float", {"float", 4, 4, "Float", 4}},
        {"Hash32", {"EventSys::Hash32", 4, 4, "Hash32", 4}},
        {"Key", {"unsigned int", 4, 4, "Key", 4}},
        {"Text", {"const char *", 4, 4, "Text", 4}},
        {"UInt8", {"uint8_t", 1, 1, "UInt8", 1}},
        {"UInt16", {"uint16_t", 2, 2, "UInt16", 2}},
        {"Vector3", {"UMath::Vector3", 12, 4, "Vector3", 12}},
        {"Quaternion", {"UMath::Vector4", 16, 4, "Quaternion", 16}},
        {"HMODEL", {"HMODEL", 4, 4, "HMODEL", 4}},
        {"int", {"int", 4, 4, nullptr, 0}},
        {"unsigned", {"unsigned int", 4, 4, nullptr, 0}},
        {"float", {"float", 4, 4, nullptr, 0}},
        {"bool", {"bool", 4, 4, nullptr, 0}},
        {"HSIMABLE", {"HSIMABLE", 4, 4, nullptr, 0}},
        {"HENGINE", {"HENGINE", 4, 4, nullptr, 0}},
        {"WUID", {"uint32_t", 4, 4, nullptr, 0}},
        {"Vector4", {"UMath::Vector4", 16, 4, nullptr, 0}},
        {"Frame", {"Sim::Internal::Frame", 20, 4, nullptr, 0}},
        {"CollisionInfo", {"Sim::Collision::Info", 224, 16, nullptr, 0}},
        {"DynamicData", {"EventSys::DynamicData", 100, 4, nullptr, 0}},
    };
    auto it = kinds.find(kind);
    if (it != kinds.end()) {
        k = it->second;
        return true;
    }
    // Whatever follows the prefix is accepted, and the field is stored as a plain int, so the
    // generated header needs no include for the enum.
    if (kind.rfind("enum:", 0) == 0) {
        k = {"int", 4, 4, nullptr, 0};
        return true;
    }
    // The empty type name is never printed, because CppType handles pointers itself before it asks
    // for the kind.
    if (kind.rfind("ptr:", 0) == 0) {
        k = {"", 4, 4, nullptr, 0};
        return true;
    }
    return false;
}

// Expects a kind that LookupKind knows: for another one the type name would stay null, which
// cannot become a string. ReadTable keeps such fields out of the events.
std::string CppType(const Field &f) {
    if (f.kind.rfind("ptr:", 0) == 0) {
        // The four characters of "ptr:" are cut off, so "ptr:Sim::Body" gives "Sim::Body *".
        std::string cls = f.kind.substr(4);
        return cls == "void" ? "void *" : cls + " *";
    }
    KindInfo k{};
    LookupKind(f.kind, k);
    return k.cppType;
}

// The FieldText calls that print a field: members of a record by their
// names after the field's.
bool DescribeField(const Field &f, std::vector<std::string> &out) {
    const std::string &k = f.kind;
    const std::string q = "\"" + f.name + "\"", v = f.name;
    // Builds the call for one member of a structured field. With a field named Info, the member
    // force is labelled "Info.force" in the text.
    auto member = [&](const std::string &call, const std::string &name, const std::string &value) {
        out.push_back(call + "(\"" + f.name + "." + name + "\", " + value + ")");
    };
    if (k == "int" || k == "Int32" || k.rfind("enum:", 0) == 0)
        out.push_back("Int(" + q + ", static_cast<int>(" + v + "))");
    else if (k == "unsigned" || k == "UInt32" || k == "UInt8" || k == "UInt16" || k == "WUID" ||
             k == "HSIMABLE" || k == "HMODEL" || k == "HENGINE")
        out.push_back("UInt(" + q + ", static_cast<unsigned int>(" + v + "))");
    else if (k == "bool")
        out.push_back("Bool(" + q + ", " + v + ")");
    else if (k == "float" || k == "Float")
        out.push_back("Float(" + q + ", " + v + ")");
    else if (k == "Hash32")
        out.push_back("Hex(" + q + ", " + v + ".Value)");
    else if (k == "Key")
        out.push_back("Hex(" + q + ", " + v + ")");
    else if (k == "Text")
        out.push_back("Text(" + q + ", " + v + ")");
    else if (k == "Vector3")
        out.push_back("Floats(" + q + ", &" + v + ".x, 3)");
    else if (k == "Vector4" || k == "Quaternion")
        out.push_back("Floats(" + q + ", &" + v + ".x, 4)");
    else if (k.rfind("ptr:", 0) == 0)
        out.push_back("Pointer(" + q + ", " + v + ")");
    else if (k == "Frame") {
        member("Int", "Stage", v + ".Stage");
        member("Int", "NumStages", v + ".NumStages");
        member("Float", "ElapsedSim", v + ".ElapsedSim");
        member("Float", "ElapsedReal", v + ".ElapsedReal");
        member("Float", "LastFrame", v + ".LastFrame");
    } else if (k == "DynamicData") {
        member("UInt", "fhSimable", "static_cast<unsigned int>(" + v + ".fhSimable)");
        member("UInt", "fhModel", "static_cast<unsigned int>(" + v + ".fhModel)");
        member("UInt", "fhActivity", "static_cast<unsigned int>(" + v + ".fhActivity)");
        member("Hex", "fWorldID", v + ".fWorldID");
        member("Floats", "fPosition", "&" + v + ".fPosition.x, 4");
        member("Floats", "fVector", "&" + v + ".fVector.x, 4");
        member("Floats", "fVelocity", "&" + v + ".fVelocity.x, 4");
        member("Floats", "fAngularVelocity", "&" + v + ".fAngularVelocity.x, 4");
        member("Pointer", "fTrigger", v + ".fTrigger");
        member("Int", "fTriggerStimulus", v + ".fTriggerStimulus");
        member("UInt", "fEventSeqEngine", "static_cast<unsigned int>(" + v + ".fEventSeqEngine)");
        member("Hex", "fEventSeqSystem", v + ".fEventSeqSystem.Value");
        member("Hex", "fEventSeqState", v + ".fEventSeqState.Value");
    } else if (k == "CollisionInfo") {
        member("Int", "type", "static_cast<int>(" + v + ".type)");
        member("UInt", "objA", "static_cast<unsigned int>(" + v + ".objA)");
        member("UInt", "objB", "static_cast<unsigned int>(" + v + ".objB)");
        member("Floats", "position", "&" + v + ".position.x, 3");
        member("Floats", "normal", "&" + v + ".normal.x, 3");
        member("Floats", "closingVel", "&" + v + ".closingVel.x, 3");
        member("Float", "force", v + ".force");
        member("Float", "impulseA", v + ".impulseA");
        member("Float", "impulseB", v + ".impulseB");
        member("Bool", "sliding", v + ".sliding != 0");
    } else
        return false;
    return true;
}

// Throws when the name has no entry. Only names from the typeCode column of LookupKind are passed
// in, and each of those is listed here.
uint32_t TypeCode(const std::string &name) {
    static const std::map<std::string, uint32_t> codes = {
        {"Float", 0x9A98B235},   {"Int32", 0xCB6E83A7},      {"UInt32", 0x570A3A9D}, {"Hash32", 0x91D0A144},
        {"Text", 0xADFEFC2C},    {"UInt8", 0x837E34EE},      {"UInt16", 0x65346453}, {"Key", 0x6CE5937C},
        {"Vector3", 0x272CD66D}, {"Quaternion", 0x72A8D008}, {"HMODEL", 0x851258B2},
    };
    return codes.at(name);
}

// Uses the same hash class that the generated headers use for kEventID, so ids written as numbers
// here agree with those computed in the generated code.
uint32_t Hash(const std::string &s) {
    return EventSys::Hash32(s.c_str()).Value;
}

// Reads one event per "E" line and attaches each following "F" line to the latest event, so the
// order of lines matters. Bad lines are reported with their number and reading goes on. An
// unreadable table gives an empty list, which Check then reports as well.
std::vector<EventClass> ReadTable(const std::string &path) {
    std::ifstream in(path);
    if (!in) {
        Error("cannot read " + path);
        return {};
    }
    std::vector<EventClass> events;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Only a truly empty line or a "#" in the first column is skipped. A line holding nothing
        // but blanks has no tag and is reported as unknown.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        if (tag == "E") {
            EventClass e;
            ls >> e.name >> e.props >> e.queue >> e.consoleSize;
            if (!ls || e.name.empty() || e.name[0] != 'E')
                Error(path + ":" + std::to_string(lineNo) + ": bad event line");
            // The event is kept even after a bad line, so that its fields attach to it and not to
            // the event before. The counted error keeps main from generating anything from it.
            events.push_back(e);
        } else if (tag == "F") {
            Field f;
            ls >> f.name >> f.kind >> f.source;
            std::string flag;
            // Flags are optional and may come in either order after the source.
            while (ls >> flag) {
                if (flag == "embedded")
                    f.embedded = true;
                else if (flag == "tagref")
                    f.tagref = true;
                else
                    Error(path + ":" + std::to_string(lineNo) + ": unknown flag " + flag);
            }
            KindInfo k{};
            // A field needs an event before it, a source and a known kind. If one is missing the
            // field is left out, so Check may also report a wrong size for that event.
            if (events.empty() || f.source.empty() || !LookupKind(f.kind, k))
                Error(path + ":" + std::to_string(lineNo) + ": bad field line");
            else
                events.back().fields.push_back(f);
        } else {
            Error(path + ":" + std::to_string(lineNo) + ": unknown line");
        }
    }
    return events;
}

bool IsAuthored(const Field &f) {
    return f.source == "a";
}

// Tests the whole table before any output is written. The totals are fixed numbers, so adding or
// removing an event, or changing its properties, means changing them here too.
void Check(const std::vector<EventClass> &events) {
    if (events.size() != 226)
        Error("expected 226 events, found " + std::to_string(events.size()));
    std::map<unsigned, int> byProps;
    std::set<uint32_t> ids;
    for (const EventClass &e : events) {
        byProps[e.props]++;
        // Events are found by hashed name alone, so two names with the same hash could not be told
        // apart in the registry. A name listed twice is caught in the same way.
        if (!ids.insert(Hash(e.name)).second)
            Error("duplicate id for " + e.name);
        bool sim = e.name == "ESimFrameBegin" || e.name == "ESimTick" || e.name == "ESimTask" ||
                   e.name == "ESimFrameEnd";
        // The four simulation frame events belong to queue 1 and all others to queue 0.
        if (e.queue != (sim ? 1 : 0))
            Error(e.name + ": wrong queue");
        bool tagged = false;
        // The fields start after 8 bytes of base record, so an event without fields has a rounded
        // size of 16.
        unsigned offset = 8;
        for (const Field &f : e.fields) {
            KindInfo k{};
            LookupKind(f.kind, k);
            // An authored field is described in StaticFields by its type code, so kinds such as
            // bool or Frame, which have none, cannot come from authored data.
            if (IsAuthored(f) && !k.typeCode)
                Error(e.name + "." + f.name + ": authored field without a type code");
            // With the test on constructible events below, this guarantees that authored fields
            // occur only in events that have a Fire function to read them.
            if (e.props == 0 && f.source != "c")
                Error(e.name + "." + f.name + ": code-only event with data source");
            if ((f.embedded || f.tagref) && f.kind != "Text")
                Error(e.name + "." + f.name + ": flags on a non-text field");
            tagged = tagged || f.tagref;
            // Moves up to the field's alignment, then past the field. A UInt8 followed by a Float
            // goes from 8 to 9, then up to 12 and on to 16; a CollisionInfo alone starts at 16 and
            // ends at 240.
            offset = (offset + k.consoleAlign - 1) / k.consoleAlign * k.consoleAlign + k.consoleSize;
        }
        // Rounds up to whole blocks of 16 bytes: 24 becomes 32, while 240 stays 240.
        unsigned rounded = (offset + 15) / 16 * 16;
        if (rounded != e.consoleSize)
            Error(e.name + ": fields make " + std::to_string(rounded) + " bytes, table says " +
                  std::to_string(e.consoleSize));
        if (((e.props & 4) != 0) != tagged)
            Error(e.name + ": tagged property does not match its fields");
        if (e.props != 0 && !(e.props & 1))
            Error(e.name + ": scriptable but not constructible");
    }
    // The four lookups create any missing keys, so by the time the size is compared it is 4 only
    // if no other property value occurs. The counts add up to the 226 events tested above.
    if (byProps[0] != 94 || byProps[1] != 2 || byProps[3] != 113 || byProps[7] != 17 || byProps.size() != 4)
        Error("property counts differ from 94/2/113/17");
    // The ids end up in the field definitions, the event definitions and the registry, so a
    // changed hash function must be noticed before anything is written.
    if (Hash("EFlasherGenericDebug") != 0x83CAFE03u || Hash("ECameraUpdate") != 0x5BEB7570u)
        Error("name hash gives wrong known answers");
}

std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof(b), "0x%08X", v);
    return b;
}

bool gChanged = false;

// Leaves a file with the same text untouched, so its modification time stays and a build based on
// times does not compile it again. Both streams are binary, which makes the comparison byte for
// byte.
void WriteIfChanged(const fs::path &path, const std::string &text) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::stringstream old;
        old << in.rdbuf();
        if (old.str() == text)
            return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        Error("cannot write " + path.string());
    gChanged = true;
}

// Gives an empty string when the file cannot be opened, without reporting an error.
std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    if (in)
        s << in.rdbuf();
    return s.str();
}

// Builds the header and source of one event in memory and writes both at the end. It relies on
// Check having passed and on main having set the hook flags.
void Generate(const EventClass &e, const fs::path &outDir) {
    // Sets keep the includes and forward declarations sorted and free of duplicates, so the text
    // depends only on the table and WriteIfChanged can compare it.
    std::set<std::string> includes = {"eventsys/EventRegistry.hpp", "eventsys/EventSys.hpp"};
    std::set<std::string> forwards;
    for (const Field &f : e.fields) {
        if (f.kind == "Vector3" || f.kind == "Vector4" || f.kind == "Quaternion")
            includes.insert("UMath/UMath.hpp");
        else if (f.kind == "Frame")
            includes.insert("Sim/common/SimFrame.hpp");
        else if (f.kind == "CollisionInfo")
            includes.insert("Sim/common/SimCollision.hpp");
        else if (f.kind == "DynamicData" || f.kind == "HENGINE")
            includes.insert("eventsys/EventData.hpp");
        else if (f.kind == "HSIMABLE" || f.kind == "HMODEL")
            includes.insert("Sim/common/SimHandles.hpp");
        else if (f.kind.rfind("ptr:", 0) == 0 && f.kind != "ptr:void")
            forwards.insert(f.kind.substr(4));
    }
    const std::string &N = e.name;
    // Keeps the table order, which StaticFields, the static size and the reads in Fire all have to
    // share. The pointers refer to the event's own fields, which do not change here.
    std::vector<const Field *> authored;
    for (const Field &f : e.fields)
        if (IsAuthored(f))
            authored.push_back(&f);
    bool constructible = (e.props & 1) != 0;

    std::string params, inits;
    for (const Field &f : e.fields) {
        if (!params.empty())
            params += ", ";
        // The underscore separates the parameter from the member of the same name. The constructor
        // and Create share this list, so their arguments always have the same order.
        params += CppType(f) + " " + f.name + "_";
    }

    std::ostringstream h;
    h << "#pragma once\n// Generated by EventGen from EventDefs.tbl.\n\n#include <cstdint>\n\n";
    for (const std::string &inc : includes)
        h << "#include \"" << inc << "\"\n";
    h << "\n";
    for (const std::string &fw : forwards) {
        size_t sep = fw.rfind("::");
        if (sep == std::string::npos) {
            h << "class " << fw << ";\n";
        } else {
            // Splits at the last "::", so "A::B::C" becomes class C inside namespace A::B. A class
            // must be declared within its namespace before a pointer to it can be used.
            std::string ns = fw.substr(0, sep), cls = fw.substr(sep + 2);
            h << "namespace " << ns << " {\nclass " << cls << ";\n}\n";
        }
    }
    if (!forwards.empty())
        h << "\n";
    h << "class " << N << " : public EventSys::Event {\npublic:\n";
    h << "    static constexpr EventSys::Hash32 kEventID = EventSys::Hash32(\"" << N << "\");\n";
    h << "    static constexpr int kQueue = " << e.queue << ";\n";
    h << "    static const EventSys::EventDef EventDefinition;\n";
    if (!authored.empty())
        h << "    static const EventSys::FieldDef StaticFields[" << authored.size() << "];\n";
    h << "\n";
    for (const Field &f : e.fields)
        h << "    " << CppType(f) << " " << f.name << ";\n";
    if (!e.fields.empty())
        h << "\n";
    h << "    " << (e.fields.size() == 1 ? "explicit " : "") << N << "(" << params << ");\n";
    h << "    ~" << N << "() override;\n";
    h << "    const void *Print() const override;\n";
    h << "    const char *GetEventName() const override;\n";
    h << "    void Describe(char *out, size_t size) const override;\n";
    h << "    // Places the event in its queue.\n";
    h << "    static " << N << " *Create(" << params << ");\n";
    if (constructible)
        h << "    static EventSys::Event *Fire(const EventSys::StaticData *s, const EventSys::DynamicData "
             "*d);\n";
    if (e.onConstruct || e.onProcess) {
        h << "\nprivate:\n";
        if (e.onConstruct)
            h << "    // Acts at once when the event is built.\n    void OnConstruct();\n";
        if (e.onProcess)
            h << "    // Acts when the queue processes the record.\n    void OnProcess();\n";
    }
    h << "};\n";

    std::ostringstream c;
    c << "// Generated by EventGen from EventDefs.tbl.\n\n#include \"generated/Events/" << N << ".hpp\"\n\n";
    c << "#include <cstdio>\n#include <cstring>\n\n";
    if (!e.fields.empty())
        c << "#include \"eventsys/EventFieldText.hpp\"\n\n";
    if (constructible) {
        c << "#include \"Nokra/bPtr32.hpp\"\n#include \"eventsys/EventData.hpp\"\n\n";
    }
    if (!authored.empty()) {
        c << "const EventSys::FieldDef " << N << "::StaticFields[" << authored.size() << "] = {\n";
        for (const Field *f : authored) {
            KindInfo k{};
            LookupKind(f->kind, k);
            // Packs the flags into one number: 1 for embedded, 2 for a tag reference, 3 for both.
            unsigned fp = (f->embedded ? 1u : 0u) | (f->tagref ? 2u : 0u);
            c << "    {" << Hex(TypeCode(k.typeCode)) << ", " << Hex(Hash(f->name)) << ", " << fp << ", "
              << k.authoredSize << "}, // " << f->name << "\n";
        }
        c << "};\n\n";
    }
    unsigned staticSize = 0;
    if (constructible) {
        // Size of the authored block: a 4-byte header and then the fields packed without padding.
        // A Float and a Vector3 give 4 + 4 + 12 = 20. Fire must step through the block by the same
        // sizes.
        staticSize = 4;
        for (const Field *f : authored) {
            KindInfo k{};
            LookupKind(f->kind, k);
            staticSize += k.authoredSize;
        }
    }
    c << "const EventSys::EventDef " << N << "::EventDefinition = {\n    " << Hex(Hash(N)) << ", \"" << N
      << "\", " << e.props << ", " << (constructible ? "&" + N + "::Fire" : std::string("nullptr")) << ", "
      << authored.size() << ", " << (authored.empty() ? std::string("nullptr") : N + "::StaticFields") << ", "
      << staticSize << ",\n};\n\n";

    c << N << "::" << N << "(" << params << ")";
    std::string initList;
    // Texts named by authored data live in a data image that may be unloaded
    // before the record runs: the record keeps its own copy of them too.
    auto copied = [](const Field &f) { return f.embedded || (IsAuthored(f) && f.kind == "Text"); };
    for (const Field &f : e.fields) {
        // Copied texts are left out of the initialiser list because the constructor body assigns
        // them from EmbedField. Storing the caller's pointer here would be of no use.
        if (copied(f))
            continue;
        initList += (initList.empty() ? " : " : ", ") + f.name + "(" + f.name + "_)";
    }
    c << initList << " {\n";
    c << "    fEventSize = static_cast<uint32_t>(EventSys::RoundEventSize(sizeof(" << N << ")));\n";
    for (const Field &f : e.fields) {
        if (copied(f))
            c << "    " << f.name << " = static_cast<const char *>(EmbedField(kQueue, " << f.name
              << "_, GetEmbeddedObjectSize(" << f.name << "_)));\n";
    }
    // Comes last in the constructor, after the size and the embedded texts are set, so the hook
    // finds all table fields filled in.
    if (e.onConstruct)
        c << "    OnConstruct();\n";
    c << "}\n\n";
    // The processing hook runs from the destructor, while the members still exist. Destroying a
    // record therefore carries out its action, whoever destroys it.
    c << N << "::~" << N << "() {" << (e.onProcess ? "\n    OnProcess();\n" : "") << "}\n\n";
    c << "const void *" << N
      << "::Print() const { return reinterpret_cast<const uint8_t *>(this) + fEventSize; }\n\n";
    c << "const char *" << N << "::GetEventName() const { return EventDefinition.Name; }\n\n";
    // Every field by value: a kind the log cannot print stops the generator.
    {
        std::vector<std::string> lines;
        // An error here does not keep this event's files from being written, but main then returns
        // 1 and leaves the stamp alone.
        for (const Field &f : e.fields)
            if (!DescribeField(f, lines))
                Error(N + "." + f.name + ": no text for the kind " + f.kind);
        c << "void " << N << "::Describe(char *out, size_t size) const {\n";
        if (lines.empty()) {
            // Without fields no FieldText is made, so the buffer is ended by hand, and only if it
            // has room for a byte.
            c << "    if (size)\n        out[0] = '\\0';\n}\n\n";
        } else {
            c << "    EventSys::FieldText text(out, size);\n";
            for (const std::string &l : lines)
                c << "    text." << l << ";\n";
            c << "}\n\n";
        }
    }
    std::string args;
    for (const Field &f : e.fields)
        args += (args.empty() ? "" : ", ") + f.name + "_";
    c << N << " *" << N << "::Create(" << params << ") {\n";
    c << "    void *where = Allocate(sizeof(" << N << "), kQueue);\n";
    c << "    return new (where) " << N << "(" << args << ");\n}\n";

    if (constructible) {
        c << "\nEventSys::Event *" << N
          << "::Fire(const EventSys::StaticData *s, const EventSys::DynamicData *d) {\n";
        if (!authored.empty())
            c << "    const uint8_t *p = reinterpret_cast<const uint8_t *>(s) + 4;\n";
        else
            c << "    (void)s;\n";
        // Records whether a field reads the dynamic data; if none does, a void cast is emitted so
        // that the parameter does not cause a warning.
        bool usesD = false;
        std::string fireArgs;
        unsigned idx = 0;
        for (const Field &f : e.fields) {
            // Locals are numbered v0, v1 and so on instead of taking the field's name, which could
            // clash with the parameters or with the other locals of Fire.
            std::string v = std::to_string(idx++);
            v.insert(v.begin(), 'v');
            std::string type = CppType(f);
            if (IsAuthored(f)) {
                KindInfo k{};
                LookupKind(f.kind, k);
                if (f.kind == "Text") {
                    // A resolved tag reference holds the arena offset of its text.
                    c << "    bPtr32<const char> " << v << "p;\n";
                    c << "    std::memcpy(&" << v << "p.Offset, p, 4);\n";
                    c << "    const char *" << v << " = " << v << "p.get();\n";
                } else {
                    c << "    " << type << " " << v << ";\n";
                    // The authored fields are packed, so a Float after a UInt8 lies at offset 5.
                    // Copying the bytes avoids a misaligned read.
                    c << "    std::memcpy(&" << v << ", p, " << k.authoredSize << ");\n";
                }
                // Advances by the authored size, also for a Text, which takes only the 4 bytes of
                // its offset in the block.
                c << "    p += " << k.authoredSize << ";\n";
            } else if (f.source == "d*") {
                usesD = true;
                // The dynamic data may be null, in which case the argument stays
                // value-initialised. The single-member branch below follows the same rule.
                c << "    EventSys::DynamicData " << v << "{};\n    if (d)\n        " << v << " = *d;\n";
            } else if (f.source.rfind("d:", 0) == 0) {
                usesD = true;
                // For the source "d:fhModel" this leaves "fhModel", which is read from the dynamic
                // data and cast to the field's own type.
                std::string member = f.source.substr(2);
                c << "    " << type << " " << v << "{};\n    if (d)\n        " << v << " = static_cast<"
                  << type << ">(d->" << member << ");\n";
            } else {
                c << "    " << type << " " << v << "{};\n";
            }
            fireArgs += (fireArgs.empty() ? "" : ", ") + v;
        }
        if (!usesD)
            c << "    (void)d;\n";
        c << "    void *where = Allocate(sizeof(" << N << "), 0);\n";
        c << "    return new (where) " << N << "(" << fireArgs << ");\n}\n";
    }

    WriteIfChanged(outDir / (N + ".hpp"), h.str());
    WriteIfChanged(outDir / (N + ".cpp"), c.str());
}

// Writes the tables and lookup functions that find an event by id. Ids must be unique, which Check
// has ensured, since the map keeps a single name for each.
void GenerateRegistry(const std::vector<EventClass> &events, const fs::path &outDir) {
    std::vector<uint32_t> sorted;
    std::map<uint32_t, std::string> byId;
    for (const EventClass &e : events) {
        sorted.push_back(Hash(e.name));
        byId[Hash(e.name)] = e.name;
    }
    std::sort(sorted.begin(), sorted.end());
    std::vector<uint32_t> tree(sorted.size());
    // Build takes the ids in ascending order and lays them out in the order that BTree::Search
    // expects, so the sort has to come first.
    EventSys::BTree::Build(sorted.data(), static_cast<unsigned>(sorted.size()), tree.data());
    if (tree.size() >= 3 && (byId[tree[0]] != "EFlasherGenericDebug" || byId[tree[1]] != "ENISVisualLook" ||
                             byId[tree[2]] != "EPipFuzz"))
        Error("registry tree does not start EFlasherGenericDebug, ENISVisualLook, EPipFuzz");

    std::ostringstream c;
    c << "// Generated by EventGen from EventDefs.tbl.\n\n#include \"eventsys/BTree.hpp\"\n"
         "#include \"eventsys/EventRegistry.hpp\"\n\n";
    for (const EventClass &e : events)
        c << "#include \"generated/Events/" << e.name << ".hpp\"\n";
    c << "\nnamespace EventSys {\nnamespace Registry {\n\n";
    c << "const uint32_t gEventKeyOrderTable[kNumEvents] = {\n";
    // This loop and the two after it walk the same tree order. An index found in the key table is
    // therefore valid for the definitions and the record sizes too; a new table must follow that
    // order.
    for (uint32_t id : tree)
        c << "    " << Hex(id) << ", // " << byId[id] << "\n";
    c << "};\n\nconst EventDef *const gEventDefs[kNumEvents] = {\n";
    for (uint32_t id : tree)
        c << "    &" << byId[id] << "::EventDefinition,\n";
    c << "};\n\nconst uint32_t gEventRecordSizes[kNumEvents] = {\n";
    for (uint32_t id : tree)
        c << "    sizeof(" << byId[id] << "),\n";
    c << "};\n\n";
    // The generated lookups treat an index of kNumEvents or more as not found and answer with
    // null, or with a size of 0.
    c << "const EventDef *LookupEvent(Hash32 id) {\n"
         "    unsigned i = BTree::Search(kNumEvents, gEventKeyOrderTable, id.Value);\n"
         "    return i < kNumEvents ? gEventDefs[i] : nullptr;\n}\n\n";
    c << "uint32_t LookupRecordSize(Hash32 id) {\n"
         "    unsigned i = BTree::Search(kNumEvents, gEventKeyOrderTable, id.Value);\n"
         "    return i < kNumEvents ? gEventRecordSizes[i] : 0;\n}\n\n";
    c << "} // namespace Registry\n} // namespace EventSys\n";
    WriteIfChanged(outDir / "EventRegistry.cpp", c.str());
}

} // namespace

// Returns 2 for a wrong number of arguments, 1 when a problem was counted and 0 on success.
int main(int argc, char **argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: EventGen <EventDefs.tbl> <actions dir> <output dir> <stamp>\n");
        return 2;
    }
    std::vector<EventClass> events = ReadTable(argv[1]);
    Check(events);
    fs::path actions = argv[2], outDir = argv[3];
    for (EventClass &e : events) {
        fs::path action = actions / (e.name + ".cpp");
        // The action file is optional; without one both hook flags stay false and the class gets
        // no hooks.
        if (fs::exists(action)) {
            std::string text = ReadFile(action);
            // The search is for exact text such as "ESimTick::OnConstruct()", so a definition
            // spelled with a blank before the brackets or with parameters would not be found.
            e.onConstruct = text.find(e.name + "::OnConstruct()") != std::string::npos;
            e.onProcess = text.find(e.name + "::OnProcess()") != std::string::npos;
        }
    }
    if (gErrors)
        return 1;
    fs::create_directories(outDir);
    for (const EventClass &e : events)
        Generate(e, outDir);
    GenerateRegistry(events, outDir);
    // Catches what Generate and GenerateRegistry reported, such as a file that could not be
    // written. Some output may already be on disk by then.
    if (gErrors)
        return 1;
    // Written last and only on success, so a new stamp means that the whole run went through. It
    // is rewritten even when no generated file changed.
    std::ofstream(argv[4], std::ios::trunc) << "ok\n";
    return 0;
}
