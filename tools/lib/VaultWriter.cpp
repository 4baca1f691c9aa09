/*
 * Turns the text description of one vault into its two binary images, a chunked ".vlt" and the
 * ".bin" data that its pointers lead into. WriteVault runs Parse, which collects types, classes
 * and collections line by line, then Build, which encodes them into the byte vectors dat and bin
 * and lays out the chunks. Pointers are written as zero words and recorded as fix-ups, which end
 * up in the PtrN chunk. Texts and curve, blob and reference arrays gather in two side pools whose
 * place in bin is known only after the last collection, so offsets into them carry a mark bit
 * until Build replaces them. Errors travel as a false return with the message in Writer::error.
 */
#include "tools/lib/VaultWriter.hpp"

#include "AttribSys/AttribVault.hpp"
#include "Math/Spline.hpp"
#include "Nokra/bStringHash.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <sstream>

namespace {

using Attrib::Key;

// A value type as the description declares it. With fields it is a packed record; without any it
// is a single value, whose encoding follows from its name ("Attrib::RefSpec", "char*", "float") or
// else is an integer of the given size.
struct TypeDef {
    std::string name;
    uint32_t size;
    std::vector<std::string> fields; // kinds of a record's fields, in order
};

// The stored form of a curve: four ranges, three arrays (pointer and
// length) and the ownership flag, which loaded data leaves clear.
constexpr uint32_t kCurveBytes = 44;

// A collection's or a field's key: its name's hash, or the key itself when
// the name is written as 0x and eight hexadecimal digits (known only by key).
Key CollectionKey(const std::string &name) {
    // The length test makes the form strict: "0x0000BEEF" is the key 0xBEEF, while "0xBEEF" has
    // six characters and is hashed like any other name.
    if (name.size() == 10 && name[0] == '0' && name[1] == 'x' &&
        name.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos)
        return static_cast<Key>(std::stoul(name, nullptr, 16));
    return Attrib::StringToKey(name.c_str());
}

// Bytes a field kind takes inside a record. Encode advances by this number after each field and
// Parse checks record sizes with it, so it must equal what the matching encoder writes. The kinds
// of 12 and 8 bytes are made of 32-bit words: a reference is three, and "stringkey", "blob" and
// "refs" pair a pointer with a hash, size or count. Kinds without a case of their own take 4.
uint32_t KindSize(const std::string &k) {
    if (k == "curve")
        return kCurveBytes;
    if (k == "ref")
        return 12;
    if (k == "stringkey" || k == "blob" || k == "refs")
        return 8;
    if (k == "u8")
        return 1;
    if (k == "u16")
        return 2;
    return 4;
}

// One field of a class. inLayout decides where its values go: into the fixed block each collection
// of the class has, at offset, or into an entry of their own. max is the capacity of an array in
// the layout.
struct FieldDef {
    std::string name, type;
    bool array = false, inLayout = false, hidden = false, isStatic = false;
    uint32_t offset = 0, max = 0;
};

// layout is the byte size of the block that holds the in-layout fields of each collection; 0 means
// the class has no such block.
struct ClassDef {
    std::string name;
    uint32_t layout = 0, reserve = 0;
    std::vector<FieldDef> fields;
};

// One value line of a collection, still as text. The words stay unparsed until Build, where the
// type of the field is looked up and decides how many of them an element takes.
struct Value {
    std::string field;
    std::vector<std::string> words;
};

// layoutOffset is filled in when Build reaches the collection, and is read again when a later
// collection names this one as its parent.
struct CollectionDef {
    std::string cls, name, parent;
    std::vector<Value> values;
    uint32_t layoutOffset = 0; // in the data
};

// A pointer to be set at load time. Dependency 0 is the ".vlt" image and 1 the ".bin" data, the
// order in which Build lists the names. Pointers held in dat are kept apart, in Build's datFixups.
struct Fixup {
    uint32_t target; // dependency holding the word
    uint32_t at;     // offset of the word in it
    uint32_t dep;    // dependency pointed into
    uint32_t offset; // offset pointed at
};

// Holds the state of one vault from text to images. Parse must come before Build, and an instance
// serves for one vault, since Build appends to dat, bin, the pools and fixups without clearing
// them. The initial values of name, version and database apply when the description has no such
// statement.
class Writer {
public:
    std::string name = "vault";
    uint64_t version = 1;
    bool database = true;
    std::vector<std::string> depends;
    std::vector<TypeDef> types;
    std::vector<ClassDef> classes;
    std::vector<CollectionDef> collections;
    std::vector<uint8_t> dat, bin; // DatN payload and the .bin data
    std::vector<Fixup> fixups;
    std::string error;
    int line = 0;
    const VaultExtraValues *extra = nullptr;

    // Returns false so that callers can write "return Fail(...)". The line number is that of the
    // last line Parse has read; while Build runs it stays at the end of the description.
    bool Fail(const std::string &what) {
        error = "line " + std::to_string(line) + ": " + what;
        return false;
    }

    // A linear search in which the first declaration of a name wins. The pointer leads into the
    // vector, so it must not be kept across a push_back to it; the same goes for Class and
    // Collection.
    const TypeDef *Type(const std::string &n) const {
        for (const TypeDef &t : types)
            if (t.name == n)
                return &t;
        return nullptr;
    }
    ClassDef *Class(const std::string &n) {
        for (ClassDef &c : classes)
            if (c.name == n)
                return &c;
        return nullptr;
    }
    CollectionDef *Collection(const std::string &cls, const std::string &n) {
        for (CollectionDef &c : collections)
            if (c.cls == cls && c.name == n)
                return &c;
        return nullptr;
    }

