#include "AttribSys/AttribInstance.hpp"

#include <cstdio>

namespace Attrib {

namespace {

uint32_t gGUKindexer = 1;

// Room for the prefix, "_", eight digits and the terminator.
constexpr uint32_t kGUKeyBufferSize = 160;
constexpr uint32_t kGUKeyMaxPrefix = kGUKeyBufferSize - 10;

} // namespace

void *Instance::operator new(std::size_t size) noexcept {
    return AttribNew(size, "Attrib::Instance");
}
void Instance::operator delete(void *p, std::size_t size) {
    AttribDelete(p, size, "Attrib::Instance");
}
void *Attribute::operator new(std::size_t size) noexcept {
    return AttribNew(size, "Attrib::Attribute");
}
void Attribute::operator delete(void *p, std::size_t size) {
    AttribDelete(p, size, "Attrib::Attribute");
}

Instance::Instance(const Collection *c, uint32_t msgPort)
    : mCollection(c), mLayoutPtr(nullptr), mMsgPort(msgPort), mFlags(0) {
    if (c) {
        if (c->IsDynamic())
            mFlags |= kDynamic;
        c->AddRef();
        mLayoutPtr = c->mLayout;
    }
}

Instance::Instance(const RefSpec &ref, uint32_t msgPort) : Instance(ref.GetCollection(), msgPort) {}

Instance::Instance(const Instance &other)
    : mCollection(other.mCollection), mLayoutPtr(other.mLayoutPtr), mMsgPort(other.mMsgPort),
      mFlags(other.mFlags) {
    if (mCollection) {
        if (mCollection->IsDynamic())
            mFlags |= kDynamic;
        mCollection->AddRef();
        mLayoutPtr = mCollection->mLayout;
    }
}

Instance &Instance::operator=(const Instance &other) {
    if (this == &other)
        return *this;
    Change(other.mCollection);
    mMsgPort = other.mMsgPort;
    mFlags = other.mFlags;
    return *this;
}

Instance::~Instance() {
    if (mCollection)
        mCollection->Release();
}

void Instance::Bind(const Collection *c) {
    mCollection = c;
    if (c) {
        c->AddRef();
        mLayoutPtr = c->mLayout;
        if (c->IsDynamic())
            mFlags |= kDynamic;
        else
            mFlags &= ~kDynamic;
    } else {
        mFlags &= ~kDynamic;
        mLayoutPtr = const_cast<void *>(DefaultDataArea(0));
    }
}

void Instance::Change(const Collection *c) {
    if (c == mCollection)
        return;
    Unmodify();
    const Collection *old = mCollection;
    mCollection = nullptr;
    if (old)
        old->Release();
    Bind(c);
}

void Instance::Change(const RefSpec &ref) {
    Change(ref.GetCollection());
}
void Instance::ChangeWithDefault(const RefSpec &ref) {
    Change(ref.GetCollectionWithDefault());
}

Key Instance::GetClass() const {
    return GetCollectionClassKey(mCollection);
}
Key Instance::GetCollection() const {
    return GetCollectionKey(mCollection);
}
Key Instance::GetParent() const {
    return GetCollectionKey(GetCollectionParent(mCollection));
}

Attribute Instance::Get(Key key) const {
    if (!mCollection)
        return Attribute();
    return mCollection->Get(*this, key);
}

bool Instance::Contains(Key key) const {
    return mCollection && mCollection->Contains(key);
}
AttributeIterator Instance::Iterator() const {
    return AttributeIterator(mCollection);
}

void *Instance::GetAttributePointer(Key key, uint32_t index) const {
    return mCollection ? mCollection->GetData(key, index) : nullptr;
}

bool Instance::Add(Key key, uint32_t count) {
    if (!IsDynamic() || !mCollection)
        return false;
    return const_cast<Collection *>(mCollection)->AddAttribute(key, count);
}

void Instance::SetParent(Key parentKey) {
    if (IsDynamic() && mCollection)
        const_cast<Collection *>(mCollection)->SetParent(parentKey);
}

bool Instance::ModifyInternal(Key classKey, Key collectionKey, uint32_t reserve) {
    if (IsDynamic())
        return true;
    if (!Database::sThis)
        return false;
    const Class *c = Database::sThis->GetClass(classKey);
    if (!c || collectionKey == 0 || c->GetCollection(collectionKey))
        return false;
    uint32_t own = mCollection ? mCollection->LocalCount() : 0;
    Collection *fresh = new Collection(c, mCollection, collectionKey, own + reserve);
    if (!fresh)
        return false;
    if (fresh->GetClass() != c || c->GetCollection(collectionKey) != fresh) {
        // The class could not register it.
        fresh->mTable.mRefCount = 0;
        delete fresh;
        return false;
    }
    const Collection *old = mCollection;
    mCollection = fresh; // takes over the creation reference
    mLayoutPtr = fresh->mLayout;
    mFlags |= kDynamic;
    if (old)
        old->Release();
    return true;
}

bool Instance::Modify(Key collectionKey, uint32_t reserve) {
    return ModifyInternal(GetClass(), collectionKey, reserve);
}

void Instance::Unmodify() {
    if (!IsDynamic() || !mCollection)
        return;
    const Collection *priv = mCollection;
    const Collection *parent = priv->mParent;
    mCollection = parent;
    if (parent) {
        parent->AddRef();
        mLayoutPtr = parent->mLayout;
    } else {
        mLayoutPtr = const_cast<void *>(DefaultDataArea(0));
    }
    mFlags &= ~kDynamic;
    priv->Release();
}

bool Instance::Clone(const Instance &other) {
    if (!IsDynamic() || !mCollection)
        return false;
    Collection *priv = const_cast<Collection *>(mCollection);
    priv->Clear();
    MergeCollection(priv, other, other.mCollection, false);
    priv->SetParent(other.GetParent());
    return true;
}

void Instance::MergeCollection(Collection *destination, const Instance &sourceInstance,
                               const Collection *sourceCollection, bool recursive) {
    if (!sourceCollection || !destination)
        return;
    if (recursive)
        MergeCollection(destination, sourceInstance, sourceCollection->mParent, true);
    if (destination->mClass && sourceInstance.mLayoutPtr && destination->mClass == sourceCollection->mClass)
        destination->mClass->CopyLayout(sourceInstance.mLayoutPtr, destination->mLayout);
    if (destination->mTable.mTableSize < sourceCollection->mTable.mTableSize)
        destination->Reserve(sourceCollection->mTable.mTableSize);
    bool inLayout = false;
    for (Key k = sourceCollection->FirstKey(inLayout); k; k = sourceCollection->NextKey(k, inLayout)) {
        Attribute a = sourceInstance.Get(k);
        if (!a.IsValid())
            continue;
        if (destination->Contains(k))
            destination->RemoveAttribute(k);
        destination->AddAttribute(k, a.GetLength());
        destination->CopyAttribute(k, sourceCollection);
    }
}

Key Instance::GUKeyInternal(Key classKey, const char *prefix) {
    if (!prefix)
        prefix = "";
    const Class *c = Database::sThis ? Database::sThis->GetClass(classKey) : nullptr;
    char text[kGUKeyBufferSize];
    for (;;) {
        // A longer prefix is cut so the text always fits.
        std::snprintf(text, sizeof(text), "%.*s_%08x", static_cast<int>(kGUKeyMaxPrefix), prefix,
                      gGUKindexer);
        ++gGUKindexer;
        Key key = StringToKey(text);
        if (key != 0 && (!c || !c->GetCollection(key)))
            return key;
    }
}

Key Instance::GenerateUniqueKey(const char *prefix) const {
    return GUKeyInternal(GetClass(), prefix);
}

void Instance::SetDefaultLayout(uint32_t size) {
    if (!mLayoutPtr)
        mLayoutPtr = const_cast<void *>(DefaultDataArea(size));
}

// ---------------------------------------------------------------- Attribute

Attribute Collection::Get(const Instance &instance, Key key) const {
    const Collection *owner = nullptr;
    const Node *n = GetNode(key, owner);
    if (!n)
        return Attribute();
    return Attribute(&instance, owner, n);
}

Attribute::Attribute(const Instance *instance, const Collection *owner, const Node *node)
    : mInstance(instance), mCollection(owner), mInternal(node), mDataPointer(nullptr) {
    // Laid-out values are read through their collection's own layout, so
    // the handle stays good after the instance that found it is gone.
    if (node && !node->IsArray())
        mDataPointer = NodeDataAddress(node, owner, node->IsLaidOut() && owner ? owner->mLayout : nullptr);
}

void *Attribute::ArrayHeaderAddress() const {
    if (!mInternal || !mInternal->IsArray())
        return nullptr;
    return NodeDataAddress(mInternal, mCollection,
                           mInternal->IsLaidOut() && mCollection ? mCollection->mLayout : nullptr);
}

void *Attribute::GetInternalPointer(uint32_t index) const {
    if (!mInternal)
        return nullptr;
    if (mInternal->IsArray()) {
        Array *a = static_cast<Array *>(ArrayHeaderAddress());
        return a ? a->GetData(index) : nullptr;
    }
    return index == 0 ? mDataPointer : nullptr;
}

bool Attribute::IsInherited() const {
    if (!mInternal || !mCollection)
        return true;
    if (mInternal->IsLaidOut())
        return false;
    return !mInstance || mCollection != mInstance->mCollection;
}

bool Attribute::IsMutable() const {
    return mInternal && mCollection && mCollection->IsDynamic();
}

Type Attribute::GetType() const {
    if (!mInternal || !Database::sThis)
        return 0;
    return Database::sThis->GetIndexedTypeDesc(mInternal->mTypeIndex).mType;
}

uint32_t Attribute::GetLength() const {
    if (!mInternal || !mInternal->IsValid())
        return 0;
    if (!mInternal->IsArray())
        return 1;
    const Array *a = static_cast<const Array *>(ArrayHeaderAddress());
    return a ? a->mCount : 0;
}

bool Attribute::SetLength(uint32_t n) {
    if (!mInternal || !mInternal->IsArray() || !IsMutable() || n > 0xFFFF)
        return false;
    Array *a = static_cast<Array *>(ArrayHeaderAddress());
    if (!a)
        return false;
    return ResizeArray(const_cast<Node *>(mInternal), a, n);
}

} // namespace Attrib
