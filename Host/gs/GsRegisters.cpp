// General register writes: the one place that decides what each address
// does; drawing, CLUT loads and transfers start from here.

#include "Host/gs/DrawWorkers.hpp"
#include "Host/gs/GsState.hpp"

#include <cstddef>
#include <cstring>

namespace Host::Gs {

namespace {

// Local memory and the state the GIF feeds, made together as one block.
struct FedGs {
    LocalMemory Memory;
    GsState State{Memory};
};

[[gnu::noinline]] GsState *TheFedState() {
    static FedGs *fed = new FedGs();
    tState = &fed->State;
    return tState;
}

// The thread's state, inline for the register writes (one call each).
[[gnu::always_inline]] inline GsState &TheState() {
    GsState *s = tState;
    return __builtin_expect(s != nullptr, 1) ? *s : *TheFedState();
}

} // namespace

GsState &State() {
    return TheState();
}

namespace {

// A register the set-up reads: a new set-up only when its value changes.
void Keep(GsState &s, uint64_t &reg, uint64_t value) {
    if (reg != value)
        reg = value, s.SetupGeneration += 1;
}

void WriteTex1(GsState &s, DrawContext &c, uint64_t value) {
    const uint64_t k = 0xFFFull << 32;
    if (((c.Tex1 ^ value) & ~k) == 0 && c.Tex1 != value)
        c.Tex1 = value, s.LodGeneration += 1;
    else
        Keep(s, c.Tex1, value);
}

// A CLUT load; the workers load theirs from the same pixels.
void ClutLoad(const GsState &s, uint64_t tex0) {
    if (Recording())
        Record::ClutRead(tex0, s.TexClut);
    LoadClutForTex0(tex0);
}

void WriteTex2(const GsState &s, DrawContext &c, uint64_t value) {
    // Only the format and the CLUT fields change.
    const uint64_t keep = ~((0x3Full << 20) | (~0ull << 37));
    c.Tex0 = (c.Tex0 & keep) | (value & ~keep);
    ClutLoad(s, c.Tex0);
}

} // namespace

// Most strips' tags set PRIM: written without WriteRegister's table jump,
// which would be taken to a different case each time.
void WritePrim(uint64_t value) {
    WritePrim(TheState(), value);
    if (!SetsUp())
        gFedVertex.Waiting = false;
    if (Recording() && !Record::InRun())
        Record::Simple(Record::REC_PRIM, value);
}

void WriteRegister(uint32_t address, uint64_t value) {
    GsState &s = TheState();
    // Registers the set-up reads are compared as they are stored (Keep);
    // the writes of the others that may change it count as a change.
    switch (address) {
    case REG_PRIM:
        WritePrim(s, value);
        if (!SetsUp())
            gFedVertex.Waiting = false;
        break;
    // Plain stores (the GIF's PACKED writes make these two directly).
    case REG_RGBAQ:
        s.Rgbaq = value;
        break;
    case REG_ST:
        s.St = value;
        break;
    case REG_UV:
        s.Uv = value;
        break;
    case REG_FOG:
        s.Fog = value;
        break;
    case REG_XYZF2:
    case REG_XYZF3:
        AddVertex(s, Bits(value, 0, 16), Bits(value, 16, 16), Bits(value, 32, 24), Bits(value, 56, 8),
                  address == REG_XYZF2);
        break;
    case REG_XYZ2:
    case REG_XYZ3:
        AddVertex(s, Bits(value, 0, 16), Bits(value, 16, 16), Bits(value, 32, 32), Bits(s.Fog, 56, 8),
                  address == REG_XYZ2);
        break;
    case REG_TEX0_1:
    case REG_TEX0_2:
    case REG_TEX2_1:
    case REG_TEX2_2: {
        // The texture's key is TEX0 and the CLUT's contents.
        DrawContext &c = s.Context[(address - REG_TEX0_1) & 1];
        const uint64_t was = c.Tex0;
        const uint32_t clut = s.Clut.Generation;
        if (address <= REG_TEX0_2) {
            c.Tex0 = value;
            ClutLoad(s, value);
        } else {
            WriteTex2(s, c, value);
        }
        if (c.Tex0 != was || s.Clut.Generation != clut)
            s.SetupGeneration += 1;
        break;
    }
    case REG_CLAMP_1:
    case REG_CLAMP_2:
        Keep(s, s.Context[address - REG_CLAMP_1].Clamp, value);
        break;
    case REG_TEX1_1:
    case REG_TEX1_2:
        WriteTex1(s, s.Context[address - REG_TEX1_1], value);
        break;
    case REG_XYOFFSET_1:
    case REG_XYOFFSET_2:
        Keep(s, s.Context[address - REG_XYOFFSET_1].XyOffset, value);
        break;
    case REG_MIPTBP1_1:
    case REG_MIPTBP1_2:
        Keep(s, s.Context[address - REG_MIPTBP1_1].MipTbp1, value);
        break;
    case REG_MIPTBP2_1:
    case REG_MIPTBP2_2:
        Keep(s, s.Context[address - REG_MIPTBP2_1].MipTbp2, value);
        break;
    case REG_SCISSOR_1:
    case REG_SCISSOR_2:
        Keep(s, s.Context[address - REG_SCISSOR_1].Scissor, value);
        break;
    case REG_ALPHA_1:
    case REG_ALPHA_2:
        Keep(s, s.Context[address - REG_ALPHA_1].Alpha, value);
        break;
    case REG_TEST_1:
    case REG_TEST_2:
        Keep(s, s.Context[address - REG_TEST_1].Test, value);
        break;
    case REG_FBA_1:
    case REG_FBA_2:
        Keep(s, s.Context[address - REG_FBA_1].Fba, value);
        break;
    case REG_FRAME_1:
    case REG_FRAME_2:
        Keep(s, s.Context[address - REG_FRAME_1].Frame, value);
        break;
    case REG_ZBUF_1:
    case REG_ZBUF_2:
        Keep(s, s.Context[address - REG_ZBUF_1].Zbuf, value);
        break;
    case REG_PRMODECONT:
        Keep(s, s.PrModeCont, value & 1);
        break;
    case REG_PRMODE:
        Keep(s, s.PrMode, value & 0x7F8);
        break;
    case REG_TEXCLUT:
        Keep(s, s.TexClut, value);
        break;
    case REG_SCANMSK:
        Keep(s, s.ScanMsk, value & 3);
        break;
    case REG_TEXA:
        Keep(s, s.Texa, value);
        break;
    case REG_FOGCOL:
        Keep(s, s.FogCol, value);
        break;
    case REG_DIMX:
        Keep(s, s.Dimx, value);
        break;
    case REG_DTHE:
        Keep(s, s.Dthe, value & 1);
        break;
    case REG_COLCLAMP:
        Keep(s, s.ColClamp, value & 1);
        break;
    case REG_PABE:
        Keep(s, s.Pabe, value & 1);
        break;
    case REG_BITBLTBUF:
        s.BitBltBuf = value;
        s.SetupGeneration += 1;
        break;
    case REG_TRXPOS:
        s.TrxPos = value;
        s.SetupGeneration += 1;
        break;
    case REG_TRXREG:
        s.TrxReg = value;
        s.SetupGeneration += 1;
        break;
    // Transfers and events are the feeding thread's: a worker leaves them.
    case REG_TRXDIR:
        s.TrxDir = value & 3;
        s.SetupGeneration += 1;
        if (!tWorker)
            StartTransfer();
        break;
    case REG_HWREG: {
        uint8_t bytes[8];
        std::memcpy(bytes, &value, 8);
        s.SetupGeneration += 1;
        if (!tWorker)
            WriteImageData(bytes, 8);
        break;
    }
    case REG_SIGNAL:
        s.Signal = value;
        s.Priv.Csr |= 1; // SIGNAL event
        s.SetupGeneration += 1;
        break;
    case REG_FINISH:
        s.Priv.Csr |= 2; // FINISH event
        s.SetupGeneration += 1;
        break;
    case REG_LABEL:
        s.Label = value;
        s.SetupGeneration += 1;
        break;
    default:
        // TEXFLUSH and the unused addresses have no state here (a new
        // set-up all the same).
        s.SetupGeneration += 1;
        break;
    }
    // A write from outside a tag's data (a tag's is recorded with it).
    if (Recording() && !Record::InRun())
        Record::Register(address, value);
}

void ResetDrawing() {
    if (Recording())
        Record::Simple(Record::REC_RESET_DRAWING);
    GsState &s = State();
    for (DrawContext &c : s.Context)
        c = DrawContext{};
    s.Prim = 0;
    s.PrModeCont = 1;
    s.PrMode = 0;
    s.Rgbaq = 0;
    s.St = 0;
    s.Uv = 0;
    s.Fog = 0;
    s.InternalQ = 1.0f;
    s.TexClut = s.ScanMsk = s.Texa = s.FogCol = s.Dimx = s.Dthe = s.Pabe = 0;
    s.ColClamp = 1;
    s.BitBltBuf = s.TrxPos = s.TrxReg = s.TrxDir = 0;
    s.QueueCount = 0;
    s.Transfer = TransferState{};
    InvalidateAllTextures();
}

} // namespace Host::Gs
