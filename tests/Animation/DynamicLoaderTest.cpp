// The bank loader: linking writer-made images in place, resolving imports
// across loaded images, constructing and destroying typed objects, the
// symbol pool, and refusing damaged images before anything of them changes.
#include "tests/Animation/AnimTestSupport.hpp"

#include "Misc/ResourceLoader.hpp"
#include "QivGL4Anim/QivGL4Internal.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace AnimTest;
using QivGL4::DynamicLoader;

namespace {

// The one type name known to the constructor pool in this file. Images name it in DefineObject,
// and the loader picks Construct and Destroy by it.
const char *const kType = "LoaderTestType";

// Construct and Destroy are registered as plain function pointers and can carry no state, so they
// report through this one log. SetUp empties it before each test, and a test that links more than
// one image must mind that all of them write here.
std::vector<std::string> &Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Logs the name and the object's first word, as in "make first 11". The word is copied out with
// memcpy because data is untyped memory, and reading it at construction shows that the object's
// bytes were already in place.
void Construct(void *data, DynamicLoader *, const char *name) {
    uint32_t word;
    std::memcpy(&word, data, 4);
    Calls().push_back(std::string("make ") + name + " " + std::to_string(word));
}

void Destroy(void *data) {
    uint32_t word;
    std::memcpy(&word, data, 4);
    Calls().push_back("end " + std::to_string(word));
}

class DynamicLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Start();
        // The constructor pool is static and outlives a single test, while SetUp runs before each
        // one. The static initializer makes the registration happen once per process.
        static const bool registered = [] {
            DynamicLoader::gConsPool.AddType(kType, Construct, Destroy);
            return true;
        }();
        (void)registered;
        Calls().clear();
    }
};

// The offset counts from the start of the image's data, as the writer's Put32 and PutPointer
// return it, not from the start of the image; kDataOffset bridges the two.
uint32_t Word(const uint8_t *image, uint32_t at) {
    uint32_t v;
    std::memcpy(&v, image + ElfObject::Writer::kDataOffset + at, 4);
    return v;
}

// An image defining `name` as a word holding `value`.
std::vector<uint8_t> Provider(const std::string &name, uint32_t value) {
    ElfObject::Writer w;
    // The filler word puts the value at data offset 4, so the symbol's address differs from that
    // of the data itself. Tests that compare against a provider have to add the same 4.
    w.Put32(0xDEAD);
    w.Define(name, w.Put32(value), 4);
    return w.Build();
}

// An image with two pointer words to an import.
std::vector<uint8_t> Importer(const std::string &name) {
    ElfObject::Writer w;
    w.Import(w.Put32(0), name);
    // The third argument is an addend: with the symbol at S, the first word links to S and this
    // one to S + 8.
    w.Import(w.Put32(0), name, 8);
    return w.Build();
}

TEST_F(DynamicLoaderTest, TypedObjectsAreLinkedFoundConstructedOnceAndDestroyedInReverse) {
    ElfObject::Writer w;
    const uint32_t first = w.Put32(11);
    // The data offsets are first 0, plain 4, second 8 and pointer 12. The untyped symbol is there
    // to be passed over when symbols are asked for by type.
    w.Define("plain", w.Put32(0));
    const uint32_t second = w.Put32(22);
    const uint32_t pointer = w.PutPointer(second);
    w.DefineObject(kType, "first", first, 4);
    w.DefineObject(kType, "second", second, 4);
    {
        Linked image(w.Build());
        ASSERT_TRUE(image.loader->IsResolved()) << image.loader->GetError();
        EXPECT_EQ(Calls(), (std::vector<std::string>{"make first 11", "make second 22"}));
        uint8_t *data = image.image.Data();
        // A linked pointer is a 32-bit arena offset, not a native address, so the expected value
        // goes through bArenaOffset.
        EXPECT_EQ(Word(data, pointer), bArenaOffset(data + ElfObject::Writer::kDataOffset + second));

        DynamicLoader::Symbol s{};
        // The index is a cursor that GetNextSymbol moves past each match. It must start at 0 and
        // be handed back unchanged: two calls find the two typed objects and the third returns
        // false.
        int index = 0;
        ASSERT_TRUE(image.loader->GetNextSymbol(kType, index, s));
        EXPECT_STREQ(s.name, "first");
        EXPECT_STREQ(s.type, kType);
        EXPECT_TRUE(s.isInternalRef);
        EXPECT_EQ(s.data, data + ElfObject::Writer::kDataOffset + first);
        ASSERT_TRUE(image.loader->GetNextSymbol(kType, index, s));
        EXPECT_STREQ(s.name, "second");
        EXPECT_FALSE(image.loader->GetNextSymbol(kType, index, s));
        const DynamicLoader::Symbol plain = image.loader->GetSymbol(w.FindSymbol("plain"));
        EXPECT_STREQ(plain.name, "plain");
        EXPECT_STREQ(plain.type, "");
        // GetCount is one past the last valid index. Asking for it gives a symbol of null pointers
        // rather than a failure.
        const DynamicLoader::Symbol outside = image.loader->GetSymbol(image.loader->GetCount());
        EXPECT_EQ(outside.name, nullptr);
        EXPECT_EQ(outside.data, nullptr);
        // Any address inside the image leads back to its loader, here one 100 bytes in.
        EXPECT_EQ(DynamicLoader::FindImageOf(data + 100), image.loader);
    }
    EXPECT_EQ(Calls(), (std::vector<std::string>{"make first 11", "make second 22", "end 22", "end 11"}));
}

