// Generates the message classes and their registry from Messages.tbl, and the
// query registry from QueryDefs.tbl.
//   MsgGen messages <Messages.tbl> <output dir> <stamp file>
//     MessageTypes.hpp, M<Name>.hpp per class, MessageDefs.cpp (definitions,
//     Deliver, the key table, LookupMessage), MessageBindings.cpp (the script
//     bindings) and MessageRoundTrip.cpp (a table of checks for the tests).
//   MsgGen queries <QueryDefs.tbl> <output dir> <stamp file>
//     QueryTables.cpp: the query registry tables.
// Files are written only when their text changed. Every record size the table
// states is checked against the layout of its fields.

#include <algorithm>
#include <cstdio>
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

// How a field type of the table is held in C++. This and MessageTypes.hpp are
// the one place where a field type meets its C++ type.
struct FieldType {
    const char *name;    // as the table writes it
    const char *storage; // member type
    const char *param;   // constructor, setter and getter type
    // Bytes and alignment the field takes in a message record. Check lays the records out with
    // them, and TypesHeader repeats them as static_asserts, so a C++ type that differs stops the
    // build of the generated code.
    unsigned size, align;
    const char *include; // header that declares the type, if any
    // Selects the printing call in DescribeField and the test value in Sample. Table types may
    // share one: unsigned int, uint32 and WUID are all UINT. BOOL also makes the generators
    // convert between the 32-bit member and bool. A new value needs a case in both switches, which
    // otherwise fall through to a placeholder text.
    enum Sample {
        INT,
        UINT,
        UINT64,
        FLOAT,
        BOOL,
        HANDLE,
        KEY32,
        COLLECTION,
        VECTOR3,
        VECTOR4,
        TEXT,
        OBJECT,
        DAMAGE
    } sample;
};

// Fields point into this array and TypesHeader compares those addresses, so each table type must
// have one row. A type that exported messages use also needs an entry in GetScriptKind; WUID,
// UMath::Vector4 and AttachDamageInfoList have none, so only internal messages can carry them.
// Pointer rows state 8 bytes, which ties the records to 64-bit pointers.
const FieldType kFieldTypes[] = {
    {"float", "float", "float", 4, 4, nullptr, FieldType::FLOAT},
    {"int", "int", "int", 4, 4, nullptr, FieldType::INT},
    // Held in 32 bits, as the record and its static data carry it.
    {"bool", "uint32_t", "bool", 4, 4, nullptr, FieldType::BOOL},
    {"unsigned int", "unsigned int", "unsigned int", 4, 4, nullptr, FieldType::UINT},
    {"uint32", "uint32_t", "uint32_t", 4, 4, nullptr, FieldType::UINT},
    {"unsigned long", "uint64_t", "uint64_t", 8, 8, nullptr, FieldType::UINT64},
    {"HSIMABLE", "HSIMABLE", "HSIMABLE", 4, 4, "Sim/common/SimHandles.hpp", FieldType::HANDLE},
    {"UMath::Vector3", "UMath::Vector3", "const UMath::Vector3 &", 12, 4, "UMath/UMath.hpp",
     FieldType::VECTOR3},
    {"const char *", "const char *", "const char *", 8, 8, nullptr, FieldType::TEXT},
    {"GCollectionKey", "GCollectionKey", "GCollectionKey", 4, 4, "Gameplay/GRuntimeInstance.hpp",
     FieldType::COLLECTION},
    {"Key", "Attrib::Key", "Attrib::Key", 4, 4, "AttribSys/AttribHash.hpp", FieldType::KEY32},
    {"Speech::ScheduledSpeechEvent *", "Speech::ScheduledSpeechEvent *", "Speech::ScheduledSpeechEvent *", 8,
     8, nullptr, FieldType::OBJECT},
    {"QivX_CarState *", "QivX_CarState *", "QivX_CarState *", 8, 8, nullptr, FieldType::OBJECT},
    // A world identifier as GetWorldID answers it.
    {"WUID", "uint32_t", "uint32_t", 4, 4, nullptr, FieldType::UINT},
    {"UMath::Vector4", "UMath::Vector4", "const UMath::Vector4 &", 16, 16, "UMath/UMath.hpp",
     FieldType::VECTOR4},
    {"AttachDamageInfoList", "AttachDamageInfoList", "const AttachDamageInfoList &", 32, 1,
     "Damage/AttachDamageInfo.hpp", FieldType::DAMAGE},
};

// Matches the spelling exactly, inner spaces included: "const char *" is found, "const char*" is
// not. The result points into the static table and stays valid for the whole run; an unknown name
// gives null, which ReadMessages reports as a bad line.
const FieldType *LookupType(const std::string &name) {
    for (const FieldType &t : kFieldTypes)
        if (name == t.name)
            return &t;
    return nullptr;
}

struct Field {
    // Starts with f and has at least one more character, which ReadMessages enforces; AccessorName
    // and ParamName cut off the first character without looking.
    std::string name;
    // Not null for any field stored in a message, because ReadMessages drops a field whose type is
    // unknown. The generators dereference it unchecked.
    const FieldType *type = nullptr;
    // Distance from the start of the record, 0 until Check fills it in. The round-trip checks and
    // the text offsets of the script bindings are built from it.
    unsigned offset = 0;
};

struct MessageClass {
    std::string name;
    // An exported class also gets StaticData, Deliver and script bindings; an internal one gets
    // only the class and its registry entry. The tail flag is the table's own statement that
    // padding follows the last field, and Check compares it with the layout.
    bool exported = false, tail = false;
    // The size stated by the table: header and fields up to the end of the last field, without
    // tail padding. It can therefore be smaller than sizeof of the class.
    unsigned size = 0;
    // Starts at the 4 bytes a record has at least, and Check raises it to the strictest field
    // alignment.
    unsigned align = 4;
    std::vector<Field> fields;

    // The registry key is the hash of the class name, so renaming a class changes its key and
    // authored records carrying the old key no longer match it.
    uint32_t Kind() const { return EventSys::Hash32(name.c_str()).Value; }
    // Size of the authored form: 4 bytes each for kind and port, then the fields end to end. An
    // int followed by a const char * makes 8 + 4 + 8 = 20 here, while the message record pads the
    // pointer to offset 24 and ends at 32. The generated header asserts this number against
    // sizeof(StaticData).
    unsigned StaticSize() const {
        unsigned s = 8;
        for (const Field &f : fields)
            s += f.type->size;
        return s;
    }
    // Guards the PublicFields array, since C++ has no arrays of length zero. An exported class
    // without fields gets a count of 0 and a null pointer in its definition instead.
    bool HasPublicFields() const { return exported && !fields.empty(); }
};

struct Table {
    // Type ids from the T lines, keyed by the table's spelling of the type. Only names that
    // LookupType knows get in, each once.
    std::map<std::string, uint32_t> typeIds;
    // Kept in table order, which the includes and the round-trip entries follow; the registry and
    // the bindings make their own order from the kinds.
    std::vector<MessageClass> messages;
};

