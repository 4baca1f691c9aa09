#pragma once
// Generated from the sound library's tables; do not edit by hand.

#include <cstdint>

namespace Snd {

enum Result {
    RESULT_OK = 0,
    RESULT_ERR_FILEERROR = -1,
    RESULT_ERR_MEMERROR = -2,
    RESULT_ERR_INVPLAYERTYPE = -3,
    RESULT_ERR_NOTINIT = -4,
    RESULT_ERR_INVOPT = -5,
    RESULT_ERR_GENERAL = -6,
    RESULT_ERR_ALREADYINUSE = -7,
    RESULT_ERR_UNSUPPORTEDOPT = -8,
    RESULT_ERR_DRIVER = -9,
    RESULT_ERR_INVPARAM = -10,
    RESULT_ERR_INVDATAFORMAT = -11,
};

enum Device {
    DEVICE_MAIN = 0,
    DEVICE_IOP = 1,
    DEVICE_HARDWARE = 2,
    DEVICE_HARDWARE3D = 3,
    DEVICE_MAX = 4,
};

enum OutputMode {
    OUTPUTMODE_MONO = 0,
    OUTPUTMODE_STEREO = 1,
    OUTPUTMODE_4POINT0 = 2,
    OUTPUTMODE_5POINT1 = 3,
    OUTPUTMODE_DTS4POINT0 = 4,
    OUTPUTMODE_DTS5POINT1 = 5,
    OUTPUTMODE_DD5POINT1 = 6,
    OUTPUTMODE_PROLOGIC = 7,
    OUTPUTMODE_PROLOGIC2 = 8,
    OUTPUTMODE_MAX = 9,
};

enum StartMode {
    COLD = 0,
    WARM = 1,
};

enum CompatibilityMode {
    COMPATIBILITYMODE_LOW = -1,
    COMPATIBILITYMODE_MED = 0,
    COMPATIBILITYMODE_HIGH = 1,
    COMPATIBILITYMODE_HIGHEST = 2,
};

// Library result codes and the facade results they convert to; success
// (0 or more) is RESULT_OK, a code not listed RESULT_ERR_GENERAL.
struct ResultCode {
    int code;
    Result result;
};
inline constexpr ResultCode kResultCodes[] = {
    {-1, RESULT_ERR_GENERAL},       {-6, RESULT_ERR_MEMERROR},   {-7, RESULT_ERR_INVDATAFORMAT},
    {-8, RESULT_ERR_INVPARAM},      {-9, RESULT_ERR_MEMERROR},   {-10, RESULT_ERR_DRIVER},
    {-13, RESULT_ERR_GENERAL},      {-14, RESULT_ERR_NOTINIT},   {-15, RESULT_ERR_UNSUPPORTEDOPT},
    {-18, RESULT_ERR_ALREADYINUSE}, {-19, RESULT_ERR_FILEERROR},
};
inline constexpr Result kOtherNegativeResult = RESULT_ERR_GENERAL;

inline constexpr const char *kOutputModeNames[OUTPUTMODE_MAX] = {
    "Mono",
    "Stereo",
    "4.0",
    "5.1",
    "DTS 4.0",
    "DTS 5.1",
    "Dolby Digital 5.1",
    "Dolby ProLogic",
    "Dolby ProLogic II",
};

} // namespace Snd

// This console's capabilities.
inline constexpr int SNDCAP_OUTPUTRATEMIN = 24000;
inline constexpr int SNDCAP_OUTPUTRATEMAX = 48000;
inline constexpr int SNDCAP_OUTPUTCHANNELSMIN = 1;
inline constexpr int SNDCAP_OUTPUTCHANNELSMAX = 5;
inline constexpr int SNDCAP_VOICESMAINCPUMAX = 32;
inline constexpr int SNDCAP_VOICESIOPCPUMAX = 16;
inline constexpr int SNDCAP_VOICESSPUMAX = 48;
inline constexpr int SNDCAP_VOICESDS2DHWMAX = 0;
inline constexpr int SNDCAP_VOICESDSPMAX = 0;
inline constexpr int SNDCAP_EAX = 0;
inline constexpr int SNDCAP_NUMRENDERMODES = 6;
inline constexpr uint16_t SNDCAP_RENDERMODE[6] = {0x28, 0x24, 0x120, 0x48, 0x44, 0x140};

