/*
 * Checks the component objects, the keyed factories and the UCrc32 keys they use. A part adds
 * itself to its owner's interface list when constructed and leaves it when destroyed, and lookups
 * go through that list, which is kept sorted by interface identity. Factory prototypes likewise
 * register for as long as they live, the newest being found first. Many tests use inner scopes to
 * end a lifetime and then check what is left.
 */
#include "UCOM/UCOM.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "UCOM/UCrc32.hpp"

#include "AttribSys/AttribStringKey.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <typeinfo>
#include <vector>

namespace {

class IAlpha : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IAlpha)
    explicit IAlpha(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
};

class IBeta : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IBeta)
    explicit IBeta(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
};

class IGamma : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IGamma)
    explicit IGamma(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
};

// Equal neighbours pass, because one identity may be listed more than once. Lists of zero or one
// pair count as sorted.
bool Sorted(const UCOM::Object &o) {
    for (std::size_t i = 1; i < o._mInterfaces.size(); ++i) {
        if (UCOM::_IIDValue(o._mInterfaces[i].iid) < UCOM::_IIDValue(o._mInterfaces[i - 1].iid)) {
            return false;
        }
    }
    return true;
}

TEST(UCOM, FindOnEmptyListIsNull) {
    UCOM::Object o;
    EXPECT_EQ(o._mInterfaces.Find(IAlpha::_IID), nullptr);
    EXPECT_EQ(o.Find<IBeta>(), nullptr);
}

TEST(UCOM, PartsRegisterSortedAndFindTheirInterface) {
    // The object is declared before its parts so that it outlives them: locals are destroyed in
    // reverse order, and each part removes itself from the owner's list.
    UCOM::Object o(1);
    IGamma g(&o);
    IAlpha a(&o);
    IBeta b(&o);
    EXPECT_EQ(o._mInterfaces.size(), 3u);
    // The order follows the identity values, not the order of construction, so it is checked as a
    // property and not by fixed positions.
    EXPECT_TRUE(Sorted(o));
    EXPECT_EQ(o.Find<IAlpha>(), &a);
    EXPECT_EQ(o.Find<IBeta>(), &b);
    EXPECT_EQ(o.Find<IGamma>(), &g);
    // A part reaches its siblings through the owner it was constructed with.
    EXPECT_EQ(a.QueryInterface<IGamma>(), &g);
    EXPECT_STREQ(IAlpha::_IIDName(), "IAlpha");
}

TEST(UCOM, SameInterfaceTwiceFindsTheFirstAdded) {
    UCOM::Object o;
    IAlpha first(&o);
    IBeta other(&o);
    IAlpha second(&o);
    // Pairs with the same identity keep the order in which they were added, so a later part does
    // not hide an earlier one.
    EXPECT_EQ(o.Find<IAlpha>(), &first);
}

// One part implementing two interfaces under both identities.
class TwoFaced : public UCOM::IUnknown {
public:
    explicit TwoFaced(UCOM::Object *owner) : UCOM::IUnknown(owner, IAlpha::_IID) {
        // The base constructor has already added the IAlpha pair, so this part appears twice in
        // the list under one pointer. The owner is dereferenced here and must not be null.
        owner->_mInterfaces.Add(IGamma::_IID, this);
    }
};

TEST(UCOM, RemovingAPartRemovesAllItsPairsKeepingOrder) {
    UCOM::Object o;
    IBeta b(&o);
    IGamma g(&o);
    {
        TwoFaced t(&o);
        // Four pairs: one each for b and g, and two for t. As g was added before t, it remains the
        // answer for IGamma.
        EXPECT_EQ(o._mInterfaces.size(), 4u);
        EXPECT_EQ(o._mInterfaces.Find(IGamma::_IID), &g);
    }
    EXPECT_EQ(o._mInterfaces.size(), 2u);
    EXPECT_TRUE(Sorted(o));
    EXPECT_EQ(o.Find<IAlpha>(), nullptr);
    EXPECT_EQ(o.Find<IGamma>(), &g);
    EXPECT_EQ(o.Find<IBeta>(), &b);

    IAlpha stranger(nullptr);
    // Removing a part that has no pair in the list must change nothing.
    o._mInterfaces.Remove(&stranger);
    EXPECT_EQ(o._mInterfaces.size(), 2u);
    // Either identity may come first, depending on which has the smaller value.
    EXPECT_EQ(o._mInterfaces[0].iid == IBeta::_IID || o._mInterfaces[0].iid == IGamma::_IID, true);
}

