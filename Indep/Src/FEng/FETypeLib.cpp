/*
 * Describes each object kind as an ordered list of typed fields and creates objects and scripts
 * from those descriptions. Startup must run first to register the types, which FindType then looks
 * up by identifier. Field order fixes the byte offsets of the data block and, in 32-bit words, the
 * track offsets of the scripts. CreateFEObject joins the two: it sizes the object's data from its
 * type and puts the field defaults into the base keys of its scripts.
 */
#include "FEng/FETypeLib.hpp"

#include "FEng/FECodeListBox.hpp"
#include "FEng/FEGroup.hpp"
#include "FEng/FEListBox.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEScript.hpp"
#include "FEng/FEString.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstring>

FEFieldNode::~FEFieldNode() {
    bFree(pDefault);
}

// Size must already be set, and value must hold that many bytes. A null value or zero Size just
// clears the default.
void FEFieldNode::SetDefault(const void *value) {
    bFree(pDefault);
    pDefault = nullptr;
    if (Size == 0 || !value)
        return;
    pDefault = static_cast<unsigned char *>(FEngMalloc(Size));
    if (pDefault)
        std::memcpy(pDefault, value, Size);
}

void FEFieldNode::GetDefault(void *out) const {
    // Without a default, out keeps what it held.
    if (pDefault)
        std::memcpy(out, pDefault, Size);
}

FEFieldNode *FETypeNode::AddField(const char *name, int type) {
    auto *field = new FEFieldNode();
    field->SetName(name);
    field->Type = type;
    // A type outside 0 to 6 gets size 0 and so takes no room in the data block. Size is set before
    // AppendField because the offsets are summed from it.
    field->Size = (type >= 0 && type < 7) ? FEKeyTypeSize[type] : 0;
    AppendField(field);
    return field;
}

void FETypeNode::AppendField(FEFieldNode *field) {
    Fields.AddTail(field);
    UpdateOffsets();
}

void FETypeNode::UpdateOffsets() {
    uint32_t offset = 0;
    for (FEFieldNode *f = GetFirstField(); f; f = f->GetNext()) {
        // Fields are packed in list order without padding: in the base type Color is at 0, Pivot
        // at 16, Position at 28, Rotation at 40 and Size at 56, 68 bytes in all.
        f->Offset = offset;
        offset += f->Size;
    }
}

uint32_t FETypeNode::GetTypeSize() const {
    uint32_t size = 0;
    for (FEFieldNode *f = GetFirstField(); f; f = f->GetNext())
        size += f->Size;
    return size;
}

FEFieldNode *FETypeNode::GetField(const char *name) const {
    return static_cast<FEFieldNode *>(Fields.FindNode(name));
}

namespace {

template <class T>
FEFieldNode *AddDefaulted(FETypeNode *type, const char *name, int paramType, const T &value) {
    FEFieldNode *f = type->AddField(name, paramType);
    // SetDefault copies the field's Size in bytes, so T must have the layout that paramType stands
    // for.
    f->SetDefault(&value);
    return f;
}

} // namespace

FETypeNode *FETypeLib::CreateBaseObjectType(const char *name) {
    auto *type = new FETypeNode();
    type->SetName(name);
    // The packed white expands to four 32-bit channels of 255, so this field takes 16 bytes, not
    // 4.
    AddDefaulted(type, FEFieldColor, PT_Color, FEColor(0xFFFFFFFFu));
    AddDefaulted(type, FEFieldPivot, PT_Vector3, FEVector3{0, 0, 0});
    AddDefaulted(type, FEFieldPosition, PT_Vector3, FEVector3{0, 0, 0});
    AddDefaulted(type, FEFieldRotation, PT_Quaternion, FEQuaternion{0, 0, 0, 1});
    AddDefaulted(type, FEFieldSize, PT_Vector3, FEVector3{1, 1, 1});
    return type;
}

FETypeNode *FETypeLib::CreateImageObjectType(const char *name) {
    FETypeNode *type = CreateBaseObjectType(name);
    AddDefaulted(type, FESourceUL, PT_Vector2, FEVector2{0, 0});
    AddDefaulted(type, FESourceLR, PT_Vector2, FEVector2{1, 1});
    return type;
}

// All three upper-left corners come before the lower-right ones, at offsets 84, 92, 100 and then
// 108, 116, 124; the pivot at 132 brings the block to 144 bytes. Layers 2 and 3 are kept out of
// the UI.
FETypeNode *FETypeLib::CreateMultiImageObjectType(const char *name) {
    FETypeNode *type = CreateImageObjectType(name);
    char text[64];
    AddDefaulted(type, FEMaskUL, PT_Vector2, FEVector2{0, 0});
    for (int layer = 2; layer <= 3; ++layer) {
        bSNPrintf(text, sizeof text, FEMaskNUL, layer);
        AddDefaulted(type, text, PT_Vector2, FEVector2{0, 0})->showInUI = false;
    }
    AddDefaulted(type, FEMaskLR, PT_Vector2, FEVector2{1, 1});
    for (int layer = 2; layer <= 3; ++layer) {
        bSNPrintf(text, sizeof text, FEMaskNLR, layer);
        AddDefaulted(type, text, PT_Vector2, FEVector2{1, 1})->showInUI = false;
    }
    AddDefaulted(type, FEPivot, PT_Vector3, FEVector3{0, 0, 0});
    return type;
}