// Settings in force until the caller changes them.
inline constexpr int SNDDEF_PACKETBUFSIZE = 0;
inline constexpr int SNDDEF_RANDOMSEED = 0;
inline constexpr int SNDDEF_MAXBANKS = 16;
inline constexpr int SNDDEF_OUTPUTRATE = 48000;
inline constexpr int SNDDEF_OUTPUTRATEIOPCPU = 48000;
inline constexpr int SNDDEF_VOICESMAINCPU = 8;
inline constexpr int SNDDEF_VOICESIOPCPU = 8;
inline constexpr int SNDDEF_VOICESSPU = 48;
inline constexpr int SNDDEF_VOICESDS2DHW = 0;
inline constexpr int SNDDEF_VOICESDSP = 0;
inline constexpr int SNDDEF_COMPATIBILITY = 0;
inline constexpr int SNDDEF_STEALEQUALPRIORITYVOICES = 1;
inline constexpr int SNDDEF_USESSE = 0;
inline constexpr int SNDDEF_USEEAX = 0;
inline constexpr int SNDDEF_LOADIOPMODULES = 1;
inline constexpr int SNDDEF_RESAMPLEQUALITY = 25;
inline constexpr int SNDDEF_IOPCPURESAMPLEQUALITY = 25;
inline constexpr int SNDDEF_ROUTEMAINCPUFXTOIOPCPU = 0;
inline constexpr int SNDDEF_ROUTESPUFXTOIOPCPU = 0;
inline constexpr int SNDDEF_EMULATIONSUBTYPE = 0;
inline constexpr int SNDDEF_INITARAM = 0;
inline constexpr int SNDDEF_MAXSTREAMS = 8;
inline constexpr int SNDDEF_OUTPUTCHANNELS = 2;
inline constexpr int SNDDEF_OUTPUTLFE = 0;
inline constexpr int SNDDEF_OUTPUTSPDIFMODE = 1;
inline constexpr int SNDDEF_DTSQUALITY = 0;
inline constexpr int SNDDEF_SNDHEAPTHRESHOLD = 90;
inline constexpr int SNDDEF_NUMRENDERMODES = 3;
inline constexpr int SNDDEF_USEASIODRIVER = 0;
inline constexpr int SNDDEF_ARAMPOOLADDR = 0;
inline constexpr int SNDDEF_ARAMPOOLSIZE = 0;
inline constexpr int SNDDEF_HWHEAP = 0;
inline constexpr int SNDDEF_HWHEAPSIZE = 0;
inline constexpr int SNDDEF_FASTRAMADDR = 0;
inline constexpr int SNDDEF_FASTRAMSIZE = 0;
inline constexpr int SNDDEF_ASIOCONFIG = 0;
inline constexpr int SNDDEF_SND2ASIO = 0;
inline constexpr float SNDDEF_UPDATEPERIOD = -1.0f;
inline constexpr const char *SNDDEF_IOPMODULEPATH = "host0:";
inline constexpr uint16_t SNDDEF_RENDERMODE[] = {0x28, 0x24, 0x120};

// Cents steps: entry i = min(255, floor(256 * (2^((i + 1) / 256) - 1))).
inline constexpr uint8_t sndcents[256] = {
    0,   1,   2,   2,   3,   4,   4,   5,   6,   7,   7,   8,   9,   9,   10,  11,  12,  12,  13,  14,
    14,  15,  16,  17,  17,  18,  19,  20,  20,  21,  22,  23,  23,  24,  25,  26,  26,  27,  28,  29,
    30,  30,  31,  32,  33,  33,  34,  35,  36,  37,  37,  38,  39,  40,  41,  41,  42,  43,  44,  45,
    45,  46,  47,  48,  49,  50,  50,  51,  52,  53,  54,  55,  55,  56,  57,  58,  59,  60,  61,  61,
    62,  63,  64,  65,  66,  67,  67,  68,  69,  70,  71,  72,  73,  74,  75,  75,  76,  77,  78,  79,
    80,  81,  82,  83,  84,  85,  86,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,
    99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117,
    119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138,
    139, 140, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 154, 155, 156, 157, 158, 159, 160,
    161, 163, 164, 165, 166, 167, 168, 169, 171, 172, 173, 174, 175, 176, 178, 179, 180, 181, 182, 183,
    185, 186, 187, 188, 189, 191, 192, 193, 194, 196, 197, 198, 199, 200, 202, 203, 204, 205, 207, 208,
    209, 210, 212, 213, 214, 216, 217, 218, 219, 221, 222, 223, 225, 226, 227, 229, 230, 231, 232, 234,
    235, 236, 238, 239, 240, 242, 243, 245, 246, 247, 249, 250, 251, 253, 254, 255,
};