struct Product {
    int made_by;
    int param;
};

// The caller owns the product; made_by records which of the two creators ran.
Product *MakeOne(int p) {
    return new Product{1, p};
}
Product *MakeTwo(int p) {
    return new Product{2, p};
}

typedef UCOM::Factory<int, Product, UCrc32> ProductFactory;
// This prototype lives until the program ends, so the tests below can count on the key "One" being
// registered, always as the oldest entry.
ProductFactory::Prototype gOne(UCrc32("One"), MakeOne);

TEST(UCOMFactory, CreatesByKeyLatestPrototypeFirst) {
    Product *p = ProductFactory::CreateInstance(UCrc32("One"), 7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->made_by, 1);
    EXPECT_EQ(p->param, 7);
    delete p;
    {
        // While it lives, this prototype is found ahead of gOne under the same key. Its
        // destruction at the end of the scope makes gOne reachable again.
        ProductFactory::Prototype shadow(UCrc32("One"), MakeTwo);
        p = ProductFactory::CreateInstance(UCrc32("One"), 3);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->made_by, 2);
        delete p;
    }
    p = ProductFactory::CreateInstance(UCrc32("One"), 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->made_by, 1);
    delete p;
    EXPECT_EQ(ProductFactory::CreateInstance(UCrc32("Nobody"), 1), nullptr);
}

// The keys a factory lists, newest first; empty when the factory is not listed.
std::vector<uint32_t> ListedKeys(const char *typeName) {
    std::vector<uint32_t> keys;
    int nodes = 0;
    for (const UCOM::FactoryList::Node *f = UCOM::FactoryList::GetFirst(); f; f = f->mNext) {
        // Type names are compared as text, so the result does not depend on both sides sharing one
        // string pointer.
        if (std::strcmp(f->mTypeName(), typeName) != 0)
            continue;
        ++nodes;
        // The lambda captures nothing, which lets it serve as a plain function pointer; the vector
        // reaches it through the void pointer instead.
        f->mVisitKeys([](uint32_t key, void *c) { static_cast<std::vector<uint32_t> *>(c)->push_back(key); },
                      &keys);
    }
    EXPECT_LE(nodes, 1) << "a factory is listed once";
    return keys;
}

TEST(UCOMFactory, ListsEveryFactoryWithItsKeys) {
    const char *name = typeid(ProductFactory).name();
    EXPECT_EQ(ListedKeys(name), std::vector<uint32_t>{UCrc32("One").GetValue()});
    {
        ProductFactory::Prototype two(UCrc32("Two"), MakeTwo);
        ProductFactory::Prototype three(UCrc32("Three"), MakeTwo);
        EXPECT_EQ(ListedKeys(name),
                  (std::vector<uint32_t>{UCrc32("Three").GetValue(), UCrc32("Two").GetValue(),
                                         UCrc32("One").GetValue()}));
    }
    EXPECT_EQ(ListedKeys(name), std::vector<uint32_t>{UCrc32("One").GetValue()});
    // A factory that never had a prototype is not listed.
    EXPECT_TRUE(ListedKeys(typeid(UCOM::Factory<long, Product, UCrc32>).name()).empty());
}

TEST(UCrc32, KeysFromNamesBytesAndHashes) {
    struct Case {
        const char *name;
        uint32_t value;
    } cases[] = {{"ECameraUpdate", 0x5BEB7570u}, {"create", 0x7012E4BDu}, {"abc", 0xA0D5CF33u}, {"", 0u}};
    for (const Case &c : cases) {
        EXPECT_EQ(UCrc32(c.name).mCRC, c.value) << c.name;
    }
    // The cast selects the constructor taking a name; a null name must give the null key.
    EXPECT_EQ(UCrc32(static_cast<const char *>(nullptr)), UCrc32::kNull);
    EXPECT_EQ(UCrc32("abc", 3).mCRC, 0xA0D5CF33u);
    EXPECT_EQ(UCrc32(EventSys::Hash32("MRestartRace")).mCRC, 0x6CE66AA0u);
    // A plain number, like the mHash32 of a string key below, becomes the key as it stands and is
    // not hashed again.
    EXPECT_EQ(UCrc32(5u).mCRC, 5u);
    Attrib::StringKey key = {};
    key.mHash32 = 0x1234u;
    EXPECT_EQ(UCrc32(key).mCRC, 0x1234u);
    EXPECT_TRUE(UCrc32(1u) < UCrc32(2u));
    EXPECT_EQ(UCrc32::kNull.mCRC, 0u);
}

} // namespace
