/*
 * Carries attribute values between the live database and text, in both directions. Outgoing,
 * TweakAttribute has EncodeTweakPacket write three keys, an index, a type name and the raw value
 * bytes into one line, then hands it to gMessageSender when one is set. Incoming,
 * EditRecord::Process takes the first character as the operation and the EditSpecifier as the
 * target, and passes the rest to one handler. The handlers find their target through
 * Database::sThis, so without a database the edit ends in an error code. A record keeps what its
 * first edit replaced, which Revert uses to put back replaced data.
 */
#include "AttribSys/AttribLiveLink.hpp"

#include "AttribSys/AttribInstance.hpp"

#include <cstring>

namespace Attrib {

// The position of a character is its EditOpCodeLabel, so the order must match that enum: '=' is 0
// (kReplaceLoopOp) and '#' is 4 (kShapeObjectOp).
const char kEditOpCodes[] = "=:+-#";
MessageSender gMessageSender = nullptr;

namespace {

// Bounds two things in incoming text: the digits of a decimal number, and the name before the
// first colon of a fix-up header.
constexpr std::size_t kMaxToken = 16;

// Gives null both without a database and for an unknown class, so callers need one test for the
// two.
Class *FindClass(Key key) {
    return Database::sThis ? Database::sThis->GetClass(key) : nullptr;
}

// Looks up the exact key with no fall-back to the default collection, so an edit aimed at a
// missing collection fails instead of changing another one. The const is cast away because edits
// write to the result.
Collection *FindOwnCollection(Class *cls, Key key) {
    return cls ? const_cast<Collection *>(cls->GetCollection(key)) : nullptr;
}

// Needed beside TextToHex, which gives 0 for a character that is no digit and so can't tell it
// from '0'.
bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A key written as its four bytes in memory order.
bool ParseKey(const char *&text, Key &key) {
    // Text "78563412" becomes the bytes 78 56 34 12 and so the key 0x12345678. ModifyMemory checks
    // the eight digits first, and on failure neither text nor key is changed.
    uint8_t bytes[4];
    if (!ModifyMemory(bytes, 4, text))
        return false;
    // Built by shifts, low byte first, so the result doesn't depend on the machine's byte order.
    // EncodeClassCollectionAttribute writes keys in the same order.
    key = static_cast<Key>(bytes[0]) | static_cast<Key>(bytes[1]) << 8 | static_cast<Key>(bytes[2]) << 16 |
          static_cast<Key>(bytes[3]) << 24;
    text += 8;
    return true;
}

// Unsigned decimal of at most kMaxToken digits that fits 32 bits.
bool ParseDecimal(const char *&text, uint32_t &value) {
    // The sum is 64 bits wide and checked after each digit, so it can't wrap: 4294967295 is
    // accepted and 4294967296 refused.
    uint64_t v = 0;
    std::size_t n = 0;
    while (text[n] >= '0' && text[n] <= '9') {
        // n is raised before the digit is used, hence text[n - 1] below. Leading zeros count
        // towards the limit too.
        if (++n > kMaxToken)
            return false;
        v = v * 10 + static_cast<uint64_t>(text[n - 1] - '0');
        if (v > 0xFFFFFFFFu)
            return false;
    }
    // No digits at all is a failure, which keeps a missing number apart from a written 0.
    if (n == 0)
        return false;
    // The text is moved only on success and then stands on the first character after the number,
    // where callers look for their separator.
    text += n;
    value = static_cast<uint32_t>(v);
    return true;
}

// A size of 0 means no database or an unknown type. Replace refuses it.
uint32_t TypeSize(Type type) {
    return Database::sThis ? Database::sThis->GetTypeDesc(type).mSize : 0;
}

// One 4-byte word to patch after new data has been copied in. Offsets run over the value and then
// the extra data as if they were one block: with a 16-byte value, offset 20 is byte 4 of the extra
// data. Kinds kNull and kSymbol both write a zero word.
struct Fixup {
    uint32_t mOffset;
    enum { kNull, kTarget, kSymbol } mKind;
    uint32_t mTarget;
};

} // namespace

EditOpCodeLabel CharToEditOpCodeLabel(char c) {
    // Tested first because the terminator is not met inside the loop below, which stops on it.
    if (c == '\0')
        return kTerminatorOp;
    for (int i = 0; kEditOpCodes[i]; ++i)
        if (kEditOpCodes[i] == c)
            return static_cast<EditOpCodeLabel>(i);
    return kInvalidOp;
}

// A character that is no hexadecimal digit gives 0, so the text has to be checked beforehand, as
// ModifyMemory does.
uint8_t TextToHex(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<uint8_t>(c - 'A' + 10);
    return 0;
}

char NibbleChar(uint32_t n) {
    // The mask lets ValueToText pass a whole byte for its low half: 0xAB gives 'b'.
    n &= 15;
    return static_cast<char>(n < 10 ? '0' + n : 'a' + (n - 10));
}

bool ModifyMemory(void *destination, std::size_t bytes, const char *text) {
    // All digits are checked before the first byte is written, so the destination is never left
    // half changed. The terminating NUL is no digit, so the check also stops at the end of a short
    // text.
    for (std::size_t i = 0; i < bytes * 2; ++i)
        if (!IsHexDigit(text[i]))
            return false;
    auto *out = static_cast<uint8_t *>(destination);
    // "a5" gives 10 << 4 | 5, which is 0xA5.
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(TextToHex(text[2 * i]) << 4 | TextToHex(text[2 * i + 1]));
    return true;
}

char *ValueToText(char *out, const char *end, const void *value, std::size_t bytes) {
    // A null out is passed on as null. The append functions all do this, so a chain of them needs
    // one test at its end. The end pointer is one past the last place that may be written.
    if (!out || static_cast<std::size_t>(end - out) < bytes * 2)
        return nullptr;
    const auto *in = static_cast<const uint8_t *>(value);
    // Bytes go out in memory order, so on a little-endian machine the float 1.0 reads "0000803f".
    for (std::size_t i = 0; i < bytes; ++i) {
        *out++ = NibbleChar(in[i] >> 4);
        *out++ = NibbleChar(in[i]);
    }
    return out;
}

// Appends without a terminating NUL; whoever finishes the chain writes it.
char *CopyString(char *out, const char *end, const char *text) {
    if (!out)
        return nullptr;
    const std::size_t n = std::strlen(text);
    if (static_cast<std::size_t>(end - out) < n)
        return nullptr;
    std::memcpy(out, text, n);
    return out + n;
}

char *IntToString(char *out, const char *end, uint32_t value) {
    // Ten places hold the largest 32-bit value, 4294967295.
    char digits[10];
    int n = 0;
    // Digits come out lowest first and are copied back in reverse. The loop runs at least once, so
    // 0 gives "0".
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    if (!out || end - out < n)
        return nullptr;
    while (n)
        *out++ = digits[--n];
    return out;
}

char *EncodeClassCollectionAttribute(char *out, const char *end, Key classKey, Key collectionKey,
                                     Key attribKey) {
    // Each key takes nine characters, a backslash and eight digits, so the three take 27.
    const Key keys[3] = {classKey, collectionKey, attribKey};
    for (Key k : keys) {
        const uint8_t bytes[4] = {static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8),
                                  static_cast<uint8_t>(k >> 16), static_cast<uint8_t>(k >> 24)};
        out = CopyString(out, end, "\\");
        out = ValueToText(out, end, bytes, 4);
    }
    return out;
}

