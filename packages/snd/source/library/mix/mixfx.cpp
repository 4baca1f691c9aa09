// Effect buses: wet buffers the voices send to, and per bus a list of
// graphs built from ".fx" descriptions whose outputs are added into the
// dry mix buses once per slice.

#include "snd/source/library/mix/mixfx.hpp"

#include "snd/source/library/cmn/sndi.hpp"
#include "snd/source/library/mix/mix.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Turns ".fx" descriptions into filter graphs and runs them on what the voices send to each effect
// bus. MIX_createFxglobals must come first: until it has run, the other bus functions return
// without effect. MIX_initreverb validates a description, picks one of its six sections, builds
// that section's nodes and links the instance at the head of the bus's list. Each slice, voices
// write into the wet buffer, then SNDMIXI_modlapifxadd pulls every graph on the bus from that
// buffer, mixes the results into the dry buses and clears the buffer. A shared slice counter,
// reset by MIX_fxsent, stops this work once sends have ceased for long enough.
SNDMIXFXSTATE sndfx;
int fxGlobalsCreated = 0;
BUSNODE_INSTANCE **fxBusesLinkList = nullptr;

namespace {

// One block behind four per-bus arrays: sndfx.inbuf, sndmix.wetbusactive,
// sndmix.stoppedvoiceaccwet and sndfx.inbufUnaligned all point into it, so none of them may be
// freed on its own.
void *fxGlobalsBlock = nullptr;
// Optional callbacks for echo delay memory; while null, the sound heap is used.
void *(*echoAllocate)(const char *, int) = nullptr;
void (*echoRelease)(void *) = nullptr;

// Assembles the value byte by byte, so neither host byte order nor the alignment of p matters: 00
// 00 01 02 gives 258.
uint32_t Be32(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The cast to int16_t sign-extends, so parameters can be negative: bytes FF 38 give -200, not
// 65336.
int Be16(const uint8_t *p) {
    return static_cast<int16_t>((p[0] << 8) | p[1]);
}

// Capped because the mix buffers, and the done array in SNDMIXI_modlapifxadd, hold MIX_MAXOUTPUTS
// entries.
int Outputs() {
    return sndmix.mc.outputchannels > MIX_MAXOUTPUTS ? MIX_MAXOUTPUTS : sndmix.mc.outputchannels;
}

bool Problem(char *problem, int size, const char *format, ...) __attribute__((format(printf, 3, 4)));
// Returns false in every case, so a checker can report and fail in one return statement. A null
// buffer or a size of 0 drops the text, which MIX_initreverb relies on for its second Walk; a long
// text is cut to fit and still terminated.
bool Problem(char *problem, int size, const char *format, ...) {
    if (problem && size > 0) {
        va_list ap;
        va_start(ap, format);
        std::vsnprintf(problem, static_cast<size_t>(size), format, ap);
        va_end(ap);
    }
    return false;
}

// Build allocates this many bytes and then casts the node to its state type. The three FIR kinds
// share the size of LPFSTATE although Build also casts to HPFSTATE and BPFSTATE, so neither may
// become larger than LPFSTATE. The default stands for the split type alone, since Walk has refused
// any higher number.
int StateSize(int type) {
    switch (type) {
    case MIXFXMODSOURCE:
        return sizeof(SRCSTATE);
    case MIXFXMODLOWRC:
        return sizeof(LPFRCSTATE);
    case MIXFXMODLOWFIR:
    case MIXFXMODHIGHFIR:
    case MIXFXMODBANDFIR:
        return sizeof(LPFSTATE);
    case MIXFXMODRESON:
        return sizeof(RESONSTATE);
    case MIXFXMODAMP:
        return sizeof(AMPLFSTATE);
    case MIXFXMODECHO:
        return sizeof(ECHOSTATE);
    case MIXFXMODMIXER:
        return sizeof(MIXERSTATE);
    default:
        return sizeof(SPLITSTATE);
    }
}

// Where section s (1-6) starts: its modules, then its connections.
struct Section {
    // Both pointers lead into the description itself, so a Section is usable only while that
    // memory stays in place.
    const uint8_t *modules;
    const uint8_t *connects;
    int nummodules;
    int numconnects;
};

// Locates all six sections in one pass, as each starts where the previous one's connections end
// and module lengths depend on type. The caller must have made sure that a whole header is
// present. On failure, out is only partly filled.
bool Walk(const uint8_t *d, int bytes, Section out[6], char *problem, int size) {
    const auto *h = reinterpret_cast<const MIXFXHEADER *>(d);
    int64_t at = sizeof(MIXFXHEADER);
    for (int s = 0; s < 6; ++s) {
        // The counts are compared while still unsigned, so a huge value is refused before the
        // casts to int and before it can size a loop or an array.
        const uint32_t nm = Be32(h->numfiltersstruct[s]), nc = Be32(h->numconnectsstruct[s]);
        if (nm > MIXFX_MAXMODULES || nc > MIXFX_MAXCONNECTS)
            return Problem(problem, size, "section %d has %u modules and %u connections (at most %d and %d)",
                           s + 1, nm, nc, MIXFX_MAXMODULES, MIXFX_MAXCONNECTS);
        out[s].nummodules = static_cast<int>(nm);
        out[s].numconnects = static_cast<int>(nc);
        out[s].modules = d + at;
        for (uint32_t m = 0; m < nm; ++m) {
            // The type byte must lie inside the data before it is read, and the type must be known
            // before it indexes mixfxmodlength; hence the order of these three tests.
            if (at >= bytes)
                return Problem(problem, size, "section %d: module %u lies past the end (%d bytes)", s + 1, m,
                               bytes);
            const int type = d[at];
            if (type > MIXFXMODSPLIT)
                return Problem(problem, size, "section %d: module %u has the unknown type %d", s + 1, m,
                               type);
            if (at + mixfxmodlength[type] > bytes)
                return Problem(problem, size, "section %d: module %u runs past the end (%d bytes)", s + 1, m,
                               bytes);
            at += mixfxmodlength[type];
        }
        out[s].connects = d + at;
        // A connection takes 12 bytes: two 32-bit module indices, then the output and input
        // numbers in bytes 8 and 9. The 64-bit sum cannot overflow.
        if (at + 12 * int64_t(nc) > bytes)
            return Problem(problem, size, "section %d: its %u connections run past the end (%d bytes)", s + 1,
                           nc, bytes);
        at += 12 * int64_t(nc);
    }
    return true;
}

// Checks the section serving s outputs, with s counted from 1. The section must have come through
// Walk, because modules are stepped over by type without further bounds tests. An empty section
// passes; MIX_initreverb skips such sections when choosing.
bool CheckSection(const Section &sec, int s, char *problem, int size) {
    if (sec.nummodules == 0)
        return true;
    int sources = 0;
    const uint8_t *m = sec.modules;
    for (int k = 0; k < sec.nummodules; m += mixfxmodlength[m[0]], ++k) {
        sources += m[0] == MIXFXMODSOURCE;
        const int head = m[1];
        // A split module packs two output numbers into one byte: 0x21 means outputs 1 and 2, valid
        // when s is at least 2. Zero means that the module feeds no output directly.
        const bool ok = m[0] == MIXFXMODSPLIT ? ((head & 15) <= s && (head >> 4) <= s) : head <= s;
        if (!ok)
            return Problem(problem, size, "section %d: module %d feeds output %d of %d", s, k, head, s);
    }
    // Playback stores a single source index per instance and hands the wet buffer to that node
    // alone, so exactly one is required.
    if (sources != 1)
        return Problem(problem, size, "section %d has %d source modules, not one", s, sources);
    // Each input takes one producer; the graph is pulled from its outputs, so no loop.
    int producer[MIXFX_MAXMODULES][2];
    // Filling with 0xFF bytes makes every int -1, which marks an input without a producer.
    std::memset(producer, -1, sizeof(producer));
    for (int k = 0; k < sec.numconnects; ++k) {
        const uint8_t *c = sec.connects + 12 * k;
        const uint32_t from = Be32(c), to = Be32(c + 4);
        const int out = c[8], in = c[9];
        if (from >= uint32_t(sec.nummodules) || to >= uint32_t(sec.nummodules) || out < 1 || out > 2 ||
            in < 1 || in > 2)
            return Problem(problem, size, "section %d: connection %d (%u.%d to %u.%d) is outside the section",
                           s, k, from, out, to, in);
        if (producer[to][in - 1] < 0)
            producer[to][in - 1] = static_cast<int>(from);
    }
    // Depth-first from every module: 0 unseen, 1 on the path, 2 done.
    int mark[MIXFX_MAXMODULES] = {};
    // A module is marked before it is pushed and only unmarked ones are pushed, so the depth
    // cannot exceed the number of modules.
    int stack[MIXFX_MAXMODULES * 3][2];
    for (int root = 0; root < sec.nummodules; ++root) {
        if (mark[root])
            continue;
        int sp = 0;
        stack[sp][0] = root;
        stack[sp][1] = 0;
        mark[root] = 1;
        while (sp >= 0) {
            int &node = stack[sp][0], &next = stack[sp][1];
            // Both inputs of this module have been followed, so it is finished; meeting it again
            // through another path is sharing, not a loop.
            if (next == 2) {
                mark[node] = 2;
                --sp;
                continue;
            }
            const int p = producer[node][next++];
            if (p < 0 || mark[p] == 2)
                continue;
            // This producer is still on the current path. With module 0 fed by 1 and 1 fed by 0,
            // the walk goes 0, 1 and then meets 0 again with mark 1. Pulling such a graph would
            // recurse without end.
            if (mark[p] == 1)
                return Problem(problem, size, "section %d: its connections form a loop", s);
            mark[p] = 1;
            ++sp;
            stack[sp][0] = p;
            stack[sp][1] = 0;
        }
    }
    return true;
}

// Also takes apart a graph that Build left half finished: a missing list ends the loop at once,
// and slots not yet filled are zero and skipped. The instance itself stays allocated, and its ln
// link is untouched, which MIX_restorereverb needs afterwards.
void FreeGraph(BUSNODE_INSTANCE *inst) {
    bPtr32<SFILTERNODE> *list = inst->pfilterlist.get();
    for (int k = 0; list && k < inst->nummodules; ++k)
        if (SFILTERNODE *n = list[k].get()) {
            // Runs before the node is freed, because it releases memory that only the node points
            // to, such as an echo's delay line.
            if (n->restorefn)
                n->restorefn(n);
            SNDI_Delete(n);
            list[k].Offset = 0;
        }
    SNDI_Delete(list);
    inst->pfilterlist.Offset = 0;
    for (auto &h : inst->phead)
        h.Offset = 0;
    inst->nummodules = 0;
}

// Creates the nodes in file order, then connects them, since a connection may name any module of
// the section. On false, the partial graph remains in the instance and the caller must run
// FreeGraph. The description must already have passed MIX_checkfx; indices and types are used here
// unchecked.
bool Build(BUSNODE_INSTANCE *inst, const Section &sec, int s, int rate) {
    const int nout = Outputs();
    // Four bytes per module, because the list holds 32-bit arena offsets instead of host pointers.
    auto *list = static_cast<bPtr32<SFILTERNODE> *>(SNDI_New(static_cast<unsigned>(4 * sec.nummodules)));
    if (!list)
        return false;
    inst->pfilterlist.Offset = bArenaOffset(list);
    inst->nummodules = sec.nummodules;
    const uint8_t *m = sec.modules;
    for (int k = 0; k < sec.nummodules; m += mixfxmodlength[m[0]], ++k) {
        const int type = m[0];
        auto *node = static_cast<SFILTERNODE *>(SNDI_New(static_cast<unsigned>(StateSize(type))));
        if (!node)
            return false;
        // Stored before the node is set up, so that a failure further down still leaves it where
        // FreeGraph finds it.
        list[k].Offset = bArenaOffset(node);
        switch (type) {
        case MIXFXMODSOURCE:
            SFILTER_createSOURCE(reinterpret_cast<SRCSTATE *>(node));
            break;
        case MIXFXMODLOWRC: {
            SFILTER_createLPFRC(reinterpret_cast<LPFRCSTATE *>(node));
            // The rate is passed times 256 to each filter that takes one: a field of 1000 at rate
            // 48000 arrives as 256000 and 12288000.
            const int p[3] = {Be16(m + 4) * 256, rate * 256, Be16(m + 6)};
            SFILTER_modifyLPFRC(reinterpret_cast<LPFRCSTATE *>(node), p);
            break;
        }
        case MIXFXMODLOWFIR: {
            SFILTER_createLPFFIR8(reinterpret_cast<LPFSTATE *>(node));
            const int p[2] = {Be16(m + 2) * 256, rate * 256};
            SFILTER_modifyLPFFIR8(reinterpret_cast<LPFSTATE *>(node), p);
            break;
        }
        case MIXFXMODHIGHFIR: {
            SFILTER_createHPFFIR8(reinterpret_cast<HPFSTATE *>(node));
            const int p[2] = {Be16(m + 2) * 256, rate * 256};
            SFILTER_modifyHPFFIR8(reinterpret_cast<HPFSTATE *>(node), p);
            break;
        }
        case MIXFXMODBANDFIR: {
            SFILTER_createBPFFIR8(reinterpret_cast<BPFSTATE *>(node));
            const int p[3] = {Be16(m + 4) * 256, Be16(m + 6) * 256, rate * 256};
            SFILTER_modifyBPFFIR8(reinterpret_cast<BPFSTATE *>(node), p);
            break;
        }
        case MIXFXMODRESON: {
            SFILTER_createRESON(reinterpret_cast<RESONSTATE *>(node));
            const int p[4] = {Be16(m + 2) * 256, rate * 256, Be16(m + 4) * 256, Be16(m + 6)};
            SFILTER_modifyRESON(reinterpret_cast<RESONSTATE *>(node), p);
            break;
        }
        case MIXFXMODAMP: {
            SFILTER_createAMPLF(reinterpret_cast<AMPLFSTATE *>(node));
            const int p[1] = {Be16(m + 2)};
            SFILTER_modifyAMPLF(reinterpret_cast<AMPLFSTATE *>(node), p);
            break;
        }
        case MIXFXMODECHO: {
            auto *e = reinterpret_cast<ECHOSTATE *>(node);
            SFILTER_createECHO(e);
            const int p[3] = {Be16(m + 2), rate * 256, Be16(m + 4) * 256};
            SFILTER_modifyECHO(e, p);
            // SFILTER_modifyECHO returns nothing, so a null delay buffer is the sign that its
            // allocation failed.
            if (!e->pdelaybuf)
                return false;
            break;
        }
        case MIXFXMODMIXER:
            SFILTER_createMIX(reinterpret_cast<MIXERSTATE *>(node));
            break;
        default:
            SFILTER_createSPLIT(reinterpret_cast<SPLITSTATE *>(node));
            break;
        }
        const int head = m[1];
        // The same nibble layout that CheckSection tested: the low half is the first output, the
        // high half the second.
        const int heads[2] = {type == MIXFXMODSPLIT ? head & 15 : head,
                              type == MIXFXMODSPLIT ? head >> 4 : 0};
        // Output numbers in the file belong to the section's own layout, so remap translates them
        // for the mixer's channel count. If two modules name the same output, the later one takes
        // the slot.
        for (int h : heads)
            if (h > 0)
                inst->phead[remap(s, nout, h)].Offset = bArenaOffset(node);
    }
    for (int k = 0; k < sec.numconnects; ++k) {
        const uint8_t *c = sec.connects + 12 * k;
        SFILTER_connect(list[Be32(c)].get(), list[Be32(c + 4)].get(), c[8], c[9]);
    }
    m = sec.modules;
    for (int k = 0; k < sec.nummodules; m += mixfxmodlength[m[0]], ++k)
        if (m[0] == MIXFXMODSOURCE) {
            inst->indexToSrcModule = k;
            break;
        }
    return true;
}

} // namespace

// Arguments count from 1 and the tables from 0. Anything outside 1 to 6 gives 0, a phead slot that
// playback never reads, as it starts at slot 1.
int remap(int section, int outputs, int channel) {
    if (section < 1 || section > 6 || outputs < 1 || outputs > 6 || channel < 1 || channel > 6)
        return 0;
    return mapchannel[section - 1][outputs - 1][channel - 1];
}

// Returns 0 when usable and -7 otherwise, with the reason in problem if a buffer is given. Every
// section is checked, including those the present output count would not select.
int MIX_checkfx(const void *description, int bytes, char *problem, int problemSize) {
    if (problem && problemSize > 0)
        problem[0] = 0;
    const auto *d = static_cast<const uint8_t *>(description);
    if (!d || bytes < static_cast<int>(sizeof(MIXFXHEADER)))
        return Problem(problem, problemSize, "%d bytes, shorter than its %d-byte header", bytes,
                       static_cast<int>(sizeof(MIXFXHEADER))),
               -7;
    // The size field may be smaller than bytes, in which case the rest is ignored, but never
    // larger; from here on it is the bound for every read.
    const uint32_t total = Be32(reinterpret_cast<const MIXFXHEADER *>(d)->totalfilesize);
    if (total < sizeof(MIXFXHEADER) || total > uint32_t(bytes))
        return Problem(problem, problemSize, "its size field says %u bytes, the file has %d", total, bytes),
               -7;
    Section sec[6];
    if (!Walk(d, static_cast<int>(total), sec, problem, problemSize))
        return -7;
    for (int s = 0; s < 6; ++s)
        if (!CheckSection(sec[s], s + 1, problem, problemSize))
            return -7;
    return 0;
}

// Globals and wet buffers.

int MIX_createFxglobals() {
    const int buses = Snd::gMaxFxBuses;
    // Pointers come first and last with the two 4-byte arrays between them. With 8-byte pointers
    // and 4 buses the arrays start at 0, 32, 48 and 64, so the pointer arrays stay aligned;
    // reordering them could break that.
    const size_t per = sizeof(float *) + sizeof(int) + sizeof(float) + sizeof(void *);
    auto *block = static_cast<uint8_t *>(SNDI_New(static_cast<unsigned>(per * buses)));
    auto *lists = static_cast<BUSNODE_INSTANCE **>(SNDI_New(static_cast<unsigned>(sizeof(void *) * buses)));
    // Nothing is published until both blocks exist, so a failure leaves the globals as they were.
    if (!block || !lists) {
        SNDI_Delete(block);
        SNDI_Delete(lists);
        return -6;
    }
    fxGlobalsBlock = block;
    sndfx.inbuf = reinterpret_cast<float **>(block);
    sndmix.wetbusactive = reinterpret_cast<int *>(block + sizeof(float *) * buses);
    sndmix.stoppedvoiceaccwet = reinterpret_cast<float *>(block + (sizeof(float *) + sizeof(int)) * buses);
    sndfx.inbufUnaligned =
        reinterpret_cast<void **>(block + (sizeof(float *) + sizeof(int) + sizeof(float)) * buses);
    fxBusesLinkList = lists;
    // Starts at the idle limit, so no graph runs before the first send.
    sndfx.timeout = 3000;
    fxGlobalsCreated = 1;
    return 0;
}

// Instances go first, while the lists and wet buffers they refer to still exist. fxGlobalsCreated
// is cleared last, because MIX_restorereverb and MIX_inbufRestore do nothing once it is 0.
// Snd::gMaxFxBuses must still have the value it had at creation.
void MIX_destroyFxglobals() {
    if (!fxGlobalsCreated)
        return;
    for (int b = 0; b < Snd::gMaxFxBuses; ++b) {
        // Ends because each call unlinks the head it is given.
        while (BUSNODE_INSTANCE *i = fxBusesLinkList[b])
            MIX_restorereverb(b, i);
        MIX_inbufRestore(b);
    }
    SNDI_Delete(fxBusesLinkList);
    SNDI_Delete(fxGlobalsBlock);
    fxBusesLinkList = nullptr;
    fxGlobalsBlock = nullptr;
    sndfx = SNDMIXFXSTATE{};
    sndmix.wetbusactive = nullptr;
    sndmix.stoppedvoiceaccwet = nullptr;
    fxGlobalsCreated = 0;
}

float *MIX_wetbuffer(int bus) {
    return fxGlobalsCreated && bus >= 0 && bus < Snd::gMaxFxBuses ? sndfx.inbuf[bus] : nullptr;
}

void MIX_fxsent() {
    sndfx.timeout = 0;
}

void MIX_inbufInit(int bus) {
    // A bus that already has a buffer keeps it, so repeated calls do not allocate again.
    if (!fxGlobalsCreated || bus < 0 || bus >= Snd::gMaxFxBuses || sndfx.inbuf[bus])
        return;
    // The 64 spare bytes cover rounding up to a 64-byte boundary, which skips at most 63. The raw
    // pointer is kept separately because that is the one to free.
    void *block = SNDI_New(MIX_SLICE * sizeof(float) + 64);
    if (!block) {
        SNDI_message("effects: no memory for the wet buffer of bus %d", bus);
        return;
    }
    sndfx.inbufUnaligned[bus] = block;
    sndfx.inbuf[bus] = reinterpret_cast<float *>((reinterpret_cast<uintptr_t>(block) + 63) & ~uintptr_t(63));
}

void MIX_inbufRestore(int bus) {
    if (!fxGlobalsCreated || bus < 0 || bus >= Snd::gMaxFxBuses)
        return;
    SNDI_Delete(sndfx.inbufUnaligned[bus]);
    sndfx.inbufUnaligned[bus] = nullptr;
    sndfx.inbuf[bus] = nullptr;
}

void MIX_setwetbuffer(int32_t *buffer) {
    sndmix.pfxwetmix = buffer;
}

// Exports bus 0 as integers to the buffer given to MIX_setwetbuffer, instead of running graphs.
// Samples are cleared as they are read, so the next slice accumulates from silence.
void SNDMIXI_fxadd(int frames) {
    float *wet = MIX_wetbuffer(0);
    if (!sndmix.pfxwetmix || !wet)
        return;
    for (int i = 0; i < frames; ++i) {
        const float v = wet[i] * 127.0f;
        // Converting a float outside the int32_t range is undefined, hence the clamps. 2147483520
        // is the largest float below 2^31. A sample of 1.0 becomes 127, while 20000000.0 would
        // give 2540000000 and is held at 2147483647.
        sndmix.pfxwetmix[i] = v >= 2147483520.0f    ? 2147483647
                              : v <= -2147483648.0f ? INT32_MIN
                                                    : static_cast<int32_t>(v);
        wet[i] = 0.0f;
    }
}

// Graphs.

BUSNODE_INSTANCE *MIX_initreverb(int rate, int bus, void *description) {
    // Null is returned for every failure, and a wet buffer created by the failing call is released
    // again when Build fails.
    if (!fxGlobalsCreated || bus < 0 || bus >= Snd::gMaxFxBuses || !description)
        return nullptr;
    const auto *d = static_cast<const uint8_t *>(description);
    char problem[160];
    // A description in memory is bounded by the size it gives itself; a
    // loader checks that size against its file first.
    const uint32_t total = Be32(reinterpret_cast<const MIXFXHEADER *>(d)->totalfilesize);
    // A size beyond the int range is passed as 0, which MIX_checkfx refuses as shorter than the
    // header.
    if (MIX_checkfx(d, total > 0x7FFFFFFF ? 0 : static_cast<int>(total), problem, sizeof(problem))) {
        SNDI_message("effect description refused: %s", problem);
        return nullptr;
    }
    Section sec[6];
    Walk(d, static_cast<int>(total), sec, nullptr, 0);
    int s = Outputs();
    // Takes the largest section that has modules and does not exceed the output count. With 6
    // outputs and modules only in sections 1 and 2, s becomes 2, and SNDMIXI_modlapifxadd later
    // spreads those outputs over the other channels.
    while (s > 0 && sec[s - 1].nummodules == 0)
        --s;
    if (s == 0) {
        SNDI_message("effect description refused: no section with modules serves %d output channels",
                     Outputs());
        return nullptr;
    }
    // The first instance on a bus brings its wet buffer; later ones share it, so a failed build
    // must not free a buffer that others use.
    const bool fresh = !fxBusesLinkList[bus];
    if (fresh)
        MIX_inbufInit(bus);
    if (!sndfx.inbuf[bus])
        return nullptr;
    auto *inst = static_cast<BUSNODE_INSTANCE *>(SNDI_New(sizeof(BUSNODE_INSTANCE)));
    if (!inst)
        return nullptr;
    std::memcpy(&inst->headerInfo, d, sizeof(MIXFXHEADER));
    inst->validstructoutputs = inst->lastoutputchannels = s;
    if (!Build(inst, sec[s - 1], s, rate)) {
        SNDI_message("effect description refused: no memory for its graph");
        FreeGraph(inst);
        SNDI_Delete(inst);
        if (fresh)
            MIX_inbufRestore(bus);
        return nullptr;
    }
    inst->ln.Offset = bArenaOffset(fxBusesLinkList[bus]);
    fxBusesLinkList[bus] = inst;
    // At the limit, the new graph stays idle until a voice calls MIX_fxsent.
    sndfx.timeout = 3000;
    std::memset(sndfx.inbuf[bus], 0, MIX_SLICE * sizeof(float));
    for (int c = 0; c < 6; ++c)
        inst->outputLevelcur[c] = inst->outputLevelnew[c] = 1.0f;
    inst->outputLevelChanged = 0;
    // From here on the mixer's effect hook runs graphs; it stays set after the last instance is
    // gone, when the function finds no wet buffers to process.
    sndmix.fxadd = SNDMIXI_modlapifxadd;
    sndmix.wetbusactive[bus] = 1;
    return inst;
}

// The pointer is only compared until it is found on the bus's list, so one that is not there is
// ignored. The return value is 0 either way.
int MIX_restorereverb(int bus, BUSNODE_INSTANCE *instance) {
    if (!fxGlobalsCreated || bus < 0 || bus >= Snd::gMaxFxBuses || !instance)
        return 0;
    // Only an instance on this bus's list is taken apart.
    BUSNODE_INSTANCE *prev = nullptr, *at = fxBusesLinkList[bus];
    while (at && at != instance) {
        prev = at;
        at = at->ln.get();
    }
    if (!at)
        return 0;
    FreeGraph(instance);
    if (sndfx.inbuf[bus])
        std::memset(sndfx.inbuf[bus], 0, MIX_SLICE * sizeof(float));
    // The link has to be read before the instance is deleted.
    if (prev)
        prev->ln = instance->ln;
    else
        fxBusesLinkList[bus] = instance->ln.get();
    SNDI_Delete(instance);
    // With the last instance gone, the bus is marked inactive and its wet buffer freed, so
    // MIX_wetbuffer returns null for it.
    if (!fxBusesLinkList[bus]) {
        sndmix.wetbusactive[bus] = 0;
        MIX_inbufRestore(bus);
    }
    return 0;
}

void SNDMIXI_modlapifxadd(int n) {
    if (!fxGlobalsCreated)
        return;
    // Counts slices since the last send so that tails can ring out. After MIX_fxsent sets 0, the
    // next 2999 calls process and the following one stops; at 512 frames and 48000 Hz that is
    // about 32 seconds. Resetting to 3000 keeps the counter from growing.
    if (++sndfx.timeout >= 3000) {
        sndfx.timeout = 3000;
        return;
    }
    const int nout = Outputs();
    float *a = sndmix.ptempbuf[0], *b = sndmix.ptempbuf[1];
    for (int bus = 0; bus < Snd::gMaxFxBuses; ++bus) {
        float *wet = sndfx.inbuf[bus];
        if (!wet)
            continue;
        for (BUSNODE_INSTANCE *inst = fxBusesLinkList[bus]; inst; inst = inst->ln.get()) {
            bPtr32<SFILTERNODE> *list = inst->pfilterlist.get();
            if (inst->nummodules == 0 || !list)
                continue;
            // The source must be pointed at this slice's samples before any head is pulled, since
            // the heads draw their input through it.
            SFILTER_initSOURCE(reinterpret_cast<SRCSTATE *>(list[inst->indexToSrcModule].get()), wet, n);
            const int s = inst->lastoutputchannels;
            bool done[MIX_MAXOUTPUTS] = {};
            for (int c = 0; c < nout; ++c) {
                SFILTERNODE *head = inst->phead[c + 1].get();
                // A channel already filled by a copy from an earlier one is not pulled again for
                // this instance.
                if (done[c] || !head)
                    continue;
                // Pulling a head runs everything upstream of it and leaves the result in b; a and
                // b are scratch shared by all graphs, so b is mixed before the next pull. The last
                // argument tells the node which output is asking.
                if (head->filterfn(head, n, a, b, c + 1) <= 0)
                    continue;
                sndmix.mix(n, b, sndmix.pmixbuf[c], inst->outputLevelnew[c]);
                done[c] = true;
                for (int k = 0; k < 6; ++k) {
                    // Lists further channels that take the same signal when the section has fewer
                    // outputs than the mixer. Each copy uses the target's own level, and entries
                    // outside the channel range are skipped.
                    const int t = tablecopyto[s - 1][nout - 1][c][k];
                    if (t >= 0 && t < nout) {
                        sndmix.mix(n, b, sndmix.pmixbuf[t], inst->outputLevelnew[t]);
                        done[t] = true;
                    }
                }
            }
        }
        // Cleared only after all instances on the bus have read it, as they share the same input.
        std::memset(wet, 0, static_cast<size_t>(n) * sizeof(float));
    }
}

// Echo: an all-pass section.

void SNDCALL_setreverbCBs(void *(*allocate)(const char *, int), void (*release)(void *)) {
    echoAllocate = allocate;
    echoRelease = release;
}

// Leaves the buffer pointers alone, and SFILTER_modifyECHO begins by releasing whatever they hold.
// The state must therefore come from zeroed memory, as SNDI_New supplies.
int SFILTER_createECHO(ECHOSTATE *state) {
    state->sfn.filterfn = SFILTER_echo;
    state->sfn.restorefn = SFILTER_echorestore;
    state->sfn.pfnnext = state->sfn.pfnnext2 = state->sfn.pfnprev1 = state->sfn.pfnprev2 = nullptr;
    return 0;
}

void SFILTER_echorestore(void *node) {
    auto *e = static_cast<ECHOSTATE *>(node);
    if (e->punaligneddelaybuf) {
        if (echoRelease)
            echoRelease(e->punaligneddelaybuf);
        else
            SNDI_Delete(e->punaligneddelaybuf);
    }
    // Nulling both pointers makes a second call harmless and switches SFILTER_echo to plain
    // copying.
    e->punaligneddelaybuf = nullptr;
    e->pdelaybuf = nullptr;
}

// Takes the gain setting, the rate times 256 and the delay setting times 256. The old delay line
// and its contents are dropped on each call. If no new one can be had, pdelaybuf stays null.
void SFILTER_modifyECHO(ECHOSTATE *e, const int *params) {
    SFILTER_echorestore(e);
    // Integer halving comes first: 100 gives 50/127, about 0.39, and both 254 and 255 give exactly
    // 1.0.
    const float g = static_cast<float>(params[0] / 2) / 127.0f;
    e->fblevels = g;
    e->fbneglevels = -g;
    const int delay = SNDI_findmult16(params[1] / 256, params[2] / 256);
    // Four bytes per sample plus 16 for alignment: 24000 samples need 96016 bytes. The sum is
    // 64-bit so that the limit below can be tested before narrowing to int.
    const int64_t bytes = int64_t(delay) * 4 + 16;
    e->bufsamples = delay;
    e->sampleindex = 0;
    if (bytes > 0x7FFFFFF0) {
        SNDI_message("effects: an echo of %d samples is too long", delay);
        return;
    }
    void *block = echoAllocate ? echoAllocate("Echo Filter Delay Buffer", static_cast<int>(bytes))
                               : SNDI_New(static_cast<unsigned>(bytes));
    if (!block) {
        SNDI_message("effects: no memory for an echo of %d samples", delay);
        return;
    }
    e->punaligneddelaybuf = block;
    e->pdelaybuf = reinterpret_cast<float *>((reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t(15));
    // Needed because a block from the callback may hold old data, which would be heard as noise.
    std::memset(e->pdelaybuf, 0, static_cast<size_t>(delay) * sizeof(float));
}

// Pulls input into a and writes the result to b. A result of 0 or less from upstream is handed on,
// leaving the delay line as it was.
int SFILTER_echo(void *node, int frames, float *a, float *b, int) {
    auto *e = static_cast<ECHOSTATE *>(node);
    const int r = SFILTER_pull(&e->sfn, frames, a, b);
    if (r <= 0)
        return r;
    if (!e->pdelaybuf || e->bufsamples <= 0) {
        std::memcpy(b, a, static_cast<size_t>(frames) * sizeof(float));
        return frames;
    }
    const float g = e->fblevels, ng = e->fbneglevels;
    int idx = e->sampleindex;
    for (int i = 0; i < frames; ++i) {
        const float d = e->pdelaybuf[idx];
        // The oldest sample d is read before its slot is overwritten, which gives a delay of
        // exactly bufsamples. With g = 0.5 and an input of 1 followed by zeros, the first output
        // is -0.5; bufsamples later d is 1, w is 0.5 and the output is 0.75.
        const float w = a[i] + g * d;
        e->pdelaybuf[idx] = w;
        b[i] = d + ng * w;
        if (++idx >= e->bufsamples)
            idx = 0;
    }
    e->sampleindex = idx;
    return frames;
}
