/*
 * Implements a reference-counted store of keyed values: a database of classes, each with
 * collections whose tables hold attribute nodes. Collection::GetNode searches the own table, the
 * parents and then the class layout, and NodeDataAddress turns the node's flags into an address.
 * Type descriptors come from Database::sThis by index or key, and their handlers clone, retain,
 * clean and release values that need more than a byte copy. A count that falls to zero only queues
 * its object; Database::CollectGarbage must run to delete it, in rounds, because each deletion may
 * queue more.
 */
#include "AttribSys/AttribSys.hpp"

#include "AttribSys/AttribInstance.hpp"
#include "AttribSys/AttribVault.hpp"

#include <algorithm>
#include <cstring>

namespace Attrib {

namespace {

// Stands in for an unknown type, so lookups return a reference and need no null test. Its mType of
// 0 is what AllocLayout and AddAttribute test before they trust a type's size.
const TypeDesc kEmptyType = {0, "", 0, 0, nullptr};

alignas(16) const uint8_t gDefaultDataArea[kDefaultDataAreaSize] = {};

void *AllocBlock(std::size_t size, const char *name) {
    return AttribNew(size, name);
}
void FreeBlock(void *p, std::size_t size, const char *name) {
    AttribDelete(p, size, name);
}

const TypeDesc &TypeOfIndex(uint32_t index) {
    return Database::sThis ? Database::sThis->GetIndexedTypeDesc(index) : kEmptyType;
}

const TypeDesc &TypeOfKey(Type type) {
    return Database::sThis ? Database::sThis->GetTypeDesc(type) : kEmptyType;
}

// The indexed types as TypeOfIndex gives them, fetched once for a walk over
// many nodes.
class IndexedTypes {
public:
    // Copies the list's address and length, so an object of this class must not be kept across a
    // change to the type list.
    IndexedTypes() {
        if (Database::sThis) {
            const std::vector<const TypeDesc *> &v = Database::sThis->mPrivates.mCompiledTypes;
            mTypes = v.data();
            mCount = static_cast<uint32_t>(v.size());
        }
    }
    // An index out of range gives entry 0, as GetIndexedTypeDesc does; a count of 0 covers a
    // missing database.
    const TypeDesc &operator[](uint32_t i) const { return mCount ? *mTypes[i < mCount ? i : 0] : kEmptyType; }

private:
    const TypeDesc *const *mTypes = nullptr;
    uint32_t mCount = 0;
};

} // namespace

// The requested size is ignored and all callers share one zeroed block, so it must not be written
// through.
const void *DefaultDataArea(uint32_t) {
    return gDefaultDataArea;
}

// ---------------------------------------------------------------- Array

uint32_t Array::Capacity(uint32_t elementSize, uint32_t n) {
    // Rounds header and elements up to a multiple of 64 bytes and turns the slack into capacity.
    // With a stride of 4 and a header of 8, five elements need 28 bytes, which become 64 and hold
    // (64 - 8) / 4 = 14. A request for zero gives those 14 as well.
    uint64_t stride = Stride(elementSize), h = HeaderSize(elementSize);
    uint64_t block = (h + stride * n + 63) & ~uint64_t(63);
    uint64_t cap = (block - h) / stride;
    // mAlloc has 16 bits.
    return cap > 0xFFFF ? 0xFFFF : static_cast<uint32_t>(cap);
}

uint32_t Array::BlockSize(uint32_t elementSize, uint32_t n) {
    // Sized for the whole capacity, not for n. With a stride of 24 and a header of 8, two elements
    // round to 64 bytes, still fit just twice, and the block is 8 + 48 = 56 bytes.
    return Stride(elementSize) * Capacity(elementSize, n) + HeaderSize(elementSize);
}

// For a pointer array the result is the object the slot points to, so null can also mean an empty
// slot below the count.
void *Array::GetData(uint32_t i) const {
    if (i >= mCount)
        return nullptr;
    const uint8_t *base = GetBase();
    if (IsPointerArray())
        return reinterpret_cast<const bPtr32<void> *>(base)[i].get();
    return const_cast<uint8_t *>(base) + static_cast<std::size_t>(i) * mSize;
}

ITypeHandler *Array::GetHandler() const {
    return TypeOfIndex(GetTypeIndex()).mHandler;
}

void Array::SetData(uint32_t i, const void *value) {
    // Checked against the capacity and not the count, so slots can be filled before the count is
    // raised.
    if (i >= mAlloc)
        return;
    uint8_t *base = GetBase();
    if (IsPointerArray()) {
        bPtr32<void> &slot = reinterpret_cast<bPtr32<void> *>(base)[i];
        ITypeHandler *h = GetHandler();
        void *old = slot.get();
        // The old element is given up first, so the slot must hold null or a live pointer, not the
        // contents of a fresh block.
        if (old && h)
            h->Release(old);
        void *v = const_cast<void *>(value);
        // What gets stored is the pointer the handler returns. Without a handler the pointer is
        // stored as given.
        slot.set(v && h ? h->Retain(v) : v);
        return;
    }
    uint8_t *dst = base + static_cast<std::size_t>(i) * mSize;
    // A null value means zero for inline elements.
    if (value)
        std::memmove(dst, value, mSize);
    else
        std::memset(dst, 0, mSize);
}

// Differs from SetData for pointer arrays: the handler clones the element instead of retaining it,
// so the two arrays don't share it. Inline elements are copied as bytes.
void Array::CopyData(uint32_t i, const void *value) {
    if (i >= mAlloc)
        return;
    if (IsPointerArray()) {
        bPtr32<void> &slot = reinterpret_cast<bPtr32<void> *>(GetBase())[i];
        ITypeHandler *h = GetHandler();
        void *old = slot.get();
        if (old && h)
            h->Release(old);
        void *v = const_cast<void *>(value);
        slot.set(v && h ? h->Clone(v) : v);
        return;
    }
    SetData(i, value);
}

void Array::Construct(uint32_t elementSize, uint32_t count, uint32_t capacity, uint16_t typeIndex, bool pad) {
    mAlloc = static_cast<uint16_t>(capacity);
    // A count above the capacity is cut down to it.
    mCount = static_cast<uint16_t>(count < capacity ? count : capacity);
    mSize = static_cast<uint16_t>(elementSize);
    // The low 15 bits hold the type index and the top bit the padding flag: index 5 with padding
    // is 0x8005. The flag has to be stored before IsPointerArray and GetBase are used below.
    mEncodedTypePad = static_cast<uint16_t>((typeIndex & 0x7FFF) | (pad ? 0x8000 : 0));
    // The block may be raw memory, and SetData would release whatever it found there, so slots are
    // nulled first. Slots past the count stay unset, and code that grows the array must clear
    // them.
    if (IsPointerArray())
        for (uint32_t i = 0; i < mCount; ++i)
            reinterpret_cast<bPtr32<void> *>(GetBase())[i].Offset = 0;
    for (uint32_t i = 0; i < mCount; ++i)
        SetData(i, nullptr);
}

// Releases the elements of a pointer array and nothing more: inline elements are left alone and
// the block is the caller's to free.
void Array::Destroy() {
    if (!IsPointerArray())
        return;
    ReleaseElements();
}

void Array::ReleaseElements() {
    ReleaseElements(GetHandler());
}

// Takes the handler from outside so that FreeNodeData can use the node's type in place of the one
// in the array's header.
void Array::ReleaseElements(ITypeHandler *h) {
    if (!h)
        return;
    for (uint32_t i = 0; i < mCount; ++i)
        if (void *e = GetData(i))
            h->Release(e);
}

// ---------------------------------------------------------------- RefSpec

RefSpec::RefSpec(const RefSpec &other)
    : mClassKey(other.mClassKey), mCollectionKey(other.mCollectionKey), mCollectionPtr(other.mCollectionPtr) {
    // The copy holds the cached pointer too and needs a reference of its own, because Clean gives
    // one back for each object.
    if (const Collection *c = mCollectionPtr.get())
        c->AddRef();
}

RefSpec &RefSpec::operator=(const RefSpec &other) {
    // Without this test, Clean would drop the cached pointer that is about to be copied.
    if (this == &other)
        return *this;
    Clean();
    mClassKey = other.mClassKey;
    mCollectionKey = other.mCollectionKey;
    mCollectionPtr = other.mCollectionPtr;
    if (const Collection *c = mCollectionPtr.get())
        c->AddRef();
    return *this;
}

const Class *RefSpec::GetClass() const {
    // A cached collection knows its class, which saves the database lookup.
    if (const Collection *c = mCollectionPtr.get())
        return c->GetClass();
    if (mClassKey == 0 || !Database::sThis)
        return nullptr;
    return Database::sThis->GetClass(mClassKey);
}

const Collection *RefSpec::GetCollection() const {
    // Key 0 names no collection, even if a pointer is cached.
    if (mCollectionKey == 0)
        return nullptr;
    if (const Collection *c = mCollectionPtr.get())
        return c;
    const Class *cls = GetClass();
    if (!cls)
        return nullptr;
    return Cache(cls->GetCollection(mCollectionKey));
}

const Collection *RefSpec::GetCollectionWithDefault() const {
    if (const Collection *c = mCollectionPtr.get())
        return c;
    const Class *cls = GetClass();
    if (!cls)
        return nullptr;
    // The default collection is cached like an exact match, so GetCollection returns it too until
    // Clean is called.
    return Cache(cls->GetCollectionWithDefault(mCollectionKey));
}

const Collection *RefSpec::Cache(const Collection *c) const {
    // A miss isn't remembered, so a collection added later can still be found. A hit holds a
    // reference that Clean must give back.
    if (c) {
        const_cast<RefSpec *>(this)->mCollectionPtr.set(const_cast<Collection *>(c));
        c->AddRef();
    }
    return c;
}

// Drops the cached pointer but keeps the keys, so the next access looks the collection up again.
void RefSpec::Clean() const {
    const Collection *c = mCollectionPtr.get();
    const_cast<RefSpec *>(this)->mCollectionPtr.Offset = 0;
    if (c)
        c->Release();
}

// ---------------------------------------------------------------- Database

Database *Database::sThis = nullptr;

void *AttribVecPolicy::Allocate(std::size_t bytes) {
    return AllocBlock(bytes, "Attrib::VecHashMap");
}
void AttribVecPolicy::Free(void *p, std::size_t bytes) {
    FreeBlock(p, bytes, "Attrib::VecHashMap");
}

// Being noexcept, a null result makes the new expression give null instead of running the
// constructor.
void *Database::operator new(std::size_t size) noexcept {
    return AttribNew(size, "Attrib::Database");
}
void Database::operator delete(void *p, std::size_t size) {
    AttribDelete(p, size, "Attrib::Database");
}

namespace {

// Makes the database's own allocator current for one change of its class
// table (the table frees and allocates nothing else).
class ClassTableAllocator {
public:
    // Restored when the scope ends. The class table's storage thus comes from and returns to the
    // allocator the database was created with, even if the current one has changed since.
    explicit ClassTableAllocator(const DatabasePrivate &db) : mPrevious(AttribAlloc::mAllocator) {
        AttribAlloc::mAllocator = db.mTableAllocator;
    }
    ~ClassTableAllocator() { AttribAlloc::mAllocator = mPrevious; }
    ClassTableAllocator(const ClassTableAllocator &) = delete;
    ClassTableAllocator &operator=(const ClassTableAllocator &) = delete;

private:
    IAttribAllocator *mPrevious;
};

} // namespace

DatabasePrivate::DatabasePrivate(uint32_t numClasses)
    : Database(*this), mNumCompiledTypes(1), mSelfDestruct(false),
      mTableAllocator(AttribAlloc::GetAllocator()) {
    // The base class gets a reference to this object before its members exist, so the tables can
    // be filled only from here on, in the constructor's body.
    ClassTableAllocator use(*this);
    mClasses.Reserve(numClasses);
    // Entry 0 must be the empty type: unknown keys and indices out of range are answered with it.
    mCompiledTypes.push_back(&kEmptyType);
}

DatabasePrivate::~DatabasePrivate() {
    mCompiledTypes.clear();
    mTypes.clear();
    // Objects that outlive the database forget their places in its lists.
    for (auto *list : {&mGarbageCollections, &mCollectingCollections})
        for (const Collection *c : *list)
            if (c)
                c->mGarbage = GarbagePlace{};
    // Without this, an object deleted later would carry a slot number of a list that no longer
    // exists.
    for (auto *list : {&mGarbageClasses, &mCollectingClasses})
        for (const Class *c : *list)
            if (c)
                c->mGarbage = GarbagePlace{};
    mGarbageCollections.clear();
    mGarbageClasses.clear();
    // Must be in force while Destroy frees the table's storage.
    ClassTableAllocator use(*this);
    mClasses.Destroy();
}

Class *Database::GetClass(Key classKey) const {
    return mPrivates.mClasses.Find(classKey);
}
Key Database::GetFirstClass() const {
    return mPrivates.mClasses.FirstKey();
}
Key Database::GetNextClass(Key key) const {
    return mPrivates.mClasses.NextKey(key);
}
uint32_t Database::GetNumClasses() const {
    return mPrivates.mClasses.mNumEntries;
}
uint32_t Database::GetNumIndexedTypes() const {
    return static_cast<uint32_t>(mPrivates.mCompiledTypes.size());
}

const TypeDesc &Database::GetIndexedTypeDesc(uint32_t index) const {
    if (index >= mPrivates.mCompiledTypes.size())
        return *mPrivates.mCompiledTypes[0];
    return *mPrivates.mCompiledTypes[index];
}

const TypeDesc &Database::GetTypeDesc(Type type) const {
    // A cache with one entry for each value of the low six bits. Keys 5 and 69 share slot 5, so
    // the full key is compared before the entry is used.
    const TypeDesc *&cached = mPrivates.mTypeCache[type & 63];
    if (cached && cached->mType == type)
        return *cached;
    auto it = mPrivates.mTypes.find(type);
    if (it == mPrivates.mTypes.end())
        return *mPrivates.mCompiledTypes[0];
    // Keeps the address of the map's element, so a type must not be erased or moved while the
    // cache may refer to it. Unknown types are not cached.
    cached = &it->second;
    return it->second;
}

bool Database::AddClass(Class *c) {
    if (!c)
        return false;
    ClassTableAllocator use(mPrivates);
    return mPrivates.mClasses.Add(c->mKey, c);
}

bool Database::RemoveClass(const Class *c) {
    // The key must lead to this very object; otherwise a class that never got its place would
    // remove the one that holds the key.
    if (!c || mPrivates.mClasses.Find(c->mKey) != c)
        return false;
    return mPrivates.mClasses.Remove(c->mKey);
}

namespace {

template <class T> void Enqueue(std::vector<const T *> &list, const T *object) {
    // Listed already (pending, or in the batch being collected): once only.
    if (object->mGarbage.Slot >= 0)
        return;
    // The slot is the index the object is about to take, which lets Dequeue find it without a
    // search.
    object->mGarbage = GarbagePlace{static_cast<int32_t>(list.size()), false};
    list.push_back(object);
}

// An object deleted while queued leaves an empty entry behind.
template <class T>
void Dequeue(std::vector<const T *> &pending, std::vector<const T *> &batch, const T *object) {
    GarbagePlace &g = object->mGarbage;
    // InBatch tells which of the two lists the slot number belongs to.
    std::vector<const T *> &list = g.InBatch ? batch : pending;
    // The entry is set to null and not erased, because erasing would shift the others and make
    // their slot numbers wrong.
    if (g.Slot >= 0 && static_cast<size_t>(g.Slot) < list.size() && list[g.Slot] == object)
        list[g.Slot] = nullptr;
    g = GarbagePlace{};
}

// One round over what was queued: each entry leaves the list, deleted or
// not; deleting may queue further objects for the next round.
// What deleting an object reads beyond the object itself.
void PrefetchParts(const Collection *c) {
    // Cache hints only; they don't change the outcome.
    __builtin_prefetch(c->mTable.mTable);
    __builtin_prefetch(c->mParent);
}
void PrefetchParts(const Class *) {}

template <class T, class Dead>
void CollectRound(std::vector<const T *> &pending, std::vector<const T *> &batch, Dead dead) {
    // After the swap the pending list is empty, so whatever deletions queue lands there and waits
    // for the next round while this batch keeps its size.
    batch.clear();
    batch.swap(pending);
    // Marked before any deletion, since deleting one object may delete another of this batch,
    // whose Dequeue must then look in the right list.
    for (const T *object : batch)
        if (object)
            object->mGarbage.InBatch = true;
    for (size_t i = 0; i < batch.size(); ++i) {
        // Looks four entries ahead, to give the memory time to arrive.
        if (i + 4 < batch.size() && batch[i + 4])
            PrefetchParts(batch[i + 4]);
        const T *object = batch[i];
        if (!object)
            continue; // deleted since it was queued
        // Entry and place are reset before the test. An object that stays alive can then be queued
        // again, and the destructor of one that is deleted finds no entry to clear.
        batch[i] = nullptr;
        object->mGarbage = GarbagePlace{};
        // Tested now and not when queued, because something may have taken a new reference in
        // between.
        if (dead(object))
            object->Delete();
    }
    batch.clear();
}

} // namespace

// Queues and returns; the collection stays usable until CollectGarbage reaches it.
void Database::Delete(const Collection *c) {
    Enqueue(mPrivates.mGarbageCollections, c);
}

void Database::Delete(const Class *c) {
    Enqueue(mPrivates.mGarbageClasses, c);
}

// Called on destruction, so that no list keeps a pointer to freed memory.
void DatabasePrivate::Forget(const Collection *c) {
    Dequeue(mGarbageCollections, mCollectingCollections, c);
}

void DatabasePrivate::Forget(const Class *c) {
    Dequeue(mGarbageClasses, mCollectingClasses, c);
}

void Database::CollectGarbage() {
    DatabasePrivate &p = mPrivates;
    // Runs until both lists are empty. If a child held the last reference to its parent, the first
    // round deletes the child and thereby queues the parent, which goes in the second.
    while (!p.mGarbageCollections.empty() || !p.mGarbageClasses.empty()) {
        CollectRound(p.mGarbageCollections, p.mCollectingCollections,
                     [](const Collection *c) { return c->GetRefCount() == 0; });
        CollectRound(p.mGarbageClasses, p.mCollectingClasses,
                     [](const Class *c) { return !c->IsReferenced(); });
    }
    // Comes after the queues are empty. The object is gone after the delete, so nothing may follow
    // that touches it.
    if (p.mSelfDestruct) {
        DumpContents(0);
        p.mSelfDestruct = false;
        if (sThis == this)
            sThis = nullptr;
        delete this;
    }
}

void Database::DumpContents(int) const {}

// ---------------------------------------------------------------- Class

void Class::TablePolicy::DeleteObject(Collection *c) {
    // Reaches Collection's destroying operator delete, which knows whether the memory belongs to a
    // block.
    delete c;
}

void *ClassPrivate::operator new(std::size_t size) noexcept {
    return AttribNew(size, "Attrib::Class");
}
void ClassPrivate::operator delete(void *p, std::size_t size) {
    AttribDelete(p, size, "Attrib::Class");
}

ClassPrivate::ClassPrivate(Key key, uint8_t layoutKeyShift, uint32_t layoutCount, uint32_t collectionReserve,
                           uint32_t layoutSize, uint32_t numDefinitions, const Definition *definitions,
                           Vault *source)
    : mLayoutSize(static_cast<uint16_t>(layoutSize)), mNumDefinitions(static_cast<uint16_t>(numDefinitions)),
      mDefinitions(definitions), mSource(source), mStaticData(nullptr) {
    mKey = key;
    // Class methods reach their data through this pointer, here the object itself.
    mPrivates = this;
    mLayoutTable.Init(layoutKeyShift);
    if (layoutCount)
        mLayoutTable.RebuildTable(layoutCount);
    if (collectionReserve)
        mCollections.Reserve(collectionReserve);
    // The class keeps its reference count in the layout table's mRefCount field and starts with
    // one reference for its creator.
    mLayoutTable.mRefCount = 1;
    if (mSource)
        mSource->AddRef();
}

// Empty because Class::Delete does the teardown, in an order that matters, before it deletes the
// object.
ClassPrivate::~ClassPrivate() {}

// Works out three flags that let Collection::Clear and Collection::Clean skip whole walks. They
// are a snapshot, so it must run once the layout table is filled and the types are known, and
// again if either changes.
void ClassPrivate::NoteLayout() {
    mLayoutArrays = mLayoutHandled = mHiddenHandled = false;
    for (uint32_t i = 0; i < mLayoutTable.mTableSize; ++i) {
        const Node &n = mLayoutTable.mTable[i];
        if (!n.IsValid())
            continue;
        mLayoutArrays |= n.IsArray();
        mLayoutHandled |= TypeOfIndex(n.mTypeIndex).mHandler != nullptr;
    }
    for (uint32_t i = 0; i < mNumDefinitions; ++i) {
        const Definition &d = mDefinitions[i];
        // Values in the layout that are not searchable are reached by Clean through their
        // definitions.
        if (d.InLayout() && !d.IsSearchable() && !d.IsStatic() && TypeOfKey(d.mType).mHandler)
            mHiddenHandled = true;
    }
}

void Class::AddRef() const {
    uint16_t &n = mPrivates->mLayoutTable.mRefCount;
    // Stops at 0xFFFF, where another step would wrap to 0 and make the class look unused.
    if (n < 0xFFFF)
        ++n;
}

void Class::Release() const {
    uint16_t &n = mPrivates->mLayoutTable.mRefCount;
    if (n >= 2) {
        // Going from 1 to 0 queues the class once; a release at 0 does nothing, which
        // Class::Delete relies on.
        --n;
    } else if (n == 1) {
        n = 0;
        if (Database::sThis)
            Database::sThis->Delete(this);
    }
}

bool Class::IsReferenced() const {
    return mPrivates->mLayoutTable.mRefCount > 0;
}
uint32_t Class::GetRefCount() const {
    return mPrivates->mLayoutTable.mRefCount;
}

const Definition *Class::GetDefinition(Key key) const {
    const Definition *d = mPrivates->mDefinitions;
    // Binary search, so the definitions must be sorted by ascending key.
    uint32_t lo = 0, hi = mPrivates->mNumDefinitions;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (d[mid].mKey == key)
            return &d[mid];
        if (d[mid].mKey < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

uint32_t Class::GetNumDefinitions() const {
    return mPrivates->mNumDefinitions;
}

Key Class::GetFirstDefinition() const {
    return mPrivates->mNumDefinitions ? mPrivates->mDefinitions[0].mKey : 0;
}

// Finds the first key greater than the given one, which needn't exist itself. With keys 3, 7 and
// 9, both 7 and 8 lead to 9, and 9 gives 0 for the end.
Key Class::GetNextDefinition(Key key) const {
    const Definition *d = mPrivates->mDefinitions;
    uint32_t n = mPrivates->mNumDefinitions;
    uint32_t lo = 0, hi = n;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (d[mid].mKey <= key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < n ? d[lo].mKey : 0;
}

const Collection *Class::GetCollection(Key key) const {
    return mPrivates->mCollections.Find(key);
}

const Collection *Class::GetCollectionWithDefault(Key key) const {
    const Collection *c = GetCollection(key);
    // Still null when the class has no default collection either.
    return c ? c : GetCollection(kDefaultCollectionKey);
}

uint32_t Class::GetNumCollections() const {
    return mPrivates->mCollections.mNumEntries;
}
Key Class::GetFirstCollection() const {
    return mPrivates->mCollections.FirstKey();
}
Key Class::GetNextCollection(Key key) const {
    return mPrivates->mCollections.NextKey(key);
}

// n counts collections to come, on top of those already there.
bool Class::Reserve(uint32_t n) {
    return mPrivates->mCollections.Reserve(mPrivates->mCollections.mNumEntries + n);
}
bool Class::SetTableBuffer(void *buffer, uint32_t bytes) {
    return mPrivates->mCollections.SetTableBuffer(buffer, bytes);
}

// Takes no reference: being listed in the class doesn't keep a collection alive.
bool Class::AddCollection(Collection *c) {
    return c && mPrivates->mCollections.Add(c->mKey, c);
}

bool Class::RemoveCollection(Collection *c) {
    // A collection whose key was already taken is not in the table, and its destructor must not
    // remove the one that is.
    if (!c || mPrivates->mCollections.Find(c->mKey) != c)
        return false;
    return mPrivates->mCollections.Remove(c->mKey);
}

uint32_t Class::GetLayoutSize() const {
    return mPrivates->mLayoutSize;
}
void *Class::GetStaticData() const {
    return mPrivates->mStaticData;
}
const HashMap &Class::GetLayoutTable() const {
    return mPrivates->mLayoutTable;
}
Vault *Class::GetSource() const {
    return mPrivates->mSource;
}

void *Class::AllocLayout() const {
    // A class without layout data gives null, the same result as a failed allocation.
    uint32_t size = mPrivates->mLayoutSize;
    if (size == 0)
        return nullptr;
    uint8_t *block = static_cast<uint8_t *>(AllocBlock(size, "Attrib::Layout"));
    if (!block)
        return nullptr;
    // Zeroed first, so values without a header of their own start as zero and an array skipped
    // below has count and capacity 0.
    std::memset(block, 0, size);
    for (uint32_t i = 0; i < mPrivates->mNumDefinitions; ++i) {
        const Definition &d = mPrivates->mDefinitions[i];
        if (!d.InLayout() || !d.IsArray())
            continue;
        const TypeDesc &t = TypeOfKey(d.mType);
        // A known type's size wins over the one in the definition.
        uint32_t elementSize = t.mType ? t.mSize : d.mSize;
        uint32_t header = Array::HeaderSize(elementSize);
        // The class loader checked these; a run-time class is held to the same.
        if (uint64_t(d.mOffset) + header + uint64_t(Array::Stride(elementSize)) * d.mMaxCount > size)
            continue;
        Array *a = reinterpret_cast<Array *>(block + d.mOffset);
        // Starts empty with the definition's maximum as capacity. The array lies inside the layout
        // block and can't grow past that.
        a->Construct(elementSize, 0, d.mMaxCount, static_cast<uint16_t>(t.mIndex), elementSize > 15);
    }
    return block;
}

void *Class::CloneLayout(const void *source) const {
    // Without a source the result is a fresh layout with its array headers set up, not a null.
    if (!source)
        return AllocLayout();
    uint32_t size = mPrivates->mLayoutSize;
    if (size == 0)
        return nullptr;
    void *block = AllocBlock(size, "Attrib::Layout");
    // A plain byte copy: references held by values inside are not counted again. The Collection
    // constructor therefore cleans the parent before it calls this.
    if (block)
        std::memcpy(block, source, size);
    return block;
}

void Class::CopyLayout(const void *source, void *destination) const {
    // The same block on both sides is skipped because memcpy doesn't allow overlap.
    if (source && destination && source != destination)
        std::memcpy(destination, source, mPrivates->mLayoutSize);
}

void Class::FreeLayout(void *block) const {
    // The size passed on is the current mLayoutSize, so it must not change while layouts are
    // allocated.
    if (block)
        FreeBlock(block, mPrivates->mLayoutSize, "Attrib::Layout");
}

void Class::Delete() const {
    ClassPrivate *p = mPrivates;
    p->mLayoutTable.mNumEntries = 0;
    Vault *source = p->mSource;
    p->mSource = nullptr;
    if (source)
        source->Release();
    // Taken out of the database first, so that no lookup finds a class under destruction.
    if (Database::sThis)
        Database::sThis->RemoveClass(this);
    // Keep the class out of the garbage list while its collections go.
    p->mLayoutTable.mRefCount = 0;
    // Each dying collection releases the class, which has no effect at a count of zero. The layout
    // table is freed afterwards because Collection::Clear still walks it.
    p->mCollections.Destroy();
    p->mLayoutTable.FreeStorage();
    // Removes a queue entry, if there is one, before the memory goes.
    if (Database::sThis)
        Database::sThis->mPrivates.Forget(this);
    delete p;
}

// ---------------------------------------------------------------- Collection

void *Collection::operator new(std::size_t size) noexcept {
    return AttribNew(size, "Attrib::Collection");
}
void Collection::operator delete(void *p, std::size_t size) {
    AttribDelete(p, size, "Attrib::Collection");
}

Collection::Collection(const Class *c, const Collection *parent, Key key, uint32_t reserve)
    : mParent(parent), mKey(key), mClass(const_cast<Class *>(c ? c : (parent ? parent->mClass : nullptr))),
      mLayout(nullptr), mSource(nullptr) {
    mTable.Init(0);
    if (reserve > 0) {
        // Adds about a quarter of headroom and rounds to a multiple of four: 9 gives 8 * 20 / 16 =
        // 10, then 10 + 3 = 13, rounded down to 12. A reserve of 1 stays 1.
        uint32_t n = reserve == 1 ? 1 : (((reserve - 1) * 20) / 16 + 3) & ~3u;
        mTable.RebuildTable(n > kMaxHashTableSize ? kMaxHashTableSize : n);
    }
    mTable.mRefCount = 1;
    if (mClass) {
        // May fail when the key is taken, and the constructor doesn't report it. A caller that
        // cares looks the key up and compares, as EditRecord::AddCollection does.
        mClass->AddCollection(this);
        mClass->AddRef();
    }
    if (mParent) {
        mParent->AddRef();
        // Comes before the clone, because a raw copy of the layout would duplicate pointers cached
        // in its values without counting them.
        mParent->Clean();
        if (mClass)
            mLayout = mClass->CloneLayout(mParent->mLayout);
    } else if (mClass) {
        mLayout = mClass->AllocLayout();
    }
}

Collection::Collection(Class *c, Key key, uint8_t keyShift, void *layout, Vault *source,
                       CollectionBlock *block)
    : mParent(nullptr), mKey(key), mClass(c), mLayout(layout), mSource(source) {
    // This constructor doesn't enter the collection in its class; Load has done so already. The
    // layout is taken over as given and not copied.
    mTable.Init(keyShift);
    mTable.mRefCount = 1;
    if (block) {
        // The reference keeps the block's memory in place as long as a collection lives in it.
        mBlock.set(block);
        block->AddRef();
    }
    if (mSource)
        mSource->AddRef();
    if (mClass)
        mClass->AddRef();
}

Collection *Collection::Load(Class *c, Key key, uint8_t keyShift, uint32_t tableReserve, void *layout,
                             Vault *source, CollectionBlock *block) {
    if (!c)
        return nullptr;
    const uint32_t slots = tableReserve > kMaxHashTableSize ? kMaxHashTableSize : tableReserve;
    Node *nodes = nullptr;
    // Room in the shared block is tried first, then an allocation of its own. Take sets nodes
    // whenever it succeeds, even for zero slots, so from here on nodes tells the two cases apart.
    void *room = block ? block->Take(slots, nodes) : nullptr;
    if (!room && !(room = operator new(sizeof(Collection))))
        return nullptr;
    // The class registers the collection first: the first of a key stays.
    if (!c->mPrivates->mCollections.AddAbsent(key, static_cast<Collection *>(room))) {
        // The key was taken. Nothing has been constructed yet, so the memory is simply returned to
        // where it came from.
        if (nodes)
            block->GiveBack(room, slots);
        else
            operator delete(room, sizeof(Collection));
        return nullptr;
    }
    // Constructed at the address the class has already stored, so the collection can't be moved
    // elsewhere after registration.
    Collection *col = ::new (room) Collection(c, key, keyShift, layout, source, nodes ? block : nullptr);
    if (nodes)
        col->mTable.UseNodes(nodes, slots);
    else if (slots)
        col->mTable.RebuildTable(slots);
    return col;
}

void Collection::operator delete(Collection *c, std::destroying_delete_t) {
    // Read before the destructor runs, as the member is gone afterwards. A collection inside a
    // block isn't freed by itself: it gives up its reference, and the last one frees the block.
    CollectionBlock *block = c->mBlock.get();
    c->~Collection();
    if (block)
        block->Release();
    else
        AttribDelete(c, sizeof(Collection), "Attrib::Collection");
}

// ---------------------------------------------------------------- CollectionBlock

namespace {

// Head of a doubly linked list of the blocks in existence, which Holds searches.
CollectionBlock *gLiveBlocks = nullptr;

constexpr uint64_t RoundUp(uint64_t n, uint64_t to) {
    // Rounding 24 up to 16 gives 39 / 16 * 16 = 32.
    return (n + to - 1) / to * to;
}

} // namespace

// Take places collections and nodes on multiples of 16 within the block, which is enough only
// while these alignments hold.
static_assert(alignof(Collection) <= 16 && alignof(Node) <= 8);

// Depends on nothing but the table size, so GiveBack arrives at the same amount as Take, and a
// caller can add up the bytes for Create beforehand.
uint64_t CollectionBlock::SpaceFor(uint32_t tableSize) {
    return RoundUp(sizeof(Collection), 16) + RoundUp(uint64_t(tableSize) * sizeof(Node), 16);
}

CollectionBlock *CollectionBlock::Create(uint64_t bytes) {
    static_assert(sizeof(CollectionBlock) <= kHeader);
    const uint64_t total = kHeader + bytes;
    if (bytes == 0 || total > 0x7FFFFFF0u)
        return nullptr;
    void *p = AttribNew(total, "Attrib::CollectionBlock");
    if (!p)
        return nullptr;
    // Collections in the block name it by arena offset.
    if (!bArenaOffset(p) || (reinterpret_cast<uintptr_t>(p) & 15)) {
        // An address with no arena offset, or one off a 16-byte boundary, can't be used, so the
        // block is returned and the caller gets null.
        AttribDelete(p, total, "Attrib::CollectionBlock");
        return nullptr;
    }
    CollectionBlock *b = ::new (p) CollectionBlock;
    b->mBytes = bytes;
    b->mNext = gLiveBlocks;
    if (gLiveBlocks)
        gLiveBlocks->mPrev = b;
    gLiveBlocks = b;
    return b;
}

void *CollectionBlock::Take(uint32_t tableSize, Node *&nodes) {
    const uint64_t need = SpaceFor(tableSize);
    // Compared by subtraction, which can't wrap because mUsed stays at or below mBytes.
    if (need > mBytes - mUsed)
        return nullptr;
    uint8_t *room = Room() + mUsed;
    mUsed += need;
    // The nodes follow the collection in the same piece of memory.
    nodes = reinterpret_cast<Node *>(room + RoundUp(sizeof(Collection), 16));
    return room;
}

void CollectionBlock::GiveBack(void *room, uint32_t tableSize) {
    const uint64_t need = SpaceFor(tableSize);
    // Only the piece taken last can be returned. Any other stays used until the whole block is
    // freed.
    if (static_cast<uint8_t *>(room) + need == Room() + mUsed)
        mUsed -= need;
}

void CollectionBlock::Release() {
    if (--mRefs > 0)
        return;
    // Unlinked before destruction; a block without a predecessor is the head of the list.
    if (mPrev)
        mPrev->mNext = mNext;
    else
        gLiveBlocks = mNext;
    if (mNext)
        mNext->mPrev = mPrev;
    // Worked out before the destructor ends the life of mBytes.
    const uint64_t total = kHeader + mBytes;
    this->~CollectionBlock();
    AttribDelete(this, total, "Attrib::CollectionBlock");
}

bool CollectionBlock::Holds(const void *p) {
    const uint8_t *q = static_cast<const uint8_t *>(p);
    // Walks all live blocks. A block's header doesn't count as held, only the room behind it.
    for (CollectionBlock *b = gLiveBlocks; b; b = b->mNext)
        if (q >= b->Room() && q < b->Room() + b->mBytes)
            return true;
    return false;
}

Collection::~Collection() {
    // Leaves the class table first, so that no lookup can return a collection under destruction.
    if (mClass)
        mClass->RemoveCollection(this);
    if (Database::sThis)
        Database::sThis->mPrivates.Forget(this);
    // The parent is set aside, and both it and the class are released after Clear, which still
    // needs the class for its layout table and static data.
    const Collection *parent = mParent;
    mParent = nullptr;
    Clear();
    // At most queues the class and doesn't delete it, so mClass can still be used for FreeLayout
    // below.
    if (mClass)
        mClass->Release();
    if (parent)
        parent->Release();
    // With a source the layout isn't freed here, just the reference to the vault given back.
    // Without one it came from the class and returns there.
    if (mSource) {
        Vault *v = mSource;
        mSource = nullptr;
        v->Release();
    } else if (mClass) {
        mClass->FreeLayout(mLayout);
    }
    mLayout = nullptr;
    mTable.FreeStorage();
}

void Collection::AddRef() const {
    uint16_t &n = const_cast<Collection *>(this)->mTable.mRefCount;
    // Held at 0xFFFF for the same reason as in Class::AddRef.
    if (n < 0xFFFF)
        ++n;
}

void Collection::Release() const {
    uint16_t &n = const_cast<Collection *>(this)->mTable.mRefCount;
    if (n >= 2) {
        --n;
    } else if (n == 1) {
        // Queued, not deleted: the pointer stays valid until the next CollectGarbage. Without a
        // database nothing is queued.
        n = 0;
        if (Database::sThis)
            Database::sThis->Delete(this);
    }
}

void Collection::Delete() const {
    delete const_cast<Collection *>(this);
}

// The flags are tested in a fixed order: value in the node, offset in the layout, offset in the
// class's static data, and otherwise a pointer to a block. A laid-out node belongs to the class
// and is shared by its collections, so the layout passed in decides whose value is meant.
void *NodeDataAddress(const Node *node, const Collection *owner, void *layout) {
    if (!node)
        return nullptr;
    // Points into the node itself, so the address is good only until the table is rebuilt or the
    // node removed.
    if (node->IsByValue())
        return const_cast<uint32_t *>(&node->mValue);
    if (node->IsLaidOut())
        return layout ? static_cast<uint8_t *>(layout) + node->mOffset : nullptr;
    if (node->IsStatic()) {
        void *s = owner && owner->mClass ? owner->mClass->GetStaticData() : nullptr;
        return s ? static_cast<uint8_t *>(s) + node->mOffset : nullptr;
    }
    return node->mPtr.get();
}

void *Collection::GetNodeData(const Node *node) const {
    return NodeDataAddress(node, this, mLayout);
}

const Node *Collection::GetNode(Key key, const Collection *&owner) const {
    // The own table and all parents come before the layout, so a value in a parent's table hides
    // this collection's layout value.
    for (const Collection *c = this; c; c = c->mParent) {
        if (const Node *n = c->mTable.Find(key)) {
            owner = c;
            return n;
        }
    }
    if (mLayout && mClass) {
        if (const Node *n = mClass->GetLayoutTable().Find(key)) {
            // The node belongs to the class, but the memory is in this collection's layout, so
            // this collection is the owner.
            owner = this;
            return n;
        }
    }
    owner = nullptr;
    return nullptr;
}

void *Collection::GetData(Key key, uint32_t index) const {
    const Collection *owner = nullptr;
    const Node *n = GetNode(key, owner);
    if (!n)
        return nullptr;
    // Asked of the owner and not of this collection, because a node found in a parent refers to
    // the parent's storage.
    void *data = owner->GetNodeData(n);
    if (!data)
        return nullptr;
    // The index matters for arrays alone; a single value is returned whatever the index.
    if (n->IsArray())
        return static_cast<Array *>(data)->GetData(index);
    return data;
}

uint32_t Collection::Count() const {
    // Inherited attributes are not counted.
    return mTable.mNumEntries + (mClass && mLayout ? mClass->GetLayoutTable().mNumEntries : 0);
}

// Parents are not asked, so AddAttribute can give a collection its own value for an inherited key.
bool Collection::Contains(Key key) const {
    if (mTable.Find(key))
        return true;
    return mLayout && mClass && mClass->GetLayoutTable().Find(key);
}

// The own table comes first and the layout after it. inLayout records which of them the key came
// from and must be handed back to NextKey unchanged.
Key Collection::FirstKey(bool &inLayout) const {
    inLayout = false;
    Key k = mTable.FirstKey();
    if (k)
        return k;
    inLayout = true;
    return mLayout && mClass ? mClass->GetLayoutTable().FirstKey() : 0;
}

Key Collection::NextKey(Key key, bool &inLayout) const {
    // A key can be in both tables. Without the flag, meeting it in the layout would lead back into
    // the own table and the walk would never end.
    if (!inLayout && mTable.Find(key)) {
        Key k = mTable.NextKey(key);
        if (k)
            return k;
        inLayout = true;
        return mLayout && mClass ? mClass->GetLayoutTable().FirstKey() : 0;
    }
    inLayout = true;
    return mLayout && mClass ? mClass->GetLayoutTable().NextKey(key) : 0;
}

void Collection::SetParent(Key parentKey) {
    // Key 0 and an unknown key both leave the collection without a parent.
    const Collection *p = parentKey && mClass ? mClass->GetCollection(parentKey) : nullptr;
    // A parent chain that comes back here would make every lookup endless.
    for (const Collection *c = p; c; c = c->mParent)
        if (c == this)
            return;
    const Collection *old = mParent;
    // The new parent is referenced before the old one is released, so choosing the same parent
    // again doesn't take its count through zero.
    mParent = p;
    if (p)
        p->AddRef();
    if (old)
        old->Release();
}

bool Collection::Reserve(uint32_t n) {
    // n is the total wanted, unlike Class::Reserve, where it is added to the present number.
    if (mTable.mNumEntries >= n)
        return true;
    return mTable.RebuildTable(n);
}

bool Collection::AddAttribute(Key key, uint32_t count) {
    if (!mClass || Contains(key))
        return false;
    const Definition *d = mClass->GetDefinition(key);
    if (!d)
        return false;
    const TypeDesc &t = TypeOfKey(d->mType);
    // The type's size is used when the type is known, otherwise the definition's.
    uint32_t size = t.mType ? t.mSize : d->mSize;
    uint16_t typeIndex = static_cast<uint16_t>(t.mIndex);
    uint32_t word = 0;
    uint8_t flags = 0;
    void *block = nullptr;
    uint32_t blockBytes = 0;
    if (d->IsArray()) {
        if (count > 0xFFFF || size > 0xFFFF)
            return false;
        blockBytes = Array::BlockSize(size, count);
        block = AllocBlock(blockBytes, "Attrib::Array");
        if (!block)
            return false;
        // The elements start as zero or null, and the capacity is usually larger than count
        // because of the rounding.
        static_cast<Array *>(block)->Construct(size, count, Array::Capacity(size, count), typeIndex,
                                               size > 15);
        flags = Node::kArray | Node::kRequiresRelease;
    } else if (size >= 5) {
        blockBytes = size;
        block = AllocBlock(size, "Attrib::Value");
        if (!block)
            return false;
        std::memset(block, 0, size);
        flags = Node::kRequiresRelease;
    } else {
        flags = Node::kByValue;
    }
    if (block) {
        // The node has 32 bits for its data, so a block is stored as an arena offset. Zero means
        // that the address has none, and the block is given back.
        word = bArenaOffset(block);
        if (!word) {
            FreeBlock(block, blockBytes, "Attrib::Value");
            return false;
        }
    }
    if (!mTable.Add(key, word, typeIndex, flags)) {
        FreeBlock(block, blockBytes, "Attrib::Value");
        return false;
    }
    // Long collision runs slow each lookup down, so the table is rebuilt larger. The attribute is
    // in place already, so the result doesn't depend on this.
    if (mTable.mWorstCollision >= 17)
        mTable.RebuildTable(GrowHashTableSize(mTable.mTableSize));
    return true;
}

namespace {

// Grows an owned array to hold n elements; false when it cannot.
bool GrowArray(Node *node, Array *&array, uint32_t n) {
    // True also for an array the node doesn't own, which is left as it is; ResizeArray checks the
    // capacity afterwards.
    if (!node->RequiresRelease() || n <= array->mAlloc)
        return true;
    uint32_t elementSize = array->mSize;
    uint32_t bytes = Array::BlockSize(elementSize, n);
    Array *fresh = static_cast<Array *>(AllocBlock(bytes, "Attrib::Array"));
    if (!fresh)
        return false;
    fresh->Construct(elementSize, 0, Array::Capacity(elementSize, n), array->GetTypeIndex(),
                     elementSize > 15);
    fresh->mCount = array->mCount;
    // Nulled so that CopyData finds nothing to release in the raw block.
    if (fresh->IsPointerArray()) {
        for (uint32_t i = 0; i < array->mCount; ++i)
            reinterpret_cast<bPtr32<void> *>(fresh->GetBase())[i].Offset = 0;
    }
    for (uint32_t i = 0; i < array->mCount; ++i)
        fresh->CopyData(i, array->GetData(i));
    // The new block holds clones of pointer elements, so the old ones are released. Inline
    // elements have moved over byte for byte, and Destroy leaves them alone.
    array->Destroy();
    FreeBlock(array, array->GetStorageBytes(), "Attrib::Array");
    // Node and caller must both get the new address, as the old block is already freed.
    node->mPtr.set(fresh);
    array = fresh;
    return true;
}

} // namespace

bool ResizeArray(Node *node, Array *&array, uint32_t n) {
    if (!GrowArray(node, array, n))
        return false;
    // Catches arrays in a layout or static block, which can't grow.
    if (array->mAlloc < n)
        return false;
    uint32_t old = array->mCount;
    // Values that go are released, so that a curve frees its arrays;
    // values that come read as zero.
    if (array->IsPointerArray()) {
        // Slots past the old count were never set and are nulled before the count covers them.
        for (uint32_t i = old; i < n; ++i)
            reinterpret_cast<bPtr32<void> *>(array->GetBase())[i].Offset = 0;
    } else {
        ITypeHandler *h = TypeOfIndex(node->mTypeIndex).mHandler;
        // Must run before the count is lowered, because GetData gives null at or past it. Going
        // from 6 to 4 releases and zeroes elements 4 and 5; going from 4 to 6 only zeroes them.
        for (uint32_t i = n; i < old; ++i) {
            void *e = array->GetData(i);
            if (h)
                h->Release(e);
            std::memset(e, 0, array->mSize);
        }
        for (uint32_t i = old; i < n; ++i)
            std::memset(array->GetBase() + static_cast<std::size_t>(i) * array->mSize, 0, array->mSize);
    }
    array->mCount = static_cast<uint16_t>(n);
    if (array->IsPointerArray())
        for (uint32_t i = old; i < n; ++i)
            array->SetData(i, nullptr);
    return true;
}

namespace {

uint32_t ValueSize(const Node *node, const void *data) {
    if (node->IsArray())
        return static_cast<const Array *>(data)->mSize;
    uint32_t s = TypeOfIndex(node->mTypeIndex).mSize;
    // A value kept in the node has 4 bytes there, whatever its type says.
    if (node->IsByValue() && s > 4)
        s = 4;
    return s;
}

} // namespace

// Copies the value source sees, which may come from one of its parents, into an attribute this
// collection holds itself. An inherited attribute isn't written, so the parent stays unchanged.
bool Collection::CopyAttribute(Key key, const Collection *source) {
    if (!source)
        return false;
    const Collection *owner = nullptr, *srcOwner = nullptr;
    const Node *node = GetNode(key, owner);
    const Node *src = source->GetNode(key, srcOwner);
    // Only this collection's own values are written.
    if (!node || !src || owner != this)
        return false;
    void *dst = GetNodeData(node);
    const void *from = srcOwner->GetNodeData(src);
    if (!dst || !from)
        return false;
    if (!node->IsArray()) {
        // The smaller of the two sizes, so that neither value is overrun when the types differ.
        uint32_t n = std::min(ValueSize(node, dst), ValueSize(src, from));
        std::memmove(dst, from, n);
        return true;
    }
    if (!src->IsArray())
        return false;
    Array *a = static_cast<Array *>(dst);
    const Array *b = static_cast<const Array *>(from);
    // Both sides can lead to the same array, and resizing or releasing it would damage the source.
    if (a == b)
        return true;
    if (a->mSize != b->mSize)
        return false;
    uint32_t n = b->mCount;
    // Makes the lengths equal first. Growth may replace the block, so a is passed by reference and
    // is the new array afterwards.
    if (!ResizeArray(const_cast<Node *>(node), a, n))
        return false;
    for (uint32_t i = 0; i < n; ++i)
        a->CopyData(i, b->GetData(i));
    return true;
}

bool Collection::RemoveAttribute(Key key) {
    const Collection *owner = nullptr;
    const Node *node = GetNode(key, owner);
    if (!node || owner != this)
        return false;
    // A place in the layout can't be removed, so the value is set back to the parent's, or to zero
    // without one.
    if (node->IsLaidOut()) {
        void *dst = GetNodeData(node);
        if (!dst)
            return false;
        // The same offset is read in the parent's layout; a value in the parent's own table isn't
        // looked at here.
        const void *from = mParent ? mParent->GetNodeData(node) : nullptr;
        if (!node->IsArray()) {
            uint32_t n = ValueSize(node, dst);
            if (from)
                std::memmove(dst, from, n);
            else
                std::memset(dst, 0, n);
            return true;
        }
        Array *a = static_cast<Array *>(dst);
        const Array *b = static_cast<const Array *>(from);
        if (!b) {
            a->mCount = 0;
            return true;
        }
        // Cut to the capacity, since an array in the layout has a fixed size.
        uint32_t n = std::min<uint32_t>(b->mCount, a->mAlloc);
        if (a->mSize != b->mSize) {
            a->mCount = 0;
            return true;
        }
        ResizeArray(const_cast<Node *>(node), a, n);
        for (uint32_t i = 0; i < n; ++i)
            a->CopyData(i, b->GetData(i));
        return true;
    }
    // Node and value are copied first because removing the key overwrites the table's entry.
    Node copy = *node;
    void *data = GetNodeData(node);
    uint32_t byValue = node->mValue;
    if (copy.IsByValue())
        data = &byValue;
    mTable.Remove(key);
    const TypeDesc &t = TypeOfIndex(copy.mTypeIndex);
    // A type larger than the 4 bytes kept in the node is skipped, since its handler would read
    // past them.
    if (!copy.IsByValue() || t.mSize <= 4)
        FreeNodeData(copy.IsArray(), data, copy.RequiresRelease(), t);
    return true;
}

// The handler's release comes before the block is freed, because it still reads the value. Layout
// values are passed with ownsStorage false: their contents are released and the memory stays.
void FreeNodeData(bool isArray, void *data, bool ownsStorage, const TypeDesc &type) {
    if (!data)
        return;
    if (!isArray) {
        if (type.mHandler)
            type.mHandler->Release(data);
        // Must be the size the block was allocated with.
        if (ownsStorage)
            FreeBlock(data, type.mSize, "Attrib::Value");
        return;
    }
    // A layout array shadowed by a table keeps the type its file gave it:
    // its elements are released as the node's type, which the load checked.
    Array *a = static_cast<Array *>(data);
    a->ReleaseElements(type.mHandler);
    if (ownsStorage)
        FreeBlock(a, a->GetStorageBytes(), "Attrib::Array");
}

void Collection::Clear() {
    const IndexedTypes types;
    // An emptied node points at itself.
    uint32_t self = mTable.mTableSize ? bArenaOffset(mTable.mTable) : 0;
    // Without an arena offset for the table, self and step are both 0. Otherwise slot 3 gets the
    // table's offset plus 3 * sizeof(Node).
    const uint32_t step = self ? sizeof(Node) : 0;
    for (uint32_t i = 0; i < mTable.mTableSize; ++i, self += step) {
        Node &n = mTable.mTable[i];
        if (!n.IsValid())
            continue;
        // Copied out and emptied before its data is released, so that a lookup made during the
        // release doesn't find a dying value.
        const Node copy = n;
        n.mKey = 0;
        n.mValue = self;
        n.mTypeIndex = 0;
        n.mFlags = 0;
        n.mMax = 0;
        const TypeDesc &t = types[copy.mTypeIndex];
        // Only arrays, owned blocks and handled values have anything to
        // release; a value kept in the node has only its 4 bytes.
        if (!copy.IsArray() && !copy.RequiresRelease() && !t.mHandler)
            continue;
        if (copy.IsByValue() && t.mSize > 4)
            continue;
        uint32_t byValue = copy.mValue;
        void *data = copy.IsByValue() ? &byValue : GetNodeData(&copy);
        FreeNodeData(copy.IsArray(), data, copy.RequiresRelease(), t);
    }
    mTable.mNumEntries = 0;
    mTable.mWorstCollision = 0;
    // The class flags say beforehand whether any layout value has something to release, which
    // spares the walk for plain data.
    if (!mLayout || !mClass || (!mClass->mPrivates->mLayoutArrays && !mClass->mPrivates->mLayoutHandled))
        return;
    const HashMap &layout = mClass->GetLayoutTable();
    for (uint32_t i = 0; i < layout.mTableSize; ++i) {
        const Node &n = layout.mTable[i];
        if (!n.IsValid())
            continue;
        const TypeDesc &t = types[n.mTypeIndex];
        // The layout block itself stays; the destructor deals with it after this.
        if (n.IsArray() || t.mHandler)
            FreeNodeData(n.IsArray(), GetNodeData(&n), false, t);
    }
}

namespace {

void CleanValue(const Node *node, void *data) {
    if (!data)
        return;
    if (node->IsArray()) {
        Array *a = static_cast<Array *>(data);
        // Uses the node's type and not the one in the array's header, as FreeNodeData does.
        ITypeHandler *h = TypeOfIndex(node->mTypeIndex).mHandler;
        if (h)
            for (uint32_t i = 0; i < a->mCount; ++i)
                if (void *e = a->GetData(i))
                    h->Clean(e);
        return;
    }
    if (ITypeHandler *h = TypeOfIndex(node->mTypeIndex).mHandler)
        h->Clean(data);
}

} // namespace

void Collection::Clean() const {
    // The keys of FirstKey/NextKey in their order, walked by slot: an own
    // key is always owned here, and only a handled type needs the lookup
    // that finds a layout key's owner.
    const IndexedTypes types;
    // Three groups follow one another: nodes of the own table, nodes of the class layout, and
    // layout values that are not searchable.
    for (uint32_t i = 0; i < mTable.mTableSize; ++i) {
        const Node &n = mTable.mTable[i];
        if (n.IsValid() && types[n.mTypeIndex].mHandler)
            CleanValue(&n, GetNodeData(&n));
    }
    if (mLayout && mClass && mClass->mPrivates->mLayoutHandled) {
        const HashMap &layout = mClass->GetLayoutTable();
        for (uint32_t i = 0; i < layout.mTableSize; ++i) {
            const Node &l = layout.mTable[i];
            if (!l.IsValid() || !types[l.mTypeIndex].mHandler)
                continue;
            const Collection *owner = nullptr;
            const Node *n = GetNode(l.mKey, owner);
            // A layout key found first in a parent's table belongs to the parent, so it isn't
            // cleaned here.
            if (n && owner == this && TypeOfIndex(n->mTypeIndex).mHandler)
                CleanValue(n, GetNodeData(n));
        }
    }
    if (!mClass || !mLayout || !mClass->mPrivates->mHiddenHandled)
        return;
    for (uint32_t i = 0; i < mClass->GetNumDefinitions(); ++i) {
        const Definition &d = mClass->mPrivates->mDefinitions[i];
        if (!d.InLayout() || d.IsSearchable() || d.IsStatic())
            continue;
        const TypeDesc &t = TypeOfKey(d.mType);
        if (!t.mHandler)
            continue;
        // These values have no node to look up, so the address comes from the definition's offset.
        void *data = static_cast<uint8_t *>(mLayout) + d.mOffset;
        if (d.IsArray()) {
            Array *a = static_cast<Array *>(data);
            for (uint32_t j = 0; j < a->mCount; ++j)
                if (void *e = a->GetData(j))
                    t.mHandler->Clean(e);
        } else {
            t.mHandler->Clean(data);
        }
    }
}

AttributeIterator::AttributeIterator(const Collection *c) : mCurrentKey(0), mCollection(c), mInLayout(false) {
    // Without a collection, or with an empty one, the key stays 0, which marks the end.
    if (c)
        mCurrentKey = c->FirstKey(mInLayout);
}

// Goes through the own table and then the layout. Once the end is reached, further calls keep
// returning false.
bool AttributeIterator::Advance() {
    if (!mCollection || !mCurrentKey)
        return false;
    mCurrentKey = mCollection->NextKey(mCurrentKey, mInLayout);
    return mCurrentKey != 0;
}

// ---------------------------------------------------------------- helpers

const Collection *FindCollection(Key classKey, Key collectionKey) {
    if (!Database::sThis)
        return nullptr;
    const Class *c = Database::sThis->GetClass(classKey);
    return c ? c->GetCollection(collectionKey) : nullptr;
}

const Collection *FindCollectionWithDefault(Key classKey, Key collectionKey) {
    if (!Database::sThis)
        return nullptr;
    const Class *c = Database::sThis->GetClass(classKey);
    return c ? c->GetCollectionWithDefault(collectionKey) : nullptr;
}

// This and the following helpers accept a null collection and answer 0, null or false, or do
// nothing.
Key GetCollectionKey(const Collection *c) {
    return c ? c->mKey : 0;
}
Key GetCollectionClassKey(const Collection *c) {
    return c && c->mClass ? c->mClass->mKey : 0;
}
const Collection *GetCollectionParent(const Collection *c) {
    return c ? c->mParent : nullptr;
}
const Class *GetCollectionClass(const Collection *c) {
    return c ? c->mClass : nullptr;
}
Vault *GetCollectionSource(const Collection *c) {
    return c ? c->mSource : nullptr;
}
bool IsSourceVault(const Collection *c, const Vault *vault) {
    // A null vault matches a collection that has no source.
    return c && c->mSource == vault;
}
void ReleaseCollection(const Collection *c) {
    if (c)
        c->Release();
}
void *GetCollectionStaticData(const Collection *c) {
    return c && c->mClass ? c->mClass->GetStaticData() : nullptr;
}

} // namespace Attrib