TEST_F(DynamicLoaderTest, TheNewestDefinitionWinsAndImportsAreNotExportedAgain) {
    // Held by pointer so that the newer provider can be unloaded in the middle of the test while
    // the older one and the importer stay loaded.
    auto older = std::make_unique<Linked>(Provider("shared", 1));
    auto newer = std::make_unique<Linked>(Provider("shared", 2));
    Linked importer(Importer("shared"));
    ASSERT_TRUE(importer.loader->IsResolved()) << importer.loader->GetError();
    const uint32_t newerWord = bArenaOffset(newer->image.Data() + ElfObject::Writer::kDataOffset + 4);
    EXPECT_EQ(Word(importer.image.Data(), 0), newerWord);
    EXPECT_EQ(Word(importer.image.Data(), 4), newerWord + 8);
    // The importer holds a resolved entry for "shared", but a lookup through its own handle must
    // not offer it. Otherwise a later image could link to an import that merely passes through.
    EXPECT_EQ(DynamicLoader::dlsym(importer.loader->handle, "shared"), nullptr);
    const DynamicLoader::Symbol imported = importer.loader->GetSymbol(importer.loader->GetCount() - 1);
    EXPECT_FALSE(imported.isInternalRef);
    EXPECT_EQ(bArenaOffset(imported.data), newerWord);

    // With the newer provider gone, a new importer finds the older one, not
    // the importer's copy.
    newer.reset();
    Linked later(Importer("shared"));
    ASSERT_TRUE(later.loader->IsResolved());
    EXPECT_EQ(Word(later.image.Data(), 0),
              bArenaOffset(older->image.Data() + ElfObject::Writer::kDataOffset + 4));
}

int gSearches = 0;
// Success is told by the found flag, apart from the returned pointer. The offset 0x18000 has the
// top bit of its lower half set, which is what tells a plain HI16 rule from one that rounds up for
// a signed low half.
void *Search(const char *name, bool &found) {
    ++gSearches;
    found = std::strcmp(name, "fromSearch") == 0;
    return found ? bGetArenaBase() + 0x18000 : nullptr;
}

// With S = 0x18000, LO16 adds 0x8000 to the low half: 0x24210010 becomes 0x24218010. The jump's
// field 4 stands for byte address 0x10, so 0x18010 >> 2 = 0x6004 goes back in, giving 0x0C006004.
// Type 7 leaves its word as it was. All six relocations share one symbol, hence the single search.
TEST_F(DynamicLoaderTest, OneSearchServesEveryRelocationOfAnImportAndEachTypeAppliesItsRule) {
    ElfObject::Writer w;
    w.Import(w.Put32(0), "fromSearch", 4);
    w.Import(w.Put32(0), "fromSearch", 8);
    const int symbol = w.FindSymbol("fromSearch");
    const uint32_t hi = w.Put32(0x3C010007);
    w.Relocate(hi, ElfObject::R_MIPS_HI16, symbol);
    const uint32_t lo = w.Put32(0x24210010);
    w.Relocate(lo, ElfObject::R_MIPS_LO16, symbol);
    const uint32_t jump = w.Put32(0x0C000004);
    w.Relocate(jump, ElfObject::R_MIPS_26, symbol);
    const uint32_t unknown = w.Put32(0x12345678);
    w.Relocate(unknown, 7, symbol);
    // Linking happens while the image is being constructed, so the counter has to be cleared
    // before that line.
    gSearches = 0;
    Linked image(w.Build(), Search);
    ASSERT_TRUE(image.loader->IsResolved()) << image.loader->GetError();
    EXPECT_EQ(gSearches, 1);
    const uint8_t *data = image.image.Data();
    EXPECT_EQ(Word(data, 0), 0x18004u);
    EXPECT_EQ(Word(data, 4), 0x18008u);
    // HI16 adds the upper half of S alone: 0x00018000 adds 1, not 2.
    EXPECT_EQ(Word(data, hi), 0x3C010008u);
    EXPECT_EQ(Word(data, lo), 0x24218010u);
    EXPECT_EQ(Word(data, jump), 0x0C000000u | (((0x18000u + 0x10u) & 0x0FFFFFFFu) >> 2));
    EXPECT_EQ(Word(data, unknown), 0x12345678u);
    const DynamicLoader::Symbol s = image.loader->GetSymbol(symbol);
    EXPECT_FALSE(s.isInternalRef);
    EXPECT_EQ(s.data, bGetArenaBase() + 0x18000);
}

