// The interface engine's core over records as a package file could give
// them: objects of any kind and data size, scripts with raw track headers
// (types, sizes, offsets, play actions), keys, events with any targets,
// responses of any commands, list boxes and code list boxes of any shape.
// They are updated, cloned, scrolled and sent messages; no write may leave
// an object's data block, and everything goes back to the engine pool.
#include "FEng/FECodeListBox.hpp"
#include "FEng/FEGameInterface.hpp"
#include "FEng/FEGroup.hpp"
#include "FEng/FEListBox.hpp"
#include "FEng/FEMessageResponse.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FETypeLib.hpp"
#include "FEng/FEngStandard.hpp"
#include "FEng/FEngine.hpp"
#include "Nokra/bMemory.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "fuzz/support/KeptInputs.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

#define Check(ok) TwFuzzCheckAt((ok), "feng_core", __LINE__)

// Turns the input into a stream of values. The order of the calls is the input's format: adding,
// removing or moving one changes what the kept inputs and seeds build.
class Input {
public:
    Input(const uint8_t *d, size_t n) : data(d), size(n) {}
    template <class T> T Take() {
        T v{};
        if (at + sizeof(T) <= size)
            std::memcpy(&v, data + at, sizeof(T));
        // Moves on even when the value did not fit, so reads past the end give zeros and More()
        // turns false. With one byte left, a 32-bit Take returns 0 and leaves the position three
        // past the end.
        at += sizeof(T);
        return v;
    }
    // Spends one byte, so n should not exceed 256 if each result is to be reachable: byte 200 with
    // n = 7 gives 4. For n = 0 nothing is read. After the end it gives 0, which makes the
    // remaining counts zero.
    uint32_t Below(uint32_t n) { return n ? Take<uint8_t>() % n : 0; }
    bool More() const { return at < size; }

private:
    const uint8_t *data;
    size_t size;
    size_t at = 0;
};

// The game's side with fixed answers: resources load, input is idle and nothing is drawn. Only
// SetCellData does real work, writing into list cells while the engine runs.
class Host : public FEGameInterface {
public:
    uint32_t Messages = 0;
    unsigned char *GetPackageData(const char *, unsigned char **, bool &, unsigned int &) override {
        return nullptr;
    }
    int LoadResources(FEPackage *, int count, FEResourceRequest *requests) override {
        // Handles count from 1, so no request is left with a zero handle.
        for (int i = 0; i < count; ++i)
            requests[i].Handle = static_cast<uint32_t>(i + 1);
        return 1;
    }
    bool UnloadResources(FEPackage *, int, FEResourceRequest *) override { return true; }
    void PackageWasLoaded(FEPackage *) override {}
    bool PackageWillUnload(FEPackage *) override { return true; }
    void NotificationMessage(unsigned int, FEObject *, unsigned int, FEPackage *) override { Messages += 1; }
    void NotifySoundMessage(unsigned int, FEObject *, unsigned int, FEPackage *) override { Messages += 1; }
    void BeginPackageRendering(FEPackage *) override {}
    void EndPackageRendering(FEPackage *) override {}
    void GenerateRenderContext(unsigned short, FEObject *) override {}
    bool GetContextTransform(unsigned short, FEMatrix4 &m) override {
        m.Identify();
        return true;
    }
    void RenderObject(FEObject *) override {}
    void GetViewTransformation(FEMatrix4 *) override {}
    unsigned int GetJoyPadMask(unsigned char) override { return 0; }
    void GetMouseInfo(FEMouseInfo &) override {}
    bool DoesPointTouchObject(float, float, FEObject *) override { return false; }
    void SetCellData(FECodeListBox *list, unsigned int column, unsigned int row) override {
        // Fill the cell the way a game would: find it, write a text.
        int c = list->GetRealColumn(column), r = list->GetRealRow(row);
        // A negative index means that the list has no cell for this column or row at present; with
        // both found, GetCell must succeed.
        if (c < 0 || r < 0)
            return;
        FEListBoxCell *cell = list->GetCell(static_cast<uint32_t>(c), static_cast<uint32_t>(r));
        Check(cell != nullptr);
        // Cells without a string are left alone, and a size above 1 leaves room for a terminator
        // after the letter. Row 27 writes 'B'.
        if (cell->ulType == FELBCT_Text && cell->u.string.psString && list->mulStringSize > 1)
            cell->u.string.psString[0] = static_cast<short>('A' + row % 26);
    }
    bool IsFEObjectVisible(FEObject *) override { return true; }
    void OutputWarning(const char *, FEng_WarningLevel) override {}
};

