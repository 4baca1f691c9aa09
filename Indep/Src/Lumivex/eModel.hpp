#pragma once
// Models: the handles by which game objects name a solid. A model with a
// hash is always on one list, its solid's or the unattached one, so that
// loading, unloading and moving solids re-point every model that names
// them. A model must live in the arena (solids keep 32-bit links to it).

#include "Nokra/bList32.hpp"
#include "Nokra/bVector.hpp"

#include <cstddef>
#include <cstdint>

class eSolid;
struct eSolidListHeader;
class eReplacementTextures;
class eLightMaterial;
struct ePositionMarker;
struct SlotPool;

class eModel : public bTNode32<eModel> {
public:
    unsigned int NameHash;
    eSolid *Solid;
    eReplacementTextures *pReplacementTextureTable;
    int16_t LodLevel;
    int16_t Pad;

    eModel();
    ~eModel();
    eModel(const eModel &) = delete;
    eModel &operator=(const eModel &) = delete;
    static void *operator new(size_t size) noexcept;
    static void operator delete(void *p);

    void Init(unsigned int name_hash);
    void UnInit();
    void ReconnectSolid(eSolidListHeader *header);
    void ConnectSolid(eSolid *new_solid);
    eSolid *GetSolid() const { return Solid; }
    unsigned int GetNameHash() const { return NameHash; }

    void AttachReplacementTextureTable(eReplacementTextures *table) { pReplacementTextureTable = table; }
    void ApplyReplacementTextureTable(bool update);
    void RestoreReplacementTextureTable();

    const char *GetName() const;
    int GetBoundingBox(bVector3 *min, bVector3 *max) const;
    int GetBoundingBox(bVector4 *min, bVector4 *max) const;
    const bVector3 *GetPivotPosition() const;
    void ReplaceLightMaterial(unsigned int name_hash, eLightMaterial *material);
    bool IsLit() const;
    ePositionMarker *GetPostionMarker(ePositionMarker *previous);
    ePositionMarker *GetPostionMarker(unsigned int name_hash);

private:
    void Unlink();
};

extern SlotPool *eModelSlotPool;
extern bTList32<eModel> UnattachedModelList;
extern bTList32<eModel> MovedModelList;
extern float MaxNotifyTimeLoad, MaxNotifyTimeUnload, TotalNotifyTimeLoad, TotalNotifyTimeUnload,
    TotalNotifyTime;
extern int NumNotifyLoads, NumNotifyUnloads;

void eInitModels();
void NotifySolidLoader(eSolidListHeader *header);
void NotifySolidUnloader(eSolid *solid);
// Normals smoothed across the solids of the models; 0 for bad arguments.
int eSmoothNormals(eModel **model_table, int num_models);
