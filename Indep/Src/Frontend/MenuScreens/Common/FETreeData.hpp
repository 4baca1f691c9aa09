#pragma once
// Tree data: the rows the animated tree menus show. A fixed table holds the
// static menu tree of the whole front end; option rows read their value,
// value text, range and choices from the data layer. Nodes and choices live
// in the small-block allocator with their exact sizes.

#include "Frontend/MenuScreens/Common/FETreeDataTable.hpp"
#include "Nokra/bList.hpp"

#include <cstddef>

class FEString;

class FETreeDataNode : public bTNode<FETreeDataNode> {
public:
    enum eNodeType { STANDARD = 0, SLIDER = 1, LIST = 2 };

    FETreeDataNode(int id, const char *label, int data, unsigned labelHash);
    explicit FETreeDataNode(const FETreeDatum *datum);
    FETreeDataNode(int id, const char *label, int data, eNodeType type, float value, const char *stringVal,
                   unsigned labelHash);
    virtual ~FETreeDataNode();
    FETreeDataNode(const FETreeDataNode &) = delete;
    FETreeDataNode &operator=(const FETreeDataNode &) = delete;

    virtual void RefreshStringVal() {}
    virtual float GetDataWidth(FEString *measure);

    void CopyLabel(const char *text);
    void CopyValueStr(const char *text);

    static void *operator new(std::size_t size);
    static void operator delete(void *block, std::size_t size);

    int mId;
    char *mpLabel = nullptr;
    unsigned int mLabelHash;
    int mData;
    char *mpStringVal = nullptr;
    float mValue = 0.0f;
    eNodeType mType = STANDARD;
};

class FETreeDataList : public bTList<FETreeDataNode> {
public:
    FETreeDataList() = default;
    ~FETreeDataList() { DeleteAllElements(); }
    FETreeDataList(const FETreeDataList &) = delete;
    FETreeDataList &operator=(const FETreeDataList &) = delete;

    // Deletes the rows whose id `filtered` answers true for. Walked as plain
    // nodes: the list's head is no tree node.
    template <class Filtered> void RemoveIf(Filtered filtered) {
        bNode *end = EndOfList();
        for (bNode *at = static_cast<bList *>(this)->GetHead(); at != end;) {
            bNode *next = at->GetNext();
            auto *n = static_cast<FETreeDataNode *>(static_cast<bTNode<FETreeDataNode> *>(at));
            if (filtered(static_cast<unsigned>(n->mId))) {
                n->Remove();
                delete n;
            }
            at = next;
        }
    }
};

class FETreeOptionItem : public bTNode<FETreeOptionItem> {
public:
    FETreeOptionItem() = default;
    FETreeOptionItem(const char *text, float value);
    ~FETreeOptionItem();
    FETreeOptionItem(const FETreeOptionItem &) = delete;
    FETreeOptionItem &operator=(const FETreeOptionItem &) = delete;
    void Copy(const FETreeOptionItem *other);
    void CopyOption(const char *text);

    static void *operator new(std::size_t size);
    static void operator delete(void *block, std::size_t size);

    char *mpOption = nullptr;
    float mValue = 0.0f;
};

class FETreeOptionItemList : public bTList<FETreeOptionItem> {
public:
    FETreeOptionItemList() = default;
    ~FETreeOptionItemList() { DeleteAllElements(); }
    FETreeOptionItemList(const FETreeOptionItemList &) = delete;
    FETreeOptionItemList &operator=(const FETreeOptionItemList &) = delete;
};

class FETreeSliderDataNode : public FETreeDataNode {
public:
    using FETreeDataNode::FETreeDataNode;
    void RefreshStringVal() override;
    static void *operator new(std::size_t size);
    static void operator delete(void *block, std::size_t size);

    float mMin = 0.0f;
    float mMax = 0.0f;
    float mIncVal = 0.0f;
};

class FETreeListDataNode : public FETreeDataNode {
public:
    FETreeListDataNode(int id, const char *label, int data, float value, const FETreeOptionItemList *options,
                       unsigned labelHash);
    void RefreshStringVal() override;
    float GetDataWidth(FEString *measure) override;
    static void *operator new(std::size_t size);
    static void operator delete(void *block, std::size_t size);

    FETreeOptionItemList mOptions;
};

class FETreeDataNodeFactory {
public:
    static FETreeDataNode *CreateDataNode(const FETreeDatum *datum);
    static FETreeDataNode *CreateStandardDataNode(const FETreeDatum *datum);
    static FETreeDataNode *CreateSliderDataNode(const FETreeDatum *datum);
    static FETreeDataNode *CreateListDataNode(const FETreeDatum *datum);
    static FETreeDataNode *CloneDataNode(const FETreeDataNode *node);
    static float GetOptionValue(int data);
};

class FETreeData {
public:
    static void GetChildren(eFEStaticTreeOptionId parent, FETreeDataList *out);
    static eFEStaticTreeOptionId GetParentID(eFEStaticTreeOptionId id);
    static FETreeDataNode *GetDataNode(eFEStaticTreeOptionId id);
    // The kind of node the option's row makes, without making it (STANDARD
    // for an option without a row).
    static FETreeDataNode::eNodeType GetNodeType(eFEStaticTreeOptionId id);
    static bool IsOptionsList(const FETreeDataList *list);
    // The data-layer player of the options: the controlling player, or
    // player 0 while that is "everyone" (4).
    static int GetOptionsPlayer();
};
