#include "Host/vu/Vif.hpp"

#include "Host/dma/ChainWalkerRun.hpp"
#include "Host/dma/DmaController.hpp"
#include "Host/gs/Gif.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Host/vu/VifInOrder.hpp"
#include "Host/vu/VuMemory.hpp"
#include "Host/vu/VuPrograms.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Host::Vu {

namespace {

enum : uint32_t {
    CMD_NOP = 0x00,
    CMD_STCYCL = 0x01,
    CMD_OFFSET = 0x02,
    CMD_BASE = 0x03,
    CMD_ITOP = 0x04,
    CMD_STMOD = 0x05,
    CMD_MSKPATH3 = 0x06,
    CMD_MARK = 0x07,
    CMD_FLUSHE = 0x10,
    CMD_FLUSH = 0x11,
    CMD_FLUSHA = 0x13,
    CMD_MSCAL = 0x14,
    CMD_MSCALF = 0x15,
    CMD_MSCNT = 0x17,
    CMD_STMASK = 0x20,
    CMD_STROW = 0x30,
    CMD_STCOL = 0x31,
    CMD_MPG = 0x4A,
    CMD_DIRECT = 0x50,
    CMD_DIRECTHL = 0x51,
};

class Vif final : public Host::Dma::Sink {
public:
    explicit Vif(int unit) : mUnit(unit), mVu(VuOf(unit)) {}

    size_t Take(const uint32_t *words, size_t count, unsigned phase) override;
    bool Failed() const override { return mFailed; }
    bool Stalled() const override { return mStalled; }
    void TransferEnded() override {
        // A code whose data did not come is not finished by the next
        // transfer's words.
        if (mActive && !mFailed) {
            std::fprintf(stderr, "VIF%d: the transfer ended inside code 0x%08x (%u words missing); dropped\n",
                         mUnit, mCode, mWordsLeft + mSkip);
            mActive = false;
            mStaged = 0;
            mDirectWords = 0;
        }
    }
    void TransferStarted() override {
        if (mFailed) {
            mFailed = false;
            mActive = false;
            R.Stat &= ~VIF_STAT_ER1;
        }
    }

    VifRegisters R;
    bool mStalled = false;

    void Reset() {
        R = VifRegisters{};
        mActive = false;
        mStalled = false;
        mFailed = false;
        mStaged = 0;
        mDirectWords = 0;
    }
    void CancelStall() {
        if (!mStalled)
            return;
        mStalled = false;
        R.Stat &= ~(VIF_STAT_VIS | VIF_STAT_INT);
        Host::Dma::ResumeChannel(mUnit);
    }

private:
    void Decode(uint32_t code, unsigned position);
    void Complete();
    void Expect(uint32_t words, uint32_t skip) {
        mActive = true;
        mWordsLeft = words;
        mSkip = skip;
        mStaged = 0;
    }
    void Call(uint32_t cmd, uint32_t imm);
    void Refuse(uint32_t code, const char *why) {
        std::fprintf(stderr, "VIF%d: %s 0x%08x; the transfer is stopped\n", mUnit, why, code);
        R.Stat |= VIF_STAT_ER1;
        mFailed = true;
    }
    size_t TakeDirect(const uint32_t *w, size_t n);
    uint32_t InOrderAtHand(uint32_t code, const uint32_t *data, size_t words, uint32_t *needed = nullptr);

    int mUnit;
    VuUnit &mVu;
    // The bit of an UNPACK address that adds TOPS: VIF1's alone.
    uint32_t mTopsBit = mUnit == 1 ? 0x8000u : 0u;
    bool mActive = false, mFailed = false;
    uint32_t mCode = 0, mWordsLeft = 0, mSkip = 0, mStaged = 0;
    uint32_t mStage[1024 + 4] = {};
    uint32_t mDirect[4] = {};
    uint32_t mDirectWords = 0;
};

Vif &TheVif(int unit) {
    static Vif *vifs[2] = {new Vif(0), new Vif(1)};
    return *vifs[unit ? 1 : 0];
}

} // namespace

