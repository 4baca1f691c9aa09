#pragma once
// The attribute database: classes of sorted field definitions, collections
// of one class with their own attributes and an optional parent, and typed
// values or arrays found by key. Objects are reference counted and deleted
// by a garbage collection pass.

#include "AttribSys/AttribAlloc.hpp"
#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribHashMap.hpp"
#include "AttribSys/VecHashMap.hpp"
#include "Nokra/bPtr32.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include <vector>

namespace Attrib {

class Array;
class Class;
class ClassPrivate;
class Collection;
class CollectionBlock;
class Database;
class DatabasePrivate;
class Instance;
class Attribute;
class RefSpec;
class Vault;
class ExportManager;

// Checks on a value of a handled type in data that is being loaded: cached
// references must be clear, pointers must stay inside the loaded data.
class ILoadCheck {
public:
    virtual ~ILoadCheck() {}
    virtual bool RefSpecClear(const void *refSpec) = 0;
    virtual bool Text(const void *textPointerField) = 0;
    virtual bool FloatArray(const void *pointerAndCountField) = 0;
    virtual bool FlagClear(const void *bool32Field) = 0;
    // A size and a pointer (Blob): the pointer is null only for no bytes,
    // else the bytes lie inside the loaded data.
    virtual bool Blob(const void *sizeAndPointerField) = 0;
    // A pointer and a count of references (DynamicSizeArray): the references
    // lie inside the loaded data and their cached pointers are clear.
    virtual bool RefArray(const void *pointerAndCountField) = 0;
    // A pointer to count 32-bit words, the count held elsewhere in the
    // record: null, or the words lie inside the loaded data.
    virtual bool WordList(const void *pointerField, uint32_t count) = 0;
};

// References kept in loaded data outside any attribute: where they are and
// how many.
struct DynamicSizeArray {
    bPtr32<RefSpec> mArray;
    uint32_t mLength;

    uint32_t Length() const { return mArray.get() ? mLength : 0u; }
    const RefSpec *Data() const { return Length() ? mArray.get() : nullptr; }
};

// A block of bytes kept in loaded data (a handler's chunk, a message
// filter): its size, then where the bytes are.
struct Blob {
    uint32_t mSize;
    bPtr32<const uint8_t> mData;

    uint32_t GetSize() const { return mSize; }
    const uint8_t *GetData() const { return mData.get(); }
};
static_assert(sizeof(Blob) == 8 && offsetof(Blob, mData) == 4);

class ITypeHandler {
public:
    virtual ~ITypeHandler() {}
    virtual void *Retain(void *value) = 0;
    virtual void *Clone(void *value) = 0;
    virtual void Clean(void *value) = 0;
    virtual void Release(void *value) = 0;
};

// Vets a loaded value of a type that holds references or pointers (made by
// the generated layer); true for every other type.
bool CheckLoadedValue(Type type, const void *value, uint32_t bytes, ILoadCheck &check);
// Bytes a value of such a type must have (0 for other types).
uint32_t LoadedValueSize(Type type);

struct TypeDesc {
    Type mType;
    const char *mName;
    uint32_t mSize;
    uint32_t mIndex;
    ITypeHandler *mHandler;

    static ITypeHandler *Lookup(Type type);
    static Type NameToType(const char *name) { return StringToKey(name); }
};

struct Definition {
    enum : uint8_t { kArray = 1, kInLayout = 2, kIsBound = 4, kIsNotSearchable = 8, kIsStatic = 16 };
    Key mKey;
    Type mType;
    uint16_t mOffset;
    uint16_t mSize;
    uint16_t mMaxCount;
    uint8_t mFlags;
    uint8_t mAlignment;

    bool IsArray() const { return (mFlags & kArray) != 0; }
    bool InLayout() const { return (mFlags & kInLayout) != 0; }
    bool IsSearchable() const { return (mFlags & kIsNotSearchable) == 0; }
    bool IsStatic() const { return (mFlags & kIsStatic) != 0; }
};
static_assert(sizeof(Definition) == 16);

// Header of a typed array; the elements follow 8 (or, for elements above 15
// bytes, 16) bytes after its start.
class Array {
public:
    uint16_t mAlloc;
    uint16_t mCount;
    uint16_t mSize;
    uint16_t mEncodedTypePad;

    static uint32_t Stride(uint32_t elementSize) { return elementSize ? elementSize : 4; }
    static uint32_t HeaderSize(uint32_t elementSize) { return elementSize > 15 ? 16 : 8; }
    // Capacity and block size of the storage for n elements.
    static uint32_t Capacity(uint32_t elementSize, uint32_t n);
    static uint32_t BlockSize(uint32_t elementSize, uint32_t n);