// Counts problems instead of stopping at the first, so one run reports as many as it can. The two
// Generate functions test it before they write anything and once more at the end.
int gErrors = 0;

void Error(const std::string &text) {
    std::fprintf(stderr, "MsgGen: %s\n", text.c_str());
    ++gErrors;
}

// Carriage returns count as blanks, so a table with CRLF line ends reads the same as one with LF.
// A line of blanks becomes empty, and the npos test comes before b is used.
std::string Trim(const std::string &s) {
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Reads line by line, and the first word decides the kind of line. T lines fill typeIds, an M line
// opens a message and the F lines after it add fields to the last message opened. Errors are
// counted and reading goes on, so the result is fit for use only while gErrors is 0.
Table ReadMessages(const std::string &path) {
    Table t;
    std::ifstream in(path);
    if (!in) {
        Error("cannot read " + path);
        return t;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::string where = path + ":" + std::to_string(lineNo) + ": ";
        line = Trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        std::string rest;
        if (tag == "T") {
            std::string id;
            ls >> id;
            // The type is the rest of the line, not the next word, because names such as "unsigned
            // int" contain blanks.
            std::getline(ls, rest);
            rest = Trim(rest);
            char *end = nullptr;
            unsigned long v = std::strtoul(id.c_str(), &end, 16);
            // The id must be "0x" and exactly eight hex digits: 0x0000000A passes, 0xA does not.
            // The length bounds the value to 32 bits, so the later cast loses nothing, and *end is
            // nonzero when strtoul met a character that is not a hex digit.
            if (id.size() != 10 || id.compare(0, 2, "0x") != 0 || *end || !LookupType(rest))
                Error(where + "bad type line");
            else if (!t.typeIds.emplace(rest, static_cast<uint32_t>(v)).second)
                Error(where + "type listed twice");
        } else if (tag == "M") {
            MessageClass m;
            std::string kind;
            ls >> m.name >> kind >> m.size;
            // A missing or non-numeric size puts the stream into its failed state, so testing it
            // covers all three reads. The name must start with M and have another character.
            if (!ls || m.name.size() < 2 || m.name[0] != 'M' || (kind != "exported" && kind != "internal")) {
                Error(where + "bad message line");
                continue;
            }
            m.exported = kind == "exported";
            std::string flag;
            while (ls >> flag) {
                if (flag == "tail")
                    m.tail = true;
                else
                    Error(where + "unknown flag " + flag);
            }
            t.messages.push_back(m);
        } else if (tag == "F") {
            Field f;
            ls >> f.name;
            std::getline(ls, rest);
            f.type = LookupType(Trim(rest));
            // The empty test comes first because back() on an empty list is undefined; an F line
            // before any message is an error.
            if (t.messages.empty() || !f.type || f.name.size() < 2 || f.name[0] != 'f')
                Error(where + "bad field line");
            else
                t.messages.back().fields.push_back(f);
        } else {
            Error(where + "unknown line");
        }
    }
    return t;
}

// Lays the fields out after the 16-byte header and checks the stated size.
void Check(Table &t) {
    // Kinds are the lookup keys of the registry, so two classes must not share one. This catches a
    // name listed twice as well as two names that hash alike, and GenerateDefinitions relies on it
    // when it maps kinds back to classes.
    std::set<uint32_t> kinds;
    for (MessageClass &m : t.messages) {
        if (!kinds.insert(m.Kind()).second)
            Error("duplicate kind key for " + m.name);
        unsigned offset = 16;
        std::set<std::string> names;
        for (Field &f : m.fields) {
            if (!names.insert(f.name).second)
                Error(m.name + "." + f.name + ": field named twice");
            // GenerateDefinitions reads the id of every exported field with at(), which would
            // throw for a missing one. Internal fields publish no ids and need none.
            if (m.exported && !t.typeIds.count(f.type->name))
                Error(m.name + "." + f.name + ": exported field of a type without a type id");
            // Rounds up to the next multiple of the alignment, as the C++ compiler does for the
            // member. With offset 20 and an 8-byte pointer, (20 + 7) / 8 * 8 = 24, leaving 4 bytes
            // of padding before it.
            offset = (offset + f.type->align - 1) / f.type->align * f.type->align;
            f.offset = offset;
            offset += f.type->size;
            m.align = std::max(m.align, f.type->align);
        }
        // Compared before any tail padding is added. A const char * followed by an int ends at 16
        // + 8 + 4 = 28, so the table has to say 28 and not the 32 that sizeof gives.
        if (offset != m.size)
            Error(m.name + ": fields make " + std::to_string(offset) + " bytes, table says " +
                  std::to_string(m.size));
        // For that 28-byte record with alignment 8, rounding gives 32, so it is padded and must be
        // marked tail. The mark is checked in both directions: a forgotten one and a needless one
        // are both errors.
        bool padded = (offset + m.align - 1) / m.align * m.align != offset;
        if (padded != m.tail)
            Error(m.name + (padded ? ": record has tail padding, mark it tail"
                                   : ": tail marked on an unpadded record"));
    }
}

std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof(b), "0x%08X", v);
    return b;
}

// Leaves the file and its time stamp alone when the text is the same, so a build that goes by file
// times does not recompile everything including an unchanged header. The inner block closes the
// reader before the same path is opened for truncation.
void WriteIfChanged(const fs::path &path, const std::string &text) {
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream old;
        // Inserting an empty buffer sets the fail bit of old, so an existing empty file is never
        // taken as equal and is written again.
        if (in && (old << in.rdbuf()) && old.str() == text)
            return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        Error("cannot write " + path.string());
}

// "fNISName" -> "nisName", "fPlayerNum" -> "playerNum", "fhSimable" -> "hSimable".
std::string ParamName(const std::string &field) {
    std::string p = field.substr(1);
    size_t upper = 0;
    while (upper < p.size() && std::isupper(static_cast<unsigned char>(p[upper])))
        ++upper;
    // Lowers a leading run of capitals but keeps the last one when it begins the next word.
    // "NISName" has a run of 4, so 3 are lowered: "nisName". "PlayerNum" has a run of 1 and gives
    // "playerNum"; "ID" is capitals to its end, so both are lowered to "id"; "hSimable" has none
    // and stays.
    size_t lower = upper > 1 && upper < p.size() ? upper - 1 : upper;
    for (size_t i = 0; i < lower; ++i)
        p[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(p[i])));
    // The result becomes a parameter name in generated code, where a keyword would not compile:
    // fDefault gives "default" and so "default_". Only the words listed here are handled, so a
    // field that yields another keyword needs it added.
    static const std::set<std::string> kKeywords = {"public",  "private", "protected", "new",    "delete",
                                                    "default", "class",   "this",      "switch", "case",
                                                    "int",     "float",   "bool",      "char",   "register"};
    return kKeywords.count(p) ? p + "_" : p;
}

