/*
 * Turns the export records of a loaded vault into a live attribute database, and takes them down
 * again. ValidateVaultExports first walks the records in the order database, classes, collections,
 * because the policies later use the same bytes with few checks of their own. The three policies
 * then build the database, its classes and their collections, each relying on the step before it
 * and meeting through Database::sThis. On the way out, reference counts tell whether a vault's
 * classes and collections are still in use before they are released.
 */
#include "AttribSys/AttribExportPolicies.hpp"

#include "AttribSys/AttribGenerated.hpp"
#include "Nokra/bPrintf.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>

namespace Attrib {

// Running totals that AddEntries raises for each collection: bytes of values held in the nodes
// themselves, nodes placed, and 128-byte lines read when the loaded keys are looked up.
uint32_t gByValueBytes = 0;
uint32_t gTotalAttribNodes = 0;
uint32_t gSearchCacheLines = 0;

namespace {

DatabaseExportPolicy gDatabaseExportPolicy;
ClassExportPolicy gClassExportPolicy;
CollectionExportPolicy gCollectionExportPolicy;
ExportManager *gExportManager = nullptr;

// Loaded data refers to other data by 32-bit arena offsets. The checks below test the result for
// null and have the vault confirm its range before they read through it.
template <class T> T *FromOffset(uint32_t offset) {
    return bPtr32<T>{offset}.get();
}

// Every collection of every class in walk order; f must leave the tables
// as they are, so the slots are walked instead of looking each key up.
template <class F> void ForEachCollection(F f) {
    if (!Database::sThis)
        return;
    const ClassTable &classes = Database::sThis->mPrivates.mClasses;
    for (uint32_t i = 0; i < classes.mTableSize; ++i) {
        if (!classes.mTable[i].IsValid())
            continue;
        const CollectionTable &t = classes.mTable[i].mPtr.get()->mPrivates->mCollections;
        for (uint32_t j = 0; j < t.mTableSize; ++j) {
            // Collections lie where their vault put them, not in slot order.
            if (j + 8 < t.mTableSize && t.mTable[j + 8].IsValid())
                __builtin_prefetch(t.mTable[j + 8].mPtr.get());
            // Two distances on purpose: the collection eight slots ahead is fetched first, so that
            // four slots later its mTable pointer can be read without a wait to fetch the table
            // itself.
            if (j + 4 < t.mTableSize && t.mTable[j + 4].IsValid())
                __builtin_prefetch(t.mTable[j + 4].mPtr.get()->mTable.mTable);
            if (t.mTable[j].IsValid())
                f(t.mTable[j].mPtr.get());
        }
    }
}

} // namespace

ExportManager &Database::GetExportPolicies() {
    if (!gExportManager) {
        // Built on the first call and then kept. ValidateVaultExports compares a vault's own
        // manager with this one, policy by policy, to learn whose records it may interpret.
        gExportManager = new ExportManager(3);
        gExportManager->AddExportPolicy(kDatabaseLoadDataType, &gDatabaseExportPolicy);
        gExportManager->AddExportPolicy(kClassLoadDataType, &gClassExportPolicy);
        gExportManager->AddExportPolicy(kCollectionLoadDataType, &gCollectionExportPolicy);
        gExportManager->Seal();
    }
    return *gExportManager;
}

// ---------------------------------------------------------------- database

void DatabaseExportPolicy::Initialize(Vault &vault, Type type, uint32_t id, void *data, uint32_t) {
    // One database exists at a time. A later vault's database export takes no vault reference and
    // exports nothing, so that vault's classes and collections join the database already there.
    if (Database::sThis) {
        bPrintf("Attrib: vault \"%s\": a database is already loaded; its database export is ignored\n",
                vault.GetName());
        return;
    }
    const DatabaseLoadData &ld = *static_cast<const DatabaseLoadData *>(data);
    // The sizes follow the record directly, one per type, in the order of the zero-terminated
    // names that mTypenames points at.
    const uint32_t *sizes = reinterpret_cast<const uint32_t *>(&ld + 1);
    DatabasePrivate *db = new DatabasePrivate(ld.mNumClasses);
    if (!db)
        return;
    const char *name = ld.mTypenames.get();
    for (uint32_t i = 0; i < ld.mNumTypes; ++i) {
        Type t = TypeDesc::NameToType(name);
        auto it = db->mTypes.find(t);
        // A repeated name keeps its first description but still fills its place in mCompiledTypes.
        // For the names A, B, A the indices are 1 and 2, and the third place points at A's entry
        // with index 1. Pointers into mTypes are kept here, so its elements must not move when
        // more are added.
        if (it == db->mTypes.end())
            it = db->mTypes.emplace(t, TypeDesc{t, name, sizes[i], i + 1, TypeDesc::Lookup(t)}).first;
        db->mCompiledTypes.push_back(&it->second);
        name += std::strlen(name) + 1;
    }
    db->mNumCompiledTypes = static_cast<uint32_t>(db->mCompiledTypes.size());
    DefaultDataArea(ld.mDefaultDataSize);
    Database::sThis = db;
    // This reference keeps the vault for as long as the database is exported from it; Deinitialize
    // gives it back.
    vault.AddRef();
    vault.Export(type, id, db, 0);
}

// The database counts as referenced while it still has classes. An ID that is not found, or an
// export with no data, counts as unreferenced.
bool DatabaseExportPolicy::IsReferenced(Vault &vault, Type, uint32_t id) {
    int32_t i = vault.FindExportID(id);
    if (i < 0)
        return false;
    const Database *db = static_cast<const Database *>(vault.GetExportData(i));
    return db && db->GetNumClasses() > 0;
}

void DatabaseExportPolicy::Deinitialize(Vault &vault, Type, uint32_t id) {
    int32_t i = vault.FindExportID(id);
    Database *db = i >= 0 ? static_cast<Database *>(vault.GetExportData(i)) : nullptr;
    if (!db)
        return;
    // Garbage goes first, while the export still names the database. The object is not deleted
    // here but flagged to destroy itself, and the vault's reference is dropped last because the
    // vault is used up to that point.
    db->CollectGarbage();
    vault.ClearExport(id);
    db->mPrivates.mSelfDestruct = true;
    vault.Release();
}

// ---------------------------------------------------------------- classes

void ClassExportPolicy::Initialize(Vault &vault, Type, uint32_t, void *data, uint32_t) {
    if (!Database::sThis)
        return;
    Database &db = *Database::sThis;
    const ClassLoadData &ld = *static_cast<const ClassLoadData *>(data);
    // The first class loaded under a key stays. A later one is skipped whole, so its static data
    // does not overwrite the values in use.
    if (db.GetClass(ld.mClass))
        return;
    const void *statics = ld.mStaticData.get();
    if (statics && ld.mStaticSize) {
        // The loaded block and the program's own struct may differ in size, and the smaller one
        // bounds the copy: 48 loaded bytes for a 40-byte struct copy 40.
        if (const ClassStaticDesc *s = ClassStaticDesc::GetStatic(ld.mClass))
            std::memcpy(s->mStruct, statics, std::min(ld.mStaticSize, s->mSize));
    }
    ClassPrivate *c = new ClassPrivate(ld.mClass, static_cast<uint8_t>(ld.mLayoutKeyShift), ld.mLayoutCount,
                                       ld.mCollectionReserve, ld.mLayoutSize, ld.mNumDefinitions,
                                       ld.mDefinitions.get(), &vault);
    if (!c)
        return;
    for (uint32_t i = 0; i < ld.mNumDefinitions; ++i) {
        const Definition &d = c->mDefinitions[i];
        // The layout table holds only searchable in-layout definitions. SetArrayTypes walks this
        // table, so an array left out here does not get its type index from it, and
        // Validator::Collection plans its writes by the same test.
        if (!d.InLayout() || !d.IsSearchable())
            continue;
        // The value stays in the collection's layout, so the node stores the offset within it and
        // the run-time type index, not a pointer and a type key.
        uint8_t flags = Node::kLaidOut | (d.IsArray() ? Node::kArray : 0);
        c->mLayoutTable.Add(d.mKey, d.mOffset, static_cast<uint16_t>(db.GetTypeDesc(d.mType).mIndex), flags);
    }
    c->NoteLayout();
    // A class the database did not take has no other holder, so it is deleted here, with its
    // table's reference count cleared first.
    if (!db.AddClass(c)) {
        c->mLayoutTable.mRefCount = 0;
        c->Delete();
    }
}

void ClassExportPolicy::PrepareToClean(Vault &) {
    if (!Database::sThis)
        return;
    Database &db = *Database::sThis;
    for (Key ck = db.GetFirstClass(); ck; ck = db.GetNextClass(ck)) {
        const Class *cls = db.GetClass(ck);
        const ClassStaticDesc *s = ClassStaticDesc::GetStatic(ck);
        if (!s)
            continue;
        for (uint32_t i = 0; i < cls->GetNumDefinitions(); ++i) {
            const Definition &d = cls->mPrivates->mDefinitions[i];
            const TypeDesc &t = db.GetTypeDesc(d.mType);
            if (!d.IsStatic() || !t.mHandler)
                continue;
            // Static values live in the program's own struct while their offsets come from loaded
            // definitions, so each is measured against the struct before its handler runs. At
            // offset 60, an 8-byte value would end at 68 and is passed over in a 64-byte struct.
            uint8_t *value = static_cast<uint8_t *>(s->mStruct) + d.mOffset;
            if (!d.IsArray()) {
                if (uint32_t(d.mOffset) + t.mSize <= s->mSize)
                    t.mHandler->Clean(value);
                continue;
            }
            // The header must fit before it can be asked for its storage size, and the full
            // storage must fit before the elements are visited.
            if (uint32_t(d.mOffset) + sizeof(Array) > s->mSize)
                continue;
            Array *a = reinterpret_cast<Array *>(value);
            if (uint32_t(d.mOffset) + a->GetStorageBytes() > s->mSize)
                continue;
            for (uint32_t j = 0; j < a->mCount; ++j)
                if (void *e = a->GetData(j))
                    t.mHandler->Clean(e);
        }
    }
}

void ClassExportPolicy::PrepareToDeinitialize(Vault &vault) {
    if (!Database::sThis)
        return;
    Database &db = *Database::sThis;
    // The vault's classes are gathered before one is released, because a release may take a class
    // out of the table that GetNextClass is walking.
    std::vector<const Class *> mine;
    for (Key ck = db.GetFirstClass(); ck; ck = db.GetNextClass(ck))
        if (db.GetClass(ck)->GetSource() == &vault)
            mine.push_back(db.GetClass(ck));
    for (const Class *c : mine)
        c->Release();
}

bool ClassExportPolicy::AnyReferences(Vault &vault) {
    if (!Database::sThis)
        return false;
    Database &db = *Database::sThis;
    for (Key ck = db.GetFirstClass(); ck; ck = db.GetNextClass(ck)) {
        // One reference is the one PrepareToDeinitialize releases, so a count of two or more means
        // something else still holds the class.
        const Class *c = db.GetClass(ck);
        if (c->GetSource() == &vault && c->GetRefCount() >= 2)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- collections

namespace {

// The 128-byte lines a lookup reads on its way from a key's home to the
// slot holding it, probe by probe (wrapping at the end of the table).
inline uint32_t LinesOfLookup(const HashMap &t, uint32_t home, uint32_t slot) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(t.mTable);
    auto line = [base](uint32_t i) { return (base + uintptr_t(i) * sizeof(Node)) / 128; };
    if (slot >= home)
        return static_cast<uint32_t>(line(slot) - line(home) + 1);
    uint32_t last = t.mTableSize - 1;
    return static_cast<uint32_t>(line(last) - line(home) + 1) +
           static_cast<uint32_t>(line(slot) - line(0) + (line(0) != line(last) ? 1 : 0));
}

// Lines of a lookup of every entry's key in the finished table (none for a
// key that did not go in).
uint32_t LinesOfEntries(const HashMap &t, const AttribEntry *entries, uint32_t n) {
    uint32_t lines = 0;
    for (uint32_t i = 0; i < n; ++i) {
        // A missing key comes back as an index at or past the table size, and then adds nothing.
        uint32_t slot = t.FindIndex(entries[i].mKey);
        if (slot < t.mTableSize)
            lines += LinesOfLookup(t, t.Home(entries[i].mKey), slot);
    }
    return lines;
}

// Run-time type indices and sizes of a collection's type-key list.
struct ResolvedTypes {
    // A longer list leaves mAll false and the arrays unfilled; AddEntries then looks up the type
    // for each entry instead.
    static constexpr uint32_t kRoom = 32;
    uint16_t mIndex[kRoom];
    uint16_t mSize[kRoom];
    bool mAll;

    ResolvedTypes(const Database &db, const Type *keys, uint32_t n) : mAll(n <= kRoom) {
        for (uint32_t i = 0; mAll && i < n; ++i) {
            const TypeDesc &t = db.GetTypeDesc(keys[i]);
            // The narrowing loses nothing for a validated database vault: Validator::Database
            // keeps the type count to 0x7FFE and sizes to 0xFFFF.
            mIndex[i] = static_cast<uint16_t>(t.mIndex);
            mSize[i] = static_cast<uint16_t>(t.mSize);
        }
    }
};

// Each entry becomes a node of the collection's table; the statistics
// count what the entries add. True when the collection has array nodes.
bool AddEntries(const Database &db, Collection &c, const CollectionLoadData &ld) {
    const Type *types = ld.GetTypes();
    const AttribEntry *entries = ld.GetEntries();
    const ResolvedTypes resolved(db, types, ld.mTypesLen);
    HashMap &table = c.mTable;
    // Room for every entry in at most 256 slots: the table cannot grow, so
    // each entry's slot is final when it is placed.
    const bool fixed =
        table.mTableSize <= 256 && ld.mNumEntries <= uint32_t(table.mTableSize - table.mNumEntries);
    TableDivisor div;
    uint32_t lines = 0, placed = 0, byValueBytes = 0;
    // Entries that did not go in, or a table grown over entries placed
    // before: then the lines are counted on the finished table.
    bool recount = false, arrays = false;
    for (uint32_t i = 0; i < ld.mNumEntries; ++i) {
        const AttribEntry &e = entries[i];
        uint16_t index, size;
        // e.mType is used as an index without a test, as Validator::Collection has refused entries
        // whose type lies past the list.
        if (resolved.mAll) {
            index = resolved.mIndex[e.mType];
            size = resolved.mSize[e.mType];
        } else {
            const TypeDesc &t = db.GetTypeDesc(types[e.mType]);
            index = static_cast<uint16_t>(t.mIndex);
            size = static_cast<uint16_t>(t.mSize);
        }
        // Loaded values lie in the vault's data: the node never owns them.
        uint8_t flags = e.mNodeFlags & (Node::kByValue | Node::kStatic | Node::kLaidOut | Node::kArray);
        const Node *storage = table.mTable;
        uint32_t home = 0;
        // Gives the slot the entry landed in and, through home, the slot where its probing began.
        // The distance between them is what the line count is about.
        uint32_t slot = table.AddSlot(e.mKey, e.mData, index, flags, home, div);
        if (slot == HashRepair::kNone) {
            recount = true;
            continue;
        }
        // New storage means entries placed earlier may sit in other slots now, so the lines
        // counted for them no longer hold. With nothing placed yet there is no count to spoil.
        if (!fixed && table.mTable != storage && placed)
            recount = true;
        ++placed;
        // Most entries sit in their home slot: one line.
        lines += slot == home ? 1 : LinesOfLookup(table, home, slot);
        arrays |= (flags & Node::kArray) != 0;
        // Counts the size of the type, not the four bytes of the node's data field, so a 1-byte
        // value adds 1.
        if ((flags & Node::kByValue) && size <= 4)
            byValueBytes += size;
    }
    // A key given twice is looked up again for each later entry of it.
    if (recount)
        lines = LinesOfEntries(table, entries, ld.mNumEntries);
    gSearchCacheLines += lines;
    gByValueBytes += byValueBytes;
    gTotalAttribNodes += placed;
    return arrays;
}

// Arrays this collection answers for learn their type: its own, and the
// layout's where no table up the parent chain holds the key.
void SetArrayTypes(Collection &c, bool ownArrays) {
    // AddEntries has already noticed whether an array node went in, which spares most scans of the
    // table when there was none.
    for (uint32_t i = 0; ownArrays && i < c.mTable.mTableSize; ++i) {
        const Node &n = c.mTable.mTable[i];
        if (!n.IsValid() || !n.IsArray())
            continue;
        // Setting the index writes into the loaded data itself. Validator::writes lists bytes 6
        // and 7 of such array headers so that this cannot change anything else the load depends
        // on.
        if (Array *a = static_cast<Array *>(c.GetNodeData(&n)))
            a->SetTypeIndex(n.mTypeIndex);
    }
    if (!c.mLayout || !c.mClass->mPrivates->mLayoutArrays)
        return;
    const HashMap &layout = c.mClass->GetLayoutTable();
    for (uint32_t i = 0; i < layout.mTableSize; ++i) {
        const Node &n = layout.mTable[i];
        if (!n.IsValid() || !n.IsArray())
            continue;
        bool shadowed = false;
        // The search starts at the collection itself and goes up through its parents. A key held
        // anywhere on that chain hides the layout's array, whose header is then left alone.
        for (const Collection *p = &c; p && !shadowed; p = p->mParent)
            shadowed = p->mTable.Find(n.mKey) != nullptr;
        if (shadowed)
            continue;
        if (Array *a = static_cast<Array *>(c.GetNodeData(&n)))
            a->SetTypeIndex(n.mTypeIndex);
    }
}

} // namespace

void CollectionExportPolicy::Initialize(Vault &vault, Type, uint32_t, void *data, uint32_t) {
    if (!Database::sThis)
        return;
    Database &db = *Database::sThis;
    const CollectionLoadData &ld = *static_cast<const CollectionLoadData *>(data);
    Vault::CollectionLoad &load = vault.mCollectionLoad;
    // Consecutive collections often share a class and a parent, so the last of each is remembered
    // on the vault. A change of class also forgets the parent, since parent keys are looked up
    // within the class and the same key there may name another collection.
    if (!load.mClass || load.mClass->mKey != ld.mClass) {
        load.mClass = db.GetClass(ld.mClass);
        load.mParent = nullptr;
    }
    Class *cls = load.mClass;
    Collection *c = Collection::Load(cls, ld.mKey, static_cast<uint8_t>(ld.mTableKeyShift & 0xFF),
                                     ld.mTableReserve, ld.mLayout.get(), &vault, load.mBlock);
    // Nothing to attach without a collection, and returning here also keeps cls from being used
    // for the parent lookup.
    if (!c)
        return;
    if (ld.mParent) {
        if (!load.mParent || load.mParent->mKey != ld.mParent)
            load.mParent = cls->GetCollection(ld.mParent);
        // The parent must already be registered in the class. If it is not found, no link is made
        // and no reference is taken; if it is, the reference keeps it alive for as long as this
        // collection points to it.
        if (const Collection *p = load.mParent) {
            c->mParent = p;
            p->AddRef();
        }
    }
    // The order matters: the parent is linked above and AddEntries fills the table as the argument
    // is evaluated, both before SetArrayTypes searches this table and the chain of parents for
    // keys that hide layout arrays.
    SetArrayTypes(*c, AddEntries(db, *c, ld));
}

// Cleans the vault's own collections only, and releases nothing, so the tables being walked stay
// as they are.
void CollectionExportPolicy::PrepareToClean(Vault &vault) {
    ForEachCollection([&](Collection *c) {
        if (c->GetSource() == &vault)
            c->Clean();
    });
}

// Collections of every vault are cleaned, not just this one's, because others may hold cached
// references to the collections about to go. The releases wait until the walk is over, since they
// may change the tables.
void CollectionExportPolicy::PrepareToDeinitialize(Vault &vault) {
    std::vector<Collection *> mine;
    ForEachCollection([&](Collection *c) {
        c->Clean();
        if (c->GetSource() == &vault)
            mine.push_back(c);
    });
    for (Collection *c : mine)
        c->Release();
}

// The same rule as for classes: the vault's own loading accounts for one reference, so two or more
// mean outside use.
bool CollectionExportPolicy::AnyReferences(Vault &vault) {
    bool any = false;
    ForEachCollection([&](Collection *c) {
        if (c->GetSource() == &vault && c->GetRefCount() >= 2)
            any = true;
    });
    return any;
}

// ---------------------------------------------------------------- validation

namespace {

// Half-open: begin is inside the range and end is not, so ranges that merely touch do not overlap.
struct ByteRange {
    uintptr_t begin, end;
};

// A type as the checks see it; check is false for types that hold no
// references or pointers (their values need no look).
struct TypeInfo {
    Type key;
    uint32_t size;
    bool check;
};

struct ClassInfo {
    Key key;
    uint32_t layoutSize;
    const Definition *defs;
    uint32_t numDefs;
    // The in-layout definitions whose values need a look (arrays and
    // types with references), as a range of Validator::layoutChecks.
    uint32_t firstCheck, numChecks;
};

// Answers the questions CheckLoadedValue asks about a value's contents. Each word that was judged
// is also added to mSensitive, because the loader's later writes to array headers must not change
// what was judged here.
class VaultLoadCheck : public ILoadCheck {
public:
    Vault &mVault;
    std::vector<ByteRange> &mSensitive;
    VaultLoadCheck(Vault &v, std::vector<ByteRange> &s) : mVault(v), mSensitive(s) {}

    void Mark(const void *p, uint32_t n) {
        uintptr_t b = reinterpret_cast<uintptr_t>(p);
        mSensitive.push_back({b, b + n});
    }
    // The cached collection pointer must be zero in loaded data: a nonzero word would be taken for
    // a pointer somebody had already resolved.
    bool RefSpecClear(const void *p) override {
        const uint8_t *cached = static_cast<const uint8_t *>(p) + offsetof(RefSpec, mCollectionPtr);
        uint32_t w;
        std::memcpy(&w, cached, 4);
        Mark(cached, 4);
        return (reinterpret_cast<uintptr_t>(p) & 3) == 0 && w == 0;
    }
    // A zero offset stands for no text and passes; otherwise the string must lie in the vault's
    // data.
    bool Text(const void *p) override {
        uint32_t w;
        std::memcpy(&w, p, 4);
        Mark(p, 4);
        if (w == 0)
            return true;
        const char *s = FromOffset<const char>(w);
        return s && mVault.InDependencyString(s, nullptr);
    }
    // The first word is the offset and the second the element count, and no offset is accepted
    // only with a count of 0. The length is worked out in 64 bits: 0x40000000 elements of 4 bytes
    // would wrap to 0 in 32.
    bool FloatArray(const void *p) override {
        uint32_t w[2];
        std::memcpy(w, p, 8);
        Mark(p, 8);
        if (w[0] == 0)
            return w[1] == 0;
        const float *f = FromOffset<const float>(w[0]);
        return f && (reinterpret_cast<uintptr_t>(f) & 3) == 0 && mVault.InDependency(f, uint64_t(w[1]) * 4);
    }
    bool FlagClear(const void *p) override {
        uint32_t w;
        std::memcpy(&w, p, 4);
        Mark(p, 4);
        return w == 0;
    }
    bool RefArray(const void *p) override {
        uint32_t w[2];
        std::memcpy(w, p, 8);
        Mark(p, 8);
        if (w[0] == 0)
            return w[1] == 0;
        const uint8_t *refs = FromOffset<const uint8_t>(w[0]);
        // The whole array is proved to lie in the data before the loop reads its first element.
        if (!refs || (reinterpret_cast<uintptr_t>(refs) & 3) != 0 ||
            !mVault.InDependency(refs, uint64_t(w[1]) * sizeof(RefSpec)))
            return false;
        for (uint32_t i = 0; i < w[1]; ++i)
            if (!RefSpecClear(refs + i * sizeof(RefSpec)))
                return false;
        return true;
    }
    // The count comes from the caller because the value itself holds only the offset.
    bool WordList(const void *p, uint32_t count) override {
        uint32_t w;
        std::memcpy(&w, p, 4);
        Mark(p, 4);
        if (w == 0)
            return true;
        const uint32_t *words = FromOffset<const uint32_t>(w);
        return words && (reinterpret_cast<uintptr_t>(words) & 3) == 0 &&
               mVault.InDependency(words, uint64_t(count) * 4);
    }
    // The words are the other way round from the arrays above: length first, then offset. A
    // missing offset needs a length of 0.
    bool Blob(const void *p) override {
        uint32_t w[2];
        std::memcpy(w, p, 8);
        Mark(p, 8);
        if (w[1] == 0)
            return w[0] == 0;
        const uint8_t *data = FromOffset<const uint8_t>(w[1]);
        return data && mVault.InDependency(data, w[0]);
    }
};

// Needs v sorted by key, which SortFirstWins provides; gives null when the key is absent.
template <class T> const T *FindSorted(const std::vector<T> &v, uint32_t key) {
    auto it = std::lower_bound(v.begin(), v.end(), key, [](const T &a, uint32_t k) { return a.key < k; });
    return it != v.end() && it->key == key ? &*it : nullptr;
}

// Sorts by key; of equal keys the first added stays.
template <class T> void SortFirstWins(std::vector<T> &v) {
    // The stable sort leaves equal keys in the order they were added and unique keeps the first of
    // each run. Loaded classes are added before the vault's own, so they win here just as they do
    // in ClassExportPolicy::Initialize.
    std::stable_sort(v.begin(), v.end(), [](const T &a, const T &b) { return a.key < b.key; });
    v.erase(std::unique(v.begin(), v.end(), [](const T &a, const T &b) { return a.key == b.key; }), v.end());
}

// Types that hold references or pointers have a record size; no other
// type has anything to check.
bool TypeNeedsCheck(Type t) {
    return LoadedValueSize(t) != 0;
}

// Holds what the three record checks learn from one another. Database fills types, Class uses them
// and fills classes, and Collection uses both; along the way ranges are gathered in sensitive and
// writes, which WritesAreSafe compares once the records are done.
class Validator {
public:
    Vault &v;
    const std::vector<ExportEntry> &entries;
    std::vector<TypeInfo> types;
    std::vector<ClassInfo> classes;
    // Indices into a class's definitions, with the runs of all classes back to back; ClassInfo
    // says which run is whose.
    std::vector<uint32_t> layoutChecks;
    // Bytes that were checked or will be read as load data, and so must keep their values while
    // the vault loads.
    std::vector<ByteRange> sensitive;
    // The type index fields of array headers, two bytes each, that SetArrayTypes may fill in.
    std::vector<ByteRange> writes;
    VaultLoadCheck check;
    // The offset and name of the record under check, set before each check so that Fail can report
    // them.
    uint32_t where = 0;
    const char *record = "";
    // Bytes of the collection block the loader will fill.
    uint64_t collectionBytes = 0;

    // The type list of the collection being checked, resolved once: each
    // type, its size (0 when unknown) and whether its values need a look.
    static constexpr uint32_t kListRoom = 64;
    const TypeInfo *listTypes[kListRoom] = {};
    uint32_t listSizes[kListRoom] = {};
    bool listChecks[kListRoom] = {};
    Type listKeys[kListRoom] = {};
    uint32_t listLen = 0;
    // Points into classes, so that vector must not grow or be sorted once FindClass has been used;
    // the sort comes just before the collection pass.
    const ClassInfo *lastClass = nullptr;

    Validator(Vault &vault, const std::vector<ExportEntry> &e)
        : v(vault), entries(e), check(vault, sensitive) {}

    bool Fail(const char *problem) { return v.Refuse(record, where, problem); }

    static bool Aligned(const void *p) { return (reinterpret_cast<uintptr_t>(p) & 3) == 0; }
    // Values are read in place, so each must sit on its type's alignment.
    static uint32_t Alignment(uint32_t size) { return size % 4 == 0 ? 4 : size % 2 == 0 ? 2 : 1; }
    static bool AlignedFor(uintptr_t at, uint32_t size) { return at % Alignment(size) == 0; }

    const TypeInfo *FindType(Type t) const { return FindSorted(types, t); }

    bool CheckValue(Type t, const void *value, uint32_t bytes) {
        return CheckLoadedValue(t, value, bytes, check);
    }

    // Resolves a collection's type-key list; the lists of one class mostly
    // repeat, so an unchanged list is not looked up again.
    void ResolveTypeList(const Type *keys, uint32_t n) {
        // A list that does not fit is left unresolved. Collection and ListType test the same limit
        // and then look types up one at a time.
        if (n > kListRoom)
            return;
        if (n == listLen && std::memcmp(keys, listKeys, n * sizeof(Type)) == 0)
            return;
        for (uint32_t i = 0; i < n; ++i) {
            const TypeInfo *ti = FindType(keys[i]);
            listKeys[i] = keys[i];
            listTypes[i] = ti;
            listSizes[i] = ti ? ti->size : 0;
            // A type the database does not declare gets size 0 but still keeps its need for a
            // check, which lets Collection refuse it where a size is required.
            listChecks[i] = ti ? ti->check : TypeNeedsCheck(keys[i]);
        }
        listLen = n;
    }
    const TypeInfo *ListType(const Type *keys, uint32_t n, uint32_t i) const {
        return n <= kListRoom ? listTypes[i] : FindType(keys[i]);
    }

    // An array header and its elements; pointer arrays hold one pointer per element.
    bool CheckArray(const Array *a, uint64_t room, Type t, const TypeInfo *ti, bool inDependency) {
        // The header is read only once it is known to lie in the data.
        if (!Aligned(a) || room < sizeof(Array) || (inDependency && !v.InDependency(a, sizeof(Array))))
            return Fail("array header outside its data");
        // The storage is measured by capacity but the elements are walked by count, so the count
        // has to stay within the capacity for the range tests below to cover the walk.
        if (a->mCount > a->mAlloc)
            return Fail("array count above its capacity");
        uint32_t size = ti ? ti->size : 0;
        bool needsCheck = ti ? ti->check : TypeNeedsCheck(t);
        if (!a->IsPointerArray() && ti && a->mSize != size)
            return Fail("array element size differs from its type");
        // For an array inside a layout, room is what remains of the layout. For one in the vault's
        // data the caller passes a huge room, and InDependency sets the limit instead.
        if (a->GetStorageBytes() > room)
            return Fail("array elements outside its data");
        if (inDependency && !v.InDependency(a, a->GetStorageBytes()))
            return Fail("array outside the vault's data");
        // Only the first six bytes of the header are protected. The next two are the type index
        // the loader writes, so including them would make each array clash with its own write.
        sensitive.push_back({reinterpret_cast<uintptr_t>(a), reinterpret_cast<uintptr_t>(a) + 6});
        if (!a->IsPointerArray() && !needsCheck)
            return true;
        for (uint32_t i = 0; i < a->mCount; ++i) {
            const uint8_t *e = a->GetBase() + uint64_t(i) * a->GetStride();
            if (a->IsPointerArray()) {
                // The element's pointer is protected as well, or a write to another array's header
                // could redirect it after it was checked.
                sensitive.push_back({reinterpret_cast<uintptr_t>(e), reinterpret_cast<uintptr_t>(e) + 4});
                uint32_t w;
                std::memcpy(&w, e, 4);
                // An empty pointer is allowed and has nothing behind it to check.
                if (!w)
                    continue;
                const void *elem = FromOffset<const void>(w);
                if (!elem || !AlignedFor(reinterpret_cast<uintptr_t>(elem), size) ||
                    !v.InDependency(elem, size))
                    return Fail("array element pointer outside the vault's data");
                if (needsCheck && !CheckValue(t, elem, size))
                    return Fail("array element holds a bad reference");
            } else if (!CheckValue(t, e, a->mSize)) {
                return Fail("array element holds a bad reference");
            }
        }
        return true;
    }

    bool Database(const ExportEntry &e, const uint8_t *data) {
        if (e.mDataBytes < sizeof(DatabaseLoadData))
            return Fail("shorter than its record");
        const DatabaseLoadData &ld = *reinterpret_cast<const DatabaseLoadData *>(data);
        // Added up in 64 bits, so a huge type count cannot wrap round to a small length and pass.
        if (uint64_t(ld.mNumTypes) * 4 + sizeof(DatabaseLoadData) > e.mDataBytes)
            return Fail("mNumTypes past the record");
        // Indices start at 1, so the highest is 0x7FFE and fits the 16-bit fields that nodes and
        // arrays keep it in.
        if (ld.mNumTypes > 0x7FFE)
            return Fail("too many types");
        const char *name = ld.mTypenames.get();
        if (ld.mNumTypes && !name)
            return Fail("mTypenames not set");
        const uint32_t *sizes = reinterpret_cast<const uint32_t *>(&ld + 1);
        // If types are known already, the database policy will ignore this export, so its types
        // are checked but not added. That holds for a database loaded earlier and for a second
        // record in the same vault.
        bool useThis = types.empty();
        for (uint32_t i = 0; i < ld.mNumTypes; ++i) {
            uint32_t len = 0;
            // The length found here leads to the next name, so each string is proved to end inside
            // the data before the walk steps over it.
            if (!v.InDependencyString(name, &len))
                return Fail("type name outside the vault's data");
            if (sizes[i] > 0xFFFF)
                return Fail("type size too large");
            Type t = TypeDesc::NameToType(name);
            // A declared size below the record's own would let a later check read past the value
            // it was given.
            if (sizes[i] < LoadedValueSize(t))
                return Fail("type size below the size of its record");
            if (useThis)
                types.push_back({t, sizes[i], TypeNeedsCheck(t)});
            name += len + 1;
        }
        if (useThis)
            SortFirstWins(types);
        // The remembered type list was resolved against the old types, so it is dropped.
        listLen = 0;
        return true;
    }

    bool Class(const ExportEntry &e, const uint8_t *data) {
        if (e.mDataBytes < sizeof(ClassLoadData))
            return Fail("shorter than its record");
        const ClassLoadData &ld = *reinterpret_cast<const ClassLoadData *>(data);
        if (ld.mLayoutSize > 0xFFFF)
            return Fail("mLayoutSize too large");
        if (ld.mNumDefinitions > 0xFFFF || ld.mCollectionReserve > kMaxHashTableSize)
            return Fail("count too large");
        const Definition *defs = ld.mDefinitions.get();
        if (ld.mNumDefinitions &&
            (!defs || !Aligned(defs) || !v.InDependency(defs, uint64_t(ld.mNumDefinitions) * 16)))
            return Fail("mDefinitions outside the vault's data");
        // The class policy and later the loaded class read the definitions in place, so no header
        // write may touch them.
        if (defs)
            sensitive.push_back({reinterpret_cast<uintptr_t>(defs),
                                 reinterpret_cast<uintptr_t>(defs) + uint64_t(ld.mNumDefinitions) * 16});
        const uint8_t *statics = static_cast<const uint8_t *>(ld.mStaticData.get());
        if (ld.mStaticSize && statics && !v.InDependency(statics, ld.mStaticSize))
            return Fail("mStaticData outside the vault's data");
        for (uint32_t i = 0; i < ld.mNumDefinitions; ++i) {
            const Definition &d = defs[i];
            // The order must be strict, which refuses repeated keys too.
            if (i && defs[i - 1].mKey >= d.mKey)
                return Fail("definitions not sorted by key");
            // An array is aligned for its 4-byte header, a plain value for its own size.
            if (d.InLayout() && !AlignedFor(d.mOffset, d.IsArray() ? 4 : d.mSize))
                return Fail("definition offset not aligned");
            if (d.InLayout()) {
                // An array is measured at its largest: header plus mMaxCount strides, whatever a
                // collection holds. For a plain value, offset 12 with size 8 ends at 20 and is
                // refused in a 16-byte layout.
                uint64_t extent =
                    d.IsArray() ? Array::HeaderSize(d.mSize) + uint64_t(Array::Stride(d.mSize)) * d.mMaxCount
                                : d.mSize;
                if (d.mOffset + extent > ld.mLayoutSize)
                    return Fail("definition outside the layout");
            }
            if (d.IsStatic() && statics && ld.mStaticSize && !d.IsArray()) {
                if (uint64_t(d.mOffset) + d.mSize > ld.mStaticSize ||
                    !CheckValue(d.mType, statics + d.mOffset, d.mSize))
                    return Fail("static value holds a bad reference");
            }
        }
        // Added even if a class with this key is known; SortFirstWins later decides which one the
        // collections are checked against.
        AddClass(ld.mClass, ld.mLayoutSize, defs, ld.mNumDefinitions);
        return true;
    }

    void AddClass(Key key, uint32_t layoutSize, const Definition *defs, uint32_t numDefs) {
        // firstCheck is the current end of layoutChecks. The indices pushed below form this
        // class's run, and the growth gives its length.
        ClassInfo c{key, layoutSize, defs, numDefs, static_cast<uint32_t>(layoutChecks.size()), 0};
        for (uint32_t i = 0; i < numDefs; ++i)
            if (defs[i].InLayout() && (defs[i].IsArray() || TypeNeedsCheck(defs[i].mType)))
                layoutChecks.push_back(i);
        c.numChecks = static_cast<uint32_t>(layoutChecks.size()) - c.firstCheck;
        classes.push_back(c);
    }

    const ClassInfo *FindClass(Key key) {
        // Collections of one class tend to follow one another, so the last answer is tried before
        // the search. A class that was not found is searched for again each time.
        if (!lastClass || lastClass->key != key)
            lastClass = FindSorted(classes, key);
        return lastClass;
    }

    bool LayoutField(const Definition &d, const uint8_t *layout, uint32_t layoutSize) {
        const uint8_t *value = layout + d.mOffset;
        // The array may use the layout from its offset to the end. It is checked against that room
        // rather than against the definition's mMaxCount.
        if (d.IsArray())
            return CheckArray(reinterpret_cast<const Array *>(value), layoutSize - d.mOffset, d.mType,
                              FindType(d.mType), false);
        if (!CheckValue(d.mType, value, std::min<uint32_t>(d.mSize, layoutSize - d.mOffset)))
            return Fail("layout value holds a bad reference");
        return true;
    }

    bool Collection(const ExportEntry &e, const uint8_t *data) {
        if (e.mDataBytes < sizeof(CollectionLoadData))
            return Fail("shorter than its record");
        const CollectionLoadData &ld = *reinterpret_cast<const CollectionLoadData *>(data);
        // The type list and then the entries follow the record, and both must fit in the export's
        // bytes before either is read.
        if (sizeof(CollectionLoadData) + uint64_t(ld.mTypesLen) * 4 +
                uint64_t(ld.mNumEntries) * sizeof(AttribEntry) >
            e.mDataBytes)
            return Fail("mNumEntries past the record");
        if (ld.mTableReserve > kMaxHashTableSize || ld.mNumEntries > kMaxHashTableSize)
            return Fail("table too large");
        // The class registers a collection before its parent is looked up,
        // so its own key would make it hold itself and never be freed.
        if (ld.mParent && ld.mParent == ld.mKey)
            return Fail("collection is its own parent");
        const ClassInfo *ci = FindClass(ld.mClass);
        if (!ci)
            return true; // not created: its class is not loaded
        const ClassInfo &cls = *ci;
        // Adds up the space each collection's table will need. A collection whose class is not
        // loaded is not counted, as it is not created.
        collectionBytes += CollectionBlock::SpaceFor(ld.mTableReserve);
        const uint8_t *layout = static_cast<const uint8_t *>(ld.mLayout.get());
        if (cls.layoutSize) {
            if (!layout || !Aligned(layout) || !v.InDependency(layout, cls.layoutSize))
                return Fail("mLayout outside the vault's data");
            // Only definitions picked out by AddClass are visited, which matters because this runs
            // for each collection of the class.
            for (uint32_t k = 0; k < cls.numChecks; ++k) {
                const Definition &d = cls.defs[layoutChecks[cls.firstCheck + k]];
                if (!LayoutField(d, layout, cls.layoutSize))
                    return false;
                // Mirrors ClassExportPolicy::Initialize, where only searchable definitions enter
                // the layout table: other layout arrays do not have their type index written from
                // there.
                if (d.IsArray() && d.IsSearchable())
                    writes.push_back({reinterpret_cast<uintptr_t>(layout + d.mOffset) + 6,
                                      reinterpret_cast<uintptr_t>(layout + d.mOffset) + 8});
            }
        }
        const Type *typeKeys = ld.GetTypes();
        const AttribEntry *list = ld.GetEntries();
        ResolveTypeList(typeKeys, ld.mTypesLen);
        const bool listed = ld.mTypesLen <= kListRoom;
        for (uint32_t i = 0; i < ld.mNumEntries; ++i) {
            const AttribEntry &a = list[i];
            // AddEntries later indexes its resolved types by this value without a test of its own.
            if (a.mType >= ld.mTypesLen)
                return Fail("entry type past the type list");
            Type t = typeKeys[a.mType];
            const TypeInfo *ti = listed ? nullptr : FindType(t);
            uint32_t size = listed ? listSizes[a.mType] : ti ? ti->size : 0;
            bool needsCheck = listed ? listChecks[a.mType] : ti ? ti->check : TypeNeedsCheck(t);
            uint8_t f = a.mNodeFlags;
            bool byValue = f & Node::kByValue, laidOut = f & Node::kLaidOut, isStatic = f & Node::kStatic,
                 isArray = f & Node::kArray;
            // The flags say where the value is, so by-value goes with none of the others, and
            // laid-out and static exclude each other. An array may be laid out, static or in the
            // vault's data.
            if ((byValue && (laidOut || isStatic || isArray)) || (laidOut && isStatic))
                return Fail("entry flags contradict each other");
            // Types are the database vault's: a value that holds references
            // but whose type it never declared has no size to check nor a
            // handler to drop its cached reference.
            if (needsCheck && size == 0 && !byValue && !isArray && !isStatic)
                return Fail("value of a type the database vault does not declare");
            if (byValue) {
                // The node holds the value itself: four bytes at most.
                if (size > 4)
                    return Fail("by-value entry larger than 4 bytes");
                // Checked in place inside the entry, where the value occupies the data field
                // itself.
                if (needsCheck && !CheckValue(t, &a.mData, 4))
                    return Fail("value holds a bad reference");
                continue;
            }
            if (isStatic)
                continue;
            if (laidOut) {
                // Here mData is an offset into the layout. For an array only the header has to fit
                // at this point; CheckArray then measures its elements.
                if (!cls.layoutSize || uint64_t(a.mData) + (isArray ? sizeof(Array) : size) > cls.layoutSize)
                    return Fail("laid-out entry outside the layout");
                if (!AlignedFor(a.mData, isArray ? 4 : size))
                    return Fail("laid-out entry not aligned");
                if (isArray) {
                    if (!CheckArray(reinterpret_cast<const Array *>(layout + a.mData),
                                    cls.layoutSize - a.mData, t, ListType(typeKeys, ld.mTypesLen, a.mType),
                                    false))
                        return false;
                    writes.push_back({reinterpret_cast<uintptr_t>(layout + a.mData) + 6,
                                      reinterpret_cast<uintptr_t>(layout + a.mData) + 8});
                } else if (needsCheck && !CheckValue(t, layout + a.mData, size)) {
                    return Fail("value holds a bad reference");
                }
                continue;
            }
            // With neither by-value, static nor laid-out set, mData is an arena offset to the
            // value.
            const uint8_t *p = static_cast<const uint8_t *>(FromOffset<const void>(a.mData));
            if (!p)
                return Fail("entry data pointer not set");
            if (isArray) {
                // No layout bounds this array, so room is half the 64-bit range and the vault's
                // own data is the limit.
                if (!CheckArray(reinterpret_cast<const Array *>(p), ~uint64_t(0) >> 1, t,
                                ListType(typeKeys, ld.mTypesLen, a.mType), true))
                    return false;
                writes.push_back({reinterpret_cast<uintptr_t>(p) + 6, reinterpret_cast<uintptr_t>(p) + 8});
                continue;
            }
            if (!v.InDependency(p, size))
                return Fail("entry data outside the vault's data");
            if (!AlignedFor(reinterpret_cast<uintptr_t>(p), size))
                return Fail("entry data not aligned");
            if (needsCheck && !CheckValue(t, p, size))
                return Fail("value holds a bad reference");
        }
        return true;
    }

    // One sorted pass: writes by end, read ranges by start, so the read
    // ranges that start before a write ends only ever grow.
    bool WritesAreSafe() {
        if (writes.empty())
            return true;
        auto byBegin = [](const ByteRange &a, const ByteRange &b) { return a.begin < b.begin; };
        auto byEnd = [](const ByteRange &a, const ByteRange &b) { return a.end < b.end; };
        // Both are mostly pushed in address order already.
        if (!std::is_sorted(sensitive.begin(), sensitive.end(), byBegin))
            std::sort(sensitive.begin(), sensitive.end(), byBegin);
        if (!std::is_sorted(writes.begin(), writes.end(), byEnd))
            std::sort(writes.begin(), writes.end(), byEnd);
        size_t next = 0;
        uintptr_t maxEnd = 0;
        for (const ByteRange &w : writes) {
            // Moves past every range that starts before this write ends. The next write ends no
            // earlier, so the position and the furthest end found so far both carry over.
            for (; next < sensitive.size() && sensitive[next].begin < w.end; ++next)
                maxEnd = std::max(maxEnd, sensitive[next].end);
            // A write overlaps when some range passed so far ends beyond its start. For an array
            // at 100 the protected bytes end at 106 and its write is 106 to 108, which passes; a
            // further range from 104 to 112 would raise maxEnd to 112 and fail.
            if (next && maxEnd > w.begin) {
                where = 0;
                record = "array";
                return Fail("array header overlaps other load data");
            }
        }
        return true;
    }
};

} // namespace

// Must succeed before the policies run on these entries. It reads the image but does not alter it,
// and stops at the first problem, which Fail reports together with the record's name and offset.
bool ValidateVaultExports(Vault &vault, const std::vector<ExportEntry> &entries) {
    Validator val(vault, entries);
    // Sized from the export count so the ranges are not grown one by one.
    val.sensitive.reserve(entries.size() * 4 + 16);
    val.writes.reserve(entries.size() + 16);
    ExportManager &mgr = Database::GetExportPolicies();
    // A vault loaded into an existing database is checked against the types and classes already
    // there. They go in first, so they take precedence over the vault's own.
    if (Database::sThis) {
        DatabasePrivate &db = Database::sThis->mPrivates;
        // The type set is ordered by key already.
        for (auto &kv : db.mTypes)
            val.types.push_back({kv.first, kv.second.mSize, TypeNeedsCheck(kv.first)});
        for (Key ck = db.GetFirstClass(); ck; ck = db.GetNextClass(ck)) {
            const Class *c = db.GetClass(ck);
            val.AddClass(ck, c->GetLayoutSize(), c->mPrivates->mDefinitions, c->GetNumDefinitions());
        }
    }
    const uint8_t *image = vault.mTransientData;
    // Load data of every export is read by the policies after the checks.
    bool known = false, handled = false;
    Type last = 0;
    for (const ExportEntry &e : entries) {
        // The policy is looked up again only when the type changes from the entry before; known
        // makes the first entry count as a change even if its type is 0.
        if (!known || e.mType != last) {
            known = true;
            last = e.mType;
            handled = vault.mExportMgr->GetExportPolicy(e.mType) != nullptr;
        }
        if (!handled)
            continue;
        // Only the addresses are worked out here and nothing is read; the offsets that get read
        // are tested against the image in the passes below.
        uintptr_t b = reinterpret_cast<uintptr_t>(image) + e.mDataOffset;
        val.sensitive.push_back({b, b + e.mDataBytes});
    }
    // Entries may stand in any order, but a class check needs the types and a collection check
    // needs the classes, hence a full pass over the entries for each type.
    static const Type order[] = {kDatabaseLoadDataType, kClassLoadDataType, kCollectionLoadDataType};
    for (Type pass : order) {
        // The classes of the database and of this vault, first definition of a key kept.
        if (pass == kCollectionLoadDataType)
            SortFirstWins(val.classes);
        // Records of a type whose policy is not the database's own are not read.
        if (mgr.GetExportPolicy(pass) != vault.mExportMgr->GetExportPolicy(pass))
            continue;
        for (size_t i = 0; i < entries.size(); ++i) {
            const ExportEntry &e = entries[i];
            if (e.mType != pass)
                continue;
            val.where = e.mDataOffset;
            val.record = pass == kDatabaseLoadDataType ? "DatabaseLoadData export"
                         : pass == kClassLoadDataType  ? "ClassLoadData export"
                                                       : "CollectionLoadData export";
            // Summed in 64 bits, so an offset near the top of the range plus a length cannot wrap
            // to a small value.
            if (uint64_t(e.mDataOffset) + e.mDataBytes > vault.mImageSize)
                return val.Fail("mDataOffset/mDataBytes outside the image");
            if (e.mDataOffset & 3)
                return val.Fail("mDataOffset not aligned");
            const uint8_t *data = image + e.mDataOffset;
            bool ok = pass == kDatabaseLoadDataType ? val.Database(e, data)
                      : pass == kClassLoadDataType  ? val.Class(e, data)
                                                    : val.Collection(e, data);
            if (!ok)
                return false;
        }
    }
    // Left to the end because a header write in one collection may fall on data that another
    // record depends on, and only now are all the ranges known.
    if (!val.WritesAreSafe())
        return false;
    // Stored only when every check has passed, as the total size of the tables that the
    // collections will need.
    vault.mCollectionBytes = val.collectionBytes;
    return true;
}

} // namespace Attrib