    uint16_t GetTypeIndex() const { return mEncodedTypePad & 0x7FFF; }
    void SetTypeIndex(uint16_t index) {
        mEncodedTypePad = static_cast<uint16_t>((mEncodedTypePad & 0x8000) | (index & 0x7FFF));
    }
    uint32_t GetPad() const { return (mEncodedTypePad & 0x8000) ? 8 : 0; }
    uint32_t GetStride() const { return Stride(mSize); }
    bool IsPointerArray() const { return mSize == 0; }
    uint32_t GetStorageBytes() const { return 8 + GetPad() + GetStride() * mAlloc; }
    uint8_t *GetBase() { return reinterpret_cast<uint8_t *>(this) + 8 + GetPad(); }
    const uint8_t *GetBase() const { return reinterpret_cast<const uint8_t *>(this) + 8 + GetPad(); }

    // Element i, null at or past the count.
    void *GetData(uint32_t i) const;
    void SetData(uint32_t i, const void *value);
    void CopyData(uint32_t i, const void *value);
    ITypeHandler *GetHandler() const;

    void Construct(uint32_t elementSize, uint32_t count, uint32_t capacity, uint16_t typeIndex, bool pad);
    void Destroy();
    // Releases every element in use through the handler.
    void ReleaseElements();
    // With the given type's handler: the node's type, which the load
    // checked the elements as, whatever the header says.
    void ReleaseElements(ITypeHandler *handler);
};
static_assert(sizeof(Array) == 8);

// A stored reference to a collection; it looks the collection up once and
// keeps it referenced while cached.
class RefSpec {
public:
    Key mClassKey;
    Key mCollectionKey;
    bPtr32<Collection> mCollectionPtr;

    RefSpec() : mClassKey(0), mCollectionKey(0), mCollectionPtr{0} {}
    RefSpec(Key classKey, Key collectionKey)
        : mClassKey(classKey), mCollectionKey(collectionKey), mCollectionPtr{0} {}
    RefSpec(const RefSpec &other);
    RefSpec &operator=(const RefSpec &other);
    ~RefSpec() { Clean(); }

    Key GetClassKey() const { return mClassKey; }
    Key GetCollectionKey() const { return mCollectionKey; }
    const Class *GetClass() const;
    const Collection *GetCollection() const;
    const Collection *GetCollectionWithDefault() const;
    void Clean() const;

private:
    // Caches a found collection with a reference held on it.
    const Collection *Cache(const Collection *c) const;
};
static_assert(sizeof(RefSpec) == 12);

struct AttribVecPolicy {
    static void *Allocate(std::size_t bytes);
    static void Free(void *p, std::size_t bytes);
};

class Database {
public:
    static Database *sThis;
    static Database &Get() { return *sThis; }

    DatabasePrivate &mPrivates;

    explicit Database(DatabasePrivate &privates) : mPrivates(privates) {}
    virtual ~Database() {}

    Class *GetClass(Key classKey) const;
    Key GetFirstClass() const;
    Key GetNextClass(Key key) const;
    uint32_t GetNumClasses() const;
    uint32_t GetNumIndexedTypes() const;
    const TypeDesc &GetIndexedTypeDesc(uint32_t index) const;
    const TypeDesc &GetTypeDesc(Type type) const;
    bool AddClass(Class *c);
    bool RemoveClass(const Class *c);
    void Delete(const Collection *c);
    void Delete(const Class *c);
    void CollectGarbage();
    static ExportManager &GetExportPolicies();
    void DumpContents(int flags) const;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);
};

// Where a queued object sits: its index in the pending list or in the
// batch being collected.
struct GarbagePlace {
    int32_t Slot = -1;
    bool InBatch = false;
};

class Class {
public:
    struct TablePolicy {
        static void *Allocate(std::size_t bytes) { return AttribVecPolicy::Allocate(bytes); }
        static void Free(void *p, std::size_t bytes) { AttribVecPolicy::Free(p, bytes); }
        static void DeleteObject(Collection *c);
    };

    Key mKey;
    ClassPrivate *mPrivates;
    // Place in the database's garbage lists while queued.
    mutable GarbagePlace mGarbage;

    Key GetKey() const { return mKey; }
    void AddRef() const;
    void Release() const;
    bool IsReferenced() const;
    uint32_t GetRefCount() const;

    const Definition *GetDefinition(Key key) const;
    uint32_t GetNumDefinitions() const;
    Key GetFirstDefinition() const;
    Key GetNextDefinition(Key key) const;

