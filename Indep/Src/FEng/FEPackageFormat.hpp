#pragma once
// Generated from the engine's design tables by a table extraction script;
// do not edit by hand. The tests check it against the known values.

#include <cstdint>

// Chunk identifiers of an interface package.
enum FEChunkID : uint32_t {
    FEChunk_Package = 0xE76E4546,
    FEChunk_Header = 0x64486B50, // "PkHd"
    FEChunk_TypeSizes = 0x53707954, // "TypS"
    FEChunk_LibraryList = 0x4C62694C, // "LibL"
    FEChunk_LibraryRefs = 0x5262694C, // "LibR"
    FEChunk_ResourceNames = 0x6D4E7352, // "RsNm"
    FEChunk_ResourceRequests = 0x71527352, // "RsRq"
    FEChunk_PackageResponses = 0x52676B50, // "PkgR"
    FEChunk_MessageTargets = 0x67726154, // "Targ"
    FEChunk_ButtonCount = 0x6E747542, // "Butn"
    FEChunk_ObjectData = 0x446A624F, // "ObjD"
    FEChunk_MessageResponses = 0x5267734D, // "MsgR"
    FEChunk_Script = 0x70726353, // "Scrp"
    FEChunk_Resources = 0xCC736552,
    FEChunk_Objects = 0xCC6A624F,
    FEChunk_Object = 0xEA624F46,
};

// Tag identifiers, by the records they appear in.
enum FETagObjectID : uint16_t {
    FETagObject_Ot = 0x744F,
    FETagObject_On = 0x6E4F,
    FETagObject_Oh = 0x684F,
    FETagObject_OP = 0x504F,
    FETagObject_PA = 0x4150,
    FETagObject_SA = 0x4153,
};
enum FETagTypeID : uint16_t {
    FETagType_If = 0x6649,
    FETagType_M1 = 0x314D,
    FETagType_M2 = 0x324D,
    FETagType_M3 = 0x334D,
    FETagType_Ma = 0x614D,
    FETagType_Mb = 0x624D,
    FETagType_Mc = 0x634D,
    FETagType_Sj = 0x6A53,
    FETagType_SL = 0x4C53,
    FETagType_Sb = 0x6253,
    FETagType_SH = 0x4853,
    FETagType_St = 0x7453,
    FETagType_Sl = 0x6C53,
    FETagType_Sw = 0x7753,
    FETagType_Ld = 0x644C,
    FETagType_Lc = 0x634C,
    FETagType_Lr = 0x724C,
    FETagType_Ls = 0x734C,
    FETagType_Lv = 0x764C,
    FETagType_Lw = 0x774C,
    FETagType_Cc = 0x6343,
    FETagType_CT = 0x5443,
    FETagType_Cr = 0x7243,
    FETagType_Ci = 0x6943,
    FETagType_Ct = 0x7443,
    FETagType_Cs = 0x7343,
    FETagType_LD = 0x444C,
    FETagType_SI = 0x4953,
    FETagType_Lj = 0x6A4C,
    FETagType_Lt = 0x744C,
};
enum FETagScriptID : uint16_t {
    FETagScript_Sn = 0x6E53,
    FETagScript_Sh = 0x6853,
    FETagScript_Sf = 0x6653,
    FETagScript_Sl = 0x6C53,
    FETagScript_Sc = 0x6353,
    FETagScript_SI = 0x4953,
    FETagScript_FI = 0x4946,
    FETagScript_Ti = 0x6954,
    FETagScript_To = 0x6F54,
    FETagScript_Tt = 0x7454,
    FETagScript_Ta = 0x6154,
    FETagScript_Tb = 0x6254,
    FETagScript_Kd = 0x644B,
    FETagScript_EV = 0x5645,
};
enum FETagResponseID : uint16_t {
    FETagResponse_Mi = 0x694D,
    FETagResponse_MC = 0x434D,
    FETagResponse_Ri = 0x6952,
    FETagResponse_Ru = 0x7552,
    FETagResponse_Rs = 0x7352,
    FETagResponse_Rt = 0x7452,
};
enum FETagTargetID : uint16_t {
    FETagTarget_Tc = 0x6354,
    FETagTarget_Mt = 0x744D,
};

constexpr uint32_t FEPackageMinVersion = 0x20000;