// Each object's data block is followed by a guard slot of the same size,
// whose pattern must survive.
struct Guarded {
    FEObject *Object;
    unsigned char *Guard;
    // Bytes in the guard, which is the object's data size rounded up to whole words.
    uint32_t Size;
};

// Differs from the 0x3F that fills the data blocks, so a copy of that fill running over the end is
// noticed.
constexpr unsigned char kPattern = 0xA5;

// Builds one script from the input and attaches it to the object; the result is returned so that
// the caller can make it current. Times and lengths are signed 16-bit values in places, so
// negative ones occur.
FEScript *MakeScript(Input &in, FEObject *obj) {
    auto *s = new FEScript();
    s->SetName(in.Below(2) ? "Init" : nullptr);
    s->Length = in.Take<int16_t>();
    s->Flags = in.Take<uint8_t>();
    s->CurTime = in.Take<int16_t>();
    s->SetTrackCount(static_cast<int>(in.Below(7)));
    for (uint32_t t = 0; t < s->TrackCount; ++t) {
        FEKeyTrack &k = s->pTracks[t];
        // Type, size and offset are drawn separately and need not agree with each other or with
        // the object's data block. Sizes reach 23, beyond the 16 value bytes filled below, and
        // offsets run from -128 to 127.
        k.ParamType = in.Take<uint8_t>() % 9;
        k.ParamSize = in.Take<uint8_t>() % 24;
        k.InterpType = in.Take<uint8_t>() % 6;
        k.InterpAction = in.Take<uint8_t>();
        k.Length = in.Take<int16_t>();
        k.LongOffset = in.Take<int8_t>();
        k.BaseKey.tTime = -1;
        for (int w = 0; w < 4; ++w) {
            uint32_t v = in.Take<uint32_t>();
            std::memcpy(k.BaseKey.Val + w * 4, &v, 4);
        }
        uint32_t keys = in.Below(5);
        for (uint32_t i = 0; i < keys; ++i) {
            auto *key = new FEKeyNode();
            key->tTime = in.Take<int16_t>();
            for (int w = 0; w < 4; ++w) {
                // Small values keep rotations and colours in useful ranges too.
                uint32_t v = in.Below(2) ? in.Take<uint32_t>() : static_cast<uint32_t>(in.Take<int8_t>());
                std::memcpy(key->Val + w * 4, &v, 4);
            }
            // Times come in any order and may repeat, so InsertKey meets unsorted and duplicate
            // keys.
            k.InsertKey(key);
        }
    }
    uint32_t events = in.Below(5);
    s->Events.SetCount(static_cast<int>(events));
    for (uint32_t i = 0; i < events; ++i) {
        FEEvent &e = s->Events.pEvent[i];
        // One pick in four names the current-button message, which random 32-bit ids would hardly
        // ever hit.
        e.EventID = in.Below(4) == 0 ? FEMSG_SET_CURRENT_BUTTON : in.Take<uint32_t>();
        uint32_t pick = in.Below(4);
        // A quarter go to the object itself, a quarter to the special targets 0xFFFFFFFF down to
        // 0xFFFFFFF9, and the rest to any id, which may match no object.
        e.Target = pick == 0 ? obj->GUID : pick == 1 ? (0xFFFFFFFFu - in.Below(7)) : in.Take<uint32_t>();
        e.tTime = in.Take<uint16_t>();
    }
    obj->AddScript(s);
    return s;
}