// A quarter sine: entry i = min(65535, floor(65536 * sin(i * pi / 512))).
inline constexpr uint16_t sndsintbl[257] = {
    0,     402,   804,   1206,  1608,  2010,  2412,  2814,  3215,  3617,  4018,  4420,  4821,  5222,  5622,
    6023,  6423,  6823,  7223,  7623,  8022,  8421,  8819,  9218,  9616,  10013, 10410, 10807, 11204, 11600,
    11995, 12390, 12785, 13179, 13573, 13966, 14359, 14751, 15142, 15533, 15923, 16313, 16702, 17091, 17479,
    17866, 18253, 18638, 19024, 19408, 19792, 20175, 20557, 20938, 21319, 21699, 22078, 22456, 22833, 23210,
    23586, 23960, 24334, 24707, 25079, 25450, 25820, 26189, 26557, 26925, 27291, 27656, 28020, 28383, 28745,
    29105, 29465, 29824, 30181, 30538, 30893, 31247, 31600, 31952, 32302, 32651, 32999, 33346, 33692, 34036,
    34379, 34721, 35061, 35400, 35738, 36074, 36409, 36743, 37075, 37406, 37736, 38064, 38390, 38716, 39039,
    39362, 39682, 40002, 40319, 40636, 40950, 41263, 41575, 41885, 42194, 42501, 42806, 43110, 43412, 43712,
    44011, 44308, 44603, 44897, 45189, 45480, 45768, 46055, 46340, 46624, 46906, 47186, 47464, 47740, 48015,
    48288, 48558, 48828, 49095, 49360, 49624, 49886, 50146, 50403, 50660, 50914, 51166, 51416, 51665, 51911,
    52155, 52398, 52639, 52877, 53114, 53348, 53581, 53811, 54040, 54266, 54491, 54713, 54933, 55152, 55368,
    55582, 55794, 56004, 56212, 56417, 56621, 56822, 57022, 57219, 57414, 57606, 57797, 57986, 58172, 58356,
    58538, 58718, 58895, 59070, 59243, 59414, 59583, 59749, 59913, 60075, 60235, 60392, 60547, 60700, 60850,
    60998, 61144, 61288, 61429, 61568, 61705, 61839, 61971, 62100, 62228, 62353, 62475, 62596, 62714, 62829,
    62942, 63053, 63162, 63268, 63371, 63473, 63571, 63668, 63762, 63854, 63943, 64030, 64115, 64197, 64276,
    64353, 64428, 64501, 64571, 64638, 64703, 64766, 64826, 64884, 64939, 64992, 65043, 65091, 65136, 65179,
    65220, 65258, 65294, 65327, 65358, 65386, 65412, 65436, 65457, 65475, 65491, 65505, 65516, 65524, 65531,
    65534, 65535,
};

inline constexpr uint32_t SNDIrandseedorig[6] = {0xF22D0E56, 0x883126E9, 0xC624DD2F,
                                                 0x0702C49C, 0x9E353F7D, 0x6FDF3B64};

