/*
 * Binds models to solids by name hash and keeps the links right while solids load, unload and
 * move. ConnectSolid carries a named model between UnattachedModelList and a solid's ModelList,
 * and the two Notify functions drive it from the solid loader. While ChunkMovementOffset is
 * non-zero the unloader parks models on MovedModelList instead, and the loader later hands them
 * back without a lookup. The other methods forward to the connected solid and give an empty result
 * when there is none.
 */
#include "Lumivex/eModel.hpp"

#include "Lumivex/Texture.hpp"
#include "Lumivex/eSolid.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Nokra/bTicker.hpp"

SlotPool *eModelSlotPool = nullptr;
bTList32<eModel> UnattachedModelList;
bTList32<eModel> MovedModelList;
float MaxNotifyTimeLoad = 0.0f;
float MaxNotifyTimeUnload = 0.0f;
float TotalNotifyTimeLoad = 0.0f;
float TotalNotifyTimeUnload = 0.0f;
float TotalNotifyTime = 0.0f;
int NumNotifyLoads = 0;
int NumNotifyUnloads = 0;

void eInitModels() {
    if (!eModelSlotPool)
        eModelSlotPool = bNewSlotPool(sizeof(eModel), 3700, "Lumivex:ModelSlotPool", 0);
}

void *eModel::operator new(size_t) noexcept {
    eInitModels();
    return bOMalloc(eModelSlotPool);
}

void eModel::operator delete(void *p) {
    bFree(eModelSlotPool, p);
}

// Clearing NameHash and Solid before Init(0) makes Init skip UnInit, so a new model is not removed
// from a list it never joined.
eModel::eModel() : NameHash(0), Solid(nullptr), pReplacementTextureTable(nullptr), LodLevel(-1), Pad(0) {
    Next.Offset = Prev.Offset = 0;
    Init(0);
}

eModel::~eModel() {
    UnInit();
}

void eModel::Unlink() {
    if (Solid)
        Solid->ModelList.Remove(this);
    else
        UnattachedModelList.Remove(this);
}

void eModel::Init(unsigned int name_hash) {
    // A model given a new name leaves the list of its old one first.
    if (NameHash || Solid)
        UnInit();
    NameHash = name_hash;
    LodLevel = -1;
    pReplacementTextureTable = nullptr;
    if (name_hash)
        UnattachedModelList.AddTail(this);
    // The model has to be on UnattachedModelList by now, because ConnectSolid unlinks it first. A
    // null header searches the loaded lists rather than one of them.
    ReconnectSolid(nullptr);
}

void eModel::UnInit() {
    if (NameHash || Solid)
        Unlink();
    NameHash = 0;
    Solid = nullptr;
    pReplacementTextureTable = nullptr;
}

void eModel::ReconnectSolid(eSolidListHeader *header) {
    if (NameHash)
        ConnectSolid(eFindSolid(NameHash, header));
}

void eModel::ConnectSolid(eSolid *new_solid) {
    if (!NameHash || new_solid == Solid)
        return;
    // Unlink picks the list to leave from the old Solid, so Solid may change only after the
    // relinking.
    Unlink();
    if (new_solid)
        new_solid->ModelList.AddTail(this);
    else
        UnattachedModelList.AddTail(this);
    Solid = new_solid;
}

void eModel::ApplyReplacementTextureTable(bool update) {
    if (!pReplacementTextureTable || !Solid)
        return;
    if (update)
        pReplacementTextureTable->Update();
    if (pReplacementTextureTable->GetNumEntries() > 0)
        pReplacementTextureTable->Apply(Solid->pTextureTable, Solid->NumTextureTableEntries);
}

void eModel::RestoreReplacementTextureTable() {
    if (pReplacementTextureTable && pReplacementTextureTable->GetNumEntries() > 0 && Solid)
        pReplacementTextureTable->Restore(Solid->pTextureTable);
}

const char *eModel::GetName() const {
    return Solid ? Solid->Name : nullptr;
}

int eModel::GetBoundingBox(bVector3 *min, bVector3 *max) const {
    if (!Solid) {
        min->x = min->y = min->z = 0.0f;
        max->x = max->y = max->z = 0.0f;
        return 0;
    }
    min->x = Solid->AABBMin[0];
    min->y = Solid->AABBMin[1];
    min->z = Solid->AABBMin[2];
    max->x = Solid->AABBMax[0];
    max->y = Solid->AABBMax[1];
    max->z = Solid->AABBMax[2];
    return 1;
}