// At most 51 characters: 13 for the name, 27 for the keys, one backslash and up to ten digits of
// index.
char *EncodeTweakPacketPrefix(char *out, const char *end, Key classKey, Key collectionKey, Key attribKey,
                              uint32_t index) {
    out = CopyString(out, end, "AttribSys.ps2");
    out = EncodeClassCollectionAttribute(out, end, classKey, collectionKey, attribKey);
    out = CopyString(out, end, "\\");
    return IntToString(out, end, index);
}

// A float at index 0 gives 57 characters: 42 of prefix, a backslash, "float", a colon and eight
// digits. The last byte of out is held back for the NUL, so the 1136 bytes of kTweakPacketSize
// carry at most 1135 characters.
bool EncodeTweakPacket(char *out, std::size_t room, Key classKey, Key collectionKey, Key attribKey,
                       uint32_t index, const char *typeName, const void *value, std::size_t bytes) {
    if (!out || room == 0)
        return false;
    const char *end = out + room - 1; // the NUL
    char *p = EncodeTweakPacketPrefix(out, end, classKey, collectionKey, attribKey, index);
    p = CopyString(p, end, "\\");
    p = CopyString(p, end, typeName ? typeName : "");
    p = CopyString(p, end, ":");
    p = ValueToText(p, end, value, bytes);
    // Null here means that some step ran out of room. The buffer is emptied so that a cut-off
    // packet can't be taken for a whole one.
    if (!p) {
        out[0] = '\0';
        return false;
    }
    *p = '\0';
    return true;
}

