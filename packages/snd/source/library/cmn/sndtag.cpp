// The tag stream of patch headers, the timbre reader that turns one timbre
// into the internal patch header, and the public sample description.

#include "snd/source/library/cmn/sndi.hpp"

#include <cstring>

// Stands in for the envelope of a timbre without a SNDTAG_PENVELOPE tag, so SNDI_parsetimbre never
// leaves penvelope null.
const ENVELOPE snddefaultenvelope = {2147483647, 127};

namespace {

constexpr int kTable0 = 43; // tag types 0-42
constexpr int kTable1 = 46; // tag types 128-173
constexpr int kTable1First = 128;

// One value per tag in two dense ranges. value1 is indexed by tag minus kTable1First, so tag 173
// sits at index 45.
struct TagTables {
    int32_t value0[kTable0];
    int32_t value1[kTable1];
};

// Built once, on the first call, and then shared. Tags that sndtagdefaults does not list read as
// zero, and entries outside both ranges are dropped.
const TagTables &Defaults() {
    static const TagTables t = [] {
        TagTables d{};
        for (const SNDTAGDEFAULT &e : sndtagdefaults) {
            if (e.tag < kTable0)
                d.value0[e.tag] = e.value;
            else if (e.tag >= kTable1First && e.tag < kTable1First + kTable1)
                d.value1[e.tag - kTable1First] = e.value;
        }
        return d;
    }();
    return t;
}

// In these tables the index is the channel. SNDI_parsetimbre goes from channel to tag, while
// IndexOf goes from tag back to channel.
const uint8_t SampleOffsetTags[6] = {SNDTAG_SAMPLEOFFSET0, SNDTAG_SAMPLEOFFSET1, SNDTAG_SAMPLEOFFSET2,
                                     SNDTAG_SAMPLEOFFSET3, SNDTAG_SAMPLEOFFSET4, SNDTAG_SAMPLEOFFSET5};
const uint8_t LoopOffsetTags[6] = {SNDTAG_LOOPOFFSET0, SNDTAG_LOOPOFFSET1, SNDTAG_LOOPOFFSET2,
                                   SNDTAG_LOOPOFFSET3, SNDTAG_LOOPOFFSET4, SNDTAG_LOOPOFFSET5};
const uint8_t TimeStretchTags[6] = {SNDTAG_PTIMESTRETCHDATA0, SNDTAG_PTIMESTRETCHDATA1,
                                    SNDTAG_PTIMESTRETCHDATA2, SNDTAG_PTIMESTRETCHDATA3,
                                    SNDTAG_PTIMESTRETCHDATA4, SNDTAG_PTIMESTRETCHDATA5};
const uint8_t AzimuthTags[6] = {SNDTAG_AZIMUTH0, SNDTAG_AZIMUTH1, SNDTAG_AZIMUTH2,
                                SNDTAG_AZIMUTH3, SNDTAG_AZIMUTH4, SNDTAG_AZIMUTH5};

// Returns the channel 0-5 whose tag is type, or -1 when the table does not hold it.
int IndexOf(const uint8_t *tags, int type) {
    for (int c = 0; c < 6; ++c)
        if (tags[c] == type)
            return c;
    return -1;
}

// The azimuth of channel c of an n-channel timbre.
uint16_t Azimuth(uint16_t authored, int numchan, int c) {
    // With a stereo fold-down target, a two-channel timbre loses its authored angle and keeps only
    // the table's.
    if (Snd::gFoldDownTarget == Snd::FOLDDOWNTARGET_STEREO && numchan == 2)
        authored = 0;
    // A channel count outside 1-6 falls back to the mono row, which keeps the index inside the
    // table.
    const int row = numchan >= 1 && numchan <= 6 ? numchan - 1 : 0;
    // The sum wraps at 16 bits: 60000 plus 10000 gives 4464.
    return static_cast<uint16_t>(authored + sndgs.srcchancfg3d[row][c]);
}

} // namespace

