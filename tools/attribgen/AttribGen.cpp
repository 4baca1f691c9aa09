// Generates the attribute type handlers, the static class blocks and the
// accessor classes from types.txt and classes.txt.
//   tw_attribgen <types.txt> <classes.txt> <output dir> <stamp file>

#include "AttribSys/AttribHash.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One field of a record, written in types.txt as kind:name:offset. For example, f32:x:4 is a float
// named x at byte 4.
struct TypeField {
    std::string kind, name;
    unsigned offset = 0;
};

// One line of types.txt. The mode decides what is generated: handler gives the type an
// ITypeHandler class, check gives it the record and its assertions but no handler, and builtin
// declares no record. header names a file that already declares the record, and id is the hash of
// the name.
struct TypeRec {
    std::string name, mode, header;
    unsigned bytes = 0;
    std::vector<TypeField> fields;
    uint32_t id = 0;
};

// One field line of classes.txt. offset counts within the class layout and has a meaning only with
// inLayout; max is the number of elements a laid-out array has room for.
struct ClassField {
    std::string name, type;
    bool array = false, inLayout = false, hasKey = false;
    unsigned offset = 0, max = 0;
    uint32_t key = 0;
};

// layout and statics are sizes in bytes. Zero means that the class has no such block, and the
// generators then leave out the code for it.
struct ClassRec {
    std::string name;
    unsigned layout = 0, statics = 0;
    std::vector<ClassField> fields;
};

// Filled by ReadTypes and ReadClasses before any text is generated and not changed afterwards, so
// the pointers FindType returns into gTypes stay valid.
std::vector<TypeRec> gTypes;
std::vector<ClassRec> gClasses;

[[noreturn]] void Die(const std::string &file, int line, const std::string &what) {
    std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, what.c_str());
    std::exit(1);
}

// Base 0 lets the prefix choose: 16 and 0x10 are the same number, while a leading 0 means octal,
// so 010 is 8. Empty text and trailing characters are refused.
unsigned ParseNumber(const std::string &s, const std::string &file, int line) {
    char *end = nullptr;
    unsigned long v = std::strtoul(s.c_str(), &end, 0);
    if (s.empty() || *end)
        Die(file, line, "not a number: " + s);
    return static_cast<unsigned>(v);
}

// A line reads: type, name, bytes, mode, then any mix of header: and field words. Blank lines and
// lines whose first word begins with # are skipped. Types keep the order of the file, which is
// also their order in the output.
void ReadTypes(const std::string &file) {
    std::ifstream in(file);
    if (!in)
        Die(file, 0, "cannot open");
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        std::istringstream ss(text);
        std::string word;
        if (!(ss >> word) || word[0] == '#')
            continue;
        if (word != "type")
            Die(file, line, "expected type");
        TypeRec t;
        std::string bytes;
        if (!(ss >> t.name >> bytes >> t.mode))
            Die(file, line, "expected name, bytes and mode");
        t.bytes = ParseNumber(bytes, file, line);
        if (t.mode != "handler" && t.mode != "check" && t.mode != "builtin")
            Die(file, line, "unknown mode " + t.mode);
        while (ss >> word) {
            // The record is declared by hand in that header.
            if (word.rfind("header:", 0) == 0) {
                t.header = word.substr(7);
                continue;
            }
            // The first and the last colon cut the word in three. No colon at all, or a single one
            // (a == b), cannot give kind, name and offset and is refused.
            size_t a = word.find(':'), b = word.rfind(':');
            if (a == std::string::npos || a == b)
                Die(file, line, "bad field " + word);
            t.fields.push_back({word.substr(0, a), word.substr(a + 1, b - a - 1),
                                ParseNumber(word.substr(b + 1), file, line)});
            // A word list's count byte lies inside the record.
            const std::string &kind = t.fields.back().kind;
            // The generated check reads this byte of the record. In a 12-byte record words@11 is
            // the last one allowed, and words@12 stops here.
            if (kind.rfind("words@", 0) == 0 && ParseNumber(kind.substr(6), file, line) >= t.bytes)
                Die(file, line, "count outside the record: " + word);
        }
        t.id = Attrib::StringToKeyConst(t.name.c_str());
        gTypes.push_back(t);
    }
}

