#pragma once
// Links a relocatable bank image in place: section offsets become arena
// offsets, the symbol table is indexed, references to symbols of other
// loaded images are resolved, the relocations are applied and the typed
// objects the image defines are constructed. Every loaded image sits on one
// global list, so later images may refer to symbols of earlier ones.
//
// An image is checked before anything of it is touched: sections, tables,
// names, indices and relocation places must lie inside it, and every symbol
// it imports must be defined somewhere. A bad image is left as it is, not
// linked, constructed or listed; GetError says what is wrong.

#include <cstddef>
#include <cstdint>

#include "QivGL4Anim/QivGL4ELF.hpp"

namespace QivGL4 {

class DynamicLoader;

typedef void *(*DynamicUserCallback)(const char *name, bool &found);
typedef void (*Constructor)(void *data, DynamicLoader *loader, const char *name);
typedef void (*Destructor)(void *data);
typedef void *(*RuntimeAllocConstructor)(const char *nameAfterPrefix, DynamicLoader *loader, int &auxData,
                                         bool &needsDestructor, const char *fullName);
typedef void (*RuntimeAllocDestructor)(void *data, int auxData);

// The ELF symbol hash, folded to one of 256 buckets.
unsigned int elfhash(const char *name);

// Name to address, open addressing; an entry is the address followed by a
// copy of the name.
class SymbolPool {
public:
    static constexpr int INIT_TABLE_SIZE = 256;

    SymbolPool() = default;
    SymbolPool(const SymbolPool &) = delete;
    SymbolPool &operator=(const SymbolPool &) = delete;
    ~SymbolPool();

    // Stores a copy of the name with the address; returns the copy.
    const char *AddSymbol(const char *name, void *address);
    void *Search(const char *name, bool &found) const;
    // Frees every entry and the table.
    void Clear();

    int mTableSize = 0;   // entries
    int mTableLength = 0; // slots
    void **mpSymbolTable = nullptr;

private:
    void Insert(void *entry);
    unsigned int SlotOf(const char *name) const;
};

class ConstructorPool {
public:
    void AddType(const char *type, Constructor constructor, Destructor destructor);
    Constructor FindConstructor(const char *type) const;
    Destructor FindDestructor(const char *type) const;
    void Clear();

    SymbolPool conspool;
    SymbolPool despool;
};

class RuntimeAllocConstructorPool {
public:
    void AddType(const char *type, RuntimeAllocConstructor constructor, RuntimeAllocDestructor destructor);
    RuntimeAllocConstructor FindConstructor(const char *type) const;
    RuntimeAllocDestructor FindDestructor(const char *type) const;
    void Clear();

    SymbolPool conspool;
    SymbolPool despool;
};

// The link record of one loaded image.
struct HashPointer {
    static constexpr int kNumBuckets = 256;
    static constexpr uint64_t kEnd = 0xFFFFFFFFu;

    HashPointer *next;
    HashPointer *prev;
    char *strtab;
    bool resolved;
    int symbols_num;
    QivGL4Tool::ELF32_Sym *symtab;
    QivGL4Tool::ELFSectionHeader *sections;
    QivGL4Tool::ELFHeader *e;
    uint64_t hash[kNumBuckets];
    uint64_t *chain;
    int32_t *isOriginal;
    DynamicLoader *mpDynamicLoader;
    DynamicUserCallback pSearchFunction;
};

// The head of the global list of loaded images (newest first).
extern HashPointer *hashhead;

class DynamicLoader {
public:
    struct Symbol {
        const char *name;
        const char *type; // "" when untyped
        void *data;
        bool isInternalRef; // belongs to this image
    };

    struct DestructorEntry {
        Destructor d;
        void *data;
    };

    struct RuntimeAllocDestructorEntry {
        RuntimeAllocDestructor d;
        void *data;
        int auxData;
        RuntimeAllocDestructorEntry *next;
    };

    DynamicLoader(void *image, unsigned int length, DynamicUserCallback search);
    ~DynamicLoader();
    DynamicLoader(const DynamicLoader &) = delete;
    DynamicLoader &operator=(const DynamicLoader &) = delete;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block, std::size_t size);

    void Initialize(DynamicUserCallback search);
    void Resolve();
    bool DoVersionCheck();
    void Release();
    void RunConstructors();
    void RunDestructors();

    int GetCount() const;
    Symbol GetSymbol(int index) const;
    bool GetNextSymbol(const char *type, int &index, Symbol &out) const;
    bool GetNextAddr(const char *type, int &index, void *&address) const;
    static void *dlsym(void *handle, const char *name);

    // True once the image is linked and its objects are constructed.
    bool IsResolved() const { return mIsResolved; }
    // What is wrong with a refused image; null for a linked one.
    const char *GetError() const { return mError[0] ? mError : nullptr; }
    const void *GetImage() const { return mpData; }
    unsigned int GetImageLength() const { return mDataLen; }
    // The linked image whose bytes hold p, or null.
    static const DynamicLoader *FindImageOf(const void *p);

    HashPointer *handle;
    int nDestructors;
    DestructorEntry *destructors;
    RuntimeAllocDestructorEntry *RuntimeAllocDestructors;
    void *mpData;
    unsigned int mDataLen;
    void *mpReloc;
    DynamicUserCallback mSearchCallback;
    int mNumPatchAddresses;
    int mMaxPatchAddresses;
    uint32_t *mpPatchAddresses32;
    bool mIsResolved;

    static SymbolPool gSymbolPool;
    static ConstructorPool gConsPool;
    static RuntimeAllocConstructorPool gRuntimeAllocConsPool;
    static bool VersionCheck;
    static constexpr int kDefaultMaxPatchAddresses = 64;

#define LOADER_TYPE(member, text) static constexpr const char *member = text;
#include "QivGL4Anim/LoaderTypes.inc"
#undef LOADER_TYPE

private:
    bool Check();
    bool CheckLayout(const QivGL4Tool::ELFSectionHeader *sections, uint32_t shnum, uint32_t shoff);
    bool Fail(const char *format, ...) __attribute__((format(printf, 2, 3)));
    uint32_t SectionOffset(unsigned int index) const;
    bool FindExternal(const char *name, const char *type, uint32_t &address, uint8_t &marker);
    void ResolveExternal(unsigned int index, QivGL4Tool::ELF32_Sym &symbol);

    // What the check found, kept for the link: per symbol, the state of
    // an import and its address.
    uint8_t *mImportState = nullptr;
    uint32_t *mImportAddress = nullptr;
    uint32_t mStrtabSize = 0;
    char mError[160];
};

} // namespace QivGL4