// Adds up to two message responses to the object, or to the package when obj is null.
void MakeResponses(Input &in, FEObject *obj, FEPackage *pkg) {
    // Package-level responses name the first object where an object's name their own.
    uint32_t self = obj ? obj->GUID : (pkg->GetFirstObject() ? pkg->GetFirstObject()->GUID : 1);
    uint32_t count = in.Below(3);
    for (uint32_t r = 0; r < count; ++r) {
        auto *resp = new FEMessageResponse();
        // PAD_ACCEPT is also among the messages the frame loop queues, so these responses get a
        // chance to run.
        resp->MsgID = in.Below(2) ? PAD_ACCEPT : in.Take<uint32_t>();
        resp->SetCount(in.Below(8));
        // Commands are drawn in any order, so an Else or EndIf can come without its If, and an If
        // can stay open. The bare number at the end stands for a command outside the named ones.
        static const uint32_t commands[] = {MR_SetScript,
                                            MR_PostMessageToFEng,
                                            MR_PostMessageToGame,
                                            MR_PostMessageToSound,
                                            MR_SetActiveButton,
                                            MR_SetInputProcessing,
                                            MR_RecordCurrentButton,
                                            MR_RecallRecordedButton,
                                            MR_PassControlToChildCurrent,
                                            MR_PassControlToParentGlobal,
                                            MR_SwitchToPackage,
                                            MR_PushPackageGlobal,
                                            MR_PushPackageCurrent,
                                            MR_PopPackage,
                                            MR_PushPackageNone,
                                            MR_RecordPackageMarker,
                                            MR_SwitchToPackageMarker,
                                            MR_ClearPackageMarkers,
                                            MR_IfScriptEquals,
                                            MR_IfScriptNotEquals,
                                            MR_Else,
                                            MR_EndIf,
                                            0x12345};
        for (uint32_t i = 0; i < resp->Count; ++i) {
            FEResponse &e = resp->pResponseList[i];
            e.ResponseID = commands[in.Below(sizeof commands / sizeof commands[0])];
            // Only commands that take a text get one, and about half of those go without it.
            if (FEResponse::TakesText(e.ResponseID) && in.Below(2))
                e.SetParam("Next.fng");
            e.ResponseParam = in.Below(2) ? self : in.Take<uint32_t>();
            uint32_t pick = in.Below(3);
            e.ResponseTarget = pick == 0 ? self : pick == 1 ? 0xFFFFFFFCu : in.Take<uint32_t>();
        }
        if (obj)
            obj->AddResponse(resp);
        else
            pkg->AddResponse(resp);
    }
}