int gAllocations = 0;
void *(*gRealMalloc)(unsigned int, const char *) = nullptr;
// Stands in for the library's allocation hook. The hook is a bare function pointer, so the count
// and the real allocator live in globals, and gRealMalloc must be set before this is installed.
void *Counted(unsigned int size, const char *tag) {
    ++gAllocations;
    return gRealMalloc(size, tag);
}

TEST_F(DynamicLoaderTest, TheSymbolPoolGrowsWhenFullAndAnEmptyPoolSearchesWithoutAllocating) {
    gRealMalloc = QivGL4Internal::QivGL4Malloc;
    QivGL4Internal::QivGL4Malloc = Counted;
    gAllocations = 0;
    {
        // The pool lives in an inner scope so that it is gone before the hook is put back. The
        // checks up to there are all EXPECT: an ASSERT would return early and leave Counted
        // installed for later tests.
        QivGL4::SymbolPool pool;
        bool found = true;
        EXPECT_EQ(pool.Search("absent", found), nullptr);
        EXPECT_FALSE(found);
        EXPECT_EQ(gAllocations, 0);
        std::vector<int> values(300);
        for (int i = 0; i < 300; ++i) {
            pool.AddSymbol(("symbol" + std::to_string(i)).c_str(), &values[static_cast<size_t>(i)]);
            // At i == 254 the table holds 255 symbols and still has length 256; the 256th symbol
            // doubles it to 512. The lookups below then cover names added both before and after
            // the growth.
            if (i == 254) {
                EXPECT_EQ(pool.mTableLength, 256);
            }
            if (i == 255) {
                EXPECT_EQ(pool.mTableLength, 512);
            }
        }
        for (int i = 0; i < 300; ++i) {
            EXPECT_EQ(pool.Search(("symbol" + std::to_string(i)).c_str(), found),
                      &values[static_cast<size_t>(i)]);
            EXPECT_TRUE(found);
        }
        EXPECT_EQ(pool.Search("symbol300", found), nullptr);
        EXPECT_FALSE(found);
    }
    QivGL4Internal::QivGL4Malloc = gRealMalloc;
    // The standard ELF hash of "printf" is 0x077905A6.
    EXPECT_EQ(QivGL4::elfhash("printf"), 0xA6u);
    EXPECT_EQ(QivGL4::elfhash(""), 0u);
}

// ---- damaged images ----