// Reads a signed big-endian number of n bytes. A count of zero or less gives 0 without touching p,
// and beyond four only the first four bytes are used.
int32_t SNDI_getb(const void *p, int n) {
    const uint8_t *b = static_cast<const uint8_t *>(p);
    if (n <= 0)
        return 0;
    uint32_t v = 0;
    for (int i = 0; i < n && i < 4; ++i)
        v = (v << 8) | b[i];
    // Extends the sign of short values: the single byte 0xFE becomes 0xFFFFFFFE, which is -2. Four
    // bytes already fill the word, and shifting by 32 would be undefined, hence the n < 4 test.
    if (n < 4 && (v >> (8 * n - 1)) & 1)
        v |= ~uint32_t(0) << (8 * n);
    return static_cast<int32_t>(v);
}

// Decodes the tag at info->ptag and moves ptag past it. Returns 0 only on 0xFF and 1 for
// everything else, including 0xFE, which callers must test themselves. No length is passed in, so
// the stream has to contain its own end marker.
int SNDI_gettag(SNDTAGINFO *info) {
    const uint8_t *p = info->ptag;
    // 0xFC bytes are filler between tags, with neither size nor payload.
    while (*p == 0xFC)
        ++p;
    const int type = *p;
    if (type == 0xFF) {
        // ptag stays on the 0xFF, so calling again returns 0 again.
        info->ptag = p;
        info->tagtype = type;
        return 0;
    }
    ++p;
    info->tagtype = type;
    uint32_t size = 0;
    // 0xFD and 0xFE are bare markers with no size byte. Reading one here would swallow the next
    // tag's type.
    if (type != 0xFD && type != 0xFE) {
        size = *p++;
        // A size byte of 0xFF announces a four-byte big-endian size: FF 00 00 01 2C means 300
        // bytes of payload, starting after those five bytes.
        if (size == 0xFF) {
            size = static_cast<uint32_t>(SNDI_getb(p, 4));
            p += 4;
        }
    }
    info->tagptr = p;
    info->tagsize = size;
    // Larger payloads leave tagval as the preceding tag set it; they are meant to be reached
    // through tagptr and tagsize.
    if (size <= 4)
        info->tagval = SNDI_getb(p, static_cast<int>(size));
    info->ptag = p + size;
    return 1;
}