// The w parts tell the cases apart too: 0 without a solid, 1 from eSolid::GetBoundingBox.
int eModel::GetBoundingBox(bVector4 *min, bVector4 *max) const {
    if (!Solid) {
        *min = bVector4(0.0f, 0.0f, 0.0f, 0.0f);
        *max = bVector4(0.0f, 0.0f, 0.0f, 0.0f);
        return 0;
    }
    Solid->GetBoundingBox(min, max);
    return 1;
}

const bVector3 *eModel::GetPivotPosition() const {
    return Solid ? reinterpret_cast<const bVector3 *>(&Solid->GetPivotMatrix()->v3) : nullptr;
}

void eModel::ReplaceLightMaterial(unsigned int name_hash, eLightMaterial *material) {
    if (Solid)
        Solid->ReplaceLightMaterial(name_hash, material);
}

bool eModel::IsLit() const {
    return Solid && (Solid->Flags & (ESOLID_ISLIT | ESOLID_WANT_SPOTLIGHT_CONTEXT)) != 0;
}

ePositionMarker *eModel::GetPostionMarker(ePositionMarker *previous) {
    return Solid ? Solid->GetPostionMarker(previous) : nullptr;
}

ePositionMarker *eModel::GetPostionMarker(unsigned int name_hash) {
    return Solid ? Solid->GetPostionMarker(name_hash) : nullptr;
}

namespace {

void AddNotifyTime(unsigned int start, bool load) {
    const float t = bGetTickerDifference(start, bGetTicker());
    TotalNotifyTime += t;
    if (load) {
        NumNotifyLoads += 1;
        TotalNotifyTimeLoad += t;
        if (t > MaxNotifyTimeLoad)
            MaxNotifyTimeLoad = t;
    } else {
        NumNotifyUnloads += 1;
        TotalNotifyTimeUnload += t;
        if (t > MaxNotifyTimeUnload)
            MaxNotifyTimeUnload = t;
    }
}

} // namespace

void NotifySolidLoader(eSolidListHeader *header) {
    // The unloader already shifted model->Solid to the new address, and InternalLoaderSolidChunks
    // has emptied the ModelList there, so relinking is enough.
    if (ChunkMovementOffset != 0) {
        while (eModel *model = MovedModelList.RemoveHead())
            model->Solid->ModelList.AddTail(model);
        return;
    }
    const unsigned int start = bGetTicker();
    for (eModel *model : UnattachedModelList)
        model->ReconnectSolid(header);
    AddNotifyTime(start, true);
}

void NotifySolidUnloader(eSolid *solid) {
    if (ChunkMovementOffset != 0) {
        // The pointer is shifted ahead of the data: with an offset of -0x100, a solid at 0x5000 is
        // recorded as 0x4F00. Until the matching load, the model's Solid must not be followed.
        while (eModel *model = solid->ModelList.RemoveHead()) {
            model->Solid =
                reinterpret_cast<eSolid *>(reinterpret_cast<char *>(model->Solid) + ChunkMovementOffset);
            MovedModelList.AddTail(model);
        }
        return;
    }
    const unsigned int start = bGetTicker();
    // InternalUnloaderSolidChunks has cleared the leaving solid's index entry before this call, so
    // the lookup can reach a namesake. Without one, the models go to UnattachedModelList and keep
    // their hash for a later load.
    eSolid *replacement = (solid->Flags & ESOLID_DUPLICATE_NAME) ? eFindSolid(solid->NameHash) : nullptr;
    if (replacement == solid)
        replacement = nullptr;
    for (eModel *model : solid->ModelList)
        model->ConnectSolid(replacement);
    AddNotifyTime(start, false);
}

int eSmoothNormals(eModel **model_table, int num_models) {
    // The limit of 255 keeps n within the array of 256. Models without a solid or a normal
    // smoother are left out, and an empty table counts as success.
    if (!model_table || num_models < 0 || num_models > 255)
        return 0;
    if (num_models == 0)
        return 1;
    eSolid *solids[256];
    int n = 0;
    for (int i = 0; i < num_models; ++i) {
        eModel *model = model_table[i];
        if (model && model->Solid && model->Solid->NormalSmoother)
            solids[n++] = model->Solid;
    }
    return eSmoothNormals(solids, n);
}
