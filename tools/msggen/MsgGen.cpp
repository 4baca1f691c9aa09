// Generates the message classes and the message registry from Messages.tbl.
//   MsgGen <Messages.tbl> <output dir> <stamp file>
// Writes <output dir>/M<Name>.hpp and MessageRegistry.cpp, each only when its
// text changed, and checks every record size against the table.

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

struct FieldType {
    const char *storage; // member type
    const char *param;   // constructor parameter type
    unsigned size, align;
    uint32_t code; // FieldDef type code; 0 where no exported message uses it
    const char *include;
    bool isBool;
};

const FieldType *LookupType(const std::string &name) {
    static const std::map<std::string, FieldType> types = {
        {"int", {"int", "int", 4, 4, 0x1FEBE3FE, nullptr, false}},
        {"unsigned", {"unsigned int", "unsigned int", 4, 4, 0xAFEE4972, nullptr, false}},
        {"float", {"float", "float", 4, 4, 0x8D53823C, nullptr, false}},
        {"bool", {"uint32_t", "bool", 4, 4, 0x199F65EF, nullptr, true}},
        {"HSIMABLE", {"HSIMABLE", "HSIMABLE", 4, 4, 0xCC99EF72, "Sim/common/SimHandles.hpp", false}},
        {"Key", {"uint32_t", "uint32_t", 4, 4, 0x6CE5937C, nullptr, false}},
        {"WUID", {"uint32_t", "uint32_t", 4, 4, 0, nullptr, false}},
        {"Vector4", {"UMath::Vector4", "const UMath::Vector4 &", 16, 16, 0, "UMath/UMath.hpp", false}},
        // A name text held as a 32-bit reference, so the record keeps its width.
        {"text", {"uint32_t", "uint32_t", 4, 4, 0x2431B5E7, nullptr, false}},
    };
    auto it = types.find(name);
    return it == types.end() ? nullptr : &it->second;
}

struct Field {
    std::string type, name, comment;
};

struct MessageClass {
    std::string name;
    bool exported = false, tail = false, id = false;
    unsigned size = 0;
    std::vector<Field> fields;
};

int gErrors = 0;

void Error(const std::string &text) {
    std::fprintf(stderr, "MsgGen: %s\n", text.c_str());
    ++gErrors;
}

std::vector<MessageClass> ReadTable(const std::string &path) {
    std::ifstream in(path);
    if (!in) {
        Error("cannot read " + path);
        return {};
    }
    std::vector<MessageClass> messages;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::string where = path + ":" + std::to_string(lineNo) + ": ";
        if (line.empty() || line[0] == '#')
            continue;
        std::string comment;
        size_t slash = line.find("//");
        if (slash != std::string::npos) {
            comment = line.substr(slash);
            line.erase(slash);
        }
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        if (tag == "M") {
            MessageClass m;
            std::string kind;
            ls >> m.name >> kind >> m.size;
            if (!ls || m.name.size() < 2 || m.name[0] != 'M' || (kind != "exported" && kind != "internal")) {
                Error(where + "bad message line");
                continue;
            }
            m.exported = kind == "exported";
            std::string flag;
            while (ls >> flag) {
                if (flag == "tail")
                    m.tail = true;
                else if (flag == "id")
                    m.id = true;
                else
                    Error(where + "unknown flag " + flag);
            }
            messages.push_back(m);
        } else if (tag == "F") {
            Field f;
            std::string extra;
            ls >> f.type >> f.name;
            f.comment = comment;
            if (messages.empty() || !LookupType(f.type) || f.name.size() < 2 || f.name[0] != 'f' ||
                (ls >> extra))
                Error(where + "bad field line");
            else
                messages.back().fields.push_back(f);
        } else {
            Error(where + "unknown line");
        }
    }
    return messages;
}