// Returns the first type of that name or null. ReadClasses refuses fields of unknown type, so
// ClassHeader can use the result without testing it.
const TypeRec *FindType(const std::string &name) {
    for (const TypeRec &t : gTypes)
        if (t.name == name)
            return &t;
    return nullptr;
}

// Needs the types to be loaded, as field types are looked up at once. A class line opens a class,
// and the field lines after it belong to that class until the next one.
void ReadClasses(const std::string &file) {
    std::ifstream in(file);
    if (!in)
        Die(file, 0, "cannot open");
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        std::istringstream ss(text);
        std::string word;
        if (!(ss >> word) || word[0] == '#')
            continue;
        if (word == "class") {
            ClassRec c;
            if (!(ss >> c.name))
                Die(file, line, "class without name");
            // Class options come in pairs of word and value, such as layout 64; a word without a
            // value is an error.
            while (ss >> word) {
                std::string v;
                if (!(ss >> v))
                    Die(file, line, word + " without value");
                if (word == "layout")
                    c.layout = ParseNumber(v, file, line);
                else if (word == "static")
                    c.statics = ParseNumber(v, file, line);
                else
                    Die(file, line, "unknown class option " + word);
            }
            gClasses.push_back(c);
        } else if (word == "field") {
            if (gClasses.empty())
                Die(file, line, "field before any class");
            ClassField f;
            if (!(ss >> f.name >> f.type))
                Die(file, line, "field needs a name and a type");
            if (!FindType(f.type))
                Die(file, line, "unknown type " + f.type);
            while (ss >> word) {
                std::string v;
                // array is the one option that stands alone, so it is handled before a value is
                // read.
                if (word == "array") {
                    f.array = true;
                    continue;
                }
                if (!(ss >> v))
                    Die(file, line, word + " without value");
                if (word == "layout") {
                    f.inLayout = true;
                    f.offset = ParseNumber(v, file, line);
                } else if (word == "max") {
                    f.max = ParseNumber(v, file, line);
                } else if (word == "key") {
                    f.hasKey = true;
                    f.key = ParseNumber(v, file, line);
                } else {
                    Die(file, line, "unknown field option " + word);
                }
            }
            // An explicit key takes the place of the hash of the name. hasKey is kept apart from
            // the key, so that a given key of 0 is respected.
            if (!f.hasKey)
                f.key = Attrib::StringToKeyConst(f.name.c_str());
            // max becomes the bound of a C++ array in the layout struct, which cannot be 0 there.
            // Arrays outside the layout are reached by key and need no bound.
            if (f.inLayout && f.array && f.max == 0)
                Die(file, line, "a laid-out array needs max");
            gClasses.back().fields.push_back(f);
        } else {
            Die(file, line, "expected class or field");
        }
    }
}

// Eight digits and an unsigned suffix: 26 becomes 0x0000001Au. That is 11 characters, which fit
// the buffer with the terminator.
std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof(b), "0x%08Xu", v);
    return b;
}

// Drops the namespaces, so that Attrib::RefSpec gives RefSpec. The result becomes part of class
// and variable names, where :: could not stand.
std::string Bare(const std::string &name) {
    size_t p = name.rfind("::");
    return p == std::string::npos ? name : name.substr(p + 2);
}

// C++ spelling of a type used as a value.
std::string CType(const std::string &t) {
    if (t == "float")
        return "float";
    if (t == "int")
        return "int32_t";
    if (t == "unsigned_int")
        return "uint32_t";
    if (t == "unsigned_short")
        return "uint16_t";
    if (t == "short")
        return "int16_t";
    if (t == "unsigned_char")
        return "uint8_t";
    if (t == "char")
        return "int8_t";
    if (t == "bool")
        return "bool";
    if (t == "char*")
        return "bPtr32<const char>";
    if (t.rfind("Attrib::", 0) == 0)
        return t;
    // The leading :: makes lookup start at global scope. The generated classes live in
    // Attrib::Gen, and their accessors could otherwise hide a record of the same name.
    return "::" + t;
}

// "words@<n>": a pointer to 32-bit words counted by the byte at offset n.
bool IsWordList(const std::string &kind) {
    return kind.rfind("words@", 0) == 0;
}