// The accessor name: the field name without its leading f.
std::string AccessorName(const Field &f) {
    // Besides the accessors, this is also the key scripts see in the message table: fLap gives
    // GetLap, SetLap and "Lap". Renaming a field therefore changes what scripts read.
    return f.name.substr(1);
}

// "int fLap", "const char *fName".
std::string Declare(const std::string &type, const std::string &name) {
    return type + (type.back() == '&' || type.back() == '*' ? "" : " ") + name;
}

std::string Param(const Field &f) {
    return Declare(f.type->param, ParamName(f.name));
}

// Bool fields are stored as uint32_t but passed as bool, so every generator that moves a value
// between the two asks here whether to add "? 1u : 0u" or "!= 0".
bool IsBool(const Field &f) {
    return f.type->sample == FieldType::BOOL;
}

std::string TypesHeader(const Table &t) {
    // A set, so that a header named by several types, such as UMath/UMath.hpp for both vectors, is
    // included once, and so that the order and with it the file's text stay the same from run to
    // run.
    std::set<std::string> includes = {"eventsys/Zodeze.hpp", "eventsys/EventRegistry.hpp",
                                      "Generated/Messages/MessageRegistry.hpp"};
    // Only types some field uses are asserted and have their headers included, so an unused row of
    // kFieldTypes costs the generated code nothing.
    std::vector<const FieldType *> used;
    for (const FieldType &ft : kFieldTypes) {
        bool any = false;
        for (const MessageClass &m : t.messages)
            for (const Field &f : m.fields)
                any |= f.type == &ft;
        if (!any)
            continue;
        used.push_back(&ft);
        if (ft.include)
            includes.insert(ft.include);
    }
    std::ostringstream h;
    h << "#pragma once\n// Generated by MsgGen from Messages.tbl: the C++ type of every field type of the\n"
         "// message classes, and the widths the records rely on.\n\n#include <cstddef>\n#include "
         "<cstdint>\n\n";
    for (const std::string &inc : includes)
        h << "#include \"" << inc << "\"\n";
    // The object-pointer types have no header in kFieldTypes, so these forward declarations are
    // what makes their members compile. A new pointer type without an include needs one here too.
    h << "\nclass QivX_CarState;\nnamespace Speech {\nclass ScheduledSpeechEvent;\n}\n\n";
    for (const FieldType *ft : used)
        h << "static_assert(sizeof(" << ft->storage << ") == " << ft->size << " && alignof(" << ft->storage
          << ") == " << ft->align << ", \"" << ft->name << " fields are " << ft->size << " bytes\");\n";
    // A declaration is enough for the binding prototypes in each class header, which take only a
    // pointer, so message users do not need Lua's headers.
    h << "\nstruct lua_State;\n";
    return h.str();
}

// Writes one header: members in table order, the constructor, accessors, Post and, for exported
// classes, StaticData, Deliver and the binding prototypes. Check must have run first, because the
// closing static_asserts use the alignment it computed.
void GenerateClass(const MessageClass &m, const fs::path &outDir) {
    const std::string &N = m.name;
    std::ostringstream h;
    h << "#pragma once\n// Generated by MsgGen from Messages.tbl.\n\n#include "
         "\"Generated/Messages/MessageTypes.hpp\"\n\n";
    h << "class " << N << " : public Zodeze::Message {\npublic:\n";
    h << "    static const Zodeze::MessageDef MessageDefinition;\n";
    if (m.HasPublicFields())
        h << "    static const EventSys::FieldDef PublicFields[" << m.fields.size() << "];\n";
    h << "\n";
    for (const Field &f : m.fields)
        h << "    " << Declare(f.type->storage, f.name) << ";\n";
    if (!m.fields.empty())
        h << "\n";
    h << "    " << N << " &operator=(const " << N << " &) = default;\n";
    h << "    " << N << "(const " << N << " &) = default;\n";
    h << "    ~" << N << "() = default;\n\n";
    // The stated size goes in here, not sizeof, so a record's own size excludes tail padding.
    h << "    static constexpr uint32_t _GetSize() { return " << m.size << "; }\n";
    h << "    static constexpr EventSys::Hash32 _GetKind() { return EventSys::Hash32(\"" << N << "\"); }\n\n";

    if (m.fields.empty()) {
        h << "    " << N << "() : Message(_GetKind(), _GetSize()) {}\n";
    } else {
        // With a single field the constructor would also serve as an implicit conversion, so a
        // plain int could silently become a message; explicit prevents that.
        h << "    " << (m.fields.size() == 1 ? "explicit " : "") << N << "(";
        for (size_t i = 0; i < m.fields.size(); ++i)
            h << (i ? ", " : "") << Param(m.fields[i]);
        h << ")\n        : Message(_GetKind(), _GetSize())";
        for (const Field &f : m.fields) {
            std::string p = ParamName(f.name);
            // The ternary keeps the 32-bit member at exactly 0 or 1.
            h << ", " << f.name << "(" << (IsBool(f) ? p + " ? 1u : 0u" : p) << ")";
        }
        h << " {}\n";
    }
    if (!m.fields.empty())
        h << "\n";
    for (const Field &f : m.fields) {
        std::string a = AccessorName(f), p = ParamName(f.name);
        if (IsBool(f)) {
            h << "    bool Get" << a << "() const { return " << f.name << " != 0; }\n";
            h << "    void Set" << a << "(bool " << p << ") { " << f.name << " = " << p << " ? 1u : 0u; }\n";
        } else {
            h << "    " << Declare(f.type->param, "Get" + a) << "() const { return " << f.name << "; }\n";
            h << "    void Set" << a << "(" << Param(f) << ") { " << f.name << " = " << p << "; }\n";
        }
    }
    h << "\n    // Queued on event queue 0; the handlers run when it is flushed.\n";
    h << "    void Post(EventSys::Hash32 port) { Enqueue(port, 0); }\n";
    if (m.exported) {
        // Packing to 4 lets an 8-byte pointer follow a 4-byte field directly, which is what
        // StaticSize adds up. With default packing the compiler would insert 4 bytes and the
        // assert on StaticData below would fail.
        h << "\n#pragma pack(push, 4)\n";
        h << "    // The authored form: kind and port, then the fields without padding.\n";
        h << "    struct StaticData : Zodeze::StaticData {\n";
        for (const Field &f : m.fields)
            h << "        " << Declare(f.type->storage, f.name) << ";\n";
        h << "    };\n#pragma pack(pop)\n\n";
        h << "    // Builds the message from a record of this class and sends it to the record's\n"
             "    // port (queued: posts it); false, and nothing sent, for another class's record.\n";
        h << "    static bool Deliver(const Zodeze::StaticData *data, bool queued);\n";
        h << "    // The same, also refusing a record of fewer than StaticDataSize bytes.\n";
        h << "    static bool Deliver(const Zodeze::StaticData *data, uint32_t size, bool queued);\n";
    }
    h << "};\n";
    // Here the tail padding is counted: a stated size of 28 with alignment 8 must give a sizeof of
    // 32. If the compiler lays the class out differently from Check, the generated header does not
    // compile.
    h << "static_assert(sizeof(" << N << ") == " << (m.size + m.align - 1) / m.align * m.align
      << " && alignof(" << N << ") == " << m.align << ");\n";
    if (m.exported) {
        h << "static_assert(sizeof(" << N << "::StaticData) == " << m.StaticSize() << ");\n";
        h << "\n// Script bindings: the post function scripts call under the class's name, the\n"
             "// message table's builder, and the binding that hands the message to the post office.\n";
        h << "int " << N << "_PostMessage_LuaBinding(lua_State *L);\n";
        h << "void " << N << "_BuildMessageTable(lua_State *L, const Zodeze::Message *message);\n";
        h << "void " << N << "_HandleMessage_LuaBinding(const " << N << " &message);\n";
    }
    WriteIfChanged(outDir / (N + ".hpp"), h.str());
}