[[gnu::always_inline]] inline void Vif::Call(uint32_t cmd, uint32_t imm) {
    VuUnit &u = mVu;
    if (mUnit == 1) {
        // Each call flips the double buffer.
        R.Top = R.Tops;
        R.Dbf = !R.Dbf;
        R.Tops = R.Base + (R.Dbf ? R.Ofst : 0);
        R.Stat = (R.Stat & ~VIF_STAT_DBF) | (R.Dbf ? uint32_t(VIF_STAT_DBF) : 0u);
    }
    R.Itop = R.Itops;
    u.Top = R.Top;
    u.Itop = R.Itop;
    // A program of one signature word (the strip programs) run here; any
    // other, and a refusal, through the general call.
    const uint32_t at = (cmd == CMD_MSCNT ? u.Tpc : imm) & (u.MicroWords - 1);
    if (const VuProgramSlot *s = VuProgramAt(u, at); __builtin_expect(s != nullptr, 1))
        RunVuProgramOf(u, *s);
    else
        RunVuProgram(u, at);
}

void Vif::Decode(uint32_t code, unsigned position) {
    mCode = code;
    R.Code = code;
    uint32_t cmd = (code >> 24) & 0x7F;
    uint32_t imm = code & 0xFFFF;
    uint32_t num = (code >> 16) & 0xFF;
    bool vif1 = mUnit == 1;
    // A strip's calls and ITOPs tested first, as branches of their own: the
    // table jump of the switch would be taken to a different case each time.
    if (cmd == CMD_MSCAL)
        Call(cmd, imm);
    else if (cmd == CMD_ITOP)
        R.Itops = imm & 0x3FF;
    else
        switch (cmd) {
        case CMD_NOP:
        case CMD_FLUSHE:
            break;
        case CMD_STCYCL:
            R.Cl = imm & 0xFF;
            R.Wl = imm >> 8;
            break;
        case CMD_STMOD:
            R.Mode = imm & 3;
            break;
        case CMD_MARK:
            R.Mark = imm;
            R.Stat |= VIF_STAT_MRK;
            break;
        case CMD_MSCALF:
        case CMD_MSCNT:
            Call(cmd, imm);
            break;
        case CMD_STMASK:
            Expect(1, 0);
            return;
        case CMD_STROW:
        case CMD_STCOL:
            Expect(4, 0);
            return;
        case CMD_MPG: {
            uint32_t n = num ? num : 256;
            // Instructions start on a 64-bit boundary.
            Expect(n * 2, (position + 1) & 1);
            return;
        }
        default:
            if (cmd >= 0x60) {
                uint32_t words = UnpackWords(R, code);
                if (words == 0) {
                    Refuse(code, "invalid UNPACK format");
                    return;
                }
                R.Num = num ? num : 256;
                Expect(words, 0);
                return;
            }
            if (!vif1) {
                Refuse(code, "code not handled by VIF0:");
                return;
            }
            switch (cmd) {
            case CMD_OFFSET:
                R.Ofst = imm & 0x3FF;
                R.Dbf = false;
                R.Tops = R.Base;
                R.Stat &= ~VIF_STAT_DBF;
                break;
            case CMD_BASE:
                R.Base = imm & 0x3FF;
                break;
            case CMD_MSKPATH3:
                Host::Gs::GifSetVifMask((imm & 0x8000) != 0);
                break;
            case CMD_FLUSH:
                break;
            case CMD_FLUSHA:
                Host::Gs::GifFlushPath3();
                break;
            case CMD_DIRECT:
            case CMD_DIRECTHL: {
                uint32_t qw = imm ? imm : 65536;
                Host::Gs::GifBeginUnit(Host::Gs::GIF_PATH2, qw);
                mDirectWords = 0;
                // DIRECT data starts on a quadword boundary.
                Expect(qw * 4, (4 - ((position + 1) & 3)) & 3);
                return;
            }
            default:
                Refuse(code, "unknown code");
                return;
            }
            break;
        }
    // A code without data: only its interrupt bit is left to see to.
    if (code >> 31)
        Complete();
}