unsigned long WordListCountAt(const std::string &kind) {
    return std::stoul(kind.substr(6));
}

std::string FieldCType(const std::string &kind) {
    if (kind == "ref")
        return "Attrib::RefSpec";
    if (kind == "text")
        return "bPtr32<const char>";
    if (kind == "stringkey")
        return "Attrib::StringKey";
    if (kind == "farray")
        return "VariableArray";
    if (kind == "refs")
        return "Attrib::DynamicSizeArray";
    if (kind == "f32")
        return "float";
    if (kind == "u8")
        return "uint8_t";
    if (kind == "u16")
        return "uint16_t";
    if (kind == "i32")
        return "int32_t";
    // Kinds without a line of their own, such as owned and the word lists, are declared as a plain
    // 32-bit word.
    return "uint32_t";
}

// How far TypesHeader moves on after a field. Padding is worked out from it, so a wrong size here
// shifts what follows, and the sizeof and offsetof assertions in the generated header then fail to
// compile.
unsigned FieldSize(const std::string &kind) {
    if (kind == "ref")
        return 12;
    if (kind == "stringkey" || kind == "farray" || kind == "blob" || kind == "refs")
        return 8;
    if (kind == "u8")
        return 1;
    if (kind == "u16")
        return 2;
    return 4;
}

// Leaves a file alone when its text is already the same. Its time stamp stays as it was, and a
// build that goes by time stamps need not recompile the sources that include it.
bool Write(const std::string &path, const std::string &text) {
    std::ifstream old(path);
    if (old) {
        std::stringstream ss;
        ss << old.rdbuf();
        if (ss.str() == text)
            return true;
    }
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out);
}

// Positions of a complete binary search tree, breadth first, over sorted keys.
void Tree(const std::vector<uint32_t> &sorted, std::vector<uint32_t> &tree, uint32_t i, size_t &k) {
    // Walks the tree in order: left child 2i + 1, the node, right child 2i + 2. k is shared by the
    // whole recursion and hands out the sorted keys one by one. The keys 10, 20, 30, 40, 50 end up
    // as 40, 20, 50, 10, 30.
    if (i >= sorted.size())
        return;
    Tree(sorted, tree, 2 * i + 1, k);
    tree[i] = sorted[k++];
    Tree(sorted, tree, 2 * i + 2, k);
}

// Takes the keys by value because it sorts them. The generated TreeSearch calls run over tables in
// this order, so a table must not be written in any other.
std::vector<uint32_t> TreeOrder(std::vector<uint32_t> keys) {
    std::sort(keys.begin(), keys.end());
    std::vector<uint32_t> tree(keys.size());
    size_t k = 0;
    Tree(keys, tree, 0, k);
    return tree;
}

std::string TypesHeader() {
    std::ostringstream o;
    o << "#pragma once\n// Generated from types.txt: the record types of attribute values.\n\n"
         "#include \"AttribSys/AttribSys.hpp\"\n#include \"AttribSys/AttribStringKey.hpp\"\n";
    for (const TypeRec &t : gTypes)
        if (!t.header.empty())
            o << "#include \"" << t.header << "\"\n";
    o << "\n#include <cstddef>\n#include <cstdint>\n\n";
    for (const TypeRec &t : gTypes) {
        // These get no struct: builtin types are not records, and a qualified name or char* could
        // not follow the word struct at global scope.
        if (t.mode == "builtin" || t.name.find("::") != std::string::npos || t.name == "char*")
            continue;
        // Sorted in a copy, since the struct has to be written by rising offset while the other
        // generators go through the fields in file order.
        std::vector<TypeField> fields = t.fields;
        std::sort(fields.begin(), fields.end(),
                  [](const TypeField &a, const TypeField &b) { return a.offset < b.offset; });
        // A record declared by hand is only checked against its line.
        if (t.header.empty()) {
            o << "struct " << t.name << " {\n";
            unsigned at = 0, pad = 0;
            // at is the first byte not yet covered. With an f32 at 0 and a u8 at 8 in a 12-byte
            // record, four bytes of padding go between them and three after the last. Overlapping
            // fields get no padding: an f32 at 0 and another at 2 puts the second at 4, and its
            // offsetof assertion fails.
            for (const TypeField &f : fields) {
                if (f.offset > at)
                    o << "    uint8_t _pad" << pad++ << "[" << (f.offset - at) << "];\n";
                o << "    " << FieldCType(f.kind) << " " << f.name << ";\n";
                at = f.offset + FieldSize(f.kind);
            }
            if (t.bytes > at)
                o << "    uint8_t _pad" << pad++ << "[" << (t.bytes - at) << "];\n";
            o << "};\n";
        }
        o << "static_assert(sizeof(" << t.name << ") == " << t.bytes << ");\n";
        for (const TypeField &f : fields)
            o << "static_assert(offsetof(" << t.name << ", " << f.name << ") == " << f.offset << ");\n";
        o << "\n";
    }
    return o.str();
}