// Pan 0-127 to direction (64 = front).
inline constexpr uint16_t sndpantoazimuthtab[128] = {
    49152, 49159, 49174, 49199, 49234, 49278, 49333, 49397, 49471, 49554, 49647, 49750, 49862, 49984, 50115,
    50255, 50404, 50563, 50730, 50907, 51092, 51286, 51489, 51700, 51919, 52147, 52382, 52626, 52877, 53136,
    53402, 53676, 53957, 54244, 54539, 54840, 55148, 55462, 55781, 56107, 56439, 56776, 57118, 57465, 57817,
    58174, 58535, 58901, 59270, 59643, 60020, 60400, 60783, 61169, 61558, 61949, 62342, 62737, 63134, 63532,
    63931, 64332, 64733, 65135, 0,     408,   816,   1223,  1630,  2036,  2440,  2843,  3244,  3643,  4040,
    4434,  4826,  5215,  5600,  5982,  6360,  6734,  7104,  7470,  7831,  8187,  8538,  8884,  9224,  9559,
    9887,  10210, 10526, 10835, 11138, 11434, 11723, 12004, 12279, 12545, 12804, 13054, 13297, 13531, 13757,
    13975, 14183, 14383, 14574, 14756, 14929, 15092, 15246, 15391, 15526, 15652, 15767, 15873, 15969, 16055,
    16132, 16198, 16254, 16300, 16336, 16362, 16377, 16383,
};

// Speaker layouts by output channel count (with the low-frequency one).
struct SNDSPKRLAYOUT {
    int channels;
    int target; // FoldDownTarget
    int numspeakers;
    float azimuth[5]; // degrees, clockwise from the front
};
inline constexpr SNDSPKRLAYOUT sndspkrlayouts[] = {
    {1, 0, 1, {0.0f}},
    {2, 1, 2, {90.0f, 270.0f}},
    {4, 2, 4, {45.0f, 135.0f, 225.0f, 315.0f}},
    {6, 3, 5, {0.0f, 45.0f, 135.0f, 225.0f, 315.0f}},
};
// Two channels with surround-encoded render modes: the quad target and these speakers.
inline constexpr float sndspkrsurround[2] = {45.0f, 315.0f};

// Default directions of the channels of multichannel sources (rows 1, 3, 4, 5;
// row 2 comes from the virtual speaker configuration, row 0 stays 0).
inline constexpr uint16_t SNDSRCCHAN_STEREO_TWO[2] = {49152, 16384};
inline constexpr uint16_t SNDSRCCHAN_STEREO_OTHER[2] = {57344, 8192};
inline constexpr int SNDSRCCHAN_THREE_FROM[3] = {2, 0, 1};
inline constexpr uint16_t SNDSRCCHAN_ROW3[4] = {57344, 8192, 40960, 24576};
inline constexpr uint16_t SNDSRCCHAN_ROW4[5] = {57344, 0, 8192, 40960, 24576};
inline constexpr uint16_t SNDSRCCHAN_ROW5[6] = {57344, 0, 8192, 40960, 24576, 0};