void Vif::Complete() {
    uint32_t cmd = (mCode >> 24) & 0x7F;
    if (mActive) {
        mActive = false;
        switch (cmd) {
        case CMD_STMASK:
            R.Mask = mStage[0];
            break;
        case CMD_STROW:
            std::memcpy(R.Row, mStage, 16);
            break;
        case CMD_STCOL:
            std::memcpy(R.Col, mStage, 16);
            break;
        case CMD_MPG: {
            VuUnit &u = mVu;
            uint32_t at = mCode & 0xFFFF;
            uint32_t n = mStaged / 2;
            for (uint32_t i = 0; i < n; ++i)
                u.Micro[(at + i) & (u.MicroWords - 1)] = mStage[2 * i] | uint64_t(mStage[2 * i + 1]) << 32;
            MicroMemoryChanged(mUnit);
            break;
        }
        default:
            if (cmd >= 0x60 && mStaged > 0)
                Unpack(mUnit, R, mCode, reinterpret_cast<const uint8_t *>(mStage));
            break;
        }
    }
    if (mCode >> 31) {
        Host::Gs::GifRunQueuedKicks();
        R.Stat |= VIF_STAT_VIS | VIF_STAT_INT;
        mStalled = true;
        KernelRaiseIntc(mUnit ? KERNEL_INTC_VIF1 : KERNEL_INTC_VIF0);
    }
}

size_t Vif::TakeDirect(const uint32_t *w, size_t n) {
    size_t i = 0;
    while (i < n && mWordsLeft > 0) {
        if (mDirectWords == 0 && n - i >= 4) {
            // Whole quadwords straight from the source.
            size_t qw = std::min<size_t>((n - i) / 4, mWordsLeft / 4);
            Host::Gs::GifFeed(Host::Gs::GIF_PATH2, reinterpret_cast<const uint8_t *>(w + i), qw);
            i += qw * 4;
            mWordsLeft -= static_cast<uint32_t>(qw * 4);
            continue;
        }
        mDirect[mDirectWords++] = w[i++];
        mWordsLeft -= 1;
        if (mDirectWords == 4) {
            Host::Gs::GifFeed(Host::Gs::GIF_PATH2, reinterpret_cast<const uint8_t *>(mDirect), 1);
            mDirectWords = 0;
        }
    }
    return i;
}

// The bytes of an element of an UNPACK without the mask bit, of a format
// other than V4-5 (components times 4, 2 or 1); 0 for any other code. One
// look-up by the code's top byte (with or without the interrupt bit) tells
// both.
constexpr struct InOrderBytes {
    uint8_t Of[256] = {};
    constexpr InOrderBytes() {
        constexpr uint8_t kElementBytes[16] = {4, 2, 1, 0, 8, 4, 2, 0, 12, 6, 3, 0, 16, 8, 4, 0};
        for (int format = 0; format < 15; ++format)
            Of[0x60 | format] = Of[0xE0 | format] = kElementBytes[format];
    }
} kInOrderBytes;

inline uint32_t InOrderElementBytes(uint32_t code) {
    return kInOrderBytes.Of[code >> 24];
}

// An UNPACK without the mask bit, of a format other than V4-5, with its
// data all among `words`, when the mode and cycle write in order (mode 0, no
// skipping or filling: the caller's to ask):
// written as UnpackAtHand writes it, the common formats here without a call,
// and its data words returned; 0 (nothing done) for any other. `needed`, if
// given, gets the data words of one of those formats, at hand or not.
__attribute__((always_inline)) inline uint32_t Vif::InOrderAtHand(uint32_t code, const uint32_t *data,
                                                                  size_t words, uint32_t *needed) {
    using namespace InOrderUnpack;
    const uint32_t elementBytes = InOrderElementBytes(code);
    if (elementBytes == 0)
        return 0;
    const uint32_t format = (code >> 24) & 0xF;
    uint32_t num = (code >> 16) & 0xFF;
    num = num ? num : 256;
    const uint32_t needs = (num * elementBytes + 3) / 4;
    if (needed)
        *needed = needs;
    if (needs > words)
        return 0;
    // The counts of a code being taken are left as they are: the next code
    // with data sets them before it is taken.
    mCode = code;
    R.Code = code;
    R.Num = num;
    VuUnit &u = mVu;
    const uint32_t address = (code & 0x3FF) + ((code & mTopsBit) ? R.Tops : 0);
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(data);
    const bool usn = (code & 0x4000) != 0;
    // The sign chosen here, not for each element: GCC does not unswitch.
    // The formats a strip sends tested as branches of their own, in the
    // order they come, ahead of the switch: the switch's table jump would be
    // taken to a different case each time. V4-32 and V3-32 ignore the sign.
    const uint32_t kind = format | (usn ? 16 : 0);
    if (format == 12)
        UnpackInOrder<32, 4>(u, address, bytes, num, false);
    else if (kind == (13 | 16))
        UnpackInOrder<16, 4>(u, address, bytes, num, true);
    else if (kind == 14)
        UnpackInOrder<8, 4>(u, address, bytes, num, false);
    else if (format == 8)
        UnpackInOrder<32, 3>(u, address, bytes, num, false);
    else
        switch (kind) {
        case 13:
            UnpackInOrder<16, 4>(u, address, bytes, num, false);
            break;
        case 14 | 16:
            UnpackInOrder<8, 4>(u, address, bytes, num, true);
            break;
        case 5:
            UnpackInOrder<16, 2>(u, address, bytes, num, false);
            break;
        case 5 | 16:
            UnpackInOrder<16, 2>(u, address, bytes, num, true);
            break;
        default:
            UnpackAtHand(u, R, code, bytes, words);
            break;
        }
    return needs;
}

