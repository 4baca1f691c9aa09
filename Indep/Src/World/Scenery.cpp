#include "World/Scenery.hpp"

#include "Nokra/bChunk.hpp"
#include "Nokra/bMatrix.hpp"

SceneryOverrideInfo *SceneryOverrideInfoTable = nullptr;
int NumSceneryOverrideInfos = 0;

void SceneryOverrideInfo::SetExcludeFlags(uint16_t mask, uint16_t value) {
    ExcludeFlags = static_cast<uint16_t>((ExcludeFlags & mask) | value);
    AssignOverrides();
}

void SceneryOverrideInfo::AssignOverrides() {
    ScenerySectionHeader *header = GetScenerySectionHeader(SectionNumber);
    if (!header || InstanceNumber < 0 || InstanceNumber >= header->NumSceneryInstances)
        return;
    SceneryInstance *instance = header->pSceneryInstance.get();
    if (!instance)
        return;
    instance += InstanceNumber;
    instance->InstanceFlags = (instance->InstanceFlags & 0xFFFF0000u) + ExcludeFlags;
}

SceneryOverrideInfo *GetSceneryOverrideInfo(int number) {
    if (!SceneryOverrideInfoTable || number < 0 || number >= NumSceneryOverrideInfos)
        return nullptr;
    return SceneryOverrideInfoTable + number;
}

ScenerySectionHeader *GetScenerySectionHeader(int) {
    return nullptr;
}

int LoaderScenery(bChunk *chunk) {
    if (!chunk || chunk->GetID() != BCHUNK_SCENERY_OVERRIDE_INFOS)
        return 0;
    const int size = chunk->GetSize();
    SceneryOverrideInfoTable = reinterpret_cast<SceneryOverrideInfo *>(chunk->GetData());
    NumSceneryOverrideInfos = size > 0 ? size / static_cast<int>(sizeof(SceneryOverrideInfo)) : 0;
    return 1;
}

int UnloaderScenery(bChunk *chunk) {
    if (!chunk || chunk->GetID() != BCHUNK_SCENERY_OVERRIDE_INFOS)
        return 0;
    if (SceneryOverrideInfoTable == reinterpret_cast<SceneryOverrideInfo *>(chunk->GetData())) {
        SceneryOverrideInfoTable = nullptr;
        NumSceneryOverrideInfos = 0;
    }
    return 1;
}

SceneryInstance *FindSceneryInstance(unsigned int name_hash, ScenerySectionHeader **section) {
    (void)name_hash;
    if (section)
        *section = nullptr;
    return nullptr;
}

void GetSceneryInstanceMatrix(const SceneryInstance *instance, bMatrix4 *m) {
    m->v0 = bVector4(instance->Rotation0[0], instance->Rotation0[1], instance->Rotation0[2], 0.0f);
    m->v1 = bVector4(instance->Rotation1[0], instance->Rotation1[1], instance->Rotation1[2], 0.0f);
    m->v2 = bVector4(instance->Rotation2[0], instance->Rotation2[1], instance->Rotation2[2], 0.0f);
    m->v3 = bVector4(instance->Position[0], instance->Position[1], instance->Position[2], 1.0f);
}