// Works in two steps: the loop records the last value and address of each tag, then the fields are
// filled from those tables. Tag order therefore does not matter, a repeated tag overrides the
// earlier one, and an absent tag takes its default. Returns 1 when 0xFE closed the timbre, with
// *pp just past it, ready for a call on the next timbre; returns 0 at 0xFF, with *pp on that byte.
int SNDI_parsetimbre(const uint8_t **pp, SNDIPATCHHEADER *hdr) {
    // A copy, because the loop overwrites entries and the defaults are shared by later calls.
    TagTables values = Defaults();
    // Null means the timbre lacks the tag, which a value of zero could not tell.
    const uint8_t *address0[kTable0] = {};
    const uint8_t *address1[kTable1] = {};
    hdr->ptimbre = *pp;
    for (int c = 0; c < 6; ++c) {
        hdr->ptimestretchdata[c] = nullptr;
        hdr->timestretchsize[c] = 0;
    }
    // Only the first numuserdata entries of puserdata and userdatasize are valid; the rest are not
    // cleared.
    hdr->numuserdata = 0;
    SNDTAGINFO info;
    info.ptag = *pp;
    // Gives tagval a defined value in case the first tag's payload exceeds four bytes.
    info.tagval = 0;
    int more = 0;
    while (SNDI_gettag(&info)) {
        const int t = info.tagtype;
        if (t == 0xFE) {
            more = 1;
            break;
        }
        // Types in neither range, such as 43-127 or the 0xFD marker, are skipped.
        if (t < kTable0) {
            values.value0[t] = info.tagval;
            address0[t] = info.tagptr;
            if (t == SNDTAG_USERDATA && hdr->numuserdata < 4) {
                // Points into the patch without copying, so the patch must outlive the header.
                hdr->puserdata[hdr->numuserdata] = const_cast<uint8_t *>(info.tagptr);
                hdr->userdatasize[hdr->numuserdata] = static_cast<int32_t>(info.tagsize);
                hdr->numuserdata += 1;
            }
        } else if (t >= kTable1First && t < kTable1First + kTable1) {
            values.value1[t - kTable1First] = info.tagval;
            address1[t - kTable1First] = info.tagptr;
            const int c = IndexOf(TimeStretchTags, t);
            if (c >= 0) {
                hdr->ptimestretchdata[c] = const_cast<uint8_t *>(info.tagptr);
                hdr->timestretchsize[c] = static_cast<uint16_t>(info.tagsize);
            }
        }
    }
    auto v0 = [&](int tag) { return values.value0[tag]; };
    auto v1 = [&](int tag) { return values.value1[tag - kTable1First]; };
    // A self-relative table: its address is that of the tag's value plus the value.
    auto table = [&](int tag) -> const uint8_t * {
        // An absent tag gives null even if the defaults hold a value for it. A payload at address
        // A holding 32 gives A + 32.
        return address0[tag] ? address0[tag] + v0(tag) : nullptr;
    };
    hdr->velmin = static_cast<int8_t>(v0(SNDTAG_VELMIN));
    hdr->velmax = static_cast<int8_t>(v0(SNDTAG_VELMAX));
    hdr->keymin = static_cast<int8_t>(v0(SNDTAG_KEYMIN));
    hdr->keymax = static_cast<int8_t>(v0(SNDTAG_KEYMAX));
    hdr->priority = static_cast<int8_t>(v0(SNDTAG_PRIORITY));
    hdr->basekey = static_cast<int8_t>(v0(SNDTAG_BASEKEY));
    hdr->releaseenvelope = static_cast<int8_t>(v0(SNDTAG_RELEASEENVELOPE));
    hdr->numenvelopes = static_cast<int8_t>(v0(SNDTAG_NUMENVELOPES));
    hdr->bendrange = static_cast<int8_t>(v0(SNDTAG_BENDRANGE));
    hdr->pan = static_cast<int8_t>(v0(SNDTAG_PAN));
    hdr->randpan = static_cast<int8_t>(v0(SNDTAG_RANDPAN));
    hdr->vol = static_cast<int8_t>(v0(SNDTAG_VOL));
    hdr->randvol = static_cast<int8_t>(v0(SNDTAG_RANDVOL));
    hdr->detune = static_cast<int16_t>(v0(SNDTAG_DETUNE));
    hdr->randdetune = static_cast<int16_t>(v0(SNDTAG_RANDDETUNE));
    hdr->pvoltable = reinterpret_cast<const SCALINGTABLE *>(table(SNDTAG_PVOLTABLE));
    hdr->fxlevel0 = static_cast<int8_t>(v0(SNDTAG_FXLEVEL0));
    hdr->pbendtable = reinterpret_cast<const SCALINGTABLE *>(table(SNDTAG_PBENDTABLE));
    const uint8_t *envelope = table(SNDTAG_PENVELOPE);
    hdr->penvelope = envelope ? reinterpret_cast<const ENVELOPE *>(envelope) : &snddefaultenvelope;
    hdr->initialenvvol = static_cast<int8_t>(v0(SNDTAG_INITIALENVVOL));
    hdr->plfovol = reinterpret_cast<const SCALINGTABLE *>(table(SNDTAG_PLFOVOL));
    hdr->lfovollength = static_cast<uint8_t>(v0(SNDTAG_LFOVOLLENGTH));
    hdr->lfovolrand = static_cast<int8_t>(v0(SNDTAG_LFOVOLRAND));
    hdr->plfopitch = reinterpret_cast<const SCALINGTABLE *>(table(SNDTAG_PLFOPITCH));
    hdr->lfopitchlength = static_cast<uint8_t>(v0(SNDTAG_LFOPITCHLENGTH));
    hdr->lfopitchdepth = static_cast<int16_t>(v0(SNDTAG_LFOPITCHDEPTH));
    hdr->lfopitchrand = static_cast<uint8_t>(v0(SNDTAG_LFOPITCHRAND));
    hdr->masterranddetune = static_cast<int16_t>(v0(SNDTAG_MASTERRANDDETUNE));
    hdr->panmult = static_cast<int8_t>(v0(SNDTAG_PANMULT));
    for (int c = 0; c < 6; ++c) {
        const int lt = LoopOffsetTags[c];
        // The range test keeps the index inside value0; a loop tag numbered outside it yields 0.
        hdr->loopoffset[c] = lt < kTable0 ? v0(lt) : 0;
        hdr->sampleoffset[c] = v1(SampleOffsetTags[c]);
    }
    hdr->platformver = static_cast<int8_t>(v1(SNDTAG_PLATFORMVER));
    hdr->numchan = static_cast<int8_t>(v1(SNDTAG_NUMCHAN));
    // A two-byte rate comes back sign-extended, and the cast restores it: 0xBB80 reads as -17536
    // and becomes 48000.
    hdr->samplerate = static_cast<uint16_t>(v1(SNDTAG_SAMPLERATE));
    hdr->totalframes = v1(SNDTAG_TOTALFRAMES);
    hdr->sustainstart = v1(SNDTAG_SUSTAINSTART);
    hdr->sustainend = v1(SNDTAG_SUSTAINEND);
    // Takes the address of the payload inside the patch, not the value stored there; null when the
    // tag is absent.
    hdr->paudioramaddr = const_cast<uint8_t *>(address1[SNDTAG_PAUDIORAMADDR - kTable1First]);
    hdr->rendermode = static_cast<uint16_t>(v1(SNDTAG_RENDERMODE));
    hdr->samplerep = static_cast<uint8_t>(v1(SNDTAG_SAMPLEREP));
    // Affects the azimuths only: a bad count is treated as one channel here, while hdr->numchan
    // keeps the value as read.
    const int channels = hdr->numchan >= 1 && hdr->numchan <= 6 ? hdr->numchan : 1;
    for (int c = 0; c < 6; ++c)
        hdr->azimuth[c] =
            c < channels ? Azimuth(static_cast<uint16_t>(v1(AzimuthTags[c])), hdr->numchan, c) : 0;
    *pp = info.ptag;
    return more;
}