// Takes the keys by value because it sorts them, which it does before handing them to
// BTree::Build. The registries search the resulting order and use the position found as an index,
// so every table that goes with the keys must be written in this same order.
std::vector<uint32_t> TreeOrder(std::vector<uint32_t> keys) {
    std::sort(keys.begin(), keys.end());
    std::vector<uint32_t> tree(keys.size());
    EventSys::BTree::Build(keys.data(), static_cast<unsigned>(keys.size()), tree.data());
    return tree;
}

// The FieldText call that prints a field of the record m for the event log.
std::string DescribeField(const Field &f) {
    // Builds source text, not a value: q is the quoted field name and v the member expression on
    // m. For an int fLap the result is Int("fLap", m.fLap), which GenerateDefinitions puts behind
    // "text.".
    const std::string q = "\"" + f.name + "\"", v = "m." + f.name;
    switch (f.type->sample) {
    case FieldType::INT:
        return "Int(" + q + ", " + v + ")";
    case FieldType::UINT:
    case FieldType::HANDLE:
        return "UInt(" + q + ", static_cast<unsigned int>(" + v + "))";
    case FieldType::UINT64:
        return "UInt64(" + q + ", " + v + ")";
    case FieldType::FLOAT:
        return "Float(" + q + ", " + v + ")";
    case FieldType::BOOL:
        return "Bool(" + q + ", " + v + " != 0)";
    case FieldType::KEY32:
        return "Hex(" + q + ", " + v + ")";
    case FieldType::COLLECTION:
        return "Hex(" + q + ", " + v + ".GetCollectionKey())";
    case FieldType::VECTOR3:
        // Passes the address of x with a count, so the components have to lie one after another in
        // the vector type.
        return "Floats(" + q + ", &" + v + ".x, 3)";
    case FieldType::VECTOR4:
        return "Floats(" + q + ", &" + v + ".x, 4)";
    case FieldType::TEXT:
        return "Text(" + q + ", " + v + ")";
    case FieldType::OBJECT:
        return "Pointer(" + q + ", " + v + ")";
    case FieldType::DAMAGE:
        // The count is capped at kMaxEntries in the generated call, so a damaged mCount cannot
        // make the log read past the entries.
        return "Bytes(" + q + ", " + v + ".mIndex, " + v + ".mCount < AttachDamageInfoList::kMaxEntries ? " +
               v + ".mCount : AttachDamageInfoList::kMaxEntries)";
    }
    return "";
}

