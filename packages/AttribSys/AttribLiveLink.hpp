#pragma once
// The development link to the attribute editing tool: changed values go out
// as text packets (tweaks) through a sender the tool's connection installs,
// and the tool's edits come in as edit records applied to the live database.
// Nothing connects a tool here; the records are decoded and applied with
// every size and offset checked against the text and the data.

#include "AttribSys/AttribSys.hpp"

#include <cstddef>
#include <cstdint>

namespace Attrib {

extern const char kEditOpCodes[];

enum EditOpCodeLabel {
    kReplaceLoopOp = 0,
    kReplaceDataOp = 1,
    kAddObjectOp = 2,
    kRemoveObjectOp = 3,
    kShapeObjectOp = 4,
    kTerminatorOp = 5,
    kInvalidOp = 6,
};

enum EditOperation : uint16_t {
    kNoOperation = 0,
    kAddedCollection = 1,
    kRemovedCollection = 2,
    kSetParent = 3,
    kAddedAttribute = 4,
    kRemovedAttribute = 5,
    kSetAttributeLength = 6,
    kReplaceData = 7,
};

enum EDecodeResult {
    kDecodeSuccessful = 0,
    kDecodeMalformedObjectName = 1,
    kDecodeMalformedFixupList = 2,
    kDecodeUnableToAllocateEditRecord = 3,
    kDecodeCannotFindObject = 4,
    kDecodeObjectAlreadyExists = 5,
    kDecodeFailedOnInternalInconsistency = 6,
    kDecodeInvalidOperation = 7,
    kDecodeFailedToRemoveCollection = 8,
    kDecodeFailedToRemoveAttribute = 9,
    kDecodeFailedToAddCollection = 10,
    kDecodeFailedToAddAttribute = 11,
    kDecodeFailedToSetAttributeLength = 12,
};

struct EditSpecifier {
    Key mClassKey;
    Key mCollectionKey;
    Key mAttribKey; // 0 when the edit concerns a collection
    uint32_t mIndex;
};

class EditRecord {
public:
    explicit EditRecord(const EditSpecifier *spec);
    ~EditRecord();
    EditRecord(const EditRecord &) = delete;
    EditRecord &operator=(const EditRecord &) = delete;

    EDecodeResult Process(const char *text);
    void Revert(EditOperation operation);

    uint16_t mOpInfo;
    uint16_t mIsLoopEdit;
    const EditSpecifier *mEditSpec;
    Key mOriginalKey;
    uint16_t mOriginalLength;
    uint16_t mOriginalRelease;
    uint32_t mTypeSize;
    uint32_t mExtraSize;
    uint8_t *mExtraImage;
    union {
        uint8_t *mOriginalImage;
        Array *mOriginalArray;
        Collection *mCollection;
    };

private:
    void Record(EditOperation op) {
        if (mOpInfo == kNoOperation)
            mOpInfo = op;
    }
    EDecodeResult AddCollection(const char *arg);
    EDecodeResult RemoveCollection();
    EDecodeResult SetParent(const char *arg);
    EDecodeResult AddAttribute(const char *arg);
    EDecodeResult RemoveAttribute();
    EDecodeResult SetLength(const char *arg);
    EDecodeResult Replace(const char *arg);
    bool mAddedCollection;
    bool mRemovedCollection;
    bool mHasOriginalKey;
    bool mHasOriginalImage;
};

// Installed by a tool's connection; takes the NUL-terminated packet.
typedef void (*MessageSender)(const char *packet);
extern MessageSender gMessageSender;

constexpr std::size_t kTweakPacketSize = 1136;

// Builds the packet into out (room for kTweakPacketSize bytes); false when
// it would not fit.
bool EncodeTweakPacket(char *out, std::size_t room, Key classKey, Key collectionKey, Key attribKey,
                       uint32_t index, const char *typeName, const void *value, std::size_t bytes);
void TweakAttribute(const Attribute &attribute, uint32_t index, const char *typeName, const void *value,
                    std::size_t bytes);
void TweakAttribute(const Attribute &attribute, uint32_t index, float value);

EditOpCodeLabel CharToEditOpCodeLabel(char c);
uint8_t TextToHex(char c);
char NibbleChar(uint32_t n);
// Two hexadecimal digits per byte, high nibble first; false (nothing
// written) when the text has fewer than 2 * bytes digits.
bool ModifyMemory(void *destination, std::size_t bytes, const char *text);
// Appends two digits per byte of value; returns the new end, null when out of room.
char *ValueToText(char *out, const char *end, const void *value, std::size_t bytes);
char *CopyString(char *out, const char *end, const char *text);
char *IntToString(char *out, const char *end, uint32_t value);
char *EncodeClassCollectionAttribute(char *out, const char *end, Key classKey, Key collectionKey,
                                     Key attribKey);
char *EncodeTweakPacketPrefix(char *out, const char *end, Key classKey, Key collectionKey, Key attribKey,
                              uint32_t index);

void *RetrieveAttribDbDataPointer(const EditSpecifier &spec, Type &type, const Definition *&definition);
Array *RetrieveAttribArrayPointer(const EditSpecifier &spec, const Definition *&definition,
                                  bool &ownsStorage);
bool UpdateAttribArrayPointer(const EditSpecifier &spec, const Definition *definition, Array *array,
                              bool ownsStorage);
// No symbols are known in this program.
void *ResolveSymbolicNameToPointer(const char *name);

} // namespace Attrib