// Does not touch tsdatasize, so the patch readers clear the whole struct first. ptsdata pointers
// are overwritten without being freed. The result is always 0.
int SND_attrsetdef(SNDSAMPLEATTR *attr) {
    attr->detune = 0;
    attr->priority = 0;
    attr->vol = 127;
    attr->pan = 64;
    attr->fxlevel0 = 0;
    attr->bendrange = 0;
    attr->platformver = 0;
    attr->rendermode = 8;
    for (int c = 0; c < 6; ++c) {
        attr->azimuth[c] = 0;
        attr->ptsdata[c] = nullptr;
    }
    for (int k = 0; k < 4; ++k) {
        attr->puserdata[k] = nullptr;
        attr->userdatasize[k] = 0;
    }
    return 0;
}

// Only writes to opts, so it may be uninitialised on entry. The result is always 0.
int SNDplaysetdef(SNDPLAYOPTS *opts) {
    opts->vol = 127;
    opts->bend = 64;
    opts->keynum = 60;
    opts->velocity = 127;
    opts->drylevel = 127;
    opts->fxlevel0 = 0;
    opts->azimuth = 0;
    opts->elevation = 0;
    opts->pitchmult = 4096;
    opts->timemult = 4096;
    opts->tempomult = 4096;
    opts->lowpasscutoff = 65535;
    opts->highpasscutoff = 0;
    return 0;
}