// Hardware reverb presets and the reverb type each selects (any other: 0).
enum FxPreset {
    FXPRESET_REVERB_GENERIC = 100,
    FXPRESET_REVERB_PADDEDCELL = 110,
    FXPRESET_REVERB_ROOM = 120,
    FXPRESET_REVERB_BATHROOM = 130,
    FXPRESET_REVERB_LIVINGROOM = 140,
    FXPRESET_REVERB_STONEROOM = 150,
    FXPRESET_REVERB_AUDITORIUM = 160,
    FXPRESET_REVERB_CONCERTHALL = 170,
    FXPRESET_REVERB_CAVE = 180,
    FXPRESET_REVERB_ARENA = 190,
    FXPRESET_REVERB_HANGAR = 200,
    FXPRESET_REVERB_CARPETEDHALLWAY = 210,
    FXPRESET_REVERB_HALLWAY = 220,
    FXPRESET_REVERB_STONECORRIDOR = 230,
    FXPRESET_REVERB_ALLEY = 240,
    FXPRESET_REVERB_FOREST = 250,
    FXPRESET_REVERB_CITY = 260,
    FXPRESET_REVERB_MOUNTAINS = 270,
    FXPRESET_REVERB_QUARRY = 280,
    FXPRESET_REVERB_PLAIN = 290,
    FXPRESET_REVERB_PARKINGLOT = 300,
    FXPRESET_REVERB_SEWERPIPE = 310,
    FXPRESET_REVERB_UNDERWATER = 320,
};
struct SNDFXPRESETTYPE {
    int preset;
    int type;
};
inline constexpr SNDFXPRESETTYPE sndfxpresettypes[] = {
    {FXPRESET_REVERB_GENERIC, 2},    {FXPRESET_REVERB_PADDEDCELL, 2},    {FXPRESET_REVERB_ROOM, 1},
    {FXPRESET_REVERB_BATHROOM, 1},   {FXPRESET_REVERB_LIVINGROOM, 1},    {FXPRESET_REVERB_STONEROOM, 4},
    {FXPRESET_REVERB_AUDITORIUM, 4}, {FXPRESET_REVERB_CONCERTHALL, 5},   {FXPRESET_REVERB_CAVE, 4},
    {FXPRESET_REVERB_ARENA, 6},      {FXPRESET_REVERB_HANGAR, 6},        {FXPRESET_REVERB_CARPETEDHALLWAY, 1},
    {FXPRESET_REVERB_HALLWAY, 3},    {FXPRESET_REVERB_STONECORRIDOR, 6}, {FXPRESET_REVERB_ALLEY, 3},
    {FXPRESET_REVERB_FOREST, 2},     {FXPRESET_REVERB_CITY, 2},          {FXPRESET_REVERB_MOUNTAINS, 2},
    {FXPRESET_REVERB_QUARRY, 4},     {FXPRESET_REVERB_PLAIN, 2},         {FXPRESET_REVERB_PARKINGLOT, 3},
    {FXPRESET_REVERB_SEWERPIPE, 9},  {FXPRESET_REVERB_UNDERWATER, 2},
};