bool FETypeLib::Startup() {
    for (const FETypeLibEntry &entry : FETypeLibTypes) {
        FETypeNode *type = nullptr;
        switch (entry.TypeID) {
        case FE_Image:
            type = CreateImageObjectType(entry.Name);
            break;
        case FE_ColoredImage:
            type = CreateImageObjectType(entry.Name);
            // Four colours of 16 bytes follow the 84 bytes of the image type, 148 in all.
            for (const char *corner :
                 {FETopLeftColor, FETopRightColor, FEBottomRightColor, FEBottomLeftColor})
                AddDefaulted(type, corner, PT_Color, FEColor(0xFFFFFFFFu));
            break;
        case FE_AnimImage:
            type = CreateImageObjectType(entry.Name);
            AddDefaulted(type, FEFrameNumber, PT_Int, int32_t{0});
            break;
        case FE_MultiImage:
            type = CreateMultiImageObjectType(entry.Name);
            break;
        // FE_SimpleImage also lands here, so unlike the other image kinds it has no source
        // rectangle fields.
        default:
            type = CreateBaseObjectType(entry.Name);
            break;
        }
        type->TypeID = entry.TypeID;
        AddType(type);
    }
    return true;
}

FETypeNode *FETypeLib::FindType(unsigned int id) const {
    for (auto *t = static_cast<FETypeNode *>(List.head); t; t = t->GetNext())
        if (t->TypeID == id)
            return t;
    return nullptr;
}

// Makes one track per field, in field order, so track i belongs to field i.
FEScript *FETypeLib::CreateObjectScript(FETypeNode *type) {
    auto *script = new FEScript();
    uint32_t count = type->Fields.GetNumElements();
    script->SetTrackCount(static_cast<int>(count));
    uint32_t words = 0;
    uint32_t i = 0;
    for (FEFieldNode *f = type->GetFirstField(); f && i < count; f = f->GetNext(), ++i) {
        FEKeyTrack &t = script->pTracks[i];
        t.ParamType = static_cast<uint8_t>(f->Type);
        t.ParamSize = static_cast<uint8_t>(f->Size);
        t.InterpType = (f->Type >= 0 && f->Type < 7) ? FEKeyInterpDefault[f->Type] : IT_None;
        t.InterpAction = static_cast<uint8_t>(script->Flags & 3);
        // Offsets are in words, not bytes: the base fields get 0, 4, 7, 10 and 14. FindTrack
        // relies on this unit.
        t.LongOffset = static_cast<int32_t>(words);
        // Time -1 puts the base key ahead of time 0.
        t.BaseKey.tTime = -1;
        // A default larger than the key's value storage is left out, as copying it would overrun
        // the key.
        if (f->Size <= sizeof t.BaseKey.Val)
            f->GetDefault(t.BaseKey.Val);
        words += f->Size / 4;
    }
    return script;
}

FEObject *FECreateObject(unsigned int type, FEGameInterface *renderer) {
    switch (type) {
    case FE_None:
        return nullptr;
    case FE_Image:
        return new FEImage();
    case FE_String:
        return new FEString();
    case FE_Model:
        return new FEModel();
    case FE_List:
        return new FEListBox();
    case FE_Group:
        return new FEGroup();
    case FE_CodeList:
        return new FECodeListBox(renderer);
    case FE_Movie:
        return new FEMovie();
    case FE_ColoredImage:
        return new FEColoredImage();
    case FE_AnimImage:
        return new FEAnimImage();
    case FE_SimpleImage:
        return new FESimpleImage();
    case FE_MultiImage:
        return new FEMultiImage();
    default: {
        auto *obj = new FEObject();
        // A plain FEObject doesn't know its kind, so the type is stored here; FE_Effect is one
        // that takes this path.
        obj->Type = type;
        return obj;
    }
    }
}

FEObject *FETypeLib::CreateFEObject(FETypeNode *type, bool bCreateScripts) {
    FEObject *obj = FECreateObject(type->TypeID, nullptr);
    if (!obj)
        return nullptr;
    obj->Type = type->TypeID;
    obj->SetDataSize(type->GetTypeSize());
    // The data starts as zeros, not as the field defaults; those are found only in the scripts'
    // base keys.
    if (obj->pData)
        std::memset(obj->pData, 0, obj->DataSize);
    if (!bCreateScripts)
        return obj;
    FEScript *init = CreateObjectScript(type);
    init->SetName("Init");
    obj->AddScript(init);
    obj->SetCurrentScript(init);
    if (bAutoCreateHideScripts) {
        FEScript *hide = CreateObjectScript(type);
        hide->SetName("Hide");
        // Hide differs from Init only in its name and in this colour, whose four channels, alpha
        // included, become 0. It is added but not made current.
        if (FEKeyTrack *colour = hide->FindTrack(FETrack_Color))
            colour->BaseKey.SetVal(FEColor(0u));
        obj->AddScript(hide);
    }
    return obj;
}