    const Collection *GetCollection(Key key) const;
    const Collection *GetCollectionWithDefault(Key key) const;
    bool IsCollectionLoaded(Key key) const { return GetCollection(key) != nullptr; }
    uint32_t GetNumCollections() const;
    Key GetFirstCollection() const;
    Key GetNextCollection(Key key) const;
    // f(key, collection) for each collection, in the order of the two above.
    template <class F> void ForEachCollection(F f) const;

    bool Reserve(uint32_t n);
    bool SetTableBuffer(void *buffer, uint32_t bytes);
    static uint32_t GetTableNodeSize() { return 12; }

    bool AddCollection(Collection *c);
    bool RemoveCollection(Collection *c);

    uint32_t GetLayoutSize() const;
    void *GetStaticData() const;
    const HashMap &GetLayoutTable() const;
    Vault *GetSource() const;

    void *AllocLayout() const;
    void *CloneLayout(const void *source) const;
    void CopyLayout(const void *source, void *destination) const;
    void FreeLayout(void *block) const;
    void Delete() const;
};

typedef VecHashMap<Key, Collection, Class::TablePolicy, true, 96> CollectionTable;
typedef VecHashMap<Key, Class, Class::TablePolicy, false, 16> ClassTable;

class ClassPrivate : public Class {
public:
    HashMap mLayoutTable;
    CollectionTable mCollections;
    uint16_t mLayoutSize;
    uint16_t mNumDefinitions;
    const Definition *mDefinitions;
    Vault *mSource;
    void *mStaticData;
    // What the loader and Clean must visit in a collection's layout block:
    // array nodes of the layout table, layout nodes of handled types, and
    // hidden in-layout fields of handled types. All set until the class
    // loader has looked (NoteLayout).
    bool mLayoutArrays = true;
    bool mLayoutHandled = true;
    bool mHiddenHandled = true;

    ClassPrivate(Key key, uint8_t layoutKeyShift, uint32_t layoutCount, uint32_t collectionReserve,
                 uint32_t layoutSize, uint32_t numDefinitions, const Definition *definitions, Vault *source);
    ~ClassPrivate();
    // Sets the three facts above from the layout table and definitions.
    void NoteLayout();

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);
};

template <class F> void Class::ForEachCollection(F f) const {
    const CollectionTable &t = mPrivates->mCollections;
    for (uint32_t i = 0; i < t.mTableSize; ++i)
        if (t.mTable[i].IsValid())
            f(t.mTable[i].mKey, static_cast<const Collection *>(t.mTable[i].mPtr.get()));
}

class DatabasePrivate : public Database {
public:
    ClassTable mClasses;
    uint32_t mNumCompiledTypes;
    std::vector<const TypeDesc *> mCompiledTypes;
    std::map<Type, TypeDesc> mTypes;
    // Types found by key before, by the key's low bits: the loaders ask for
    // the same few types over and over.
    mutable const TypeDesc *mTypeCache[64] = {};
    // Queued objects, and the batch a collection pass is working through.
    // A queued object knows its place, so one deleted elsewhere clears its
    // entry instead of leaving it behind.
    std::vector<const Collection *> mGarbageCollections;
    std::vector<const Class *> mGarbageClasses;
    std::vector<const Collection *> mCollectingCollections;
    std::vector<const Class *> mCollectingClasses;
    bool mSelfDestruct;
    // The class table lives as long as the database, so it is grown and
    // freed through the allocator the database was made with, not through
    // whichever vault's allocator is current when a class comes in.
    IAttribAllocator *mTableAllocator;

    explicit DatabasePrivate(uint32_t numClasses);
    ~DatabasePrivate() override;
    // Takes an object being destroyed out of the garbage lists.
    void Forget(const Collection *c);
    void Forget(const Class *c);
};

class Collection {
public:
    HashMap mTable;
    const Collection *mParent;
    Key mKey;
    // The block this collection and its first table were placed in by the
    // loader; none for a collection with its own allocations.
    bPtr32<CollectionBlock> mBlock{0};
    Class *mClass;
    void *mLayout;
    Vault *mSource;
    // Place in the database's garbage lists while queued (-1 when not).
    mutable GarbagePlace mGarbage;

    // Run-time collection.
    Collection(const Class *c, const Collection *parent, Key key, uint32_t reserve);
    ~Collection();