void GenerateDefinitions(const Table &t, const fs::path &outDir) {
    // Points into t.messages, which stays unchanged while this runs. Kinds are unique after Check,
    // so no class overwrites another and the map has as many entries as the key list.
    std::map<uint32_t, const MessageClass *> byKind;
    std::vector<uint32_t> kinds;
    for (const MessageClass &m : t.messages) {
        byKind[m.Kind()] = &m;
        kinds.push_back(m.Kind());
    }
    std::vector<uint32_t> tree = TreeOrder(kinds);

    std::ostringstream c;
    c << "// Generated by MsgGen from Messages.tbl: the definitions of the message classes,\n"
         "// their Deliver functions and the message registry.\n\n"
         "#include \"Generated/Messages/MessageRegistry.hpp\"\n\n#include \"eventsys/BTree.hpp\"\n"
         "#include \"eventsys/EventFieldText.hpp\"\n";
    for (const MessageClass &m : t.messages)
        c << "#include \"Generated/Messages/" << m.name << ".hpp\"\n";
    c << "\n";
    for (const MessageClass &m : t.messages) {
        const std::string &N = m.name;
        if (m.HasPublicFields()) {
            c << "constinit const EventSys::FieldDef " << N << "::PublicFields[" << m.fields.size()
              << "] = {\n";
            for (const Field &f : m.fields)
                c << "    {" << Hex(t.typeIds.at(f.type->name)) << ", "
                  << Hex(EventSys::Hash32(f.name.c_str()).Value) << ", 0, " << f.type->size << "}, // "
                  << f.name << "\n";
            c << "};\n";
        }
        // An internal class has a null Deliver, no public fields and a static size of 0, so it
        // cannot be built from an authored record through its definition.
        c << "constinit const Zodeze::MessageDef " << N << "::MessageDefinition = {" << Hex(m.Kind())
          << ", \"" << N << "\", " << (m.exported ? "3" : "0") << ", "
          << (m.exported ? "&" + N + "::Deliver" : "nullptr") << ", "
          << (m.HasPublicFields() ? m.fields.size() : 0) << ", "
          << (m.HasPublicFields() ? N + "::PublicFields" : "nullptr") << ", "
          << (m.exported ? m.StaticSize() : 0) << "};\n";
        if (m.exported) {
            // The generated Deliver checks the record's kind before it casts, then goes through
            // the normal constructor, so bools are normalised and the message header is set as for
            // any other message. It sends to the port stored in the record.
            c << "\nbool " << N << "::Deliver(const Zodeze::StaticData *data, bool queued) {\n"
              << "    if (!Zodeze::StaticData::IsOf(data, MessageDefinition))\n        return false;\n";
            if (m.fields.empty()) {
                c << "    " << N << " m;\n";
            } else {
                c << "    const StaticData &s = *static_cast<const StaticData *>(data);\n";
                c << "    " << N << " m(";
                for (size_t i = 0; i < m.fields.size(); ++i)
                    c << (i ? ", " : "") << "s." << m.fields[i].name << (IsBool(m.fields[i]) ? " != 0" : "");
                c << ");\n";
            }
            c << "    m.Dispatch(data->fMessagePort, queued);\n    return true;\n}\n\n";
            // The size is tested before the other overload reads any field; && keeps a short
            // record from getting that far.
            c << "bool " << N << "::Deliver(const Zodeze::StaticData *data, uint32_t size, bool queued) {\n"
              << "    return Zodeze::StaticData::HasSize(data, size, MessageDefinition) && Deliver(data, "
                 "queued);\n}\n";
        }
        c << "\n";
    }
    // Every field by value for the event log; a record shorter than its
    // class (a damaged static record) prints nothing.
    c << "namespace {\n\n";
    for (const MessageClass &m : t.messages) {
        const std::string &N = m.name;
        c << "void Describe" << N << "(const Zodeze::Message *message, char *out, size_t size) {\n";
        if (m.fields.empty()) {
            // Without fields there is nothing to cast or read, so the text is just ended, and only
            // if the buffer has room for the terminator.
            c << "    (void)message;\n    if (size)\n        out[0] = '\\0';\n}\n\n";
            continue;
        }
        c << "    EventSys::FieldText text(out, size);\n"
          << "    if (message->GetSize() < " << N << "::_GetSize())\n        return;\n"
          << "    const " << N << " &m = *static_cast<const " << N << " *>(message);\n";
        for (const Field &f : m.fields)
            c << "    text." << DescribeField(f) << ";\n";
        c << "}\n\n";
    }
    c << "} // namespace\n\n";
    c << "namespace Zodeze {\nnamespace Registry {\n\n";
    // kNumMessages is a constant this generator does not write. Adding or removing a message
    // without changing it stops the build here, before the tables below could disagree with it.
    c << "static_assert(kNumMessages == " << t.messages.size() << ");\n\n";
    c << "constinit const uint32_t gMessageKeyOrderTable[kNumMessages] = {\n";
    for (uint32_t kind : tree)
        c << "    " << Hex(kind) << ", // " << byKind[kind]->name << "\n";
    // Written in the order of the key table above, so entry i belongs to key i. LookupMessage and
    // DescribeMessage index with the search result and would answer with the wrong class if one
    // loop used another order.
    c << "};\n\nconstinit const MessageDef *const gMessageDefs[kNumMessages] = {\n";
    for (uint32_t kind : tree)
        c << "    &" << byKind[kind]->name << "::MessageDefinition,\n";
    c << "};\n\n";
    c << "const MessageDef *LookupMessage(EventSys::Hash32 kind) {\n"
         "    unsigned i = EventSys::BTree::Search(kNumMessages, gMessageKeyOrderTable, kind.Value);\n"
         "    return i < kNumMessages ? gMessageDefs[i] : nullptr;\n}\n\n";
    c << "namespace {\nusing Describer = void (*)(const Message *, char *, size_t);\n"
         "constinit const Describer gMessageDescribers[kNumMessages] = {\n";
    for (uint32_t kind : tree)
        c << "    &Describe" << byKind[kind]->name << ",\n";
    c << "};\n} // namespace\n\n";
    // The buffer is ended first, so a null message or an unknown kind leaves an empty text and not
    // old contents. An index of kNumMessages or more means the kind was not found.
    c << "void DescribeMessage(const Message *message, char *out, size_t size) {\n"
         "    if (size)\n        out[0] = '\\0';\n"
         "    if (!message)\n        return;\n"
         "    unsigned i = EventSys::BTree::Search(kNumMessages, gMessageKeyOrderTable, "
         "message->GetKind().Value);\n"
         "    if (i < kNumMessages)\n        gMessageDescribers[i](message, out, size);\n}\n\n";
    c << "} // namespace Registry\n} // namespace Zodeze\n";
    WriteIfChanged(outDir / "MessageDefs.cpp", c.str());
}

// A value of the field's type that differs per field and per pass.
std::string Sample(const Field &f, int field, int pass) {
    // Gives every field and pass its own number: field 0 gets 1 and 2, field 1 gets 3 and 4.
    // Accessors that touch the wrong member, or a setter that does nothing, then show up as a
    // wrong value.
    int n = field * 2 + pass + 1;
    std::string k = std::to_string(n);
    switch (f.type->sample) {
    case FieldType::INT:
        return "-" + std::to_string(1000 + n);
    case FieldType::UINT:
        // Sets the top bit, so a detour through a signed or narrower type would change the value:
        // the first field gets 0x80000000 + 1.
        return "static_cast<" + std::string(f.type->param) + ">(0x80000000u + " + k + "u)";
    case FieldType::UINT64:
        return "0x8123456700000000ull + " + k + "u";
    case FieldType::FLOAT:
        return std::to_string(n) + ".25f";
    case FieldType::BOOL:
        // Only two values exist, so neighbours differ within a pass and each field flips between
        // passes: field 0 is false then true, field 1 true then false.
        return (field + pass) % 2 ? "true" : "false";
    case FieldType::HANDLE:
        return "static_cast<HSIMABLE>(" + std::to_string(100 + n) + "u)";
    case FieldType::KEY32:
        return "Attrib::Key(0xC0DE0000u + " + k + "u)";
    case FieldType::COLLECTION:
        return "GCollectionKey(0xBEEF0000u + " + k + "u)";
    case FieldType::VECTOR3:
        return "UMath::Vector3(" + k + ".0f, " + k + ".5f, -" + k + ".0f)";
    case FieldType::VECTOR4:
        return "UMath::Vector4(" + k + ".0f, " + k + ".5f, -" + k + ".0f, 0.5f)";
    case FieldType::TEXT:
        return "MessageRoundTrip::Text(" + k + ")";
    case FieldType::OBJECT: {
        std::string t = f.type->storage;
        return "reinterpret_cast<" + t + ">(MessageRoundTrip::Object(" + k + "))";
    }
    case FieldType::DAMAGE:
        return "MessageRoundTrip::DamageList(" + k + ")";
    }
    return "{}";
}