// Writes the source that goes with the headers: a handler class for each type in handler mode, the
// lookup by type id, the checks and sizes of loaded values, and the static blocks of the classes.
// The parts build on each other in that order, since the tables take the addresses of objects
// defined above them.
std::string HandlersSource() {
    std::ostringstream o;
    o << "// Generated from types.txt and classes.txt.\n\n#include \"AttribSys/AttribGenerated.hpp\"\n"
         "#include \"Generated/AttribSys/AttribGen.hpp\"\n\n#include <cstring>\n#include <new>\n\n"
         "#pragma GCC diagnostic ignored \"-Winvalid-offsetof\"\n\nnamespace Attrib {\n\n";
    std::vector<uint32_t> ids;
    for (const TypeRec &t : gTypes) {
        // Written for builtin types too. The compiler thereby confirms that the hash in the
        // program gives the id this tool computed.
        o << "static_assert(StringToKeyConst(\"" << t.name << "\") == " << Hex(t.id) << ");\n";
        if (t.mode != "handler")
            continue;
        ids.push_back(t.id);
        std::string rec = t.name.find("::") != std::string::npos ? t.name : "::" + t.name;
        std::string cls = Bare(t.name) + "_TypeHandler";
        o << "\nclass " << cls << " : public ITypeHandler {\npublic:\n    ~" << cls << "() override {}\n"
          << "    void *Retain(void *value) override { return value; }\n";
        // Curve is the one type whose handler differs. Its Clone builds an empty object and fills
        // it through Curve's own Clone, the handler's Clean does nothing, and the arrays are given
        // up in Release.
        if (t.name == "Curve") {
            // A copy owns its own arrays, so that releasing either frees only its own.
            o << "    void *Clone(void *value) override {\n        void *m = AttribNew(sizeof(" << rec
              << "), \"Curve\");\n        if (!m)\n            return nullptr;\n        " << rec
              << " *copy = new (m) " << rec
              << "();\n        if (value)\n            copy->Clone(*static_cast<const " << rec
              << " *>(value));\n        return m;\n    }\n    void Clean(void *) override {}\n"
              << "    void Release(void *value) override { static_cast<" << rec << " *>(value)->Clean(); }\n";
        } else {
            // Copies with the record's copy constructor into memory from AttribNew; if the
            // allocation fails, the generated Clone returns null.
            o << "    void *Clone(void *value) override {\n        void *m = AttribNew(sizeof(" << rec
              << "), \"" << t.name << "\");\n        return m && value ? new (m) " << rec
              << "(*static_cast<const " << rec << " *>(value)) : m;\n    }\n";
            o << "    void Clean(void *value) override {\n";
            // Clean goes through the ref fields. A field named self means that the value itself is
            // the reference, so Clean is called on the whole value; a ref named target would give
            // value->target.Clean().
            for (const TypeField &f : t.fields)
                if (f.kind == "ref")
                    o << "        "
                      << (f.name == "self" ? "static_cast<" + rec + " *>(value)->Clean();\n"
                                           : "static_cast<" + rec + " *>(value)->" + f.name + ".Clean();\n");
            o << "    }\n    void Release(void *value) override { Clean(value); }\n";
        }
        o << "};\n" << cls << " " << Bare(t.name) << "_singleton;\n";
    }
    // The ids and the handler pointers are written from the same tree. Entry i of one table
    // belongs to entry i of the other, which Lookup depends on when it uses the index TreeSearch
    // found.
    std::vector<uint32_t> tree = TreeOrder(ids);
    o << "\nconst uint32_t kTypeHandlerCount = " << tree.size() << ";\nconst Type kTypeHandlerIds[] = {\n";
    for (uint32_t id : tree)
        o << "    " << Hex(id) << ",\n";
    o << "};\nITypeHandler *const kTypeHandlers[] = {\n";
    for (uint32_t id : tree)
        for (const TypeRec &t : gTypes)
            if (t.id == id && t.mode == "handler")
                o << "    &" << Bare(t.name) << "_singleton,\n";
    o << "};\n\nITypeHandler *TypeDesc::Lookup(Type type) {\n    uint32_t i = TreeSearch(kTypeHandlerIds, "
         "kTypeHandlerCount, type);\n"
         "    return i < kTypeHandlerCount ? kTypeHandlers[i] : nullptr;\n}\n\n";
    o << "bool CheckLoadedValue(Type type, const void *value, uint32_t bytes, ILoadCheck &check) {\n"
         "    const uint8_t *p = static_cast<const uint8_t *>(value);\n    switch (type) {\n";
    for (const TypeRec &t : gTypes) {
        // A type gets a case if it has a field of a kind that is checked below. A new kind needs
        // adding here as well as there, or a type with no other checked field falls to the default
        // and passes unchecked.
        bool any = false;
        for (const TypeField &f : t.fields)
            any |= f.kind == "ref" || f.kind == "text" || f.kind == "stringkey" || f.kind == "farray" ||
                   f.kind == "owned" || f.kind == "blob" || f.kind == "refs" || IsWordList(f.kind);
        if (!any)
            continue;
        // The size is tested first because the checks after it read inside the record. They are
        // joined with &&, so the first one to fail ends the check; a text field at 4 yields:
        // return true && check.Text(p + 4);
        o << "    case " << Hex(t.id) << ": // " << t.name << "\n        if (bytes < " << t.bytes
          << ")\n            return false;\n        return true";
        for (const TypeField &f : t.fields) {
            if (f.kind == "ref")
                o << " && check.RefSpecClear(p + " << f.offset << ")";
            if (f.kind == "text")
                o << " && check.Text(p + " << f.offset << ")";
            // A string key takes eight bytes, and its text is checked at the second word: a key at
            // 8 has its text at 12.
            if (f.kind == "stringkey")
                o << " && check.Text(p + " << (f.offset + 4) << ")";
            if (f.kind == "farray")
                o << " && check.FloatArray(p + " << f.offset << ")";
            if (f.kind == "owned")
                o << " && check.FlagClear(p + " << f.offset << ")";
            if (f.kind == "blob")
                o << " && check.Blob(p + " << f.offset << ")";
            if (f.kind == "refs")
                o << " && check.RefArray(p + " << f.offset << ")";
            // The number of words is read from the record itself when the check runs. ReadTypes
            // has made sure that this byte lies within the size tested above.
            if (IsWordList(f.kind))
                o << " && check.WordList(p + " << f.offset << ", p[" << WordListCountAt(f.kind) << "])";
        }
        o << ";\n";
    }
    o << "    default:\n        return true;\n    }\n}\n\n";
    o << "uint32_t LoadedValueSize(Type type) {\n    switch (type) {\n";
    // A builtin type without fields is left out and gets the default answer, 0.
    for (const TypeRec &t : gTypes)
        if (t.mode != "builtin" || !t.fields.empty())
            o << "    case " << Hex(t.id) << ": // " << t.name << "\n        return " << t.bytes << ";\n";
    o << "    default:\n        return 0;\n    }\n}\n\n";
    // Classes with a static block are looked up by the hash of their name, the same value that
    // ClassHeader writes as ClassKey().
    std::vector<uint32_t> statKeys;
    for (const ClassRec &c : gClasses)
        if (c.statics)
            statKeys.push_back(Attrib::StringToKeyConst(c.name.c_str()));
    std::vector<uint32_t> statTree = TreeOrder(statKeys);
    for (const ClassRec &c : gClasses)
        if (c.statics)
            o << "Gen::" << c.name << "::_StaticStruct Gen::" << c.name << "::gStatics = {};\n";
    o << "\nnamespace {\nconst ClassStaticDesc kClassStatics[] = {\n";
    // The entries must stand in tree order, since GetStatic searches this table directly.
    for (uint32_t k : statTree)
        for (const ClassRec &c : gClasses)
            if (c.statics && Attrib::StringToKeyConst(c.name.c_str()) == k)
                o << "    {" << Hex(k) << ", &Gen::" << c.name << "::gStatics, " << c.statics << "},\n";
    // C++ has no arrays of length zero, so an empty table gets one filler entry. kNumClassStatics
    // is still 0, and the index test in GetStatic rejects it.
    if (statTree.empty())
        o << "    {0, nullptr, 0},\n";
    o << "};\nconstexpr uint32_t kNumClassStatics = " << statTree.size() << ";\n} // namespace\n\n";
    // The keys sit inside larger entries, so TreeSearch is also told the distance from one key to
    // the next, counted in 32-bit words.
    o << "const ClassStaticDesc *ClassStaticDesc::GetTable(uint32_t &count) {\n    count = "
         "kNumClassStatics;\n"
         "    return kClassStatics;\n}\n\nconst ClassStaticDesc *ClassStaticDesc::GetStatic(Key classKey) {\n"
         "    uint32_t i = TreeSearch(&kClassStatics[0].mKey, kNumClassStatics, classKey,\n"
         "                            sizeof(ClassStaticDesc) / sizeof(uint32_t));\n"
         "    return i < kNumClassStatics ? &kClassStatics[i] : nullptr;\n}\n\n} // namespace Attrib\n";
    return o.str();
}