void TweakAttribute(const Attribute &attribute, uint32_t index, const char *typeName, const void *value,
                    std::size_t bytes) {
    // A missing collection or class is sent as key 0 instead of stopping the packet.
    const Collection *c = attribute.GetCollection();
    const Key classKey = c && c->GetClass() ? c->GetClass()->GetKey() : 0;
    const Key collectionKey = c ? c->GetKey() : 0;
    char packet[kTweakPacketSize];
    // A value too large for the packet is dropped without notice, and nothing is sent.
    if (!EncodeTweakPacket(packet, sizeof(packet), classKey, collectionKey, attribute.GetKey(), index,
                           typeName, value, bytes))
        return;
    // The packet lives on this stack frame, so a sender that needs it after returning must copy
    // it.
    if (gMessageSender)
        gMessageSender(packet);
}

void TweakAttribute(const Attribute &attribute, uint32_t index, float value) {
    TweakAttribute(attribute, index, "float", &value, sizeof(value));
}

void *ResolveSymbolicNameToPointer(const char *) {
    return nullptr;
}

// Finds the bytes an edit may write: first through the attribute itself, then through the
// definition's place in the layout or static block. The definition is set even when null is
// returned, as long as the class knows the key.
void *RetrieveAttribDbDataPointer(const EditSpecifier &spec, Type &type, const Definition *&definition) {
    Class *cls = FindClass(spec.mClassKey);
    definition = cls ? cls->GetDefinition(spec.mAttribKey) : nullptr;
    if (!definition)
        return nullptr;
    const Collection *c = FindOwnCollection(cls, spec.mCollectionKey);
    if (c) {
        Instance instance(c, 0);
        Attribute a = instance.Get(spec.mAttribKey);
        // A value reported as inherited is passed over, so that editing this collection doesn't
        // write into its parent's storage.
        if (a.IsValid() && !a.IsInherited() && a.GetLength() > spec.mIndex) {
            if (void *p = a.GetInternalPointer(spec.mIndex)) {
                type = a.GetType();
                return p;
            }
        }
    }
    type = definition->mType;
    uint8_t *base = nullptr;
    // Layout data belongs to one collection and needs it to exist. Static data belongs to the
    // class, so it can be found without a collection.
    if (definition->InLayout() && c)
        base = static_cast<uint8_t *>(c->mLayout);
    else if (definition->IsStatic())
        base = static_cast<uint8_t *>(cls->GetStaticData());
    if (!base)
        return nullptr;
    uint8_t *p = base + definition->mOffset;
    // For an array, mOffset leads to its header, and GetData gives null for an index at or past
    // the count.
    if (definition->IsArray())
        return reinterpret_cast<Array *>(p)->GetData(spec.mIndex);
    // A single value has index 0 and no other.
    return spec.mIndex == 0 ? p : nullptr;
}

// Looks in the collection's own table, then its layout, then the static block. Parents are not
// searched. Only an array in a table node can report ownsStorage as true.
Array *RetrieveAttribArrayPointer(const EditSpecifier &spec, const Definition *&definition,
                                  bool &ownsStorage) {
    ownsStorage = false;
    Class *cls = FindClass(spec.mClassKey);
    definition = cls ? cls->GetDefinition(spec.mAttribKey) : nullptr;
    if (!definition || !definition->IsArray())
        return nullptr;
    Collection *c = FindOwnCollection(cls, spec.mCollectionKey);
    if (c) {
        // A node in the own table settles the answer, even when it turns out not to be an array.
        if (const Node *node = c->mTable.Find(spec.mAttribKey)) {
            if (!node->IsArray())
                return nullptr;
            ownsStorage = node->RequiresRelease();
            return static_cast<Array *>(c->GetNodeData(node));
        }
        if (definition->InLayout() && c->mLayout)
            return reinterpret_cast<Array *>(static_cast<uint8_t *>(c->mLayout) + definition->mOffset);
    }
    if (definition->IsStatic() && cls->GetStaticData())
        return reinterpret_cast<Array *>(static_cast<uint8_t *>(cls->GetStaticData()) + definition->mOffset);
    return nullptr;
}