// Writes one Check function per class. It builds a message from the first samples and compares
// offsets and getters, sets the second samples and reads them back, and for exported classes sends
// an authored record through Deliver. The offsets are those Check computed, so the real compiler's
// layout is tested against the table's.
void GenerateRoundTrip(const Table &t, const fs::path &outDir) {
    std::ostringstream c;
    c << "// Generated by MsgGen from Messages.tbl: for every class, a check that the\n"
         "// constructor, the accessors and Deliver keep each field where the list puts it.\n\n"
         "#include \"Zodeze/MessageRoundTrip.hpp\"\n\n";
    for (const MessageClass &m : t.messages)
        c << "#include \"Generated/Messages/" << m.name << ".hpp\"\n";
    c << "\nnamespace MessageRoundTrip {\nnamespace {\n\n";
    for (const MessageClass &m : t.messages) {
        const std::string &N = m.name;
        c << "void Check" << N << "(Result &r) {\n";
        if (m.fields.empty()) {
            c << "    const " << N << " m;\n";
        } else {
            c << "    const " << N << " built(";
            for (size_t i = 0; i < m.fields.size(); ++i)
                c << (i ? ", " : "") << Sample(m.fields[i], static_cast<int>(i), 0);
            c << ");\n    " << N << " m = built;\n";
        }
        c << "    r.Header(m, " << N << "::_GetKind(), " << m.size << ");\n";
        for (size_t i = 0; i < m.fields.size(); ++i) {
            const Field &f = m.fields[i];
            std::string a = AccessorName(f), v0 = Sample(f, static_cast<int>(i), 0),
                        v1 = Sample(f, static_cast<int>(i), 1);
            c << "    r.At(\"" << f.name << "\", &m, &m." << f.name << ", " << f.offset << ");\n";
            c << "    r.Same(\"" << f.name << "\", m.Get" << a << "(), " << v0 << ");\n";
        }
        // Set every field to the second samples, then read all of them back.
        for (size_t i = 0; i < m.fields.size(); ++i)
            c << "    m.Set" << AccessorName(m.fields[i]) << "("
              << Sample(m.fields[i], static_cast<int>(i), 1) << ");\n";
        // A loop of its own, run after all the setters, so a setter that spills into a
        // neighbouring field is noticed as well.
        for (size_t i = 0; i < m.fields.size(); ++i)
            c << "    r.Same(\"" << m.fields[i].name << " set\", m.Get" << AccessorName(m.fields[i]) << "(), "
              << Sample(m.fields[i], static_cast<int>(i), 1) << ");\n";
        if (m.exported) {
            c << "    " << N << "::StaticData s{};\n    s.fMessageKind = " << N << "::_GetKind();\n"
              << "    s.fMessagePort = kPort;\n";
            for (size_t i = 0; i < m.fields.size(); ++i) {
                const Field &f = m.fields[i];
                // The authored record holds raw members, not parameters, so a bool sample is
                // turned into the 32-bit form by hand.
                c << "    s." << f.name << " = " << Sample(f, static_cast<int>(i), 1)
                  << (IsBool(f) ? " ? 1u : 0u" : "") << ";\n";
            }
            // Passes false for queued, so the message is sent at once and got can be examined on
            // the next line without flushing a queue.
            c << "    Caught<" << N << "> got;\n    bool delivered = " << N << "::Deliver(&s, false);\n"
              << "    r.Delivered(delivered, got.mCount);\n";
            // Last() is read only if exactly one message arrived; with any other count the
            // comparisons are left out and the Delivered check before this has already been given
            // the number.
            c << "    if (got.mCount == 1) {\n";
            for (size_t i = 0; i < m.fields.size(); ++i)
                c << "        r.Same(\"" << m.fields[i].name << " delivered\", got.Last().Get"
                  << AccessorName(m.fields[i]) << "(), " << Sample(m.fields[i], static_cast<int>(i), 1)
                  << ");\n";
            c << "    }\n";
        }
        c << "}\n\n";
    }
    c << "} // namespace\n\nconst Entry kEntries[] = {\n";
    for (const MessageClass &m : t.messages)
        c << "    {\"" << m.name << "\", " << (m.exported ? "true" : "false") << ", " << m.fields.size()
          << ", &Check" << m.name << "},\n";
    c << "};\nconst unsigned kNumEntries = " << t.messages.size() << ";\n\n} // namespace MessageRoundTrip\n";
    WriteIfChanged(outDir / "MessageRoundTrip.cpp", c.str());
}

// The script side of an exported field: how a script argument becomes the
// field, and the field a value of the message table.
enum class ScriptKind { TEXT, BOOL, INT, UNSIGNED, FLOAT, HANDLE, INSTANCE, VECTOR, OBJECT, WRAP32, WRAP64 };

bool GetScriptKind(const Field &f, ScriptKind &kind) {
    // Numbers go to scripts as float, which holds whole numbers exactly only up to 16777216. Key,
    // uint32 and unsigned long therefore take the wrapped calls with a width of 4 or 8 bytes,
    // while int and unsigned int are passed as plain numbers.
    static const std::map<std::string, ScriptKind> kKinds = {
        {"const char *", ScriptKind::TEXT},
        {"bool", ScriptKind::BOOL},
        {"int", ScriptKind::INT},
        {"unsigned int", ScriptKind::UNSIGNED},
        {"float", ScriptKind::FLOAT},
        {"HSIMABLE", ScriptKind::HANDLE},
        {"GCollectionKey", ScriptKind::INSTANCE},
        {"UMath::Vector3", ScriptKind::VECTOR},
        {"Speech::ScheduledSpeechEvent *", ScriptKind::OBJECT},
        {"QivX_CarState *", ScriptKind::OBJECT},
        {"Key", ScriptKind::WRAP32},
        {"uint32", ScriptKind::WRAP32},
        {"unsigned long", ScriptKind::WRAP64},
    };
    auto it = kKinds.find(f.type->name);
    // Leaves kind untouched on failure, so the caller's preset value stays in place.
    if (it == kKinds.end())
        return false;
    kind = it->second;
    return true;
}

// The metatable of an object-pointer field's value: the class's name.
std::string ObjectClassName(const Field &f) {
    std::string n = f.type->name;
    // Cuts at the blank before the star: "QivX_CarState *" gives "QivX_CarState". PushValue hands
    // this name over with the pointer.
    return n.substr(0, n.find(" *"));
}

// The constructor argument for field argument `arg` of a post function.
std::string PostArgument(const Field &f, ScriptKind kind, int arg) {
    const std::string a = std::to_string(arg);
    switch (kind) {
    case ScriptKind::TEXT:
        return "LuaBind::Arg<const char *>::Get(L, " + a + ")";
    case ScriptKind::BOOL:
        return "lua_toboolean(L, " + a + ") != 0";
    case ScriptKind::INT:
        return "bFloatToInt(lua_tonumber(L, " + a + "))";
    case ScriptKind::UNSIGNED:
        return "bFloatToUInt(lua_tonumber(L, " + a + "))";
    case ScriptKind::FLOAT:
        return "lua_tonumber(L, " + a + ")";
    case ScriptKind::HANDLE:
        return "LuaMessageHandleArg(L, " + a + ")";
    case ScriptKind::INSTANCE:
        // The kinds INSTANCE, VECTOR and OBJECT do not read the script's argument: the message
        // gets a default key, a zero vector or a null pointer. The script must still pass
        // something in that place, since the argument count is checked.
        return "GCollectionKey()";
    case ScriptKind::VECTOR:
        return "UMath::Vector3::kZero";
    case ScriptKind::OBJECT:
        return "static_cast<" + std::string(f.type->storage) + ">(nullptr)";
    case ScriptKind::WRAP32:
        return "static_cast<" + std::string(f.type->param) + ">(LuaMessageWrappedArg(L, " + a + ", 4))";
    case ScriptKind::WRAP64:
        return "static_cast<" + std::string(f.type->param) + ">(LuaMessageWrappedArg(L, " + a + ", 8))";
    }
    return "{}";
}