// Writes the accessor class of one attribute class, derived from Attrib::Instance. Laid-out fields
// are read through GetBase at a fixed place in _LayoutStruct; the others are looked up by key on
// each call. FindType must know the field types, which ReadClasses has ensured.
std::string ClassHeader(const ClassRec &c) {
    std::ostringstream o;
    const std::string &n = c.name;
    o << "#pragma once\n// Generated from classes.txt: accessors of the attribute class " << n << ".\n\n"
      << "#include \"AttribSys/AttribInstance.hpp\"\n#include \"Generated/AttribSys/AttribTypes.hpp\"\n\n"
      << "#include <cstddef>\n\nnamespace Attrib::Gen {\n\nclass " << n
      << " : public Attrib::Instance {\npublic:\n";
    if (c.layout) {
        o << "    struct _LayoutStruct {\n";
        std::vector<ClassField> fields;
        for (const ClassField &f : c.fields)
            if (f.inLayout)
                fields.push_back(f);
        std::sort(fields.begin(), fields.end(),
                  [](const ClassField &a, const ClassField &b) { return a.offset < b.offset; });
        unsigned at = 0, pad = 0;
        for (const ClassField &f : fields) {
            const TypeRec *t = FindType(f.type);
            if (f.offset > at)
                o << "        uint8_t _pad" << pad++ << "[" << (f.offset - at) << "];\n";
            if (f.array) {
                o << "        Attrib::Array _Array_" << f.name << ";\n";
                // An array begins with its 8-byte Attrib::Array, and elements of 16 bytes or more
                // start 16 bytes in. At offset 32 with max 4, 4-byte elements start at 40 and end
                // at 56; 16-byte elements start at 48 and end at 112.
                unsigned h = t->bytes > 15 ? 16 : 8;
                if (h == 16)
                    o << "        uint8_t _pad" << pad++ << "[8];\n";
                o << "        " << CType(f.type) << " " << f.name << "[" << f.max << "];\n";
                at = f.offset + h + t->bytes * f.max;
            } else {
                o << "        " << CType(f.type) << " " << f.name << ";\n";
                at = f.offset + t->bytes;
            }
        }
        // Fills the struct up to the size given in classes.txt, which the sizeof assertion after
        // the class then checks.
        if (c.layout > at)
            o << "        uint8_t _pad" << pad++ << "[" << (c.layout - at) << "];\n";
        o << "    };\n";
    }
    if (c.statics)
        o << "    struct _StaticStruct {\n        uint8_t mData[" << c.statics
          << "];\n    };\n    static _StaticStruct gStatics;\n";
    // Goes into each of the five constructors, so that an instance of a class with a layout has a
    // default one set however it was made. The assignment operators do not repeat it.
    std::string setLayout = c.layout ? " { SetDefaultLayout(sizeof(_LayoutStruct)); }" : " {}";
    o << "\n    static constexpr Attrib::Key ClassKey() { return " << Hex(Attrib::StringToKeyConst(n.c_str()))
      << "; }\n\n"
      << "    " << n
      << "(const Attrib::Collection *collection, uint32_t msgPort = 0) : Attrib::Instance(collection, "
         "msgPort)"
      << setLayout << "\n"
      << "    " << n << "(const " << n << " &other) : Attrib::Instance(other)" << setLayout << "\n"
      << "    explicit " << n << "(const Attrib::Instance &other) : Attrib::Instance(other)" << setLayout
      << "\n"
      << "    " << n << "(const Attrib::RefSpec &ref, uint32_t msgPort = 0) : Attrib::Instance(ref, msgPort)"
      << setLayout << "\n"
      << "    explicit " << n
      << "(Attrib::Key key, uint32_t msgPort = 0)\n        : "
         "Attrib::Instance(Attrib::FindCollection(ClassKey(), key), msgPort)"
      << setLayout << "\n\n"
      << "    " << n << " &operator=(const " << n
      << " &other) {\n        Attrib::Instance::operator=(other);\n        return *this;\n    }\n"
      << "    " << n
      << " &operator=(const Attrib::Instance &other) {\n        Attrib::Instance::operator=(other);\n        "
         "return *this;\n    }\n\n"
      << "    const Attrib::Class *GetClassObject() const { return "
         "Attrib::GetCollectionClass(GetConstCollection()); }\n";
    // A class without a layout has no GetBase, and the accessors of laid-out fields call it. A
    // field with a layout offset therefore needs a class with a layout size.
    if (c.layout)
        o << "    const _LayoutStruct *GetBase() const { return static_cast<const _LayoutStruct "
             "*>(GetLayoutPointer()); }\n";
    // The overloads that take a key would hide the functions of the same name in Instance; the
    // using lines keep those callable.
    o << "    using Attrib::Instance::Change;\n    using Attrib::Instance::ChangeWithDefault;\n"
      << "    void Change(Attrib::Key key) { Attrib::Instance::Change(Attrib::FindCollection(ClassKey(), "
         "key)); }\n"
      << "    void ChangeWithDefault(Attrib::Key key) {\n        "
         "Attrib::Instance::Change(Attrib::FindCollectionWithDefault(ClassKey(), key));\n    }\n"
      << "    bool Modify(Attrib::Key key, uint32_t reserve) { return ModifyInternal(ClassKey(), key, "
         "reserve); }\n"
      << "    Attrib::Key GenerateUniqueKey(const char *prefix) const { return GUKeyInternal(ClassKey(), "
         "prefix); }\n";
    // Each field gets a function with a leading underscore that finds the value, and public
    // accessors on top of it. The first takes one of three forms: a plain layout field, an array
    // in the layout, or a lookup by key.
    for (const ClassField &f : c.fields) {
        std::string T = CType(f.type), key = Hex(f.key);
        bool text = f.type == "char*";
        o << "\n    // " << f.name << (f.array ? " (array)" : "") << (f.inLayout ? ", in layout" : "")
          << "\n";
        o << "    static constexpr Attrib::Key " << f.name << "_Key() { return " << key << "; }\n";
        if (f.inLayout && !f.array) {
            o << "    const " << T << " &_" << f.name << "() const { return GetBase()->" << f.name << "; }\n";
        } else if (f.inLayout) {
            // The index is tested twice: mCount is the length held in the data, and max keeps the
            // read inside the struct even if that length is larger. An index that fails gets the
            // default data area, so the function still has something to refer to.
            o << "    const " << T << " &_" << f.name << "(unsigned int index) const {\n"
              << "        const _LayoutStruct *b = GetBase();\n"
              << "        if (index < b->_Array_" << f.name << ".mCount && index < " << f.max << ")\n"
              << "            return b->" << f.name << "[index];\n"
              << "        return *static_cast<const " << T << " *>(Attrib::DefaultDataArea(sizeof(" << T
              << ")));\n    }\n";
        } else {
            // An attribute that is not found gives a null pointer; the reference is then to the
            // default data area.
            o << "    const " << T << " &_" << f.name << "(unsigned int index) const {\n"
              << "        const void *p = GetAttributePointer(" << key << ", index);\n"
              << "        return *static_cast<const " << T << " *>(p ? p : Attrib::DefaultDataArea(sizeof("
              << T << ")));\n    }\n";
        }
        std::string idxArg = f.array ? "unsigned int index" : "";
        std::string idxUse = f.array ? "index" : "0";
        // For a field named mass this is _mass() in the layout, _mass(index) for an array, and
        // _mass(0) for a single value looked up by key.
        std::string call = f.inLayout && !f.array ? "_" + f.name + "()" : "_" + f.name + "(" + idxUse + ")";
        // Text is handed out as a plain pointer taken from the bPtr32, while other types are
        // returned by reference.
        if (text)
            o << "    const char *" << f.name << "(" << idxArg << ") const { return " << call
              << ".get(); }\n";
        else
            o << "    const " << T << " &" << f.name << "(" << idxArg << ") const { return " << call
              << "; }\n";
        o << "    void " << f.name << "(Attrib::Attribute &attribute) const { attribute = Get(" << key
          << "); }\n";
        // Text fields get neither the bool getter nor Set_; both are generated for the other
        // types.
        if (!text) {
            o << "    bool " << f.name << "(" << (f.array ? "unsigned int index, " : "") << T
              << " &out) const {\n"
              << "        return Get(" << key << ").Get<" << T << ">(" << idxUse << ", out);\n    }\n";
            o << "    bool Set_" << f.name << "(" << (f.array ? "unsigned int index, " : "") << "const " << T
              << " &value) {\n"
              << "        Attrib::Attribute a = Get(" << key << ");\n        return a.Set<" << T << ">("
              << idxUse << ", value);\n    }\n";
        }
        if (f.array)
            o << "    unsigned int Num_" << f.name << "() const { return Get(" << key << ").GetLength(); }\n";
    }
    o << "};\n";
    // The second assertion keeps the layout small enough for the default data area.
    if (c.layout)
        o << "static_assert(sizeof(" << n << "::_LayoutStruct) == " << c.layout << ");\n"
          << "static_assert(sizeof(" << n << "::_LayoutStruct) <= Attrib::kDefaultDataAreaSize);\n";
    // The accessor class may add functions and statics but no data members of its own, and this
    // assertion holds it to that.
    o << "static_assert(sizeof(" << n << ") == sizeof(Attrib::Instance));\n\n} // namespace Attrib::Gen\n";
    return o.str();
}

} // namespace