// Swaps the array pointer of a table node. Arrays in the layout or static block lie there in place
// and have no pointer to swap, so they give false. The old array is not freed here; that is left
// to the caller.
bool UpdateAttribArrayPointer(const EditSpecifier &spec, const Definition *, Array *array, bool ownsStorage) {
    Collection *c = FindOwnCollection(FindClass(spec.mClassKey), spec.mCollectionKey);
    Node *node = c ? const_cast<Node *>(c->mTable.Find(spec.mAttribKey)) : nullptr;
    if (!node || !node->IsArray())
        return false;
    node->mArray.set(array);
    // The flag must match the new storage, because FreeNodeData decides by it whether to free the
    // block.
    if (ownsStorage)
        node->mFlags |= Node::kRequiresRelease;
    else
        node->mFlags &= static_cast<uint8_t>(~Node::kRequiresRelease);
    return true;
}

// The specifier is kept by pointer and must outlive the record. Clearing mOriginalImage clears the
// whole union, whose three pointers share one slot.
EditRecord::EditRecord(const EditSpecifier *spec)
    : mOpInfo(kNoOperation), mIsLoopEdit(0), mEditSpec(spec), mOriginalKey(0), mOriginalLength(0),
      mOriginalRelease(0), mTypeSize(0), mExtraSize(0), mExtraImage(nullptr), mOriginalImage(nullptr),
      mAddedCollection(false), mRemovedCollection(false), mHasOriginalKey(false), mHasOriginalImage(false) {}

// The flags tell which member of the union is in use. A collection that was added and not removed
// stays with its class.
EditRecord::~EditRecord() {
    // A collection this record took out is no longer anyone's.
    if (mRemovedCollection && mCollection)
        mCollection->Release();
    // The extra block may be referred to from the live data, so it stays.
    if (mHasOriginalImage)
        AttribDelete(mOriginalImage, mTypeSize, "EditRecord::OriginalImage");
}

EDecodeResult EditRecord::Process(const char *text) {
    if (!text || !mEditSpec)
        return kDecodeInvalidOperation;
    const EditOpCodeLabel label = CharToEditOpCodeLabel(text[0]);
    // kTerminatorOp and kInvalidOp come after the real operations in the enum, so this one
    // comparison refuses empty text and unknown characters.
    if (label >= kTerminatorOp)
        return kDecodeInvalidOperation;
    const char *arg = text + 1;
    // A zero attribute key turns the same character to the collection: "#12" sets an array's
    // length to 12, while without an attribute key '#' is followed by the eight digits of a parent
    // key.
    const bool onAttribute = mEditSpec->mAttribKey != 0;
    switch (label) {
    case kReplaceLoopOp:
        mIsLoopEdit = 1;
        return Replace(arg);
    case kReplaceDataOp:
        mIsLoopEdit = 0;
        return Replace(arg);
    case kAddObjectOp:
        return onAttribute ? AddAttribute(arg) : AddCollection(arg);
    case kRemoveObjectOp:
        return onAttribute ? RemoveAttribute() : RemoveCollection();
    case kShapeObjectOp:
        return onAttribute ? SetLength(arg) : SetParent(arg);
    default:
        return kDecodeInvalidOperation;
    }
}

EDecodeResult EditRecord::AddCollection(const char *arg) {
    Class *cls = FindClass(mEditSpec->mClassKey);
    if (!cls)
        return kDecodeCannotFindObject;
    // A collection this record took out is put back whole, with its attributes, and the argument
    // is not read.
    if (mRemovedCollection && mCollection) {
        if (!cls->AddCollection(mCollection))
            return kDecodeFailedToAddCollection;
        mRemovedCollection = false;
        Record(kAddedCollection);
        return kDecodeSuccessful;
    }
    if (cls->GetCollection(mEditSpec->mCollectionKey))
        return kDecodeObjectAlreadyExists;
    Key parentKey = 0;
    if (!ParseKey(arg, parentKey))
        return kDecodeMalformedObjectName;
    // Key 0 asks for no parent. An unknown parent key also ends in a collection without one.
    const Collection *parent = parentKey ? cls->GetCollection(parentKey) : nullptr;
    // The constructor enters the collection in the class itself and reports no result, hence the
    // lookup below that checks whether it got the place.
    auto *c = new Collection(cls, parent, mEditSpec->mCollectionKey, 8);
    if (!c)
        return kDecodeUnableToAllocateEditRecord;
    if (cls->GetCollection(mEditSpec->mCollectionKey) != c) {
        c->Release();
        return kDecodeFailedToAddCollection;
    }
    mCollection = c;
    mAddedCollection = true;
    mOriginalKey = parentKey;
    Record(kAddedCollection);
    return kDecodeSuccessful;
}