// Pushes the field's table value; `m` is the message.
std::string PushValue(const Field &f, ScriptKind kind) {
    // Every expression returned here has to push exactly one value, because the generated code
    // follows it with a lua_rawset that takes the key and one value off the stack.
    const std::string v = "m." + f.name;
    switch (kind) {
    case ScriptKind::TEXT:
        return "LuaPushMessageText(L, " + v + ")";
    case ScriptKind::BOOL:
        return "lua_pushboolean(L, " + v + " != 0)";
    case ScriptKind::INT:
    case ScriptKind::UNSIGNED:
    case ScriptKind::FLOAT:
        return "lua_pushnumber(L, static_cast<float>(" + v + "))";
    case ScriptKind::HANDLE:
        return "LuaPushMessageHandle(L, " + v + ")";
    case ScriptKind::INSTANCE:
        return "LuaBind::PushObject(L, static_cast<GRuntimeInstance *>(" + v + "))";
    case ScriptKind::VECTOR:
        // Storing nil with lua_rawset leaves no entry, so a vector field's key reads as nil in the
        // script's table.
        return "lua_pushnil(L)";
    case ScriptKind::OBJECT:
        return "LuaPushMessageObject(L, " + v + ", \"" + ObjectClassName(f) + "\")";
    case ScriptKind::WRAP32:
        return "LuaPushMessageWrapped(L, " + v + ", 4)";
    case ScriptKind::WRAP64:
        return "LuaPushMessageWrapped(L, " + v + ", 8)";
    }
    return "";
}

// Per exported class: its post function (what a script calls under the
// class's name), its table builder and the binding that hands a message
// delivered on "Gameplay" to the post office; the sorted table of post
// functions with FindMessageKey; BindMessagesToLua registering the bindings.
void GenerateBindings(const Table &t, const fs::path &outDir) {
    std::vector<const MessageClass *> bound;
    for (const MessageClass &m : t.messages)
        if (m.exported)
            bound.push_back(&m);
    // FindMessageKey does a binary search with lower_bound on the same unsigned keys, so the rows
    // must be in ascending order. This is not the tree order of the message registry, and the two
    // must not be mixed.
    std::sort(bound.begin(), bound.end(),
              [](const MessageClass *a, const MessageClass *b) { return a->Kind() < b->Kind(); });

    std::ostringstream c;
    c << "// Generated by MsgGen from Messages.tbl: the script bindings of the exported\n"
         "// message classes.\n\n"
         "#include <algorithm>\n\n"
         "#include \"Lua/Core/LuaBindery.hpp\"\n#include \"Lua/Core/LuaMessageBindings.hpp\"\n"
         "#include \"Lua/Core/LuaPostOffice.hpp\"\n#include \"Lua/Core/LuaRuntime.hpp\"\n"
         "#include \"Lua/source/lua.hpp\"\n#include \"Nokra/bFloatToInt.hpp\"\n";
    for (const MessageClass *m : bound)
        c << "#include \"Generated/Messages/" << m->name << ".hpp\"\n";
    c << "\n";
    for (const MessageClass *mp : bound) {
        const MessageClass &m = *mp;
        const std::string &N = m.name;
        std::vector<ScriptKind> kinds;
        for (const Field &f : m.fields) {
            // The preset stands in when a type has no script kind, so kinds keeps one entry per
            // field and the indexes below stay in step. The error is counted, which makes the run
            // fail and keeps the stamp file from being written.
            ScriptKind k = ScriptKind::INT;
            if (!GetScriptKind(f, k))
                Error(N + "." + f.name + ": exported field of a type scripts have no kind for");
            kinds.push_back(k);
        }
        // Post.
        c << "int " << N << "_PostMessage_LuaBinding(lua_State *L) {\n"
          << "    if (lua_gettop(L) != " << m.fields.size() + 1 << ")\n        return 0;\n";
        if (m.fields.empty()) {
            c << "    " << N << " message;\n";
        } else {
            c << "    " << N << " message{";
            // Field i is read from argument i + 2, as argument 1 is left for the port. A class
            // with two fields thus demands three arguments and reads numbers 2 and 3; with any
            // other count the generated function returns without posting.
            for (size_t i = 0; i < m.fields.size(); ++i)
                c << (i ? ",\n        " : "") << PostArgument(m.fields[i], kinds[i], static_cast<int>(i) + 2);
            c << "};\n";
        }
        // Byte offsets of the const char * members within the record, as Check laid them out.
        // PostOwningTexts gets them along with the count; a class without texts uses the plain
        // Post.
        std::vector<unsigned> texts;
        for (size_t i = 0; i < m.fields.size(); ++i)
            if (kinds[i] == ScriptKind::TEXT)
                texts.push_back(m.fields[i].offset);
        if (texts.empty()) {
            c << "    message.Post(LuaMessagePort(L));\n";
        } else {
            c << "    // The texts lie in the script heap, which may be reset before the flush.\n"
              << "    static constexpr uint32_t kTextOffsets[] = {";
            for (size_t i = 0; i < texts.size(); ++i)
                c << (i ? ", " : "") << texts[i];
            c << "};\n    message.PostOwningTexts(LuaMessagePort(L), kTextOffsets, " << texts.size()
              << ");\n";
        }
        c << "    return 0;\n}\n\n";
        // Table.
        c << "void " << N << "_BuildMessageTable(lua_State *L, const Zodeze::Message *message) {\n";
        if (m.fields.empty())
            c << "    (void)message;\n";
        else
            c << "    const " << N << " &m = *static_cast<const " << N << " *>(message);\n";
        c << "    lua_newtable(L);\n";
        // Each round pushes a key and a value on top of the table, so the table is third from the
        // top at lua_rawset, hence -3. The call removes both again, leaving only the table for the
        // next field and for the caller.
        for (size_t i = 0; i < m.fields.size(); ++i)
            c << "    lua_pushstring(L, \"" << AccessorName(m.fields[i]) << "\");\n    "
              << PushValue(m.fields[i], kinds[i]) << ";\n    lua_rawset(L, -3);\n";
        c << "}\n\n";
        // Forwarding.
        c << "void " << N << "_HandleMessage_LuaBinding(const " << N << " &message) {\n"
          << "    if (!LuaRuntimeBase::mObj || !LuaPostOffice::fObj)\n        return;\n"
          << "    LuaMessageDeliveryInfo info(UCrc32(" << N << "::_GetKind()), &message, &" << N
          << "_BuildMessageTable);\n"
          << "    LuaRuntimeBase::mObj->BeginDelivery();\n    "
             "LuaPostOffice::fObj->RouteMessage(info);\n}\n\n";
    }
    // The generated search, count and handler registration all cover this one list of exported
    // classes. The static_assert after it ties the row count to kNumMessageBindings, so a newly
    // exported class needs that constant raised as well.
    c << "constinit const GMessageKey lua_bindings[kNumMessageBindings] = {\n";
    for (const MessageClass *m : bound)
        c << "    {" << Hex(m->Kind()) << ", &" << m->name << "_PostMessage_LuaBinding},\n";
    c << "};\nstatic_assert(kNumMessageBindings == " << bound.size() << ");\n\n";
    // lower_bound answers the first row whose key is not smaller, which may be a different key or
    // the end, so both cases are tested before the row is returned.
    c << "const GMessageKey *FindMessageKey(unsigned int key) {\n"
         "    const GMessageKey *end = lua_bindings + kNumMessageBindings;\n"
         "    const GMessageKey *row = std::lower_bound(lua_bindings, end, key,\n"
         "        [](const GMessageKey &r, unsigned int k) { return r.mMessageKey < k; });\n"
         "    return row == end || row->mMessageKey != key ? nullptr : row;\n}\n\n";
    // Registers one handler per exported class on the port and appends their handles to the
    // caller's vector without disturbing what is already there. The port key is written as a
    // number; GenerateMessages confirms that "Gameplay" hashes to it.
    c << "void BindMessagesToLua(ZodezeHandlerVector &handlers) {\n"
         "    const EventSys::Hash32 port(0x20D60DBFu); // \"Gameplay\"\n"
         "    Zodeze::HHANDLER keys[kNumMessageBindings];\n";
    for (size_t i = 0; i < bound.size(); ++i)
        c << "    keys[" << i << "] = Zodeze::Handler::StaticHandler<" << bound[i]->name << ">(&"
          << bound[i]->name << "_HandleMessage_LuaBinding).Record()._AddToPort(port);\n";
    c << "    handlers.reserve(handlers.size() + kNumMessageBindings);\n"
         "    handlers.insert(handlers.end(), keys, keys + kNumMessageBindings);\n}\n";
    WriteIfChanged(outDir / "MessageBindings.cpp", c.str());
}