    // Loaded collection, registered with its class; its table (tableReserve
    // slots) is filled by the loader. Taken from block when it has room.
    // Null when the class has a collection of that key already (nothing is
    // made then) or there is no memory.
    static Collection *Load(Class *c, Key key, uint8_t keyShift, uint32_t tableReserve, void *layout,
                            Vault *source, CollectionBlock *block);

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);
    // A collection in a block gives its room back to the block.
    static void operator delete(Collection *c, std::destroying_delete_t);

    Key GetKey() const { return mKey; }
    const Class *GetClass() const { return mClass; }
    const Collection *GetParent() const { return mParent; }
    Vault *GetSource() const { return mSource; }
    bool IsDynamic() const { return mSource == nullptr; }

    const Node *GetNode(Key key, const Collection *&owner) const;
    Attribute Get(const Instance &instance, Key key) const;
    void *GetData(Key key, uint32_t index) const;
    // Data address of a node found for this owner (an array's header for arrays).
    void *GetNodeData(const Node *node) const;

    uint32_t LocalCount() const { return mTable.mNumEntries; }
    uint32_t Count() const;
    bool Contains(Key key) const;
    Key FirstKey(bool &inLayout) const;
    Key NextKey(Key key, bool &inLayout) const;

    void SetParent(Key parentKey);
    bool AddAttribute(Key key, uint32_t count);
    bool CopyAttribute(Key key, const Collection *source);
    bool RemoveAttribute(Key key);
    bool Reserve(uint32_t n);
    void Clear();
    void Clean() const;
    void AddRef() const;
    void Release() const;
    uint32_t GetRefCount() const { return mTable.mRefCount; }
    void Delete() const;

private:
    Collection(Class *c, Key key, uint8_t keyShift, void *layout, Vault *source, CollectionBlock *block);
    void ReleaseNodeValue(const Node *node, void *data) const;
};

// One block for the collections a vault loads and their first tables, sized
// from the vault's load data, so a load takes one allocation instead of two
// per collection. It goes back to the attribute allocator when the loader
// has finished and the last collection placed in it is deleted.
class CollectionBlock {
public:
    // Bytes a collection with a table of tableSize nodes takes in a block.
    static uint64_t SpaceFor(uint32_t tableSize);
    // Null when there is no memory (or the block would lie outside the arena).
    static CollectionBlock *Create(uint64_t bytes);
    // Room for a collection and its table; null when the block is used up.
    void *Take(uint32_t tableSize, Node *&nodes);
    // Returns the room of the last Take.
    void GiveBack(void *room, uint32_t tableSize);
    void AddRef() { ++mRefs; }
    void Release();
    // True when p lies in a live block (its tables are not freed alone).
    static bool Holds(const void *p);

private:
    CollectionBlock() = default;
    uint8_t *Room() { return reinterpret_cast<uint8_t *>(this) + kHeader; }
    static constexpr uint32_t kHeader = 48;
    uint64_t mBytes = 0;
    uint64_t mUsed = 0;
    uint32_t mRefs = 1;
    CollectionBlock *mNext = nullptr;
    CollectionBlock *mPrev = nullptr;
};

class AttributeIterator {
public:
    Key mCurrentKey;
    const Collection *mCollection;
    bool mInLayout;

    explicit AttributeIterator(const Collection *c);
    Key GetKey() const { return mCurrentKey; }
    bool Valid() const { return mCurrentKey != 0; }
    bool Advance();
};

// Free helpers.
const Collection *FindCollection(Key classKey, Key collectionKey);
const Collection *FindCollectionWithDefault(Key classKey, Key collectionKey);
Key GetCollectionKey(const Collection *c);
Key GetCollectionClassKey(const Collection *c);
const Collection *GetCollectionParent(const Collection *c);
const Class *GetCollectionClass(const Collection *c);
Vault *GetCollectionSource(const Collection *c);
bool IsSourceVault(const Collection *c, const Vault *vault);
void ReleaseCollection(const Collection *c);
void *GetCollectionStaticData(const Collection *c);

// Sets an array's element count, growing an owned block when needed;
// elements dropped are released, new ones are zero. False when the array
// cannot hold n.
bool ResizeArray(Node *node, Array *&array, uint32_t n);

// Frees a node's value (handler release, then its block when owned).
void FreeNodeData(bool isArray, void *data, bool ownsStorage, const TypeDesc &type);

// The shared zero-filled block read in place of absent attributes.
constexpr uint32_t kDefaultDataAreaSize = 1368;
const void *DefaultDataArea(uint32_t size);

} // namespace Attrib

// Told when one of a tuning collection's attributes changes at run time.
class IAttributeable {
public:
    virtual ~IAttributeable() = default;
    virtual void OnAttributeChange(const Attrib::Collection *collection, unsigned int key) = 0;
};

// The key under which an object's attributes name its collection of
// attribute class T; set once by the unit that uses it.
template <class T> struct AttributeStructPtr { static inline uint32_t mAttributeClass = 0; };