// Patch tags and their defaults.
inline constexpr uint8_t SNDTAG_VELMIN = 0x01;
inline constexpr uint8_t SNDTAG_VELMAX = 0x02;
inline constexpr uint8_t SNDTAG_KEYMIN = 0x03;
inline constexpr uint8_t SNDTAG_KEYMAX = 0x04;
inline constexpr uint8_t SNDTAG_PRIORITY = 0x06;
inline constexpr uint8_t SNDTAG_BASEKEY = 0x07;
inline constexpr uint8_t SNDTAG_RELEASEENVELOPE = 0x08;
inline constexpr uint8_t SNDTAG_NUMENVELOPES = 0x09;
inline constexpr uint8_t SNDTAG_BENDRANGE = 0x0A;
inline constexpr uint8_t SNDTAG_PAN = 0x0C;
inline constexpr uint8_t SNDTAG_RANDPAN = 0x0D;
inline constexpr uint8_t SNDTAG_VOL = 0x0E;
inline constexpr uint8_t SNDTAG_RANDVOL = 0x0F;
inline constexpr uint8_t SNDTAG_DETUNE = 0x10;
inline constexpr uint8_t SNDTAG_RANDDETUNE = 0x11;
inline constexpr uint8_t SNDTAG_PVOLTABLE = 0x12;
inline constexpr uint8_t SNDTAG_FXLEVEL0 = 0x13;
inline constexpr uint8_t SNDTAG_USERDATA = 0x14;
inline constexpr uint8_t SNDTAG_PBENDTABLE = 0x17;
inline constexpr uint8_t SNDTAG_PENVELOPE = 0x19;
inline constexpr uint8_t SNDTAG_LOOPOFFSET0 = 0x1A;
inline constexpr uint8_t SNDTAG_INITIALENVVOL = 0x1C;
inline constexpr uint8_t SNDTAG_PLFOVOL = 0x1D;
inline constexpr uint8_t SNDTAG_LFOVOLLENGTH = 0x1E;
inline constexpr uint8_t SNDTAG_LFOVOLRAND = 0x1F;
inline constexpr uint8_t SNDTAG_PLFOPITCH = 0x20;
inline constexpr uint8_t SNDTAG_LFOPITCHLENGTH = 0x21;
inline constexpr uint8_t SNDTAG_LFOPITCHDEPTH = 0x22;
inline constexpr uint8_t SNDTAG_LFOPITCHRAND = 0x23;
inline constexpr uint8_t SNDTAG_MASTERRANDDETUNE = 0x24;
inline constexpr uint8_t SNDTAG_PANMULT = 0x25;
inline constexpr uint8_t SNDTAG_LOOPOFFSET1 = 0x26;
inline constexpr uint8_t SNDTAG_LOOPOFFSET2 = 0x27;
inline constexpr uint8_t SNDTAG_LOOPOFFSET3 = 0x28;
inline constexpr uint8_t SNDTAG_LOOPOFFSET4 = 0x29;
inline constexpr uint8_t SNDTAG_LOOPOFFSET5 = 0x2A;
inline constexpr uint8_t SNDTAG_PLATFORMVER = 0x80;
inline constexpr uint8_t SNDTAG_NUMCHAN = 0x82;
inline constexpr uint8_t SNDTAG_SAMPLERATE = 0x84;
inline constexpr uint8_t SNDTAG_TOTALFRAMES = 0x85;
inline constexpr uint8_t SNDTAG_SUSTAINSTART = 0x86;
inline constexpr uint8_t SNDTAG_SUSTAINEND = 0x87;
inline constexpr uint8_t SNDTAG_SAMPLEOFFSET0 = 0x88;
inline constexpr uint8_t SNDTAG_SAMPLEOFFSET1 = 0x89;
inline constexpr uint8_t SNDTAG_PAUDIORAMADDR = 0x8A;
inline constexpr uint8_t SNDTAG_RENDERMODE = 0x8C;
inline constexpr uint8_t SNDTAG_SAMPLEOFFSET2 = 0x94;
inline constexpr uint8_t SNDTAG_SAMPLEOFFSET3 = 0x95;
inline constexpr uint8_t SNDTAG_PTIMESTRETCHDATA0 = 0x98;
inline constexpr uint8_t SNDTAG_PTIMESTRETCHDATA1 = 0x99;
inline constexpr uint8_t SNDTAG_PTIMESTRETCHDATA2 = 0x9A;
inline constexpr uint8_t SNDTAG_PTIMESTRETCHDATA3 = 0x9B;
inline constexpr uint8_t SNDTAG_AZIMUTH0 = 0x9C;
inline constexpr uint8_t SNDTAG_AZIMUTH1 = 0x9D;
inline constexpr uint8_t SNDTAG_AZIMUTH2 = 0x9E;
inline constexpr uint8_t SNDTAG_AZIMUTH3 = 0x9F;
inline constexpr uint8_t SNDTAG_SAMPLEREP = 0xA0;
inline constexpr uint8_t SNDTAG_SAMPLEOFFSET4 = 0xA2;
inline constexpr uint8_t SNDTAG_SAMPLEOFFSET5 = 0xA3;
inline constexpr uint8_t SNDTAG_PTIMESTRETCHDATA4 = 0xA4;
inline constexpr uint8_t SNDTAG_PTIMESTRETCHDATA5 = 0xA5;
inline constexpr uint8_t SNDTAG_AZIMUTH4 = 0xA6;
inline constexpr uint8_t SNDTAG_AZIMUTH5 = 0xA7;
struct SNDTAGDEFAULT {
    uint8_t tag;
    int32_t value;
};
inline constexpr SNDTAGDEFAULT sndtagdefaults[] = {
    {SNDTAG_VELMIN, 0},
    {SNDTAG_VELMAX, 127},
    {SNDTAG_KEYMIN, 0},
    {SNDTAG_KEYMAX, 127},
    {SNDTAG_PRIORITY, 0},
    {SNDTAG_BASEKEY, 60},
    {SNDTAG_RELEASEENVELOPE, -1},
    {SNDTAG_NUMENVELOPES, 1},
    {SNDTAG_BENDRANGE, 0},
    {SNDTAG_PAN, 64},
    {SNDTAG_RANDPAN, 0},
    {SNDTAG_VOL, 127},
    {SNDTAG_RANDVOL, 0},
    {SNDTAG_DETUNE, 0},
    {SNDTAG_RANDDETUNE, 0},
    {SNDTAG_PVOLTABLE, 0},
    {SNDTAG_FXLEVEL0, 0},
    {SNDTAG_USERDATA, 0},
    {SNDTAG_PBENDTABLE, 0},
    {SNDTAG_PENVELOPE, 0},
    {SNDTAG_LOOPOFFSET0, 0},
    {SNDTAG_INITIALENVVOL, 127},
    {SNDTAG_PLFOVOL, 0},
    {SNDTAG_LFOVOLLENGTH, 0},
    {SNDTAG_LFOVOLRAND, 0},
    {SNDTAG_PLFOPITCH, 0},
    {SNDTAG_LFOPITCHLENGTH, 0},
    {SNDTAG_LFOPITCHDEPTH, 0},
    {SNDTAG_LFOPITCHRAND, 0},
    {SNDTAG_MASTERRANDDETUNE, 0},
    {SNDTAG_PANMULT, 1},
    {SNDTAG_LOOPOFFSET1, 0},
    {SNDTAG_LOOPOFFSET2, 0},
    {SNDTAG_LOOPOFFSET3, 0},
    {SNDTAG_LOOPOFFSET4, 0},
    {SNDTAG_LOOPOFFSET5, 0},
    {SNDTAG_PLATFORMVER, 0},
    {SNDTAG_NUMCHAN, 1},
    {SNDTAG_SAMPLERATE, 22050},
    {SNDTAG_TOTALFRAMES, 0},
    {SNDTAG_SUSTAINSTART, -1},
    {SNDTAG_SUSTAINEND, -1},
    {SNDTAG_SAMPLEOFFSET0, 0},
    {SNDTAG_SAMPLEOFFSET1, 0},
    {SNDTAG_PAUDIORAMADDR, 0},
    {SNDTAG_RENDERMODE, 8},
    {SNDTAG_SAMPLEOFFSET2, 0},
    {SNDTAG_SAMPLEOFFSET3, 0},
    {SNDTAG_PTIMESTRETCHDATA0, 0},
    {SNDTAG_PTIMESTRETCHDATA1, 0},
    {SNDTAG_PTIMESTRETCHDATA2, 0},
    {SNDTAG_PTIMESTRETCHDATA3, 0},
    {SNDTAG_AZIMUTH0, 0},
    {SNDTAG_AZIMUTH1, 0},
    {SNDTAG_AZIMUTH2, 0},
    {SNDTAG_AZIMUTH3, 0},
    {SNDTAG_SAMPLEREP, 5},
    {SNDTAG_SAMPLEOFFSET4, 0},
    {SNDTAG_SAMPLEOFFSET5, 0},
    {SNDTAG_PTIMESTRETCHDATA4, 0},
    {SNDTAG_PTIMESTRETCHDATA5, 0},
    {SNDTAG_AZIMUTH4, 0},
    {SNDTAG_AZIMUTH5, 0},
};