int GenerateMessages(const std::string &table, const fs::path &outDir) {
    // Compares the hash built into this generator with a known result. If the hash function
    // changed, every kind key written below would differ from the expected ones, so the run fails
    // before any file is written.
    if (EventSys::Hash32("MNotifyTimer").Value != 0x029084E4u)
        Error("kind keys are not hashed as the runtime hashes them");
    if (EventSys::Hash32("Gameplay").Value != 0x20D60DBFu)
        Error("the port \"Gameplay\" does not hash as the bindings register it");
    Table t = ReadMessages(table);
    if (t.messages.empty())
        Error(table + ": no messages");
    // Fills in offsets and alignments that the generators read, so it has to come before them. The
    // gErrors test right after it keeps a faulty table from replacing files of an earlier good
    // run.
    Check(t);
    if (gErrors)
        return 1;
    fs::create_directories(outDir);
    WriteIfChanged(outDir / "MessageTypes.hpp", TypesHeader(t));
    for (const MessageClass &m : t.messages)
        GenerateClass(m, outDir);
    GenerateDefinitions(t, outDir);
    GenerateRoundTrip(t, outDir);
    GenerateBindings(t, outDir);
    // Errors can still arise while writing, from a file that cannot be written or an exported type
    // without a script kind, so the count is looked at again.
    return gErrors ? 1 : 0;
}

// Q <Name>: one query; its function <Name> and resolver <Name>_Resolver are
// written by hand and declared in Generated/QueryDefs.hpp.
int GenerateQueries(const std::string &table, const fs::path &outDir) {
    std::ifstream in(table);
    if (!in) {
        Error("cannot read " + table);
        return 1;
    }
    std::vector<std::string> names;
    std::map<uint32_t, std::string> byKey;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        line = Trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream ls(line);
        std::string tag, name, extra;
        ls >> tag >> name;
        // A line must have exactly two words; the attempt to read a third succeeds only when there
        // is one too many.
        if (tag != "Q" || name.empty() || (ls >> extra)) {
            Error(table + ":" + std::to_string(lineNo) + ": bad query line");
            continue;
        }
        // Catches a repeated name as well as two names with one hash. The name is still added to
        // the list, but the error ends the run before names and byKey could be used with different
        // sizes.
        if (!byKey.emplace(EventSys::Hash32(name.c_str()).Value, name).second)
            Error(table + ":" + std::to_string(lineNo) + ": duplicate query key");
        names.push_back(name);
    }
    if (names.empty())
        Error(table + ": no queries");
    if (gErrors)
        return 1;
    std::vector<uint32_t> keys;
    for (auto &kv : byKey)
        keys.push_back(kv.first);
    std::vector<uint32_t> tree = TreeOrder(keys);

    std::ostringstream c;
    c << "// Generated by MsgGen from QueryDefs.tbl: the query registry.\n\n"
         "#include \"Generated/QueryDefs.hpp\"\n\nnamespace EventSys {\nnamespace Query {\n\n";
    c << "constinit const unsigned kNumQueries = " << names.size() << ";\n\n";
    // Keys, functions and resolvers are three parallel tables written from the same tree order, so
    // one index serves all of them. Each name must exist in C++ both as a function and with
    // _Resolver added, or the generated file does not compile.
    c << "constinit const uint32_t gQueryKeyOrderTable[] = {\n";
    for (uint32_t k : tree)
        c << "    " << Hex(k) << ", // " << byKey[k] << "\n";
    c << "};\n\nconstinit const QueryFunc gQueryFunctionTable[] = {\n";
    for (uint32_t k : tree)
        c << "    &" << byKey[k] << ",\n";
    c << "};\n\nconstinit const QueryResolver gQueryResolverTable[] = {\n";
    for (uint32_t k : tree)
        c << "    &" << byKey[k] << "_Resolver,\n";
    c << "};\n\n} // namespace Query\n} // namespace EventSys\n";

    fs::create_directories(outDir);
    WriteIfChanged(outDir / "QueryTables.cpp", c.str());
    return gErrors ? 1 : 0;
}

} // namespace

int main(int argc, char **argv) {
    // Any argument count other than five leaves the mode empty, which matches neither word and so
    // ends in the usage text; argv[2] to argv[4] are read only past this test.
    std::string mode = argc == 5 ? argv[1] : "";
    if (mode != "messages" && mode != "queries") {
        std::fprintf(stderr, "usage: MsgGen messages|queries <table> <output dir> <stamp>\n");
        return 2;
    }
    int rc = mode == "messages" ? GenerateMessages(argv[2], argv[3]) : GenerateQueries(argv[2], argv[3]);
    if (rc != 0)
        return rc;
    // Written after every successful run, even if no generated file changed, so a build can see
    // that the generator is up to date while unchanged outputs keep their times. After a failure
    // the stamp stays as it was.
    std::ofstream(argv[4], std::ios::trunc) << "ok\n";
    return 0;
}