EDecodeResult EditRecord::RemoveCollection() {
    Class *cls = FindClass(mEditSpec->mClassKey);
    Collection *c = FindOwnCollection(cls, mEditSpec->mCollectionKey);
    if (!c || !cls->RemoveCollection(c))
        return kDecodeFailedToRemoveCollection;
    // A collection this record made is let go. One that existed before is kept, detached from the
    // class, so that AddCollection can restore it; otherwise the destructor releases it.
    if (mAddedCollection && c == mCollection) {
        c->Release();
        mCollection = nullptr;
        mAddedCollection = false;
    } else {
        mCollection = c;
        mRemovedCollection = true;
    }
    Record(kRemovedCollection);
    return kDecodeSuccessful;
}

EDecodeResult EditRecord::SetParent(const char *arg) {
    Class *cls = FindClass(mEditSpec->mClassKey);
    Collection *c = FindOwnCollection(cls, mEditSpec->mCollectionKey);
    if (!c || mRemovedCollection)
        return kDecodeCannotFindObject;
    if (mCollection && mCollection != c)
        return kDecodeFailedOnInternalInconsistency;
    Key parentKey = 0;
    if (!ParseKey(arg, parentKey))
        return kDecodeMalformedObjectName;
    // Saved once, so after several changes of parent the key is still that of the first parent.
    if (!mHasOriginalKey) {
        mOriginalKey = c->GetParent() ? c->GetParent()->GetKey() : 0;
        mHasOriginalKey = true;
    }
    c->SetParent(parentKey);
    Record(kSetParent);
    return kDecodeSuccessful;
}

EDecodeResult EditRecord::AddAttribute(const char *arg) {
    Class *cls = FindClass(mEditSpec->mClassKey);
    const Definition *def = cls ? cls->GetDefinition(mEditSpec->mAttribKey) : nullptr;
    if (!def)
        return kDecodeCannotFindObject;
    // The count must be present for single values too, though Collection::AddAttribute uses it
    // just for arrays.
    uint32_t count = 0;
    if (!ParseDecimal(arg, count))
        return kDecodeMalformedObjectName;
    // A maximum of 0 leaves the array unbounded.
    if (def->mMaxCount && count > def->mMaxCount)
        return kDecodeFailedToSetAttributeLength;
    Collection *c = FindOwnCollection(cls, mEditSpec->mCollectionKey);
    if (!c)
        return kDecodeCannotFindObject;
    // Tells an attribute already in the own table apart from other failures. A key present through
    // the layout is refused by AddAttribute instead and gets the other code.
    if (c->mTable.Find(mEditSpec->mAttribKey))
        return kDecodeObjectAlreadyExists;
    if (!c->AddAttribute(mEditSpec->mAttribKey, count))
        return kDecodeFailedToAddAttribute;
    Record(kAddedAttribute);
    return kDecodeSuccessful;
}

EDecodeResult EditRecord::RemoveAttribute() {
    Class *cls = FindClass(mEditSpec->mClassKey);
    if (!cls || !cls->GetDefinition(mEditSpec->mAttribKey))
        return kDecodeCannotFindObject;
    // For an attribute in the layout, removal means going back to the parent's value, or to zero
    // without a parent.
    Collection *c = FindOwnCollection(cls, mEditSpec->mCollectionKey);
    if (!c || !c->RemoveAttribute(mEditSpec->mAttribKey))
        return kDecodeFailedToRemoveAttribute;
    Record(kRemovedAttribute);
    return kDecodeSuccessful;
}