// Answers 2 for a wrong number of arguments and 1 if a file cannot be written; bad input ends in
// Die, also with 1.
int main(int argc, char **argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <types.txt> <classes.txt> <output dir> <stamp>\n", argv[0]);
        return 2;
    }
    // The order matters: ReadClasses checks the field types against the types read here.
    ReadTypes(argv[1]);
    ReadClasses(argv[2]);
    std::string out = argv[3];
    bool ok = Write(out + "/AttribTypes.hpp", TypesHeader());
    std::ostringstream all;
    all << "#pragma once\n// Generated: every accessor class.\n\n";
    for (const ClassRec &c : gClasses) {
        // &= does not stop at the first failure, so the remaining files are still written and the
        // error is reported once at the end.
        ok &= Write(out + "/" + c.name + ".hpp", ClassHeader(c));
        all << "#include \"Generated/AttribSys/" << c.name << ".hpp\"\n";
    }
    ok &= Write(out + "/AttribGen.hpp", all.str());
    ok &= Write(out + "/AttribTypeHandlers.cpp", HandlersSource());
    if (!ok) {
        std::fprintf(stderr, "attribgen: cannot write into %s\n", out.c_str());
        return 1;
    }
    // Reached after the writes have succeeded. Unlike the outputs, the stamp is rewritten on each
    // successful run, so it shows that the generator ran even if no output changed.
    std::ofstream(argv[4]) << "ok\n";
    return 0;
}