// Gives the two list kinds their cells; other objects pass through unchanged. The casts rely on
// Type being the one the object was created with.
void ShapeLists(Input &in, FEObject *obj, std::vector<FECodeListBox *> &codes) {
    if (obj->Type == FE_List) {
        auto *list = static_cast<FEListBox *>(obj);
        // Zero columns or rows are allowed, which is why the loops below test the arrays before
        // using them.
        list->SetNumColumns(in.Below(6));
        list->SetNumRows(in.Below(6));
        for (uint32_t i = 0; list->mpstColumnData && i < list->mulNumColumns; ++i)
            list->mpstColumnData[i].fValue = static_cast<float>(in.Take<int8_t>());
        for (uint32_t i = 0; list->mpstRowData && i < list->mulNumRows; ++i)
            list->mpstRowData[i].fValue = static_cast<float>(in.Take<int8_t>());
        // Comes after the column and row sizes are set, since the totals are made from them.
        list->RecalculateCummulative();
        list->SetAutoWrap(in.Below(2));
        list->mstViewDimensions = {static_cast<float>(in.Take<uint8_t>()),
                                   static_cast<float>(in.Take<uint8_t>())};
        const short text[] = {'x', 'y', 0};
        // Up to 7, while the list has at most 5 columns and 5 rows, so SetCellString is also asked
        // for a cell that does not exist.
        list->mulCurrentColumn = in.Below(8);
        list->mulCurrentRow = in.Below(8);
        list->SetCellString(text);
        if (FEListBoxCell *cell = list->GetPCellData(0, 0))
            cell->stResource.ResourceIndex = in.Take<uint8_t>();
    } else if (obj->Type == FE_CodeList) {
        auto *code = static_cast<FECodeListBox *>(obj);
        // Keeps bits 1 to 3 of the byte: 0xFF becomes 0x0E.
        code->mulFlags = in.Take<uint8_t>() & 0xE;
        // Each dimension here is 0 to 4 and each total below 0 to 11, drawn separately, so a total
        // can be smaller than the visible part.
        code->Initialize(in.Below(5), in.Below(5));
        code->SetTotalNumColumns(in.Below(12));
        code->SetTotalNumRows(in.Below(12));
        code->AllocateStrings(in.Below(12), in.Below(6));
        for (uint32_t i = 0; code->mpstCells && i < code->mulNumVisibleColumns * code->mulNumVisibleRows; ++i)
            if (in.Below(2)) {
                // Type and string are set together and before the fill, because SetCellData writes
                // only into text cells that have a string.
                code->mpstCells[i].ulType = FELBCT_Text;
                code->mpstCells[i].u.string.psString = code->AllocateString();
            }
        code->FillAllCells();
        // Kept for scrolling in the frame loop; the object tree still owns the list.
        codes.push_back(code);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16))
        return 0;
    InitFEngMemoryPool();
    // Taken before the engine and package exist and compared once both are deleted, so anything
    // they leave in the pool shows up as a difference.
    int allocations = MemoryPools[FEngMemoryPoolNumber]->NumAllocations;
    Input in(data, size);
    // Declared outside the block below, so it outlives the engine and package that hold or use it.
    Host host;
    {
        auto *engine = new FEngine();
        engine->pInterface = &host;
        auto *pkg = new FEPackage();
        pkg->SetName("Fuzz.fng");
        pkg->bExecuting = in.Below(4) != 0;
        pkg->Controllers = in.Take<uint8_t>();
        // Zero to three requests, with a null array for zero.
        pkg->NumRequests = in.Below(4);
        pkg->pRequests = pkg->NumRequests ? new FEResourceRequest[pkg->NumRequests] : nullptr;
        engine->PackList.AddPackage(pkg);
        std::vector<Guarded> guarded;
        std::vector<FECodeListBox *> codes;
        std::vector<FEGroup *> groups;
        // At least one, and the first has no group to join, so it goes straight into the package.
        // The frame loop depends on this when it reads the first object's GUID without a test.
        uint32_t objects = 1 + in.Below(8);
        for (uint32_t i = 0; i < objects; ++i) {
            uint32_t kind = in.Below(15);
            // Kinds 0 to 12 are used as they are; 13 and 14 become types above FE_UserMin. FE_None
            // is replaced by an image in the next two statements.
            unsigned int type = kind < 13 ? kind : FE_UserMin + kind;
            FEObject *obj = FECreateObject(type == FE_None ? FE_Image : type, &host);
            obj->Type = type == FE_None ? static_cast<unsigned int>(FE_Image) : type;
            // Either whole words up to 156 bytes or any size up to 159, so blocks ending inside a
            // word occur too.
            uint32_t bytes = in.Below(2) ? 4u * in.Below(40) : in.Below(160);
            obj->SetDataSize(bytes);
            if (obj->pData)
                std::memset(obj->pData, 0x3F, obj->DataSize);
            // Data blocks take whole-word slots; the guard is the next slot.
            const uint32_t slot = (obj->DataSize + 3u) & ~3u;
            // Must directly follow SetDataSize, with the same slot size, so that no other block
            // comes between data and guard. A DataSize of 5 gives a slot of 8 bytes.
            unsigned char *guard = static_cast<unsigned char *>(ObjDataPool.Alloc(slot));
            if (guard)
                std::memset(guard, kPattern, slot);
            guarded.push_back({obj, guard, slot});
            obj->Flags = in.Take<uint32_t>() & ~(FF_HideInEdit);
            // Can be as high as 5 although there are at most three requests, so some objects name
            // a resource that is not there.
            obj->ResourceIndex = static_cast<uint16_t>(in.Below(6));
            uint32_t scripts = in.Below(4);
            FEScript *first = nullptr;
            for (uint32_t k = 0; k < scripts; ++k) {
                FEScript *s = MakeScript(in, obj);
                first = first ? first : s;
            }
            // Runs after all scripts are attached. Chaining back to the first one makes loops,
            // including a first script that follows itself.
            for (FEScript *s = obj->GetFirstScript(); s; s = s->GetNext())
                if (in.Below(3) == 0)
                    s->pChainTo = obj->GetFirstScript();
            // Null when the object has no scripts.
            obj->SetCurrentScript(first);
            MakeResponses(in, obj, pkg);
            ShapeLists(in, obj, codes);
            // Joining an earlier group half of the time gives nested trees.
            if (!groups.empty() && in.Below(2))
                groups[in.Below(static_cast<uint32_t>(groups.size()))]->AddObject(obj);
            else
                pkg->AddObject(obj);
            // Listed only after it has been placed, so a group cannot be added to itself.
            if (obj->Type == FE_Group)
                groups.push_back(static_cast<FEGroup *>(obj));
        }
        // Comes after the objects, because package responses take the first object's GUID as their
        // own.
        MakeResponses(in, nullptr, pkg);
        pkg->BuildMessageTargetLists();
        // LoadResources above reports success for any request, so a failed start is an error here.
        Check(pkg->Startup(&host));
        pkg->InitializePackage();

        // Copies of the whole tree, sharing or not sharing keys.
        if (FEObject *top = pkg->GetFirstObject()) {
            FEObject *copy = top->Clone(in.Below(2));
            // The copy's data block gets no guard; only the objects built above are checked.
            pkg->AddObject(copy);
        }
        // A static shared by all packages: either no flag or every flag is held during the frames.
        // It is set back to 0 before the teardown, so one input cannot affect the next.
        FEPackage::uHoldDirtyFlags = in.Below(2) ? 0u : 0xFFFFFFFFu;
        // Stops early once the input is used up, since further frames would only repeat zero
        // choices.
        for (int frame = 0; frame < 12 && in.More(); ++frame) {
            // Mostly 0 to 199 ticks; one pick in five is any signed 16-bit step, so time also
            // jumps far ahead or runs backwards.
            int ticks = in.Below(5) == 0 ? in.Take<int16_t>() : static_cast<int>(in.Below(200));
            pkg->Update(engine, ticks);
            for (FECodeListBox *code : codes)
                code->ScrollSelection(static_cast<int>(in.Below(3)) - 1, static_cast<int>(in.Below(3)) - 1);
            // The sum may name no object. A null target then sends the message to one of the
            // special targets, 0xFFFFFFFF down to 0xFFFFFFF8.
            FEObject *target = pkg->FindObjectByGUID(pkg->GetFirstObject()->GUID + in.Below(12));
            FEMsgTarget where = target && in.Below(2) ? FEMsgTarget::ToObject(target)
                                                      : FEMsgTarget::ToSpecial(0xFFFFFFFFu - in.Below(8));
            // The whole array is built each frame, so its last entry takes four bytes of input
            // whichever message is picked.
            uint32_t msgs[] = {PAD_ACCEPT,         FEMSG_SCROLL_DOWN, FEMSG_SCROLL_LEFT,  FEMSG_SCROLL_UP,
                               FEMSG_SCROLL_RIGHT, FEMSG_INPUT_OFF,   in.Take<uint32_t>()};
            engine->QueueMessage(msgs[in.Below(7)], nullptr, pkg, where, in.Take<uint8_t>());
            engine->ProcessMessageQueue();
            if (target && in.Below(2))
                target->SetPosition({static_cast<float>(in.Take<int8_t>()), 0, 0}, in.Below(2));
        }
        FEPackage::uHoldDirtyFlags = 0;
        // Checked while the objects still exist, after all updates, clones and messages. A guard
        // that could not be allocated is skipped; the others go back to the pool, which has to be
        // empty at the end.
        for (const Guarded &g : guarded) {
            for (uint32_t b = 0; g.Guard && b < g.Size; ++b)
                Check(g.Guard[b] == kPattern);
            ObjDataPool.Free(g.Guard);
        }
        // Queued messages may still refer to the package, so they go first. The package then
        // leaves the engine's list before it is shut down and deleted, and the engine goes last.
        engine->PurgeMessagesFor(pkg);
        engine->PackList.RemovePackage(pkg);
        pkg->Shutdown(&host);
        delete pkg;
        delete engine;
    }
    Check(MemoryPools[FEngMemoryPoolNumber]->NumAllocations == allocations);
    // Holds only when each data block, those of the copies included, and each guard has been
    // freed.
    Check(ObjDataPool.GetNumPools() == 0);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    // A package of a few objects with scripts, and one of lists.
    std::vector<uint8_t> a(600);
    // 37 is odd, so the bytes pass through all 256 values before repeating: 11, 48, 85 and so on.
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<uint8_t>(i * 37 + 11);
    add(a.data(), a.size());
    std::vector<uint8_t> b(400, 0);
    // Zeros with 4, 6, 5 repeating at every fifth byte, so most choices take their first option.
    for (size_t i = 0; i < b.size(); i += 5)
        b[i] = static_cast<uint8_t>(4 + i % 3);
    add(b.data(), b.size());
    std::vector<uint8_t> c(900);
    // Starts slowly (0, 0, 0, 1, 2, 3) and then jumps more and more: byte 100 is 1250 cut to 226.
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = static_cast<uint8_t>((i * i) >> 3);
    add(c.data(), c.size());
    TwAddKeptInputs("feng_core", add);
}