struct Object {
    std::vector<uint8_t> bytes;
    uint32_t Get32(size_t at) const {
        uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    void Put32(size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
    void Put16(size_t at, uint16_t v) { std::memcpy(bytes.data() + at, &v, 2); }
    // Gives the byte position of a field, not its value. The ELF32 header keeps the section
    // table's offset at byte 32, and each section header is ten words: word 4 is the offset, 5 the
    // size, 6 the link and 7 the info. Section 2's link is therefore at table + 80 + 24.
    size_t Section(int i, int word) const { return Get32(32) + 40u * static_cast<unsigned>(i) + 4u * word; }
    size_t SectionData(int i) const { return Get32(Section(i, 4)); }
};

// The damage cases count on this image's layout: section 1 holds the data, 2 the relocations, 3
// the symbols and 4 their names, six sections in all.
Object Valid() {
    ElfObject::Writer w;
    const uint32_t object = w.Put32(7);
    w.PutPointer(object);
    w.DefineObject(kType, "victim", object, 4);
    return {w.Build()};
}

TEST_F(DynamicLoaderTest, EachDamageRefusesTheImageWithItsFaultAndLeavesItUntouched) {
    using Damage = void (*)(Object &);
    struct Case {
        const char *what;
        Damage damage;
        const char *message;
    };
    // Symbols are 16 bytes each, so + 32 is the name field of symbol 2 and + 16 + 14 the section
    // index of symbol 1. A relocation's second word is symbol << 8 | type, so 99u << 8 | 2 asks
    // for symbol 99.
    const Case cases[] = {
        {"cut short", [](Object &o) { o.bytes.resize(40); }, "too few for an ELF header"},
        {"section table outside", [](Object &o) { o.Put32(32, 0xFFF0); }, "table of 6 sections"},
        {"section-name table out of range", [](Object &o) { o.Put16(50, 9); }, "section-name table 9"},
        {"a section past the end",
         [](Object &o) { o.Put32(o.Section(1, 5), static_cast<uint32_t>(o.bytes.size())); }, "section 1"},
        {"symbol table links past the sections", [](Object &o) { o.Put32(o.Section(3, 6), 40); },
         "links section 40"},
        {"relocations patch a section past the last", [](Object &o) { o.Put32(o.Section(2, 7), 6); },
         "patches section 6"},
        {"relocations patch a section of no type, placed outside",
         [](Object &o) {
             // Index 0 is within the section count, so a range check alone would let it through.
             // The section's lack of a type has to refuse it before its offset, far outside the
             // image, is used.
             o.Put32(o.Section(2, 7), 0);
             o.Put32(o.Section(0, 4), 0xFFFFF0);
             o.Put32(o.Section(0, 5), 64);
         },
         "patches section 0, which has no bytes"},
        {"relocations link no symbol table", [](Object &o) { o.Put32(o.Section(2, 6), 1); },
         "not the symbol table"},
        {"a relocation names a symbol past the table",
         [](Object &o) { o.Put32(o.SectionData(2) + 4, 99u << 8 | 2); }, "names symbol 99"},
        {"a relocation place past its section", [](Object &o) { o.Put32(o.SectionData(2), 14); },
         "patches byte 0xE"},
        {"relocations patch the symbol table", [](Object &o) { o.Put32(o.Section(2, 7), 3); },
         "patches its tables (section 3)"},
        {"the symbol table over the string table",
         [](Object &o) { o.Put32(o.Section(3, 4), static_cast<uint32_t>(o.SectionData(4))); },
         "tables overlap"},
        {"a symbol name past the string table", [](Object &o) { o.Put32(o.SectionData(3) + 32, 0xFFFF); },
         "name (byte 0xFFFF)"},
        {"the string table unterminated",
         [](Object &o) { o.bytes[o.SectionData(4) + o.Get32(o.Section(4, 5)) - 1] = 'x'; }, "does not end"},
        {"a section name past its table", [](Object &o) { o.Put32(o.Section(3, 0), 900); },
         "section 3's name"},
        {"an import nobody defines",
         [](Object &o) {
             // The pointer's symbol (.data's) becomes undefined.
             o.Put16(o.SectionData(3) + 16 + 14, 0);
         },
         "no loaded image defines"},
    };
    for (const Case &c : cases) {
        Object o = Valid();
        c.damage(o);
        Calls().clear();
        ArenaImage copy(o.bytes);
        const std::vector<uint8_t> before(copy.Data(), copy.Data() + copy.Size());
        // Built directly on a copy rather than through Linked, so that the failed loader can be
        // compared with the bytes saved before it and then deleted. It must have changed no byte,
        // registered no image, kept no symbols and constructed nothing.
        DynamicLoader *loader = new DynamicLoader(copy.Data(), copy.Size(), nullptr);
        EXPECT_FALSE(loader->IsResolved()) << c.what;
        ASSERT_NE(loader->GetError(), nullptr) << c.what;
        EXPECT_NE(std::string(loader->GetError()).find(c.message), std::string::npos)
            << c.what << ": " << loader->GetError();
        EXPECT_EQ(std::vector<uint8_t>(copy.Data(), copy.Data() + copy.Size()), before) << c.what;
        EXPECT_EQ(DynamicLoader::FindImageOf(copy.Data()), nullptr) << c.what;
        EXPECT_EQ(loader->GetCount(), 0) << c.what;
        EXPECT_TRUE(Calls().empty()) << c.what;
        delete loader;
    }
    // The undamaged image links.
    Linked fine(Valid().bytes);
    EXPECT_TRUE(fine.loader->IsResolved());
}

TEST_F(DynamicLoaderTest, ADamagedBankChunkIsRefusedWithOneMessageNamingFileAndFault) {
    Object o = Valid();
    o.Put16(50, 9);
    const int before = g_loadedAnimBankList.CountElements();
    std::string text;
    {
        ArenaChunk chunk(LoadedChunk::Bytes(BCHUNK_QIVGL_ANIMATIONS, o.bytes));
        bChunk *bank = ImageChunk(chunk);
        // The chunk loader returns true even for a refused bank: the chunk was recognised and
        // dealt with, and the refusal shows only in the print and in the unchanged bank list.
        text = CaughtPrints([&] { EXPECT_TRUE(CallChunkLoader(bank, "GLOBAL\\TEST.BUN")); });
        EXPECT_EQ(g_loadedAnimBankList.CountElements(), before);
        // The unloader runs for a refused chunk too, although no bank was ever added for it.
        CallChunkUnloader(bank);
    }
    EXPECT_EQ(text,
              "LoaderQivGLAnimations: bank chunk of \"GLOBAL\\TEST.BUN\" refused: its section-name table 9 "
              "is not one of its 6 sections\n");
}

} // namespace