// Describes only the first timbre, as the loop stops at 0xFE as well as 0xFF. No sample addresses
// are produced: desc->psamples stays zeroed.
void SNDI_patchtohdrgen(void *, Sndgendef::GENTAGGEDPATCH *hdr, SNDSAMPLEFORMAT *fmt, SNDSAMPLEATTR *attr,
                        SNDSAMPLEDESC *desc) {
    std::memset(fmt, 0, sizeof(*fmt));
    std::memset(attr, 0, sizeof(*attr));
    std::memset(desc, 0, sizeof(*desc));
    SND_attrsetdef(attr);
    // These apply when the matching tag is absent.
    int channels = 1, rate = 48000, rep = 10, frames = 0, user = 0;
    SNDTAGINFO info;
    // Tags start 8 bytes in here, against 4 for the other patch kind.
    info.ptag = reinterpret_cast<const uint8_t *>(hdr) + 8;
    info.tagval = 0;
    while (SNDI_gettag(&info) && info.tagtype != 0xFE) {
        switch (info.tagtype) {
        case SNDTAG_NUMCHAN:
            channels = info.tagval;
            break;
        case SNDTAG_SAMPLERATE:
            rate = info.tagval;
            break;
        case SNDTAG_SAMPLEREP:
            rep = info.tagval;
            break;
        case SNDTAG_TOTALFRAMES:
            frames = info.tagval;
            break;
        case SNDTAG_USERDATA:
            if (user < 4) {
                attr->puserdata[user] = const_cast<uint8_t *>(info.tagptr);
                attr->userdatasize[user] = static_cast<int32_t>(info.tagsize);
                ++user;
            }
            break;
        default:
            break;
        }
    }
    fmt->samplerate = static_cast<uint16_t>(rate);
    fmt->channels = static_cast<uint8_t>(channels);
    fmt->samplerep = static_cast<uint8_t>(rep);
    desc->totalframes = static_cast<uint32_t>(frames);
    // Fixed values set after SND_attrsetdef, replacing its 8 and 0; no tag changes them.
    attr->rendermode = 4;
    attr->platformver = 3;
    const int row = channels >= 1 && channels <= 6 ? channels - 1 : 0;
    // Angles come straight from the layout table; unlike Azimuth(), no authored angle or stereo
    // fold-down enters.
    for (int c = 0; c < channels && c < 6; ++c)
        attr->azimuth[c] = sndgs.srcchancfg3d[row][c];
}