namespace Snd {
// Default azimuth bytes (1/256 turn) of voice channels, by [channels - 1][channel].
inline constexpr uint8_t gAzimuthSpacingsLut[6][6] = {
    {0, 0, 0, 0, 0, 0},       {224, 32, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0},
    {224, 32, 160, 96, 0, 0}, {0, 0, 0, 0, 0, 0},    {224, 0, 32, 160, 96, 0},
};
// The same by fold-down target.
inline constexpr uint8_t gAzimuthFoldDownLut[4][6][6] = {
    {
        {0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0},
    },
    {
        {0, 0, 0, 0, 0, 0},
        {192, 64, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0},
        {192, 64, 192, 64, 0, 0},
        {0, 0, 0, 0, 0, 0},
        {192, 0, 64, 192, 64, 0},
    },
    {
        {0, 0, 0, 0, 0, 0},
        {224, 32, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0},
        {224, 32, 160, 96, 0, 0},
        {0, 0, 0, 0, 0, 0},
        {224, 0, 32, 160, 96, 0},
    },
    {
        {0, 0, 0, 0, 0, 0},
        {224, 32, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0},
        {224, 32, 160, 96, 0, 0},
        {0, 0, 0, 0, 0, 0},
        {224, 0, 32, 160, 96, 0},
    },
};
} // namespace Snd