void Check(const std::vector<MessageClass> &messages) {
    std::set<uint32_t> kinds;
    for (const MessageClass &m : messages) {
        if (!kinds.insert(EventSys::Hash32(m.name.c_str()).Value).second)
            Error("duplicate kind key for " + m.name);
        unsigned offset = 16, align = 4;
        std::set<std::string> names;
        for (const Field &f : m.fields) {
            const FieldType *t = LookupType(f.type);
            if (!names.insert(f.name).second)
                Error(m.name + "." + f.name + ": field named twice");
            if (m.exported && !t->code)
                Error(m.name + "." + f.name + ": exported field without a type code");
            offset = (offset + t->align - 1) / t->align * t->align + t->size;
            align = std::max(align, t->align);
        }
        if (offset != m.size)
            Error(m.name + ": fields make " + std::to_string(offset) + " bytes, table says " +
                  std::to_string(m.size));
        bool padded = (offset + align - 1) / align * align != offset;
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

void WriteIfChanged(const fs::path &path, const std::string &text) {
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream old;
        if (in && (old << in.rdbuf()) && old.str() == text)
            return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        Error("cannot write " + path.string());
}

// "fNISName" -> "nisName", "fPlayerNum" -> "playerNum".
std::string ParamName(const std::string &field) {
    std::string p = field.substr(1);
    size_t upper = 0;
    while (upper < p.size() && std::isupper(static_cast<unsigned char>(p[upper])))
        ++upper;
    size_t lower = upper > 1 && upper < p.size() ? upper - 1 : upper;
    for (size_t i = 0; i < lower; ++i)
        p[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(p[i])));
    return p;
}

void GenerateClass(const MessageClass &m, const fs::path &outDir) {
    const std::string &N = m.name;
    std::set<std::string> includes = {"eventsys/Zodeze.hpp"};
    for (const Field &f : m.fields)
        if (const char *inc = LookupType(f.type)->include)
            includes.insert(inc);

    std::ostringstream h;
    h << "#pragma once\n// Generated by MsgGen from Messages.tbl.\n\n#include <cstdint>\n\n";
    for (const std::string &inc : includes)
        h << "#include \"" << inc << "\"\n";
    h << "\nclass " << N << " : public Zodeze::Message {\npublic:\n";
    h << "    static constexpr EventSys::Hash32 kKind = EventSys::Hash32(\"" << N << "\");\n";
    for (const Field &f : m.fields) {
        const FieldType *t = LookupType(f.type);
        h << "    " << t->storage << " " << f.name << ";";
        if (!f.comment.empty())
            h << " " << f.comment;
        else if (t->isBool)
            h << " // bool as a 32-bit word";
        h << "\n";
    }

    std::vector<std::string> params;
    if (m.id)
        params.push_back("uint32_t targetWorldID");
    for (const Field &f : m.fields) {
        std::string type = LookupType(f.type)->param;
        params.push_back(type + (type.back() == '&' ? "" : " ") + ParamName(f.name));
    }
    h << "\n    " << (params.size() == 1 ? "explicit " : "") << N << "(";
    for (size_t i = 0; i < params.size(); ++i)
        h << (i ? ", " : "") << params[i];
    h << ")\n        : Message(kKind, " << (m.tail ? std::to_string(m.size) : "sizeof(" + N + ")")
      << (m.id ? ", targetWorldID" : "") << ")";
    for (const Field &f : m.fields) {
        std::string p = ParamName(f.name);
        h << ", " << f.name << "(" << (LookupType(f.type)->isBool ? p + " ? 1u : 0u" : p) << ")";
    }
    h << " {}\n};\n";
    if (m.tail) {
        h << "// The record ends after its last field; the class's tail padding is not sent.\n";
        h << "static_assert(sizeof(Zodeze::Message)";
        for (size_t i = 0; i < m.fields.size();) {
            std::string storage = LookupType(m.fields[i].type)->storage;
            size_t run = 1;
            while (i + run < m.fields.size() && LookupType(m.fields[i + run].type)->storage == storage)
                ++run;
            h << " + " << (run > 1 ? std::to_string(run) + " * " : "") << "sizeof(" << storage << ")";
            i += run;
        }
        h << " == " << m.size << ");\nstatic_assert(sizeof(" << N << ") >= " << m.size << ");\n";
    } else {
        h << "static_assert(sizeof(" << N << ") == " << m.size << ");\n";
    }
    WriteIfChanged(outDir / (N + ".hpp"), h.str());
}

void GenerateRegistry(const std::vector<MessageClass> &messages, const fs::path &outDir) {
    std::map<uint32_t, const MessageClass *> byKind;
    std::vector<uint32_t> sorted;
    for (const MessageClass &m : messages) {
        uint32_t kind = EventSys::Hash32(m.name.c_str()).Value;
        byKind[kind] = &m;
        sorted.push_back(kind);
    }
    std::sort(sorted.begin(), sorted.end());
    std::vector<uint32_t> tree(sorted.size());
    EventSys::BTree::Build(sorted.data(), static_cast<unsigned>(sorted.size()), tree.data());

    std::ostringstream c;
    c << "// Generated by MsgGen from Messages.tbl.\n\n#include "
         "\"Generated/Messages/MessageRegistry.hpp\"\n\n"
         "#include \"eventsys/BTree.hpp\"\n#include \"eventsys/EventRegistry.hpp\"\n";
    for (const MessageClass &m : messages)
        c << "#include \"Generated/Messages/" << m.name << ".hpp\"\n";
    c << "\nnamespace Zodeze {\nnamespace Registry {\nnamespace {\n\n";
    c << "constexpr uint32_t kNumMessages = " << messages.size() << ";\n\n";
    for (const MessageClass &m : messages) {
        if (!m.exported || m.fields.empty())
            continue;
        c << "constexpr EventSys::FieldDef k" << m.name << "Fields[] = {\n";
        for (const Field &f : m.fields) {
            const FieldType *t = LookupType(f.type);
            c << "    {" << Hex(t->code) << ", " << Hex(EventSys::Hash32(f.name.c_str()).Value) << ", 0, "
              << t->size << "}, // " << f.name << "\n";
        }
        c << "};\n";
    }
    c << "\n";
    for (const MessageClass &m : messages) {
        unsigned staticSize = 8;
        for (const Field &f : m.fields)
            staticSize += LookupType(f.type)->size;
        bool pub = m.exported && !m.fields.empty();
        c << "constexpr MessageDef k" << m.name << "Def = {" << Hex(EventSys::Hash32(m.name.c_str()).Value)
          << ", \"" << m.name << "\", " << (m.exported ? 3 : 0) << ", nullptr, "
          << (pub ? m.fields.size() : 0) << ", " << (pub ? "k" + m.name + "Fields" : "nullptr") << ", "
          << (m.exported ? staticSize : 0) << "};\n";
    }
    c << "\n// Kind keys as a breadth-first search tree; gMessageDefs[i] describes key i.\n";
    c << "constexpr uint32_t gMessageKeyOrderTable[kNumMessages] = {\n";
    for (uint32_t kind : tree)
        c << "    " << Hex(kind) << ", // " << byKind[kind]->name << "\n";
    c << "};\n\nconstexpr const MessageDef *gMessageDefs[kNumMessages] = {\n";
    for (uint32_t kind : tree)
        c << "    &k" << byKind[kind]->name << "Def,\n";
    c << "};\n\n} // namespace\n\n";
    c << "const MessageDef *LookupMessage(EventSys::Hash32 kind) {\n"
         "    unsigned i = EventSys::BTree::Search(kNumMessages, gMessageKeyOrderTable, kind.Value);\n"
         "    return i < kNumMessages ? gMessageDefs[i] : nullptr;\n}\n\n";
    c << "} // namespace Registry\n} // namespace Zodeze\n";
    WriteIfChanged(outDir / "MessageRegistry.cpp", c.str());
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: MsgGen <Messages.tbl> <output dir> <stamp>\n");
        return 2;
    }
    if (EventSys::Hash32("MNotifyTimer").Value != 0x029084E4u)
        Error("kind keys are not hashed as the runtime hashes them");
    std::vector<MessageClass> messages = ReadTable(argv[1]);
    if (messages.empty())
        Error(std::string(argv[1]) + ": no messages");
    Check(messages);
    if (gErrors)
        return 1;
    fs::path outDir = argv[2];
    fs::create_directories(outDir);
    for (const MessageClass &m : messages)
        GenerateClass(m, outDir);
    GenerateRegistry(messages, outDir);
    if (gErrors)
        return 1;
    std::ofstream(argv[3], std::ios::trunc) << "ok\n";
    return 0;
}