EDecodeResult EditRecord::SetLength(const char *arg) {
    const Definition *def = nullptr;
    bool owns = false;
    // Up to the array's capacity only the count changes. Beyond it a larger block takes the
    // array's place, which needs a node in the collection's own table.
    Array *a = RetrieveAttribArrayPointer(*mEditSpec, def, owns);
    if (!a)
        return kDecodeFailedToSetAttributeLength;
    uint32_t count = 0;
    if (!ParseDecimal(arg, count))
        return kDecodeMalformedObjectName;
    // Counts are stored in 16 bits.
    if (count > 0xFFFF)
        return kDecodeFailedToSetAttributeLength;
    // The first array is remembered with its length and ownership; later changes leave these as
    // they are.
    if (!mOriginalArray) {
        mOriginalArray = a;
        mOriginalRelease = owns ? 1 : 0;
        mOriginalLength = a->mCount;
    }
    if (count <= a->mAlloc) {
        // Slots past the old count may hold stale offsets. Going from 4 to 9 clears slots 4 to 8
        // before they become visible.
        if (a->IsPointerArray())
            for (uint32_t i = a->mCount; i < count; ++i)
                reinterpret_cast<bPtr32<void> *>(a->GetBase())[i].Offset = 0;
        a->mCount = static_cast<uint16_t>(count);
        Record(kSetAttributeLength);
        return kDecodeSuccessful;
    }
    Collection *c = FindOwnCollection(FindClass(mEditSpec->mClassKey), mEditSpec->mCollectionKey);
    if (!c || !c->mTable.Find(mEditSpec->mAttribKey))
        return kDecodeFailedToSetAttributeLength; // in the layout or the static block
    const uint32_t elementSize = a->mSize;
    auto *fresh = static_cast<Array *>(AttribNew(Array::BlockSize(elementSize, count), "Attrib::Array"));
    if (!fresh)
        return kDecodeFailedToSetAttributeLength;
    fresh->Construct(elementSize, 0, Array::Capacity(elementSize, count), a->GetTypeIndex(),
                     elementSize > 15);
    // CopyData releases whatever a slot already holds, so each slot of the raw block must be null
    // before the copy.
    if (fresh->IsPointerArray())
        for (uint32_t i = 0; i < fresh->mAlloc; ++i)
            reinterpret_cast<bPtr32<void> *>(fresh->GetBase())[i].Offset = 0;
    fresh->mCount = a->mCount;
    for (uint32_t i = 0; i < a->mCount; ++i)
        fresh->CopyData(i, a->GetData(i));
    fresh->mCount = static_cast<uint16_t>(count);
    // The first array stays allocated because mOriginalArray points at it; blocks made by later
    // growth are freed. If 10 grows to 50 and then to 200 with a new block each time, the block
    // for 50 goes and the first stays.
    if (owns && a != mOriginalArray) {
        // Destroy releases elements and leaves the header alone, so GetStorageBytes can still be
        // read from it.
        a->Destroy();
        AttribDelete(a, a->GetStorageBytes(), "Attrib::Array");
    }
    UpdateAttribArrayPointer(*mEditSpec, def, fresh, true);
    Record(kSetAttributeLength);
    return kDecodeSuccessful;
}