    // Pads with zero bytes to a multiple of a and returns the new size, which is the offset of
    // whatever is appended next. A size of 20 aligned to 16 gives 32.
    static uint32_t Align(std::vector<uint8_t> &v, uint32_t a) {
        while (v.size() % a)
            v.push_back(0);
        return static_cast<uint32_t>(v.size());
    }
    // Appends n bytes and returns the offset at which they begin, not the new size.
    static uint32_t Put(std::vector<uint8_t> &v, const void *p, size_t n) {
        uint32_t at = static_cast<uint32_t>(v.size());
        v.insert(v.end(), static_cast<const uint8_t *>(p), static_cast<const uint8_t *>(p) + n);
        return at;
    }
    static uint32_t PutU32(std::vector<uint8_t> &v, uint32_t x) { return Put(v, &x, 4); }
    static void SetU32(std::vector<uint8_t> &v, uint32_t at, uint32_t x) { std::memcpy(&v[at], &x, 4); }
    // Texts go to a pool placed after everything else, so that values and
    // array elements stay contiguous; their offsets carry kStringMark until then.
    static constexpr uint32_t kStringMark = 0x80000000u;
    std::vector<uint8_t> strings;
    // Returns a marked offset into the text pool: if the pool holds 5 bytes, the result is
    // 0x80000005. Each call adds a new copy, so equal texts are stored more than once.
    uint32_t PutString(const std::string &s) {
        uint32_t at = static_cast<uint32_t>(strings.size());
        strings.insert(strings.end(), s.begin(), s.end());
        strings.push_back(0);
        return at | kStringMark;
    }
    // The arrays of curves go to a pool of their own in front of the texts.
    static constexpr uint32_t kFloatMark = 0x40000000u;
    std::vector<uint8_t> floats;
    uint32_t PutFloats(const std::vector<float> &v) {
        uint32_t at = static_cast<uint32_t>(floats.size());
        Put(floats, v.data(), v.size() * sizeof(float));
        return at | kFloatMark;
    }

    // Bytes of blobs share the curves' pool, each on a 16-byte boundary.
    uint32_t PutBlob(const std::vector<uint8_t> &bytes) {
        // The pool itself is placed on a 16-byte boundary of bin, so padding relative to the start
        // of the pool is enough to align the blob there as well.
        while (floats.size() % 16)
            floats.push_back(0);
        uint32_t at = static_cast<uint32_t>(floats.size());
        Put(floats, bytes.data(), bytes.size());
        return at | kFloatMark;
    }

