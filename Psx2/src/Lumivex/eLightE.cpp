/*
 * Turns each light material's settings into the 40 words the VU1 strip microcode reads. elInitPlat
 * makes the slot pool, CreatePlatInfo takes a zeroed block from it, UpdatePlatInfo fills the block
 * from feData, and DeletePlatInfo gives it back. The words are a snapshot, so UpdatePlatInfo has
 * to run again after feData or SpecScale changes.
 */
#include "Lumivex/eLightE.hpp"

#include "Nokra/bSlotPool.hpp"

#include <algorithm>
#include <cstring>

SlotPool *eLightMaterialPlatInfoSlotPool = nullptr;
float SpecScale = 1.0f;

float GetSpecularScale() {
    return SpecScale;
}

void elInitPlat() {
    // The slot size of 160 equals sizeof(eLightMaterialPlatInfo), so both must change together.
    if (!eLightMaterialPlatInfoSlotPool)
        eLightMaterialPlatInfoSlotPool = bNewSlotPool(160, 330, "eLightMaterialPlatInfoSlotPool", 0);
}

void eLightMaterialPlatInterface::CreatePlatInfo() {
    // Overwrites the pointer, so a block already held must go through DeletePlatInfo first. The
    // pool is null until elInitPlat has run.
    PlatInfo = static_cast<eLightMaterialPlatInfo *>(bOMalloc(eLightMaterialPlatInfoSlotPool));
    if (PlatInfo)
        std::memset(static_cast<void *>(PlatInfo), 0, sizeof(eLightMaterialPlatInfo));
}

void eLightMaterialPlatInterface::DeletePlatInfo() {
    if (!PlatInfo)
        return;
    if (eLightMaterialPlatInfoSlotPool)
        bFree(eLightMaterialPlatInfoSlotPool, PlatInfo);
    PlatInfo = nullptr;
}

namespace {

// The bit pattern of 1.0 read as an integer: power x bits(x) + K x (1 -
// power), read back as a float, is x to that power.
constexpr float K = 1065353216.0f;

float C(float x) {
    return std::clamp(x, 0.0f, 255.0f);
}
float S(float x) {
    return std::clamp(x, 10.0f, 250.0f);
}
float T(float x) {
    return std::min(std::max(x, 10.0f), 240.0f);
}
// A zero clamp has no inverse: the microcode then reads 0.
float Inverse(float x) {
    return x != 0.0f ? 1.0f / x : 0.0f;
}

} // namespace

void eLightMaterialPlatInterface::UpdatePlatInfo() {
    if (!PlatInfo)
        return;
    const eLightMaterialData &d = static_cast<eLightMaterial *>(this)->feData;
    float *w = PlatInfo->feDmaData;
    w[0] = C(128.0f * d.DiffuseMinScale * d.DiffuseMinR);
    w[1] = C(128.0f * d.DiffuseMinScale * d.DiffuseMinG);
    w[2] = C(128.0f * d.DiffuseMinScale * d.DiffuseMinB);
    w[3] = 128.0f * d.DiffuseMinA;
    // Maximum colours are stored as a distance from the minimum, the form that minimum plus range
    // times a factor needs. With both scales 1, DiffuseMinR 0.25 and DiffuseMaxR 1, w[0] is 32 and
    // w[4] is 96.
    w[4] = C(128.0f * d.DiffuseMaxScale * d.DiffuseMaxR) - w[0];
    w[5] = C(128.0f * d.DiffuseMaxScale * d.DiffuseMaxG) - w[1];
    w[6] = C(128.0f * d.DiffuseMaxScale * d.DiffuseMaxB) - w[2];
    w[7] = 128.0f * d.DiffuseMaxA - 128.0f * d.DiffuseMinA;
    const float vinyl_min = C(128.0f * d.VinylLuminanceMinScale);
    const float vinyl_range = C(128.0f * d.VinylLuminanceMaxScale) - vinyl_min;
    w[8] = w[9] = w[10] = vinyl_min;
    w[11] = 128.0f * d.DiffuseMinA;
    w[12] = w[13] = w[14] = vinyl_range;
    // Reuses the diffuse alpha range, so w[7] must be set first.
    w[15] = w[7];
    w[16] = d.DiffuseClamp;
    w[17] = Inverse(d.DiffuseClamp);
    w[18] = d.DiffusePower;
    // For power 2 and x 0.5, 2 x 1056964608 - 1065353216 is 1048576000, the bits of 0.25.
    w[19] = K * (1.0f - d.DiffusePower);
    float g = GetSpecularScale() * 127.5f;
    // Specular minimum colours never go below 10, unlike the diffuse ones, which may reach 0.
    w[20] = S(g * d.SpecularMinScale * d.SpecularMinR);
    w[21] = S(g * d.SpecularMinScale * d.SpecularMinG);
    w[22] = S(g * d.SpecularMinScale * d.SpecularMinB);
    w[23] = d.SpecularPower;
    g = GetSpecularScale() * 127.5f;
    w[24] = T(g * d.SpecularMaxScale * d.SpecularMaxR) - w[20];
    w[25] = T(g * d.SpecularMaxScale * d.SpecularMaxG) - w[21];
    w[26] = T(g * d.SpecularMaxScale * d.SpecularMaxB) - w[22];
    w[27] = K * (1.0f - d.SpecularPower);
    w[28] = C(127.5f * d.EnvmapMinScale * d.EnvmapMinR);
    w[29] = C(127.5f * d.EnvmapMinScale * d.EnvmapMinG);
    w[30] = C(127.5f * d.EnvmapMinScale * d.EnvmapMinB);
    w[31] = d.EnvmapPower;
    w[32] = C(127.5f * d.EnvmapMaxScale * d.EnvmapMaxR) - w[28];
    w[33] = C(127.5f * d.EnvmapMaxScale * d.EnvmapMaxG) - w[29];
    w[34] = C(127.5f * d.EnvmapMaxScale * d.EnvmapMaxB) - w[30];
    w[35] = K * (1.0f - d.EnvmapPower);
    w[36] = d.EnvmapClamp;
    w[37] = Inverse(d.EnvmapClamp);
    w[38] = d.DiffuseVinylScale;
    w[39] = d.SpecularVinylScale - d.DiffuseVinylScale;
}