// Tells the two patch kinds apart by signature: "GSTR" goes to SNDI_patchtohdrgen, anything else
// is read here. isgen may be null. User data pointers refer into the patch, which must stay alive
// as long as attr is used.
void SNDI_patchtohdr(void *base, TAGGEDPATCH *patch, SNDSAMPLEFORMAT *fmt, SNDSAMPLEATTR *attr,
                     SNDSAMPLEDESC *desc, unsigned char *isgen) {
    std::memset(fmt, 0, sizeof(*fmt));
    // Old ptsdata pointers are lost here, so a caller reusing attr must release its copies
    // beforehand.
    std::memset(attr, 0, sizeof(*attr));
    std::memset(desc, 0, sizeof(*desc));
    const uint8_t *p = reinterpret_cast<const uint8_t *>(patch);
    if (!(p[0] == 'P' && p[1] == 'T') && std::memcmp(p, "GSTR", 4) == 0) {
        if (isgen)
            *isgen = 1;
        SNDI_patchtohdrgen(base, reinterpret_cast<Sndgendef::GENTAGGEDPATCH *>(patch), fmt, attr, desc);
        return;
    }
    if (isgen)
        *isgen = 0;
    SND_attrsetdef(attr);
    fmt->samplerate = 22050;
    fmt->channels = 1;
    fmt->samplerep = 5;
    int rendermode = 8;
    const uint8_t *slot = nullptr;
    int user = 0;
    SNDTAGINFO info;
    info.ptag = p + 4;
    info.tagval = 0;
    while (SNDI_gettag(&info)) {
        const int t = info.tagtype;
        int c;
        // Unlike the other readers, this one carries on past 0xFE up to 0xFF, so a later timbre's
        // tags override earlier ones and user data accumulates across timbres.
        if (t == 0xFE || t == 0xFD)
            continue;
        if (t == SNDTAG_SAMPLEREP)
            fmt->samplerep = static_cast<uint8_t>(info.tagval);
        else if (t == SNDTAG_NUMCHAN)
            fmt->channels = static_cast<uint8_t>(info.tagval);
        else if (t == SNDTAG_SAMPLERATE)
            fmt->samplerate = static_cast<uint16_t>(info.tagval);
        else if (t == SNDTAG_TOTALFRAMES)
            desc->totalframes = static_cast<uint32_t>(info.tagval);
        else if ((c = IndexOf(SampleOffsetTags, t)) >= 0)
            desc->psamples[c] = static_cast<uintptr_t>(static_cast<uint32_t>(info.tagval));
        else if (t == SNDTAG_PLATFORMVER)
            attr->platformver = static_cast<uint8_t>(info.tagval);
        else if (t == SNDTAG_PRIORITY)
            attr->priority = static_cast<int8_t>(info.tagval);
        else if (t == SNDTAG_BENDRANGE)
            attr->bendrange = static_cast<int8_t>(info.tagval);
        else if (t == SNDTAG_FXLEVEL0)
            attr->fxlevel0 = static_cast<int8_t>(info.tagval);
        else if (t == SNDTAG_RENDERMODE)
            rendermode = info.tagval;
        else if (t == SNDTAG_PAUDIORAMADDR)
            slot = info.tagptr;
        else if ((c = IndexOf(AzimuthTags, t)) >= 0)
            attr->azimuth[c] = static_cast<uint16_t>(info.tagval);
        else if ((c = IndexOf(TimeStretchTags, t)) >= 0) {
            // The caller owns the copy.
            void *copy = info.tagsize ? SNDMEMI_allocz(static_cast<int>(info.tagsize)) : nullptr;
            if (copy)
                std::memcpy(copy, info.tagptr, info.tagsize);
            // A repeated tag replaces the earlier copy, which would otherwise leak. An empty
            // payload or failed allocation leaves a null pointer and size 0.
            SNDMEMI_free(attr->ptsdata[c]);
            attr->ptsdata[c] = copy;
            attr->tsdatasize[c] = copy ? static_cast<int32_t>(info.tagsize) : 0;
        } else if (t == SNDTAG_USERDATA && user < 4) {
            attr->puserdata[user] = const_cast<uint8_t *>(info.tagptr);
            attr->userdatasize[user] = static_cast<int32_t>(info.tagsize);
            ++user;
        }
    }
    attr->rendermode = static_cast<uint16_t>(rendermode);
    // Limits the loop to the six array slots; fmt->channels itself keeps the larger count.
    const int channels = fmt->channels <= 6 ? fmt->channels : 6;
    // Saved before the loop rewrites psamples, since the other channels are placed relative to it.
    const uintptr_t first = desc->psamples[0];
    for (int c = channels - 1; c >= 0; --c) {
        attr->azimuth[c] = Azimuth(attr->azimuth[c], fmt->channels, c);
        if ((rendermode & SNDRENDER_MAINCPU) || rendermode == 0)
            desc->psamples[c] += reinterpret_cast<uintptr_t>(base);
        // The word in the patch gives channel 0's address and the others keep their distance from
        // it. With no base added, offsets 0x100 and 0x900 and a word of 0x5000 give 0x5000 and
        // 0x5800.
        if ((rendermode & 0x308) && slot) {
            uint32_t word;
            // memcpy because a payload in the byte stream may be unaligned. The word is taken in
            // native byte order, unlike values read by SNDI_getb.
            std::memcpy(&word, slot, 4);
            desc->psamples[c] = c == 0 ? word : word + (desc->psamples[c] - first);
        }
    }
}