[[gnu::always_inline]] inline size_t Vif::Take(const uint32_t *w, size_t n, unsigned phase) {
    size_t i = 0;
    while (i < n && !mStalled && !mFailed) {
        if (!mActive) {
            uint32_t code = w[i];
            {
                // NOPs, ITOPs, calls and UNPACKs written in order with their
                // data at hand, one after another (a strip's codes and its
                // tag's): none changes the mode or the cycle, and only an
                // interrupt bit stalls. Whether they write in order is asked
                // at the first UNPACK, and again after a call.
                int inOrder = -1;
                while (i < n) {
                    code = w[i];
                    if (code == CMD_NOP) {
                        // Most tags pad with NOPs: what decoding one does.
                        mCode = R.Code = 0;
                        ++i;
                        continue;
                    }
                    if (InOrderElementBytes(code) == 0) {
                        // What Decode does for these, without the interrupt bit.
                        const uint32_t cmd = code >> 24;
                        if (cmd == CMD_MSCAL) {
                            mCode = R.Code = code;
                            ++i;
                            Call(CMD_MSCAL, code & 0xFFFF);
                            inOrder = -1;
                            if (mStalled || mFailed || mActive)
                                break;
                            continue;
                        }
                        if (cmd == CMD_ITOP) {
                            mCode = R.Code = code;
                            R.Itops = code & 0x3FF;
                            ++i;
                            continue;
                        }
                        break;
                    }
                    if (inOrder < 0)
                        inOrder = R.Mode == 0 && (R.Cl == R.Wl || R.Cl == 0 || R.Wl == 0);
                    uint32_t needs = 0;
                    const uint32_t taken = inOrder ? InOrderAtHand(code, w + i + 1, n - i - 1, &needs) : 0;
                    if (taken == 0 && needs > 0) {
                        // Its data comes later (mostly a tag's code whose data
                        // is the tag's): decoded as Decode would, its size
                        // known already.
                        mCode = R.Code = code;
                        R.Num = ((code >> 16) & 0xFF) ? (code >> 16) & 0xFF : 256;
                        Expect(needs, 0);
                        ++i;
                        break;
                    }
                    if (taken == 0)
                        break;
                    i += 1 + taken;
                    // Nothing staged: only the interrupt bit is left to see to.
                    if (code >> 31) {
                        Complete();
                        break;
                    }
                }
                if (i == n || mStalled || mActive)
                    continue;
                code = w[i];
            }
            unsigned position = (phase + static_cast<unsigned>(i)) & 3;
            ++i;
            // An UNPACK whose data is all at hand goes straight to memory:
            // what decoding it, then taking its words, would do.
            if (((code >> 24) & 0x7F) >= 0x60) {
                const uint32_t words =
                    UnpackAtHand(mVu, R, code, reinterpret_cast<const uint8_t *>(w + i), n - i);
                if (words > 0) {
                    mCode = code;
                    mWordsLeft = mSkip = mStaged = 0;
                    i += words;
                    // Nothing staged: only the interrupt bit is left to see to.
                    if (code >> 31)
                        Complete();
                    continue;
                }
            }
            Decode(code, position);
            continue;
        }
        if (mSkip > 0) {
            size_t k = std::min<size_t>(mSkip, n - i);
            mSkip -= static_cast<uint32_t>(k);
            i += k;
            continue;
        }
        uint32_t cmd = (mCode >> 24) & 0x7F;
        if (cmd == CMD_DIRECT || cmd == CMD_DIRECTHL) {
            i += TakeDirect(w + i, n - i);
            if (mWordsLeft == 0) {
                mActive = false;
                Complete();
            }
            continue;
        }
        if (cmd >= 0x60 && mStaged == 0 && n - i >= mWordsLeft) {
            // The whole UNPACK is at hand: no staging.
            // As one at hand when decoded: the same registers give the same
            // words, and CODE and NUM are already its own.
            const uint32_t words = mWordsLeft;
            const uint32_t code = mCode;
            mActive = false;
            if (!(R.Mode == 0 && (R.Cl == R.Wl || R.Cl == 0 || R.Wl == 0) &&
                  InOrderAtHand(code, w + i, words)))
                UnpackAtHand(mVu, R, code, reinterpret_cast<const uint8_t *>(w + i), words);
            i += words;
            mWordsLeft = 0;
            // Nothing staged: only the interrupt bit is left to see to.
            if (mCode >> 31)
                Complete();
            continue;
        }
        size_t k = std::min<size_t>(mWordsLeft, n - i);
        std::memcpy(mStage + mStaged, w + i, k * 4);
        mStaged += static_cast<uint32_t>(k);
        mWordsLeft -= static_cast<uint32_t>(k);
        i += k;
        if (mWordsLeft == 0)
            Complete();
    }
    return i;
}