// Parses and checks the header, offsets and text length first, then saves the original, then
// writes, so a malformed header leaves the data untouched.
EDecodeResult EditRecord::Replace(const char *arg) {
    Type type = 0;
    const Definition *def = nullptr;
    auto *data = static_cast<uint8_t *>(RetrieveAttribDbDataPointer(*mEditSpec, type, def));
    if (!data)
        return kDecodeCannotFindObject;
    const uint32_t size = TypeSize(type);
    if (size == 0 || size > 0xFFFF)
        return kDecodeFailedOnInternalInconsistency;

    // Header: "[" name ":" extra size ":" fix-ups "]".
    uint32_t extraSize = 0;
    Fixup fixups[64];
    int numFixups = 0;
    // Example for a 16-byte value: "[x:8:0@16,4]" announces 8 extra bytes, points the word at 0 to
    // the first extra byte and zeroes the word at 4. It is followed by 2 * (16 + 8) = 48 digits.
    if (*arg == '[') {
        const char *p = arg + 1;
        const char *colon = std::strchr(p, ':');
        if (!colon || static_cast<std::size_t>(colon - p) > kMaxToken)
            return kDecodeMalformedFixupList;
        p = colon + 1;
        if (!ParseDecimal(p, extraSize) || *p != ':')
            return kDecodeMalformedFixupList;
        ++p;
        while (*p != ']') {
            // The end of the text is tested in each round, and so is the room in fixups: a 65th
            // entry is refused.
            if (*p == '\0' || numFixups == 64)
                return kDecodeMalformedFixupList;
            Fixup f{0, Fixup::kNull, 0};
            if (!ParseDecimal(p, f.mOffset))
                return kDecodeMalformedFixupList;
            if (*p == '@') {
                ++p;
                f.mKind = Fixup::kTarget;
                if (!ParseDecimal(p, f.mTarget))
                    return kDecodeMalformedFixupList;
            } else if (*p == '&') {
                ++p;
                f.mKind = Fixup::kSymbol;
                // The symbol's name, 1 to 64 characters, is stepped over and not stored; its word
                // is written as zero.
                std::size_t n = 0;
                while (p[n] && p[n] != ',' && p[n] != ']')
                    ++n;
                if (n == 0 || n > 64)
                    return kDecodeMalformedFixupList;
                p += n;
            }
            if (*p == ',')
                ++p;
            else if (*p != ']')
                return kDecodeMalformedFixupList;
            fixups[numFixups++] = f;
        }
        arg = p + 1;
    }
    // Every place a fix-up writes or points at must lie in the value or the extra data.
    auto inside = [&](uint32_t offset, uint32_t bytes) {
        // The sum is 64 bits wide, so a large offset can't wrap. Value and extra data are separate
        // blocks and a word may not straddle them: in a 16-byte value, 4 bytes at offset 14 would
        // end at 18 and are refused.
        if (offset < size)
            return uint64_t(offset) + bytes <= size;
        return uint64_t(offset - size) + bytes <= extraSize;
    };
    for (int i = 0; i < numFixups; ++i) {
        // A patched word needs its full 4 bytes, while a target needs only to point at an existing
        // byte.
        if (!inside(fixups[i].mOffset, 4) ||
            (fixups[i].mKind == Fixup::kTarget && !inside(fixups[i].mTarget, 1)))
            return kDecodeMalformedFixupList;
    }
    if (std::strlen(arg) < 2 * (uint64_t(size) + extraSize))
        return kDecodeFailedOnInternalInconsistency;

    // Copied before the first write and not again, so repeated edits keep the oldest bytes.
    if (!mHasOriginalImage) {
        auto *copy = static_cast<uint8_t *>(AttribNew(size, "EditRecord::OriginalImage"));
        if (!copy)
            return kDecodeUnableToAllocateEditRecord;
        std::memcpy(copy, data, size);
        mOriginalImage = copy;
        mTypeSize = size;
        mHasOriginalImage = true;
    }
    // The block is replaced only when more room is needed. mExtraSize is therefore the allocated
    // size, which the delete call needs, and may exceed what this edit uses.
    if (extraSize > mExtraSize) {
        auto *grown = static_cast<uint8_t *>(AttribNew(extraSize, "EditRecord::ExtraImage"));
        if (!grown)
            return kDecodeUnableToAllocateEditRecord;
        AttribDelete(mExtraImage, mExtraSize, "EditRecord::ExtraImage");
        mExtraImage = grown;
        mExtraSize = extraSize;
    }
    ModifyMemory(data, size, arg);
    if (extraSize)
        ModifyMemory(mExtraImage, extraSize, arg + 2 * size);
    // Maps the joint offset range back onto the two blocks.
    auto address = [&](uint32_t offset) -> uint8_t * {
        return offset < size ? data + offset : mExtraImage + (offset - size);
    };
    // Patched after both copies, which would otherwise overwrite the words.
    for (int i = 0; i < numFixups; ++i) {
        const Fixup &f = fixups[i];
        uint32_t word = 0;
        if (f.mKind == Fixup::kTarget)
            word = bArenaOffset(address(f.mTarget));
        // Copied as bytes because an offset needn't be a multiple of 4.
        std::memcpy(address(f.mOffset), &word, 4);
    }
    Record(kReplaceData);
    return kDecodeSuccessful;
}

// Acts only when replacing data was the first operation recorded, since Record keeps the first
// one.
void EditRecord::Revert(EditOperation operation) {
    if (operation != mOpInfo || mOpInfo != kReplaceData || !mHasOriginalImage)
        return;
    Type type = 0;
    const Definition *def = nullptr;
    // The place is looked up again because the data may have moved since the edit. The size test
    // keeps the copy within the value if its type is now another.
    if (void *data = RetrieveAttribDbDataPointer(*mEditSpec, type, def))
        if (TypeSize(type) == mTypeSize)
            std::memcpy(data, mOriginalImage, mTypeSize);
    // Freed after the original bytes are back, because the edited bytes may point into this block.
    AttribDelete(mExtraImage, mExtraSize, "EditRecord::ExtraImage");
    mExtraImage = nullptr;
    mExtraSize = 0;
}

} // namespace Attrib