    // A blob's bytes as hexadecimal digits ("-" for none): its size, then a
    // pointer to them.
    bool EncodeBlob(const std::string &hex, uint8_t *dst, uint32_t target, uint32_t at) {
        std::vector<uint8_t> bytes;
        if (hex != "-") {
            if (hex.size() % 2 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return Fail("a blob takes an even number of hexadecimal digits");
            for (size_t k = 0; k < hex.size(); k += 2)
                bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(k, 2), nullptr, 16)));
        }
        const uint32_t size = static_cast<uint32_t>(bytes.size());
        std::memcpy(dst, &size, 4);
        // The pointer word stays null for an empty blob, as no fix-up is made for it. For "0A0BFF"
        // the size is 3 and the fix-up goes to at + 4.
        std::memset(dst + 4, 0, 4);
        if (size)
            fixups.push_back({target, at + 4, 1, PutBlob(bytes)});
        return true;
    }

    // <n> then n references (<class> <collection> each): a pointer to them,
    // placed in the curves' pool, then n.
    bool EncodeRefs(const std::vector<std::string> &w, size_t &i, uint8_t *dst, uint32_t target,
                    uint32_t at) {
        // i is shared with the caller and moves past the count and the names, so that the next
        // field of the record starts at the right word.
        const unsigned long n = std::stoul(w[i++]);
        // Testing n before the sum keeps 2 * n small, so a huge count cannot wrap around and pass
        // the second test.
        if (n > 0xFFFF || i + 2 * n > w.size())
            return Fail("a reference list needs its count and a class and collection for each");
        std::vector<uint32_t> refs;
        for (unsigned long k = 0; k < n; ++k, i += 2) {
            // Each element has the form of a single "ref": class key, collection key and a zero
            // word, 12 bytes in all. Two references therefore add 24 bytes to the pool.
            refs.push_back(CollectionKey(w[i]));
            refs.push_back(CollectionKey(w[i + 1]));
            refs.push_back(0);
        }
        const uint32_t count = static_cast<uint32_t>(n);
        std::memset(dst, 0, 4);
        std::memcpy(dst + 4, &count, 4);
        if (n) {
            uint32_t pos = static_cast<uint32_t>(floats.size());
            Put(floats, refs.data(), refs.size() * 4);
            fixups.push_back({target, at, 1, pos | kFloatMark});
        }
        return true;
    }

    // <n> then n 32-bit words: a pointer to them (null for none), placed in
    // the curves' pool; the record keeps the count elsewhere.
    bool EncodeWords(const std::vector<std::string> &w, size_t &i, uint8_t *dst, uint32_t target,
                     uint32_t at) {
        const unsigned long n = std::stoul(w[i++]);
        // The count must fit in one byte. It is not stored here, so the description has to give it
        // again in the field of the record that holds it.
        if (n > 0xFF || i + n > w.size())
            return Fail("a word list needs its count and that many words");
        std::vector<uint32_t> words;
        // A word is a number or a collection's name (its key).
        for (unsigned long k = 0; k < n; ++k, ++i)
            words.push_back(std::isdigit(static_cast<unsigned char>(w[i][0]))
                                ? static_cast<uint32_t>(std::stoull(w[i], nullptr, 0))
                                : CollectionKey(w[i]));
        std::memset(dst, 0, 4);
        if (n) {
            // Blobs in the same pool can end on any byte, so the words are brought back to a
            // 4-byte boundary first.
            while (floats.size() % 4)
                floats.push_back(0);
            uint32_t pos = static_cast<uint32_t>(floats.size());
            Put(floats, words.data(), words.size() * 4);
            fixups.push_back({target, at, 1, pos | kFloatMark});
        }
        return true;
    }

    // <xMin> <xMax> <yMin> <yMax> <n> <n X> <n Y> then <n Y2> or "natural",
    // which makes the second derivatives of the natural spline.
    bool EncodeCurve(const std::vector<std::string> &w, size_t &i, uint8_t *dst, uint32_t target,
                     uint32_t at) {
        if (i + 5 > w.size())
            return Fail("a curve needs its four ranges and a knot count");
        // Clearing all 44 bytes gives the null pointers of a curve without knots and the clear
        // ownership flag in the last four bytes, which nothing below writes.
        std::memset(dst, 0, kCurveBytes);
        for (int r = 0; r < 4; ++r) {
            float f = std::stof(w[i++]);
            std::memcpy(dst + 4 * r, &f, 4);
        }
        const unsigned long n = std::stoul(w[i++]);
        // This covers the X and Y values only; the second derivatives are checked further down,
        // since "natural" stands for all of them in one word. A two-knot curve "0 1 0 10 2 0 1 0
        // 10 natural" takes ten words.
        if (n > 0xFFFF || i + 2 * n > w.size())
            return Fail("a curve's knots are missing");
        std::vector<float> arrays[3];
        for (int a = 0; a < 2; ++a)
            for (unsigned long k = 0; k < n; ++k)
                arrays[a].push_back(std::stof(w[i++]));
        if (i < w.size() && w[i] == "natural") {
            ++i;
            // The array gets its n elements before the call, because spline writes its results
            // through the bare pointer.
            arrays[2].resize(n);
            if (n)
                Math::spline(arrays[0].data(), arrays[1].data(), static_cast<int>(n), 1e30f, 1e30f,
                             arrays[2].data());
        } else {
            if (i + n > w.size())
                return Fail("a curve needs its second derivatives or \"natural\"");
            for (unsigned long k = 0; k < n; ++k)
                arrays[2].push_back(std::stof(w[i++]));
        }
        for (uint32_t a = 0; a < 3; ++a) {
            // Three pairs of pointer and length follow the 16 bytes of ranges, so the pointers are
            // at 16, 24 and 32 and the lengths at 20, 28 and 36.
            const uint32_t field = 16 + 8 * a;
            const uint32_t count = static_cast<uint32_t>(n);
            std::memcpy(dst + field + 4, &count, 4);
            if (n)
                fixups.push_back({target, at + field, 1, PutFloats(arrays[a])});
        }
        return true;
    }

    // Reads the description one statement per line. Order matters: a type must precede the fields
    // that use it, a field belongs to the latest class, a class must precede its collections, and
    // a value belongs to the latest collection. Field names and the contents of values are not
    // examined until Build.
    bool Parse(const std::string &text) {
        std::istringstream in(text);
        std::string l;
        while (std::getline(in, l)) {
            ++line;
            // A "#" cuts the line wherever it stands, even inside a value. The rest is split at
            // white space, so one word of a text value cannot contain a blank.
            size_t hash = l.find('#');
            if (hash != std::string::npos)
                l.resize(hash);
            std::istringstream ss(l);
            std::vector<std::string> w;
            for (std::string x; ss >> x;)
                w.push_back(x);
            if (w.empty())
                continue;
            const std::string &k = w[0];
            // Statements are told apart by their first word together with the number of words. A
            // line that fits none of them falls through to the last branch and is taken as a
            // value.
            if (k == "vault" && w.size() == 2) {
                name = w[1];
            } else if (k == "version" && w.size() == 2) {
                version = std::stoull(w[1], nullptr, 0);
            } else if (k == "database" && w.size() == 2) {
                database = w[1] == "yes";
            } else if (k == "depends" && w.size() == 2) {
                depends.push_back(w[1]);
            } else if (k == "type" && w.size() >= 3) {
                TypeDef t{w[1], static_cast<uint32_t>(std::stoul(w[2], nullptr, 0)), {}};
                uint32_t bytes = 0;
                for (size_t i = 3; i < w.size(); ++i) {
                    static const char *kinds[] = {"f32",  "u32",  "i32",       "u16",  "u8",
                                                  "hash", "text", "stringkey", "ref",  "curve",
                                                  "blob", "refs", "namehash",  "words"};
                    if (std::find(std::begin(kinds), std::end(kinds), w[i]) == std::end(kinds))
                        return Fail("unknown field kind " + w[i]);
                    t.fields.push_back(w[i]);
                    bytes += KindSize(w[i]);
                }
                // A record may be larger than its fields, in which case the bytes after them stay
                // zero, but never smaller, since Encode writes the fields into a buffer of exactly
                // t.size bytes.
                if (bytes > t.size)
                    return Fail("fields of " + t.name + " exceed its size");
                types.push_back(t);
            } else if (k == "class" && w.size() >= 2) {
                ClassDef c;
                c.name = w[1];
                for (size_t i = 2; i + 1 < w.size(); i += 2) {
                    if (w[i] == "layout")
                        c.layout = static_cast<uint32_t>(std::stoul(w[i + 1], nullptr, 0));
                    else if (w[i] == "reserve")
                        c.reserve = static_cast<uint32_t>(std::stoul(w[i + 1], nullptr, 0));
                    else
                        return Fail("unknown class option " + w[i]);
                }
                classes.push_back(c);
            } else if (k == "field" && w.size() >= 3) {
                if (classes.empty())
                    return Fail("field before any class");
                FieldDef f;
                f.name = w[1];
                f.type = w[2];
                // Build dereferences Type(f.type) without a test and relies on this check. The
                // class check for collections below does the same for Class(c.cls).
                if (!Type(f.type))
                    return Fail("unknown type " + f.type);
                for (size_t i = 3; i < w.size(); ++i) {
                    if (w[i] == "array")
                        f.array = true;
                    else if (w[i] == "hidden")
                        f.hidden = true;
                    else if (w[i] == "static")
                        f.isStatic = true;
                    else if ((w[i] == "layout" || w[i] == "max") && i + 1 < w.size()) {
                        uint32_t v = static_cast<uint32_t>(std::stoul(w[i + 1], nullptr, 0));
                        if (w[i] == "layout") {
                            // "layout" both gives the offset and moves the field into the layout
                            // block. The flag is needed because 0 is a valid offset.
                            f.inLayout = true;
                            f.offset = v;
                        } else {
                            f.max = v;
                        }
                        // Skips the number just read, so that the loop does not take it for an
                        // option.
                        ++i;
                    } else
                        return Fail("unknown field option " + w[i]);
                }
                classes.back().fields.push_back(f);
            } else if (k == "collection" && (w.size() == 3 || (w.size() == 5 && w[3] == "parent"))) {
                if (!Class(w[1]))
                    return Fail("unknown class " + w[1]);
                CollectionDef c;
                c.cls = w[1];
                c.name = w[2];
                if (w.size() == 5)
                    c.parent = w[4];
                // Extra values are looked up as "<class> <collection>", spelled as in the
                // description. They are added before the collection's own lines are read, so for a
                // layout field the value written in the description is encoded later and replaces
                // the extra one.
                if (extra) {
                    auto it = extra->find(c.cls + " " + c.name);
                    if (it != extra->end())
                        for (const std::vector<std::string> &words : it->second) {
                            // The first word is the field's name, so a list without words could
                            // not be split into name and value below.
                            if (words.empty())
                                return Fail("an empty value given for " + c.name);
                            c.values.push_back({words[0], {words.begin() + 1, words.end()}});
                        }
                }
                collections.push_back(c);
            } else {
                // Before the first collection there is nothing a value could belong to, so an
                // unmatched line is an error there. After it, a misspelled statement shows up in
                // Build as an unknown field.
                if (collections.empty())
                    return Fail("unknown statement " + k);
                Value v;
                v.field = k;
                v.words.assign(w.begin() + 1, w.end());
                collections.back().values.push_back(v);
            }
        }
        return true;
    }

    const FieldDef *Field(const ClassDef &c, const std::string &n) const {
        for (const FieldDef &f : c.fields)
            if (f.name == n)
                return &f;
        return nullptr;
    }

    // Encodes the words of one element of type t at dst (t.size bytes);
    // a text element leaves a fix-up to write at (target, at).
    // Encodes one value into the data at `at` (its text leaves fix-ups there).
    bool EncodeAt(const TypeDef &t, const std::vector<std::string> &w, size_t &i, uint32_t at) {
        // The zeroed buffer is copied over as a whole, so bytes of the type that no field covers
        // become zero instead of keeping what a parent's layout left there, and bin is unchanged
        // when encoding fails. The caller must already have grown bin to at + t.size.
        std::vector<uint8_t> tmp(t.size);
        if (!Encode(t, w, i, tmp.data(), 1, at))
            return false;
        std::memcpy(&bin[at], tmp.data(), t.size);
        return true;
    }

    // Encodes one element of type t into dst and moves i past the words it used. dst may be a
    // temporary buffer; target and at say where the bytes will finally lie and are used only for
    // fix-ups. At least one word is consumed on success, which is what ends the loops over array
    // elements.
    bool Encode(const TypeDef &t, const std::vector<std::string> &w, size_t &i, uint8_t *dst, uint32_t target,
                uint32_t at) {
        if (i >= w.size())
            return Fail("missing value");
        if (!t.fields.empty()) {
            // A record: one or more words per field, fields packed in order.
            uint32_t off = 0;
            // Fields follow each other without padding: kinds u8, u16 and u32 land at 0, 1 and 3.
            // A record that needs alignment must declare its filler as fields.
            for (const std::string &k : t.fields) {
                if (i >= w.size())
                    return Fail("missing value for a field of " + t.name);
                if (k == "ref") {
                    TypeDef r{"Attrib::RefSpec", 12, {}};
                    if (!Encode(r, w, i, dst + off, target, at + off))
                        return false;
                } else if (k == "curve") {
                    if (!EncodeCurve(w, i, dst + off, target, at + off))
                        return false;
                } else if (k == "text" || k == "stringkey") {
                    uint32_t textAt = off;
                    if (k == "stringkey") {
                        // The word is hashed here but consumed only by the PutString call below,
                        // because the same word gives both the hash and the text. The pointer
                        // follows the hash, at off + 4.
                        uint32_t h = Attrib::StringToKey(w[i].c_str());
                        std::memcpy(dst + off, &h, 4);
                        textAt += 4;
                    }
                    fixups.push_back({target, at + textAt, 1, PutString(w[i++])});
                } else if (k == "f32") {
                    float f = std::stof(w[i++]);
                    std::memcpy(dst + off, &f, 4);
                } else if (k == "namehash") {
                    // A renderer name (a texture, a model) by its string hash.
                    uint32_t h = bStringHash(w[i++].c_str());
                    std::memcpy(dst + off, &h, 4);
                } else if (k == "hash") {
                    uint32_t h = CollectionKey(w[i++]);
                    std::memcpy(dst + off, &h, 4);
                } else if (k == "blob") {
                    if (!EncodeBlob(w[i++], dst + off, target, at + off))
                        return false;
                } else if (k == "refs") {
                    if (!EncodeRefs(w, i, dst + off, target, at + off))
                        return false;
                } else if (k == "words") {
                    if (!EncodeWords(w, i, dst + off, target, at + off))
                        return false;
                } else {
                    // Parsing as signed lets one path serve signed and unsigned kinds. Only the
                    // leading bytes of the number are copied, so -1 in a u8 becomes 0xFF and in a
                    // u16 0xFFFF.
                    uint64_t v = static_cast<uint64_t>(std::stoll(w[i++], nullptr, 0));
                    std::memcpy(dst + off, &v, KindSize(k));
                }
                off += KindSize(k);
            }
            return true;
        }
        if (t.name == "Attrib::RefSpec") {
            if (i + 1 >= w.size())
                return Fail("a reference needs a class and a collection");
            // Both names go through CollectionKey, so either may be written as a 0x key. The third
            // word is left zero.
            uint32_t r[3] = {CollectionKey(w[i]), CollectionKey(w[i + 1]), 0};
            std::memcpy(dst, r, 12);
            i += 2;
            return true;
        }
        if (t.name == "char*") {
            fixups.push_back({target, at, 1, PutString(w[i++])});
            return true;
        }
        const std::string &s = w[i++];
        if (t.name == "float") {
            float f = std::stof(s);
            std::memcpy(dst, &f, 4);
            return true;
        }
        uint64_t v = static_cast<uint64_t>(std::stoll(s, nullptr, 0));
        // At most the eight bytes of v are copied; for a larger type the remainder keeps the zeros
        // of EncodeAt's buffer.
        std::memcpy(dst, &v, std::min<uint32_t>(t.size, 8));
        return true;
    }

    // Writes an array block of its own to the end of bin, header first, and returns its offset. ok
    // is changed only on failure, so the caller has to set it to true beforehand.
    uint32_t WriteArray(const TypeDef &t, const std::vector<std::string> &w, uint32_t capacity, bool &ok) {
        // The header takes 8 bytes, or 16 for elements of 16 bytes and more, so that these start
        // on a 16-byte boundary too. With 4-byte elements and a block at 0x40, the elements lie at
        // 0x48, 0x4C and 0x50.
        uint32_t header = t.size > 15 ? 16 : 8;
        Align(bin, 16);
        uint32_t at = static_cast<uint32_t>(bin.size());
        std::vector<std::vector<uint8_t>> elems;
        size_t i = 0;
        uint32_t count = 0;
        bin.resize(at + header);
        while (i < w.size()) {
            uint32_t e = static_cast<uint32_t>(bin.size());
            // bin grows by one element at a time because the number of elements is not known from
            // the number of words: a reference uses two, a record as many as its fields need.
            bin.resize(e + t.size);
            if (!EncodeAt(t, w, i, e)) {
                ok = false;
                return 0;
            }
            ++count;
        }
        if (capacity < count)
            capacity = count;
        bin.resize(at + header + t.size * capacity);
        Attrib::Array a;
        a.mAlloc = static_cast<uint16_t>(capacity);
        a.mCount = static_cast<uint16_t>(count);
        a.mSize = static_cast<uint16_t>(t.size);
        // The 0x8000 bit goes with the 16-byte header, so its condition must stay the same as the
        // one that chose the header size.
        a.mEncodedTypePad = t.size > 15 ? 0x8000 : 0;
        std::memcpy(&bin[at], &a, sizeof(a));
        return at;
    }

    // Encodes everything into dat and bin, appends the pools, resolves the marked offsets and only
    // then assembles the chunks. Each failure returns before out is first touched, so a failed
    // call leaves it as it was.
    bool Build(VaultImages &out) {
        std::vector<Attrib::ExportEntry> exports;
        // Call this right after the last byte of a record, since the record's size is taken as
        // everything from offset to the end of dat. The stored offset is relative to dat until the
        // ExpN chunk is written.
        auto addExport = [&](uint32_t id, uint32_t type, uint32_t offset) {
            Align(dat, 4);
            exports.push_back({id, type, static_cast<uint32_t>(dat.size()) - offset, offset});
        };
        // Offsets in dat are made image offsets once the chunks before DatN are known.
        std::vector<std::pair<uint32_t, uint32_t>> datFixups; // (dat offset of word, bin offset)
        if (database) {
            std::string names;
            for (const TypeDef &t : types)
                names += t.name + '\0';
            // The names lie one after another, each ended by a zero byte, in the same order as the
            // type sizes that follow the record in dat, so the two lists must be built from the
            // same loop order.
            uint32_t namesAt = static_cast<uint32_t>(bin.size());
            bin.insert(bin.end(), names.begin(), names.end());
            Align(dat, 4);
            uint32_t at = static_cast<uint32_t>(dat.size());
            PutU32(dat, static_cast<uint32_t>(classes.size()));
            PutU32(dat, 1368);
            PutU32(dat, static_cast<uint32_t>(types.size()));
            // Placeholder for the pointer to the type names; it is the fourth word, hence the
            // fix-up at at + 12.
            PutU32(dat, 0);
            datFixups.push_back({at + 12, namesAt});
            for (const TypeDef &t : types)
                PutU32(dat, t.size);
            addExport(Attrib::StringToKey(name.c_str()), Attrib::kDatabaseLoadDataType, at);
        }
        for (ClassDef &c : classes) {
            std::vector<Attrib::Definition> defs;
            uint32_t layoutNodes = 0;
            for (const FieldDef &f : c.fields) {
                Attrib::Definition d{};
                d.mKey = CollectionKey(f.name);
                d.mType = Attrib::StringToKey(f.type.c_str());
                d.mOffset = static_cast<uint16_t>(f.offset);
                d.mSize = static_cast<uint16_t>(Type(f.type)->size);
                d.mMaxCount = static_cast<uint16_t>(f.max);
                d.mFlags = (f.array ? Attrib::Definition::kArray : 0) |
                           (f.inLayout ? Attrib::Definition::kInLayout : 0) |
                           (f.hidden ? Attrib::Definition::kIsNotSearchable : 0) |
                           (f.isStatic ? Attrib::Definition::kIsStatic : 0);
                d.mAlignment = 4;
                // Hidden fields keep their place in the layout but are not counted.
                if (f.inLayout && !f.hidden)
                    ++layoutNodes;
                defs.push_back(d);
            }
            // Definitions are stored in ascending key order, whatever order the description lists
            // the fields in. This does not move any data, because each definition carries its own
            // layout offset.
            std::sort(defs.begin(), defs.end(), [](const Attrib::Definition &a, const Attrib::Definition &b) {
                return a.mKey < b.mKey;
            });
            uint32_t defsAt = Align(bin, 16);
            Put(bin, defs.data(), defs.size() * sizeof(Attrib::Definition));
            Align(dat, 4);
            uint32_t at = static_cast<uint32_t>(dat.size());
            Attrib::ClassLoadData ld{};
            ld.mClass = CollectionKey(c.name);
            ld.mCollectionReserve = c.reserve;
            ld.mNumDefinitions = static_cast<uint32_t>(defs.size());
            ld.mLayoutSize = c.layout;
            ld.mLayoutCount = static_cast<uint16_t>(layoutNodes);
            Put(dat, &ld, sizeof(ld));
            // A class without fields keeps the null pointer from the zeroed record.
            if (!defs.empty())
                datFixups.push_back({at + 12, defsAt});
            addExport(ld.mClass, Attrib::kClassLoadDataType, at);
        }
        for (CollectionDef &c : collections) {
            ClassDef &cls = *Class(c.cls);
            // The layout block starts as the parent's.
            Align(bin, 16);
            c.layoutOffset = static_cast<uint32_t>(bin.size());
            // Looks for a parent of the same class in this vault. It must stand earlier in the
            // description, because its layoutOffset is set, and its values are encoded, only when
            // this loop reaches it.
            const CollectionDef *parent = c.parent.empty() ? nullptr : Collection(c.cls, c.parent);
            // A parent of another vault only gives its key.
            if (parent && cls.layout)
                bin.insert(bin.end(), bin.begin() + parent->layoutOffset,
                           bin.begin() + parent->layoutOffset + cls.layout);
            else
                bin.resize(bin.size() + cls.layout);
            // Without a parent here, the arrays in the layout start empty, with the full capacity
            // and a count of 0. With one, their headers have come along in the copied block.
            if (!parent)
                for (const FieldDef &f : cls.fields)
                    if (f.inLayout && f.array) {
                        const TypeDef &t = *Type(f.type);
                        Attrib::Array a{static_cast<uint16_t>(f.max), 0, static_cast<uint16_t>(t.size),
                                        static_cast<uint16_t>(t.size > 15 ? 0x8000 : 0)};
                        std::memcpy(&bin[c.layoutOffset + f.offset], &a, sizeof(a));
                    }
            if (parent) {
                // Text pointers copied with the parent's layout need their own fix-ups.
                std::vector<Fixup> copied;
                // Fix-ups inside the parent's block are repeated at the same distance in this one:
                // with blocks at 0x100 and 0x200, one at 0x110 gives another at 0x210. They are
                // collected aside because growing fixups would invalidate the loop over it. Those
                // the parent got from its own parent are in the list already, so longer chains
                // work too.
                for (const Fixup &x : fixups)
                    if (x.target == 1 && x.at >= parent->layoutOffset &&
                        x.at < parent->layoutOffset + cls.layout)
                        copied.push_back({1, x.at - parent->layoutOffset + c.layoutOffset, x.dep, x.offset});
                fixups.insert(fixups.end(), copied.begin(), copied.end());
            }
            std::vector<uint32_t> typeKeys;
            std::vector<Attrib::AttribEntry> entries;
            std::vector<std::pair<size_t, uint32_t>> entryPtr;  // (entry index, bin offset)
            std::vector<std::pair<size_t, uint32_t>> entryText; // (entry index, bin offset of text)
            for (const Value &v : c.values) {
                const FieldDef *f = Field(cls, v.field);
                if (!f)
                    return Fail("collection " + c.name + ": class " + c.cls + " has no field " + v.field);
                const TypeDef &t = *Type(f->type);
                // Layout values are written straight into the block and make no entry, which is
                // why this branch ends with continue.
                if (f->inLayout) {
                    if (f->array) {
                        uint32_t header = t.size > 15 ? 16 : 8;
                        size_t i = 0;
                        uint32_t n = 0;
                        while (i < v.words.size()) {
                            if (n >= f->max)
                                return Fail("too many values for " + f->name);
                            // For a field at 0x10 with 4-byte elements, element 2 goes to
                            // layoutOffset + 0x10 + 8 + 8. The header size must follow the rule
                            // used in WriteArray.
                            uint32_t at = c.layoutOffset + f->offset + header + n * t.size;
                            if (!EncodeAt(t, v.words, i, at))
                                return false;
                            ++n;
                        }
                        uint16_t count = static_cast<uint16_t>(n);
                        // Only the count, the second 16-bit word of the header, is replaced;
                        // capacity and element size stay. The new count also replaces one
                        // inherited from a parent.
                        std::memcpy(&bin[c.layoutOffset + f->offset + 2], &count, 2);
                    } else {
                        size_t i = 0;
                        uint32_t at = c.layoutOffset + f->offset;
                        if (!EncodeAt(t, v.words, i, at))
                            return false;
                    }
                    continue;
                }
                uint32_t typeKey = Attrib::StringToKey(f->type.c_str());
                auto it = std::find(typeKeys.begin(), typeKeys.end(), typeKey);
                // For a type not seen before, this is the index its key is about to get. It is
                // computed before push_back, which may invalidate the iterator.
                uint16_t typeIndex = static_cast<uint16_t>(it - typeKeys.begin());
                if (it == typeKeys.end())
                    typeKeys.push_back(typeKey);
                Attrib::AttribEntry e{CollectionKey(f->name), 0, typeIndex, 0, 0};
                if (f->array) {
                    bool ok = true;
                    // A capacity of 0 makes the array exactly as large as the number of its
                    // values.
                    uint32_t at = WriteArray(t, v.words, 0, ok);
                    if (!ok)
                        return false;
                    e.mNodeFlags = Attrib::Node::kArray;
                    // The index of the entry is noted instead of an address, since the place of
                    // the entry table in dat depends on how many type keys come before it.
                    entryPtr.push_back({entries.size(), at});
                } else if (t.size <= 4 && t.name != "char*" &&
                           (t.fields.empty() || (t.fields.size() == 1 && KindSize(t.fields[0]) == t.size &&
                                                 t.fields[0] != "text" && t.fields[0] != "blob"))) {
                    // Values of up to four bytes are kept in the entry's data word itself. A u8 of
                    // 5 sets the first byte and leaves the other three zero. A record that
                    // consists of one text goes to the last branch instead, where its pointer gets
                    // a place in bin.
                    size_t i = 0;
                    uint8_t buf[8] = {};
                    if (!Encode(t, v.words, i, buf, 1, 0))
                        return false;
                    std::memcpy(&e.mData, buf, 4);
                    e.mNodeFlags = Attrib::Node::kByValue;
                } else if (t.name == "char*") {
                    e.mNodeFlags = Attrib::Node::kByValue;
                    // The entry's word becomes the pointer to the text, without a block between
                    // them. A value line without words gives an empty text.
                    entryText.push_back({entries.size(), PutString(v.words.empty() ? "" : v.words[0])});
                } else {
                    // Whatever is too large for the entry gets a block of its own on a 16-byte
                    // boundary, and the entry points to it.
                    Align(bin, 16);
                    uint32_t at = static_cast<uint32_t>(bin.size());
                    bin.resize(at + t.size);
                    size_t i = 0;
                    if (!EncodeAt(t, v.words, i, at))
                        return false;
                    entryPtr.push_back({entries.size(), at});
                }
                entries.push_back(e);
            }
            Align(dat, 4);
            uint32_t at = static_cast<uint32_t>(dat.size());
            Attrib::CollectionLoadData ld{};
            ld.mKey = CollectionKey(c.name);
            ld.mClass = CollectionKey(c.cls);
            ld.mParent = c.parent.empty() ? 0 : CollectionKey(c.parent);
            ld.mTableReserve = static_cast<uint32_t>(entries.size());
            ld.mNumEntries = static_cast<uint32_t>(entries.size());
            ld.mNumTypes = static_cast<uint16_t>(typeKeys.size());
            ld.mTypesLen = static_cast<uint16_t>(typeKeys.size());
            Put(dat, &ld, sizeof(ld));
            // The layout pointer is at byte 28 of the record and stays null for a class without a
            // layout block.
            if (cls.layout)
                datFixups.push_back({at + 28, c.layoutOffset});
            // The type keys come directly after the record and the entries directly after the
            // keys; the type index in each entry counts within this list.
            for (uint32_t k : typeKeys)
                PutU32(dat, k);
            uint32_t entriesAt = static_cast<uint32_t>(dat.size());
            Put(dat, entries.data(), entries.size() * sizeof(Attrib::AttribEntry));
            // An entry is 12 bytes with its data word at 4, so the word of entry 2 is at entriesAt
            // + 28.
            for (auto &p : entryPtr)
                datFixups.push_back({entriesAt + static_cast<uint32_t>(p.first) * 12 + 4, p.second});
            for (auto &p : entryText)
                datFixups.push_back({entriesAt + static_cast<uint32_t>(p.first) * 12 + 4, p.second});
            addExport(ld.mKey, Attrib::kCollectionLoadDataType, at);
        }

        // From here on nothing more may be added to the pools, as their bases are being fixed. The
        // curve pool needs the 16-byte boundary for the alignment of its blobs.
        Align(bin, 16);
        uint32_t floatBase = static_cast<uint32_t>(bin.size());
        bin.insert(bin.end(), floats.begin(), floats.end());
        Align(bin, 4);
        uint32_t stringBase = static_cast<uint32_t>(bin.size());
        bin.insert(bin.end(), strings.begin(), strings.end());
        // Real offsets must stay below both mark bits, or place could not tell them from pool
        // offsets.
        if (bin.size() >= kFloatMark)
            return Fail("the vault's data is too large");
        // Turns a marked offset into a bin offset and leaves others alone: with floatBase 0x400,
        // 0x40000010 becomes 0x410. It must be applied once to each fix-up, after all copies for
        // child collections have been made, since those copies still carry the marks.
        auto place = [&](uint32_t off) {
            if (off & kStringMark)
                return stringBase + (off & ~kStringMark);
            return off & kFloatMark ? floatBase + (off & ~kFloatMark) : off;
        };
        for (auto &f : datFixups)
            f.second = place(f.second);
        for (Fixup &f : fixups)
            f.offset = place(f.offset);

        // Lay out the image: Vers, DepN, DatN, ExpN, PtrN.
        std::vector<uint8_t> &v = out.mVault;
        v.clear();
        // Appends a chunk whose size word includes the 8 bytes of its header, and returns the
        // offset of the payload in the image. The 8-byte version gives a chunk size of 16.
        auto chunk = [&](uint32_t type, const std::vector<uint8_t> &payload) {
            uint32_t at = static_cast<uint32_t>(v.size());
            PutU32(v, type);
            PutU32(v, static_cast<uint32_t>(payload.size() + 8));
            Put(v, payload.data(), payload.size());
            return at + 8;
        };
        std::vector<uint8_t> p;
        Put(p, &version, 8);
        chunk(Attrib::kChunkVers, p);
        p.clear();
        out.mVaultName = name + ".vlt";
        out.mBinName = name + ".bin";
        // The vault's own two files come first, which fixes the indices 0 and 1 used in all
        // fix-ups. Other dependencies follow from index 2.
        std::vector<std::string> depNames = {out.mVaultName, out.mBinName};
        depNames.insert(depNames.end(), depends.begin(), depends.end());
        PutU32(p, static_cast<uint32_t>(depNames.size()));
        for (const std::string &n : depNames)
            PutU32(p, Attrib::StringToAssetID(n.c_str()));
        for (const std::string &n : depNames) {
            p.insert(p.end(), n.begin(), n.end());
            p.push_back(0);
        }
        // The names can end on any byte; the padding keeps the next chunk, and with it the words
        // of dat, on 4-byte boundaries of the image.
        while (p.size() % 4)
            p.push_back(0);
        chunk(Attrib::kChunkDepN, p);
        Align(dat, 4);
        uint32_t datAt = chunk(Attrib::kChunkDatN, dat);
        p.clear();
        PutU32(p, static_cast<uint32_t>(exports.size()));
        // Takes each entry by copy and shifts its offset by the place of the DatN payload, known
        // only now that the chunks before it are written.
        for (Attrib::ExportEntry e : exports) {
            e.mDataOffset += datAt;
            Put(p, &e, sizeof(e));
        }
        chunk(Attrib::kChunkExpN, p);
        p.clear();
        // One record of the pointer list. For PtrSetFixupTarget the index names the dependency
        // whose words the following records patch; for PtrDepRelative it names the one pointed
        // into.
        auto ref = [&](uint32_t fixupOffset, uint16_t type, uint16_t index, uint32_t offset) {
            Attrib::PtrRef r{};
            r.mFixupOffset = fixupOffset;
            r.mPtrType = type;
            r.mIndex = index;
            r.mOffset = offset;
            Put(p, &r, sizeof(r));
        };
        if (!datFixups.empty()) {
            ref(0, Attrib::PtrSetFixupTarget, 0, 0);
            // These words lie in the image itself, so datAt is added to where they are; what they
            // point at is in bin and needs no shift.
            for (auto &f : datFixups)
                ref(datAt + f.first, Attrib::PtrDepRelative, 1, f.second);
        }
        bool inBin = false;
        for (const Fixup &f : fixups) {
            // The switch to bin is written once, before the first of these records, and left out
            // when there are none. One is enough because each fix-up in this list has target 1.
            if (!inBin) {
                ref(0, Attrib::PtrSetFixupTarget, 1, 0);
                inBin = true;
            }
            ref(f.at, Attrib::PtrDepRelative, static_cast<uint16_t>(f.dep), f.offset);
        }
        ref(0, Attrib::PtrEnd, 0, 0);
        chunk(Attrib::kChunkPtrN, p);
        Align(bin, 16);
        out.mBin = bin;
        return true;
    }
};

} // namespace

bool WriteVault(const std::string &description, VaultImages &out, std::string &error,
                const VaultExtraValues *extra) {
    // A new Writer per call keeps vaults apart. Build runs only if Parse succeeds, and error is
    // assigned either way, so success leaves it empty.
    Writer w;
    w.extra = extra;
    bool ok = w.Parse(description) && w.Build(out);
    error = w.error;
    return ok;
}