Host::Dma::Sink &VifSink(int unit) {
    return TheVif(unit);
}

Host::Dma::RunResult RunVifChannel(Host::Dma::Walker &walker, int unit) {
    if (unit != 1)
        return walker.RunWith(unit, TheVif(unit));
    // The packets its programs kick queued, all done before it returns.
    const bool queued = Host::Gs::GifQueueKicks(true);
    const Host::Dma::RunResult r = walker.RunWith(unit, TheVif(unit));
    Host::Gs::GifQueueKicks(queued);
    return r;
}

VifRegisters &VifRegistersOf(int unit) {
    return TheVif(unit).R;
}

bool VifStalled(int unit) {
    return TheVif(unit).mStalled;
}

void VifReset(int unit) {
    TheVif(unit).Reset();
    if (unit == 1)
        Host::Gs::GifSetVifMask(false);
}

bool IsVifRegisterAddress(uint32_t address) {
    return (address >= VIF0_REGISTERS && address < VIF0_REGISTERS + 0x180) ||
           (address >= VIF1_REGISTERS && address < VIF1_REGISTERS + 0x180);
}

uint32_t ReadVifRegister(uint32_t address) {
    int unit = address >= VIF1_REGISTERS ? 1 : 0;
    const VifRegisters &r = TheVif(unit).R;
    uint32_t offset = address - (unit ? VIF1_REGISTERS : VIF0_REGISTERS);
    switch (offset) {
    case 0x00:
        return r.Stat;
    case 0x20:
        return r.Err;
    case 0x30:
        return r.Mark;
    case 0x40:
        return r.Cl | r.Wl << 8;
    case 0x50:
        return r.Mode;
    case 0x60:
        return r.Num;
    case 0x70:
        return r.Mask;
    case 0x80:
        return r.Code;
    case 0x90:
        return r.Itops;
    case 0xA0:
        return r.Base;
    case 0xB0:
        return r.Ofst;
    case 0xC0:
        return r.Tops;
    case 0xD0:
        return r.Itop;
    case 0xE0:
        return r.Top;
    default:
        if (offset >= 0x100 && offset < 0x140)
            return r.Row[(offset - 0x100) / 16];
        if (offset >= 0x140 && offset < 0x180)
            return r.Col[(offset - 0x140) / 16];
        return 0;
    }
}

void WriteVifRegister(uint32_t address, uint32_t value) {
    int unit = address >= VIF1_REGISTERS ? 1 : 0;
    Vif &v = TheVif(unit);
    uint32_t offset = address - (unit ? VIF1_REGISTERS : VIF0_REGISTERS);
    switch (offset) {
    case 0x10: // FBRST: RST, FBK, STP, STC
        if (value & 1)
            VifReset(unit);
        if (value & 8)
            v.CancelStall();
        break;
    case 0x20:
        v.R.Err = value & 7;
        break;
    case 0x30:
        v.R.Mark = value & 0xFFFF;
        v.R.Stat &= ~VIF_STAT_MRK;
        break;
    default:
        break;
    }
}

} // namespace Host::Vu
