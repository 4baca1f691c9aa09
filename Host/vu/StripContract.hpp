#pragma once
// The contract between the game's strip data and the programs that stand in
// for the VU1 microcode: where a strip lies in VU1 data memory, what each
// strip-parameter bit means, how screen depth becomes GS depth. Written
// once here for every writer of strip data (see README.md).

#include <cstdint>
#include <cstring>

namespace Host::Vu::Strip {

// Quadwords from TOPS of one strip entry.
constexpr uint32_t kHeader = 0;     // words: compression (0 immediate), mip K, vertex count, -
constexpr uint32_t kLayout = 1;     // word 0: 0 immediate layout, 1 solid layout; word 2: second K
constexpr uint32_t kBox = 2;        // 2: minimum x, y, z; 3: maximum
constexpr uint32_t kExtra = 4;      // the extra block of a solid strip
constexpr uint32_t kPositions = 5;  // 3 quadwords (x, y, z of four vertices) per group of four
constexpr uint32_t kTexCoords = 29; // a quadword per two vertices: s0 t0 t1 s1
constexpr uint32_t kColours = 45;   // a quadword per vertex: r, g, b, a in the low bytes
constexpr uint32_t kNormals = 77;   // 3 quadwords (x, y, z of four vertices, bytes) per group
constexpr int kMaxVertices = 32;    // per strip entry; writers split longer strips
constexpr uint32_t kSolidLayoutMarker = 1;

// Solid strips: the compression word (the bits of the strip header).
constexpr int kCompressST16 = 1;
constexpr int kCompressExtraBlock = 2;
constexpr int kCompressXYZ16 = 4;
constexpr int kCompressColours = 8;
constexpr int kCompressXYZFine = 16;
constexpr float kCoarseScale = 256.0f, kFineScale = 5000.0f, kTexCoordScale = 4096.0f;

// Strip-parameter bits (ITOP when the strip program starts).
enum : uint32_t {
    PARAM_BONES = 0x001,        // positions blended by the bone matrices at 440
    PARAM_PCA = 0x002,          // vertex colours from the PCA means and weights at 911
    PARAM_ENVMAP = 0x004,       // a second pass with the environment map (context 2)
    PARAM_MULTITEXTURE = 0x008, // a second pass with the multitexture of 770 (context 2)
    PARAM_SPECULAR = 0x010,     // a second pass with the specular map (context 2)
    PARAM_AMBIENT_ONLY = 0x020, // lit strips take the ambient colour only
    PARAM_NO_COLOURS = 0x200,   // vertex colours are ignored: full intensity
    // Lit strips: the material's paint drawn first, untextured, then the
    // texture over it by its own alpha, lit by the material's vinyl
    // luminance (a skin clear outside its vinyls shows the paint).
    PARAM_PAINT_UNDER = 0x100,
};

// VU1 data memory of the constant block and the loaders (quadwords).
constexpr uint32_t kOutput = 0, kOutputHalf = 100;
constexpr uint32_t kStripTemplates = 584;
constexpr uint32_t kTextureEnv = 701; // tag and 6 registers; 708 scroll, 709 scale, 710 flags
constexpr uint32_t kMultiTexture = 770;
constexpr uint32_t kMatrixPack[2] = {773, 800};
constexpr uint32_t kLocalWorld[2] = {831, 835};
// In a matrix pack: world to clip 0-3, clip to screen 4-7, view to world
// 8-11, generic data 12 (z: the depth shift), camera 13, sun 14.
constexpr uint32_t kPackWorldClip = 0, kPackClipScreen = 4, kPackGeneric = 12;
// The lit path: bones (three rows each), the light material block (40
// words), the two light contexts (13 quadwords and the Type word at +13),
// PCA means and weights, sun and ambient colours, the second-pass
// environments of the constant block.
constexpr uint32_t kBones = 440, kBoneCount = 48;
constexpr uint32_t kLightMaterial = 849;
constexpr uint32_t kLightContext[2] = {883, 897};
constexpr uint32_t kPcaMeans = 911, kPcaWeights = 914;
constexpr uint32_t kSunColour = 651, kAmbientColour = 652;
constexpr uint32_t kEnvMapEnv = 721, kSpecularEnv = 724, kSmallEnvMapEnv = 731;
// The environment map's blends: added to what is drawn (920), and over glass
// added by the glass's own alpha in the frame buffer (922, tunable).
constexpr uint32_t kEnvMapAddBlend = 920, kWindowEnvMapBlend = 922;
constexpr uint32_t kCarbonFibreEnv = 760, kDefaultSkinEnv = 765;
// The blend of a texture over the paint under it, by the texture's alpha
// (context 1); the texture environment at 701 puts the texture's own back.
constexpr uint32_t kPaintUnderBlend = 924;
// Multitexture ids (word 2 of the multitexture data).
constexpr uint32_t kMultiTextureCarbonFibre = 1, kMultiTextureWindow = 2, kMultiTextureDetail = 3,
                   kMultiTextureWindowVinyl = 4;

// GS depth of a screen depth in [2, 8): its float bits less those of 2.0,
// shifted right by the target's depth shift (0 for 24- and 32-bit z
// buffers, 7 for 16-bit).
inline uint32_t GsDepth(float screen_z, uint32_t shift) {
    uint32_t bits;
    std::memcpy(&bits, &screen_z, 4);
    if (bits < 0x40000000u)
        return 0;
    uint32_t z = (bits - 0x40000000u) >> shift;
    return z > 0xFFFFFFu ? 0xFFFFFFu : z;
}

// Entry points (micro addresses in bytes, as MSCAL gives them times 8).
enum : uint32_t {
    ENTRY_STRIP = 0x000,
    ENTRY_INIT = 0x010,
    ENTRY_NOTHING = 0x020,
    ENTRY_MATRICES_00 = 0x030,
    ENTRY_MATRICES_01 = 0x048,
    ENTRY_MATRICES_10 = 0x060,
    ENTRY_MATRICES_11 = 0x078,
    ENTRY_TEXTURE_ENV = 0x090,
    ENTRY_MULTITEXTURE_0 = 0x0A0,
    ENTRY_MULTITEXTURE_1 = 0x0B0,
    ENTRY_LIGHT_CONTEXT_0 = 0x0C0,
    ENTRY_LIGHT_CONTEXT_1 = 0x0D0,
    ENTRY_PARTICLE_CONTEXT_0 = 0x0E0,
    ENTRY_PARTICLE_CONTEXT_1 = 0x0F0,
};

// The instruction word that must stand at an entry's micro address for the
// call to run its program; the VU1 packet uploads these.
constexpr uint64_t Signature(uint32_t entry) {
    return 0x5351544F52510000ull | entry;
}

} // namespace Host::Vu::Strip

namespace Host::Vu {
// Registers the strip programs (once; again after UnregisterVuPrograms).
void RegisterStripPrograms();
} // namespace Host::Vu
