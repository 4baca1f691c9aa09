/*
 * Builds the nodes that the tree menus display from rows of a static table, whose type field
 * selects a standard, slider or list node. FETreeData looks rows up by id or parent and hands them
 * to the factory, which asks the data layer for the value, text, range or choices and returns a
 * new node. Nodes keep their own copies of labels, value texts and choices, so they do not depend
 * on the sources staying alive. Widths are measured by writing each text into a live string, whose
 * own text is put back afterwards.
 */
#include "Frontend/MenuScreens/Common/FETreeData.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptionsCommands.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Nokra/FastMem.hpp"

#include <cstring>
#include <new>

namespace {

constexpr int kValueTextSize = 128;

char *CopyText(const char *text) {
    const std::size_t n = std::strlen(text) + 1;
    char *copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

// Throws on failure because an operator new of this kind must not return null: the constructor
// would run on it.
void *FastAlloc(std::size_t size, const char *name) {
    void *block = gFastMem.Alloc(static_cast<uint32_t>(size), name);
    if (!block)
        throw std::bad_alloc();
    return block;
}

float TextWidth(FEString *measure, const char *text) {
    if (!measure || !text)
        return 0.0f;
    // Measured in the string's own font; the caller puts its text back.
    FE::String::PrintfText(measure, text);
    float w = 0.0f, h = 0.0f;
    FE::Object::GetSize(measure, w, h);
    return w;
}

// The string's text, kept while it measures others.
class SavedText {
public:
    // Counts the shorts up to the terminator and copies them with it, so a text of three
    // characters takes four. A null string or one without text leaves mText null, and the
    // destructor then restores nothing.
    explicit SavedText(FEString *s) : mString(s) {
        if (!s || !s->GetString())
            return;
        int n = 0;
        while (s->GetString()[n])
            ++n;
        mText = new short[static_cast<std::size_t>(n) + 1];
        std::memcpy(mText, s->GetString(), (static_cast<std::size_t>(n) + 1) * sizeof(short));
    }
    ~SavedText() {
        if (mString && mText)
            FE::String::SetString(mString, mText);
        delete[] mText;
    }
    SavedText(const SavedText &) = delete;
    SavedText &operator=(const SavedText &) = delete;

private:
    FEString *mString;
    short *mText = nullptr;
};

} // namespace

// ---- nodes ----

void *FETreeDataNode::operator new(std::size_t size) {
    return FastAlloc(size, "FETreeDataNode");
}
// The destructor is virtual, so a delete through a base pointer picks the operator delete of the
// real class and Free gets the size that was allocated.
void FETreeDataNode::operator delete(void *block, std::size_t size) {
    gFastMem.Free(block, static_cast<uint32_t>(size), "FETreeDataNode");
}
void *FETreeSliderDataNode::operator new(std::size_t size) {
    return FastAlloc(size, "FETreeSliderDataNode");
}
void FETreeSliderDataNode::operator delete(void *block, std::size_t size) {
    gFastMem.Free(block, static_cast<uint32_t>(size), "FETreeSliderDataNode");
}
void *FETreeListDataNode::operator new(std::size_t size) {
    return FastAlloc(size, "FETreeListDataNode");
}
void FETreeListDataNode::operator delete(void *block, std::size_t size) {
    gFastMem.Free(block, static_cast<uint32_t>(size), "FETreeListDataNode");
}
void *FETreeOptionItem::operator new(std::size_t size) {
    return FastAlloc(size, "FETreeOptionItem");
}
void FETreeOptionItem::operator delete(void *block, std::size_t size) {
    gFastMem.Free(block, static_cast<uint32_t>(size), "FETreeOptionItem");
}

FETreeDataNode::FETreeDataNode(int id, const char *label, int data, unsigned labelHash)
    : mId(id), mLabelHash(labelHash), mData(data) {
    CopyLabel(label);
}

FETreeDataNode::FETreeDataNode(const FETreeDatum *datum)
    : mId(datum->mId), mLabelHash(datum->mStringId), mData(datum->mData),
      mType(static_cast<eNodeType>(datum->mParam1)) {
    CopyLabel(Localize::GetLocalizedString(datum->mStringId));
}

FETreeDataNode::FETreeDataNode(int id, const char *label, int data, eNodeType type, float value,
                               const char *stringVal, unsigned labelHash)
    : mId(id), mLabelHash(labelHash), mData(data), mValue(value), mType(type) {
    CopyLabel(label);
    CopyValueStr(stringVal);
}

FETreeDataNode::~FETreeDataNode() {
    delete[] mpLabel;
    delete[] mpStringVal;
}

void FETreeDataNode::CopyLabel(const char *text) {
    if (!text)
        return;
    // Copying before deleting keeps the old label if the allocation throws, and lets text point
    // into the current label. Null leaves the label as it was.
    char *copy = CopyText(text);
    delete[] mpLabel;
    mpLabel = copy;
}

void FETreeDataNode::CopyValueStr(const char *text) {
    if (!text)
        return;
    char *copy = CopyText(text);
    delete[] mpStringVal;
    mpStringVal = copy;
}

float FETreeDataNode::GetDataWidth(FEString *measure) {
    if (!mpStringVal || !measure)
        return 0.0f;
    // The return value is computed before keep is destroyed, so the width is read while the
    // measured text is still in place.
    SavedText keep(measure);
    return TextWidth(measure, mpStringVal);
}

FETreeOptionItem::FETreeOptionItem(const char *text, float value) : mValue(value) {
    CopyOption(text);
}

FETreeOptionItem::~FETreeOptionItem() {
    delete[] mpOption;
}

void FETreeOptionItem::Copy(const FETreeOptionItem *other) {
    if (!other)
        return;
    mValue = other->mValue;
    CopyOption(other->mpOption);
}

void FETreeOptionItem::CopyOption(const char *text) {
    if (!text)
        return;
    char *copy = CopyText(text);
    delete[] mpOption;
    mpOption = copy;
}

// Replaces the value text only when the data layer answers; otherwise the former text stays.
// mValue is not reread.
void FETreeSliderDataNode::RefreshStringVal() {
    char buffer[kValueTextSize] = {};
    if (gTheDALManager.GetString(mData, buffer, kValueTextSize, -1, -1, -1))
        CopyValueStr(buffer);
}

// Copies each choice, so the caller's list may go away afterwards. The value text is taken from
// the choice whose value equals the given one exactly: with 0 "Off" and 1 "On", a value of 1 gives
// "On". Without a match it stays null; with several, the last one wins.
FETreeListDataNode::FETreeListDataNode(int id, const char *label, int data, float value,
                                       const FETreeOptionItemList *options, unsigned labelHash)
    : FETreeDataNode(id, label, data, LIST, value, nullptr, labelHash) {
    if (!options)
        return;
    for (const FETreeOptionItem *o : *const_cast<FETreeOptionItemList *>(options)) {
        FETreeOptionItem *copy = new FETreeOptionItem;
        copy->Copy(o);
        mOptions.AddTail(copy);
        if (o->mValue == value && o->mpOption)
            CopyValueStr(o->mpOption);
    }
}

void FETreeListDataNode::RefreshStringVal() {
    mValue = FETreeDataNodeFactory::GetOptionValue(mData);
}

// Returns the width of the widest choice, not of the current one, so the result stays the same as
// the selection changes. One SavedText covers all the measurements.
float FETreeListDataNode::GetDataWidth(FEString *measure) {
    if (!measure || mOptions.IsEmpty())
        return 0.0f;
    SavedText keep(measure);
    float widest = 0.0f;
    for (FETreeOptionItem *o : mOptions) {
        const float w = TextWidth(measure, o->mpOption);
        if (w > widest)
            widest = w;
    }
    return widest;
}

// ---- factory ----

float FETreeDataNodeFactory::GetOptionValue(int data) {
    const int player = FETreeData::GetOptionsPlayer();
    float value = 0.0f;
    // The option is tried as a float first and as an integer second, so an integer 3 comes back as
    // 3.0. If neither read succeeds the result is 0, which callers cannot tell from a stored 0.
    if (gTheDALManager.GetFloat(data, value, player, -1, -1))
        return value;
    int i = 0;
    if (gTheDALManager.GetInt(data, i, player, -1, -1))
        return static_cast<float>(i);
    return 0.0f;
}

FETreeDataNode *FETreeDataNodeFactory::CreateDataNode(const FETreeDatum *datum) {
    if (!datum)
        return nullptr;
    switch (datum->mParam1) {
    case FETreeDataNode::STANDARD:
        return CreateStandardDataNode(datum);
    case FETreeDataNode::SLIDER:
        return CreateSliderDataNode(datum);
    case FETreeDataNode::LIST:
        return CreateListDataNode(datum);
    default:
        return nullptr;
    }
}

FETreeDataNode *FETreeDataNodeFactory::CreateStandardDataNode(const FETreeDatum *datum) {
    return new FETreeDataNode(datum);
}

FETreeDataNode *FETreeDataNodeFactory::CreateSliderDataNode(const FETreeDatum *datum) {
    char text[kValueTextSize] = {};
    gTheDALManager.GetString(datum->mData, text, kValueTextSize, -1, -1, -1);
    DALOptionsCommands::GetOptionRange range(datum->mData);
    // The command object carries the answer back, so the fields of range are read only after it
    // has been handled.
    gTheDALManager.HandleCommand(&range, -1);
    auto *node = new FETreeSliderDataNode(datum->mId, Localize::GetLocalizedString(datum->mStringId),
                                          datum->mData, FETreeDataNode::SLIDER, GetOptionValue(datum->mData),
                                          text, datum->mStringId);
    node->mMin = range.mMin;
    node->mMax = range.mMax;
    node->mIncVal = range.mIncVal;
    return node;
}

FETreeDataNode *FETreeDataNodeFactory::CreateListDataNode(const FETreeDatum *datum) {
    const float value = GetOptionValue(datum->mData);
    FETreeOptionItemList choices;
    // The command gets a pointer to choices, to be filled while it is handled. The node copies the
    // list, and choices deletes its own items on return.
    DALOptionsCommands::GetOptionList list(datum->mData, value, &choices);
    gTheDALManager.HandleCommand(&list, -1);
    return new FETreeListDataNode(datum->mId, Localize::GetLocalizedString(datum->mStringId), datum->mData,
                                  value, &choices, datum->mStringId);
}

// mType decides the cast, so it must agree with the node's real class. The clone is made from the
// node's current fields, without asking the table or the data layer again.
FETreeDataNode *FETreeDataNodeFactory::CloneDataNode(const FETreeDataNode *node) {
    if (!node)
        return nullptr;
    switch (node->mType) {
    case FETreeDataNode::STANDARD:
        return new FETreeDataNode(node->mId, node->mpLabel, node->mData, node->mLabelHash);
    case FETreeDataNode::SLIDER: {
        const auto *s = static_cast<const FETreeSliderDataNode *>(node);
        auto *c = new FETreeSliderDataNode(s->mId, s->mpLabel, s->mData, FETreeDataNode::SLIDER, s->mValue,
                                           s->mpStringVal, s->mLabelHash);
        c->mMin = s->mMin;
        c->mMax = s->mMax;
        c->mIncVal = s->mIncVal;
        return c;
    }
    case FETreeDataNode::LIST: {
        const auto *l = static_cast<const FETreeListDataNode *>(node);
        // No value text is passed: the constructor finds it again by matching l->mValue against
        // the options.
        return new FETreeListDataNode(l->mId, l->mpLabel, l->mData, l->mValue, &l->mOptions, l->mLabelHash);
    }
    default:
        return nullptr;
    }
}

// ---- the table ----

void FETreeData::GetChildren(eFEStaticTreeOptionId parent, FETreeDataList *out) {
    // Appends to the list in table order without emptying it first. Rows the factory makes nothing
    // for are skipped, and the list deletes the added nodes when it is destroyed.
    if (!out)
        return;
    for (const FETreeDatum &row : FETreeDataTable)
        if (row.mParentId == parent)
            if (FETreeDataNode *node = FETreeDataNodeFactory::CreateDataNode(&row))
                out->AddTail(node);
}

int FETreeData::GetOptionsPlayer() {
    const int p = FEManager::mInstance ? FEManager::mInstance->mCurrControllingPlayer : 0;
    // Players 0 to 3 pass through; 4 or a negative number becomes 0, as does a missing manager.
    return p >= 0 && p < 4 ? p : 0;
}

// An id without a row yields FEOPTION_NULL. If an id is repeated the first row counts, as in
// GetNodeType and GetDataNode.
eFEStaticTreeOptionId FETreeData::GetParentID(eFEStaticTreeOptionId id) {
    for (const FETreeDatum &row : FETreeDataTable)
        if (row.mId == id)
            return row.mParentId;
    return FEOPTION_NULL;
}

FETreeDataNode::eNodeType FETreeData::GetNodeType(eFEStaticTreeOptionId id) {
    for (const FETreeDatum &row : FETreeDataTable)
        if (row.mId == id)
            return row.mParam1 == FETreeDataNode::SLIDER ? FETreeDataNode::SLIDER
                   : row.mParam1 == FETreeDataNode::LIST ? FETreeDataNode::LIST
                                                         : FETreeDataNode::STANDARD;
    return FETreeDataNode::STANDARD;
}

// Each successful call builds a new node that the caller must delete; null means no row, or a row
// of unknown type.
FETreeDataNode *FETreeData::GetDataNode(eFEStaticTreeOptionId id) {
    for (const FETreeDatum &row : FETreeDataTable)
        if (row.mId == id)
            return FETreeDataNodeFactory::CreateDataNode(&row);
    return nullptr;
}

// One slider or list row is enough to answer true; null and empty lists answer false.
bool FETreeData::IsOptionsList(const FETreeDataList *list) {
    if (!list)
        return false;
    for (const FETreeDataNode *n : *const_cast<FETreeDataList *>(list))
        if (n->mType != FETreeDataNode::STANDARD)
            return true;
    return false;
}
