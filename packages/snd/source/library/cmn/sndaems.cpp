// Sound-module banks: the image check, adding a bank (with its embedded
// sample banks), resolving its fix-ups, relocations and interface
// references, loading one from a file in the background, and removal.

#include "snd/source/library/cmn/sndaems.hpp"

#include "Host/ee/Interpreter.hpp"
#include "snd/source/library/cmn/sndbankasync.hpp"

#include "ovurcore/filesys/filesys.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

// Takes sound-module bank images into use: checks the offsets an image carries, sets up its
// embedded sample banks, then patches its resident part in place so that code, data and interface
// handles work where it landed. A direct add, a background file load and a background set-up from
// memory end in the same resolve step; the background routes keep their progress in static records
// advanced by service clients. Resolved banks form a list headed by sndaems.modulebank and linked
// by arena offsets. The checks must run first, because resolving follows the offsets without
// testing them again.
int SNDAEMSalmbcurrentpriority = 100;

namespace {

using namespace DaruDef;

// Turns an arena offset into a host pointer. The lists store 32-bit offsets with 0 as their null,
// so a link has to be tested for 0 before it is passed here; 0 itself would give the arena base.
uint8_t *At(uint32_t offset) {
    return bGetArenaBase() + offset;
}

// Returns false whatever happens, so a check can write its message and fail in one statement;
// callers with an integer result append ", -7". A null or zero-sized buffer only drops the text.
bool Problem(char *problem, int size, const char *format, ...) __attribute__((format(printf, 3, 4)));
bool Problem(char *problem, int size, const char *format, ...) {
    if (problem && size > 0) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(problem, static_cast<size_t>(size), format, args);
        va_end(args);
    }
    return false;
}

// Copies the bytes instead of casting the pointer, because the load-time tables are checked for
// range but not for alignment.
int32_t Word(const uint8_t *p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The load-time tables, each inside [from, to) of the load-time part.
struct Tables {
    const uint8_t *base; // the image start, as the offsets count
    int64_t from, to;    // the load-time part
};

// Where the header and the module records lie: the load reads them again
// after the fix-ups, so no fix-up, relocation or handle may land there.
struct Records {
    std::vector<int64_t> starts; // each record's offset, ascending
    int64_t end = 0;             // past the last record
    // Treats the records as one block from the first start to end, with half-open ranges. With
    // records from 92 to 152, four bytes at 148 overlap and four bytes at 152 do not; anything
    // starting below 92 hits the header.
    bool Overlap(int64_t at, int64_t bytes) const {
        return at < 92 || (!starts.empty() && at < end && at + bytes > starts.front());
    }
    // The class handle sits 4 bytes into its record, so a handle at 96 belongs to a record at 92.
    // The binary search relies on the starts being pushed in ascending order.
    bool IsClassHandle(int64_t at) const { return std::binary_search(starts.begin(), starts.end(), at - 4); }
};

// Runs after CheckHeader and CheckResident, since it trusts the header's sizes and needs the
// records filled in. The words at the fix-up places are read as they came from the image, so this
// has to precede the resolve step, which overwrites them.
bool CheckTables(const ModuleBank &h, const uint8_t *resident, const Tables &t, const Records &records,
                 char *problem, int size) {
    const int64_t rs = h.residentsize;
    // Proves the 4-byte count word lies in range before reading it, then that the entries fit. The
    // sums are 64-bit, so a huge count times 12 bytes cannot wrap round and pass.
    auto table = [&](int64_t at, int64_t entry, const char *what, int32_t *count) {
        if (at < t.from || at + 4 > t.to)
            return Problem(problem, size, "the %s table at %lld lies outside the load-time part", what,
                           static_cast<long long>(at));
        *count = Word(t.base + at);
        if (*count < 0 || at + 4 + entry * *count > t.to)
            return Problem(problem, size, "the %s table's %d entries run past the image", what, *count);
        return true;
    };
    int32_t n = 0;
    if (!table(h.funcfixupoffset, 4, "function fix-up", &n))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t at = Word(t.base + h.funcfixupoffset + 4 + 4 * i);
        if (at < 0 || at % 4 != 0 || at + 4 > rs)
            return Problem(problem, size, "function fix-up %d at %d lies outside the resident part", i, at);
        if (records.Overlap(at, 4))
            return Problem(problem, size, "function fix-up %d at %d lands in the header or a module record",
                           i, at);
        // The low 16 bits of the word to be patched hold the runtime function's number. The
        // resolve step takes the same bits to find the trap address, so the number is bounded
        // here.
        const int fn = Word(resident + at) & 0xFFFF;
        if (fn >= SNDAEMS_NUMFUNCS)
            return Problem(problem, size, "function fix-up %d names runtime function %d (of %d)", i, fn,
                           SNDAEMS_NUMFUNCS);
    }
    if (!table(h.staticdatafixupoffset, 4, "data relocation", &n))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t at = Word(t.base + h.staticdatafixupoffset + 4 + 4 * i);
        if (at < 0 || at % 4 != 0 || at + 4 > rs)
            return Problem(problem, size, "data relocation %d at %d lies outside the resident part", i, at);
        if (records.Overlap(at, 4))
            return Problem(problem, size, "data relocation %d at %d lands in the header or a module record",
                           i, at);
        // The stored value is still an offset within the resident part; 0 is accepted, the
        // resident size itself is not. Resolving adds the bank's arena offset to it.
        const int32_t value = Word(resident + at);
        if (value < 0 || value >= rs)
            return Problem(problem, size, "data relocation %d holds %d, outside the resident part", i, value);
    }
    if (!table(h.interfaceOffset, 12, "interface reference", &n))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        InterfaceReference r;
        std::memcpy(&r, t.base + h.interfaceOffset + 4 + 12 * i, 12);
        if (r.handleOffset < 0 || r.handleOffset % 4 != 0 || r.handleOffset + 8 > rs)
            return Problem(problem, size,
                           "interface reference %d's handle at %d lies outside the resident part", i,
                           r.handleOffset);
        // The resolve step treats whatever is neither a global variable nor a class as a function,
        // so a type above FUNCTION has to be stopped here.
        if (r.type > FUNCTION)
            return Problem(problem, size, "interface reference %d has type %d", i, r.type);
        // A module's own class handle is the one place in a record it may bind.
        if (records.Overlap(r.handleOffset, 8) && !(r.type == CLASS && records.IsClassHandle(r.handleOffset)))
            return Problem(problem, size,
                           "interface reference %d's handle at %d lands in the header or a module record", i,
                           r.handleOffset);
        // An identifier is two 2-byte CRCs followed by a terminated name, hence at least 5 bytes.
        // Finding the terminator inside the load-time part is what keeps the later strlen in
        // CopyName within bounds.
        if (r.IDOffset < t.from || r.IDOffset + 5 > t.to ||
            !std::memchr(t.base + r.IDOffset + 4, 0, static_cast<size_t>(t.to - r.IDOffset - 4)))
            return Problem(problem, size, "interface reference %d's name lies outside the load-time part", i);
    }
    return true;
}

// Walks the variable-length module records in order and notes their offsets for CheckTables. The
// list is complete only when this returns true; a failure leaves it partly filled.
bool CheckResident(const ModuleBank &h, const uint8_t *resident, Records &records, char *problem, int size) {
    const int64_t rs = h.residentsize;
    records.starts.clear();
    if (rs < 92 || rs % 4 != 0)
        return Problem(problem, size, "a resident part of %d bytes", h.residentsize);
    int64_t at = h.moduleoffset;
    if (at < 92 || at % 4 != 0)
        return Problem(problem, size, "the module records at %d overlap the header", h.moduleoffset);
    for (int i = 0; i < h.nummodules; ++i) {
        // The fixed 60 bytes must be in range before they are copied, because the record's full
        // length is worked out from the fields in them.
        if (at + 60 > rs)
            return Problem(problem, size, "module %d's record at %lld lies outside the resident part", i,
                           static_cast<long long>(at));
        Module m;
        std::memcpy(&m, resident + at, 60);
        const int64_t record = ModuleRecordSize(m);
        if (at + record > rs)
            return Problem(problem, size, "module %d's node offsets run past the resident part", i);
        records.starts.push_back(at);
        if (m.pcode % 4 != 0 || m.pcode < 92 || m.pcode >= rs)
            return Problem(problem, size, "module %d's code at %u lies outside the resident part", i,
                           m.pcode);
        // A template must have room for at least an instance and a destroy node. The sum is
        // widened to 64 bits so that a large offset plus its size cannot wrap to a small number.
        if (m.datasize < static_cast<int32_t>(sizeof(MODULEINSTANCE) + sizeof(DESTROYSTATE)) ||
            m.datasize % 4 || m.pdata % 4 != 0 || m.pdata < 92 || int64_t(m.pdata) + m.datasize > rs)
            return Problem(problem, size,
                           "module %d's instance template (%u, %d bytes) lies outside the resident part", i,
                           m.pdata, m.datasize);
        if (m.destroydataoffset < static_cast<int32_t>(sizeof(MODULEINSTANCE)) || m.destroydataoffset % 4 ||
            m.destroydataoffset + static_cast<int32_t>(sizeof(DESTROYSTATE)) > m.datasize)
            return Problem(problem, size, "module %d's destroy node at %d lies outside its instance", i,
                           m.destroydataoffset);
        if (m.maxinstances < 0)
            return Problem(problem, size, "module %d allows %d instances", i, m.maxinstances);
        for (int k = 0; k < m.numPlayers + m.numClassControllers; ++k) {
            const int32_t node = Word(resident + at + 60 + 4 * k);
            // The player nodes come first in the offset list, then the class controllers. With two
            // players and one controller, entries 0 and 1 need a whole PLAYERSTATE and entry 2
            // needs 12 bytes.
            const int32_t least = k < m.numPlayers ? static_cast<int32_t>(sizeof(PLAYERSTATE)) : 12;
            if (node < static_cast<int32_t>(sizeof(MODULEINSTANCE)) || node % 4 || node + least > m.datasize)
                return Problem(problem, size, "module %d's node %d at %d lies outside its instance", i, k,
                               node);
        }
        at += record;
    }
    // Overlap needs the end of the whole block, so the templates can be compared only after the
    // walk: the first module's template might cover the last module's record.
    records.end = at;
    // The templates are written at load (the player nodes): none may cover
    // the header or a record.
    for (size_t i = 0; i < records.starts.size(); ++i) {
        Module m;
        std::memcpy(&m, resident + records.starts[i], 60);
        if (records.Overlap(m.pdata, m.datasize))
            return Problem(problem, size, "module %zu's instance template at %u covers a module record", i,
                           m.pdata);
    }
    return true;
}

// Checks the order of the parts: resident, sample banks, load-time. A negative byte count means
// the image's length is not known, and then only the header's own figures are compared. The
// resident part's lower bound is left to the callers' other checks.
bool CheckHeader(const ModuleBank &h, int64_t bytes, char *problem, int size) {
    const int64_t total = h.totalsize;
    if (total < 92 || (bytes >= 0 && total > bytes))
        return Problem(problem, size, "a total size of %d for an image of %lld bytes", h.totalsize,
                       static_cast<long long>(bytes));
    if (h.residentsize > total || h.funcfixupoffset < h.residentsize || h.funcfixupoffset > total)
        return Problem(problem, size,
                       "the resident part (%d bytes) and the load-time part (from %d) do not fit",
                       h.residentsize, h.funcfixupoffset);
    const int32_t banks[2][2] = {{h.sfxbankoffset, h.sfxbanksizepadded},
                                 {h.midibankoffset, h.midibanksizepadded}};
    // An offset of 0 means there is no such bank. A bank is at least as long as the 2068-byte
    // BANKVER5 record, starts on a multiple of 64 and ends by the load-time part: with that part
    // at 20480, a bank of 16384 bytes at 4096 just fits.
    for (const auto &b : banks)
        if (b[0] != 0 && (b[0] < h.residentsize || b[1] < 2068 || int64_t(b[0]) + b[1] > h.funcfixupoffset ||
                          b[0] % 64 != 0))
            return Problem(problem, size, "an embedded sample bank at %d (%d bytes) lies outside its part",
                           b[0], b[1]);
    return true;
}

int gHandleCounter = 0;

// Gives the rest of the library its way into this code through function pointers. It runs at each
// resolve; storing the same pointers again changes nothing.
void Hooks() {
    sndgs.aemsrestore = SNDAEMSI_restore;
    sndgs.aemsstopmodulebanks = [](int all) { SNDAEMSI_stopmodulebanks(all); };
}

// Returns a sound-heap copy that the caller must release with SNDMEMI_free. Null stands for a null
// name, an empty name and a full heap alike, so callers cannot tell these apart.
char *CopyName(const char *name) {
    if (!name || !name[0])
        return nullptr;
    const size_t n = std::strlen(name);
    auto *copy = static_cast<char *>(SNDMEMI_allocz(static_cast<int>(n + 1)));
    if (copy)
        std::memcpy(copy, name, n + 1);
    return copy;
}

} // namespace

// Checks a complete image in memory without changing it, embedded sample banks included. Returns
// 0, or -7 with the first problem found; the buffer is emptied at the start, so it holds no old
// text after a success.
int SNDAEMSI_checkmodulebank(const ModuleBank *image, int bytes, char *problem, int problemSize) {
    if (problem && problemSize > 0)
        problem[0] = 0;
    if (!image || bytes < 92)
        return Problem(problem, problemSize, "the image of %d bytes is shorter than its header", bytes), -7;
    ModuleBank h;
    std::memcpy(&h, image, sizeof(h));
    const auto *base = reinterpret_cast<const uint8_t *>(image);
    Records records;
    // The order matters: CheckResident relies on the sizes CheckHeader accepted, and CheckTables
    // reads the records that CheckResident collected. The first failure skips the rest.
    if (!CheckHeader(h, bytes, problem, problemSize) ||
        !CheckResident(h, base, records, problem, problemSize) ||
        !CheckTables(h, base, Tables{base, h.funcfixupoffset, h.totalsize}, records, problem, problemSize))
        return -7;
    char bank[160];
    const int32_t parts[2][2] = {{h.sfxbankoffset, h.sfxbanksizepadded},
                                 {h.midibankoffset, h.midibanksizepadded}};
    for (const auto &p : parts)
        if (p[0] &&
            SNDBANKI_check(reinterpret_cast<const BANKVER5 *>(base + p[0]), p[1], bank, sizeof(bank)) < 0)
            return Problem(problem, problemSize, "its sample bank at %d: %s", p[0], bank), -7;
    return 0;
}

// Does the check for a file load, where the resident and load-time parts sit in separate buffers.
// The sample banks are not looked at, as they went through the sample-bank loader by themselves.
int SNDAEMSI_checkparts(const ModuleBank *resident, const uint8_t *loadtime, int loadtimebytes, char *problem,
                        int problemSize) {
    if (problem && problemSize > 0)
        problem[0] = 0;
    ModuleBank h;
    std::memcpy(&h, resident, sizeof(h));
    Records records;
    if (!CheckHeader(h, -1, problem, problemSize) ||
        !CheckResident(h, reinterpret_cast<const uint8_t *>(resident), records, problem, problemSize))
        return -7;
    if (loadtimebytes < h.totalsize - h.funcfixupoffset)
        return Problem(problem, problemSize, "the load-time part holds %d of its %d bytes", loadtimebytes,
                       h.totalsize - h.funcfixupoffset),
               -7;
    // Moves the base back so that image offsets index the load-time buffer directly: with
    // funcfixupoffset at 5000, offset 5000 lands on the buffer's first byte and 5004 on its fifth.
    const Tables t{loadtime - h.funcfixupoffset, h.funcfixupoffset, h.totalsize};
    return CheckTables(h, reinterpret_cast<const uint8_t *>(resident), t, records, problem, problemSize) ? 0
                                                                                                         : -7;
}

// Handles run from 1 to 0x7FFFFFFF and then start again at 1, so they never look like 0 or a
// negative result code.
int SNDAEMSI_createmodulebankhandle() {
    gHandleCounter = gHandleCounter >= 0x7FFFFFFF ? 1 : gHandleCounter + 1;
    return gHandleCounter;
}

// Turns a checked resident part into a live bank. It must run just once on a given copy, because
// the relocations and the code and template offsets are added to in place. The fix-ups pointer
// addresses the load-time part, which need not adjoin the bank.
void SNDAEMSI_resolvemodulebank(ModuleBank *bank, const uint8_t *fixups, const char *streamfile,
                                int streamoffset) {
    Hooks();
    // The bank goes on the list before it is patched, so the critical section covers the whole
    // resolve; otherwise a walk of the list could meet a half-patched bank. The file and memory
    // loaders already hold the section here, so it has to nest.
    SNDSYS_entercritical();
    const uint32_t at = bArenaOffset(bank);
    auto *b = reinterpret_cast<uint8_t *>(bank);
    const bool wasEmpty = sndaems.modulebank == 0;
    bank->ln.pprev = 0;
    bank->ln.pnext = sndaems.modulebank;
    if (sndaems.modulebank)
        reinterpret_cast<ModuleBank *>(At(sndaems.modulebank))->ln.pprev = at;
    sndaems.modulebank = at;
    const uint8_t *base = fixups - bank->funcfixupoffset;
    const int32_t nf = Word(base + bank->funcfixupoffset);
    for (int32_t i = 0; i < nf; ++i) {
        uint8_t *word = b + Word(base + bank->funcfixupoffset + 4 + 4 * i);
        const uint32_t fn = static_cast<uint32_t>(Word(word)) & 0xFFFF;
        // Builds a MIPS jump-and-link: the opcode in the top six bits and the target's word index
        // below. A trap address of 0x100000 gives 0x0C040000. The address must stay below
        // 0x10000000, or its bits would run into the opcode.
        const uint32_t jal = 0x0C000000u | (Host::Ee::TrapAddress(fn) >> 2);
        std::memcpy(word, &jal, 4);
    }
    const int32_t nr = Word(base + bank->staticdatafixupoffset);
    for (int32_t i = 0; i < nr; ++i) {
        uint8_t *word = b + Word(base + bank->staticdatafixupoffset + 4 + 4 * i);
        // Makes an image offset into an arena offset: a word holding 0x200 in a bank at 0x40000
        // becomes 0x40200.
        const uint32_t v = static_cast<uint32_t>(Word(word)) + at;
        std::memcpy(word, &v, 4);
    }
    // The identifiers live in the load-time part: each is copied into the
    // sound heap while it is bound (the handle keeps only the entry).
    const int32_t ni = Word(base + bank->interfaceOffset);
    for (int32_t i = 0; i < ni; ++i) {
        InterfaceReference r;
        std::memcpy(&r, base + bank->interfaceOffset + 4 + 12 * i, 12);
        const uint8_t *idp = base + r.IDOffset;
        char *name = CopyName(reinterpret_cast<const char *>(idp + 4));
        auto *id = static_cast<Ruri::InterfaceId *>(SNDMEMI_allocz(sizeof(Ruri::InterfaceId)));
        if (name && id) {
            id->pString.set(name);
            std::memcpy(&id->systemCrc, idp, 2);
            std::memcpy(&id->interfaceCrc, idp + 2, 2);
            void *handle = b + r.handleOffset;
            if (r.type == GLOBALVARIABLE)
                static_cast<Ruri::GlobalVariableHandle *>(handle)->SetFast(id);
            else if (r.type == CLASS)
                static_cast<Ruri::ClassHandle *>(handle)->SetFast(id);
            else
                static_cast<Ruri::FunctionHandle *>(handle)->SetFast(id);
        }
        SNDMEMI_free(id);
        SNDMEMI_free(name);
    }
    uint32_t mod = at + static_cast<uint32_t>(bank->moduleoffset);
    for (int i = 0; i < bank->nummodules; ++i) {
        auto *m = reinterpret_cast<Module *>(At(mod));
        m->constructorClient.pClientFunc = Ruri::ClientFunctionId(SNDAEMSI_CreateModuleInstance);
        m->constructorClient.pClientData.set(m);
        // Both become arena offsets here, before the player loop below uses pdata to find the
        // template.
        m->pcode += at;
        m->pdata += at;
        m->moduleInstance = 0;
        m->curinstances = 0;
        Ruri::Class::SubscribeConstructorFast(&m->classHandle, &m->constructorClient);
        const uint32_t *players = reinterpret_cast<const uint32_t *>(At(mod) + 60);
        // Writes the bank's arena offset into the first word of each player node in the template.
        // These writes are why CheckResident refuses a template that covers the header or a
        // record.
        for (int k = 0; k < m->numPlayers; ++k)
            std::memcpy(At(m->pdata + players[k]), &at, 4);
        mod += static_cast<uint32_t>(ModuleRecordSize(*m));
    }
    bank->streamfilepath.set(CopyName(streamfile));
    // The offset is kept only along with a path; without a stream file, or without room for its
    // name, it is 0.
    bank->streamfileoffset = bank->streamfilepath ? streamoffset : 0;
    // One timer client serves all the banks. It is linked in with the first bank and taken out
    // when the last one goes; pushing it again for a second bank would put the same node on the
    // list twice.
    if (wasEmpty) {
        sndaems.variabletimerclient.pClientFunc = SNDAEMSI_timerupdate;
        sndaems.variabletimerclient.pClientData = nullptr;
        SNDLINKI_push(&Snd::gVariableTimerList, &sndaems.variabletimerclient.ln);
    }
    SNDSYS_leavecritical();
}

// Adds an image that is already in memory and returns its handle, or -7 for a refused image, the
// sample-bank code, or -6 for no room. The relocate callback gets the size to keep and the full
// size, and answers with an arena address, which may be the image's own.
int SNDAEMS_addmodulebank(ModuleBank *image, char *streamfile, int streamoffset,
                          void *(*relocate)(void *image, int size, int totalsize)) {
    if (sndaems.logaddmodulebank)
        sndaems.logaddmodulebank();
    char problem[200];
    if (SNDAEMSI_checkmodulebank(image, image ? image->totalsize : 0, problem, sizeof(problem)) < 0) {
        SNDI_message("module bank refused: %s", problem);
        return -7;
    }
    image->modulebankhandle = SNDAEMSI_createmodulebankhandle();
    // -1 marks a missing sample bank; the clean-up here and the later removal skip negative
    // handles.
    image->sfxbhandle = image->midibhandle = -1;
    int kept[2] = {0, 0};
    int *handles[2] = {&image->sfxbhandle, &image->midibhandle};
    const int32_t offsets[2] = {image->sfxbankoffset, image->midibankoffset};
    const int32_t sizes[2] = {image->sfxbanksizepadded, image->midibanksizepadded};
    int results[2] = {0, 0};
    auto *base = reinterpret_cast<uint8_t *>(image);
    for (int k = 0; k < 2; ++k) {
        if (!offsets[k])
            continue;
        results[k] = SNDbankadd(handles[k], reinterpret_cast<BANKVER5 *>(base + offsets[k]));
        if (results[k] < 0) {
            // When the second bank fails, the first has already been added and must be taken out
            // again, or it would stay registered with no module bank owning it.
            for (int j = 0; j < k; ++j)
                if (*handles[j] >= 0)
                    SNDbankremove(*handles[j]);
            return results[k];
        }
        // A result of 7 means that only the sample bank's header has to be kept; otherwise its
        // whole padded size counts. A 4096-byte resident part, one header of 2100 bytes and one
        // whole bank of 8192 ask for 14388 bytes.
        kept[k] = results[k] == 7 ? SNDbankheadersize(*handles[k]) : sizes[k];
    }
    const int size = image->residentsize + kept[0] + kept[1];
    auto *copy = static_cast<uint8_t *>(relocate ? relocate(image, size, image->totalsize) : nullptr);
    // Links and relocated words are arena offsets, so memory outside the arena is of no use even
    // if it was allocated.
    if (!copy || !bArenaContains(copy)) {
        for (int k = 0; k < 2; ++k)
            if (*handles[k] >= 0)
                SNDbankremove(*handles[k]);
        return -6;
    }
    if (copy != base) {
        // The handles were written into the image's header above, so they travel with this copy.
        // The two areas must not overlap.
        std::memcpy(copy, base, static_cast<size_t>(image->residentsize));
        if (offsets[0])
            SNDbankheadercopy(copy + image->residentsize, image->sfxbhandle);
    }
    // Even with the image staying in place, the second header moves down once the first bank has
    // shrunk to its header. With 4096 resident bytes and a first header of 2100, it goes to offset
    // 6196.
    if (offsets[1] && (copy != base || results[0] == 7))
        SNDbankheadercopy(copy + image->residentsize + kept[0], image->midibhandle);
    auto *bank = reinterpret_cast<ModuleBank *>(copy);
    // The fix-ups are read from the original image, as the copy does not include the load-time
    // part. The image therefore has to stay intact until this returns.
    SNDAEMSI_resolvemodulebank(bank, base + image->funcfixupoffset, streamfile, streamoffset);
    return bank->modulebankhandle;
}

// Takes a bank out of use and returns 0, or -8 if no listed bank has the handle. The bank's own
// memory is not released here; it came from the caller's allocator.
int SNDAEMS_removemodulebank(int handle) {
    if (sndaems.logremovemodulebank)
        sndaems.logremovemodulebank();
    SNDSYS_entercritical();
    ModuleBank *bank = nullptr;
    for (uint32_t b = sndaems.modulebank; b;) {
        auto *candidate = reinterpret_cast<ModuleBank *>(At(b));
        if (candidate->modulebankhandle == handle) {
            bank = candidate;
            break;
        }
        b = candidate->ln.pnext;
    }
    if (!bank) {
        SNDSYS_leavecritical();
        return -8;
    }
    const uint32_t at = bArenaOffset(bank);
    uint32_t mod = at + static_cast<uint32_t>(bank->moduleoffset);
    for (int i = 0; i < bank->nummodules; ++i) {
        auto *m = reinterpret_cast<Module *>(At(mod));
        // Unsubscribing comes before the destroy loop so that constructing the class cannot add a
        // new instance while the old ones are being taken down.
        Ruri::Class::UnsubscribeConstructorFast(&m->classHandle, &m->constructorClient);
        // The loop takes the head each time, so it ends only because destroying an instance moves
        // moduleInstance on.
        while (m->moduleInstance)
            SNDAEMSI_destroyinstance(m, reinterpret_cast<MODULEINSTANCE *>(At(m->moduleInstance)));
        mod += static_cast<uint32_t>(ModuleRecordSize(*m));
    }
    SNDMEMI_free(bank->streamfilepath.get());
    bank->streamfilepath.set(nullptr);
    if (bank->sfxbhandle >= 0)
        SNDbankremove(bank->sfxbhandle);
    if (bank->midibhandle >= 0)
        SNDbankremove(bank->midibhandle);
    // A previous link of 0 means the bank is the head, so the list's start moves instead of a
    // neighbour's link.
    if (bank->ln.pprev)
        reinterpret_cast<ModuleBank *>(At(bank->ln.pprev))->ln.pnext = bank->ln.pnext;
    else
        sndaems.modulebank = bank->ln.pnext;
    if (bank->ln.pnext)
        reinterpret_cast<ModuleBank *>(At(bank->ln.pnext))->ln.pprev = bank->ln.pprev;
    bank->ln = LN{0, 0};
    if (!sndaems.modulebank)
        SNDLINKI_remove(&Snd::gVariableTimerList, &sndaems.variabletimerclient.ln);
    SNDSYS_leavecritical();
    return 0;
}

// Removes the head until the list is empty. Each pass looks the head up afresh, since the removal
// has just cleared its links.
void SNDAEMSI_restore() {
    while (sndaems.modulebank)
        SNDAEMS_removemodulebank(reinterpret_cast<ModuleBank *>(At(sndaems.modulebank))->modulebankhandle);
}

// Loading from a file, one stage per service call.

namespace {

// The state of the one file load that can be under way; the service finds everything it needs here
// between calls.
struct FileLoad {
    char *name = nullptr;
    char *streamname = nullptr;
    int fileoffset = 0, streamoffset = 0;
    // The caller's load buffer, used in turn for the header, the sample banks' loading and the
    // load-time part, so one use must end before the next begins.
    uint8_t *buffer = nullptr;
    int buffersize = 0;
    void *(*mallocfn)(int) = nullptr;
    int file = 0;
    // The file operation in progress, or 0 when there is none.
    int op = 0;
    // 0 waits for the open, 1 for the header, 2 for the resident part; 3 and 4 start and await the
    // first sample bank, 5 and 6 the second; 7 starts the load-time read, 8 checks and resolves, 9
    // waits for the close.
    int stage = 0;
    // 0 while loading, 1 after success, negative after a failure.
    int error = 0;
    ModuleBank header{};
    ModuleBank *resident = nullptr;
    int handle = 0, sfx = -1, midi = -1;
    int priority = 100;
};
FileLoad gLoad;

// Ends a load either way: 1 for success, a negative code for failure. Only a failure closes the
// file here, because the successful path has already queued its close and cleared the file number.
void EndLoad(int error) {
    SNDMEMI_free(gLoad.name);
    SNDMEMI_free(gLoad.streamname);
    gLoad.name = gLoad.streamname = nullptr;
    gLoad.error = error;
    iSNDserverremoveclient(SNDAEMSI_almbservice);
    sndaems.asyncloading = false;
    if (error < 0 && gLoad.file) {
        FILESYS_close(gLoad.file, gLoad.priority, nullptr);
        gLoad.file = 0;
    }
}

// Logs before calling EndLoad, which frees the name the message prints. Sample banks loaded so far
// are removed, as no module bank will come to own them.
void Refuse(const char *what) {
    SNDI_message("module bank \"%s\" refused: %s", gLoad.name ? gLoad.name : "", what);
    if (gLoad.sfx >= 0)
        SNDbankremove(gLoad.sfx);
    if (gLoad.midi >= 0)
        SNDbankremove(gLoad.midi);
    gLoad.sfx = gLoad.midi = -1;
    EndLoad(-7);
}

// 1 done, 0 pending, -1 failed; *result gets the operation's result.
int Collect(int *result) {
    const int status = FILESYS_opstatus(gLoad.op);
    if (status == FILESYS_STATUS_PENDING)
        return 0;
    *result = FILESYS_completeop(gLoad.op);
    gLoad.op = 0;
    return status == FILESYS_STATUS_DONE ? 1 : -1;
}

// Only starts the read; the next stage collects its byte count. The position counts from the start
// of the file, so callers add the bank's own file offset.
bool Read(int position, void *to, int bytes) {
    gLoad.op = FILESYS_read(gLoad.file, position, to, bytes, gLoad.priority, nullptr);
    return gLoad.op != 0;
}

} // namespace

// Runs on through the stages while their operations are finished and returns at the first pending
// one, to re-enter the same stage next time. A load with both sample banks passes through ten
// stages, 0 to 9, so the limit of 16 leaves room for a whole load in one call.
void SNDAEMSI_almbservice() {
    int result = 0;
    for (int guard = 0; guard < 16 && sndaems.asyncloading; ++guard) {
        switch (gLoad.stage) {
        case 0: {
            const int c = Collect(&result);
            if (c == 0)
                return;
            if (c < 0 || result <= 0) {
                SNDI_message("module bank \"%s\" did not open", gLoad.name);
                EndLoad(-19);
                return;
            }
            gLoad.file = result;
            if (!Read(gLoad.fileoffset, gLoad.buffer, 92))
                return EndLoad(-19);
            gLoad.stage = 1;
            break;
        }
        case 1: {
            const int c = Collect(&result);
            if (c == 0)
                return;
            if (c < 0 || result != 92)
                return Refuse("its header could not be read");
            std::memcpy(&gLoad.header, gLoad.buffer, 92);
            char problem[160];
            if (!CheckHeader(gLoad.header, -1, problem, sizeof(problem)) || gLoad.header.residentsize < 92)
                return Refuse(problem[0] ? problem : "a resident part shorter than its header");
            // Stage 7 reads the load-time part in one go, so the buffer must hold all of it: a
            // total of 24576 with the part starting at 20480 needs 4096 bytes. Testing now avoids
            // loading the sample banks in vain.
            if (gLoad.header.totalsize - gLoad.header.funcfixupoffset > gLoad.buffersize)
                return Refuse("its load-time part does not fit the load buffer");
            void *m = gLoad.mallocfn ? gLoad.mallocfn(gLoad.header.residentsize) : nullptr;
            if (!m || !bArenaContains(m)) {
                SNDI_message("module bank \"%s\": no memory for its resident part", gLoad.name);
                return EndLoad(-6);
            }
            gLoad.resident = static_cast<ModuleBank *>(m);
            if (!Read(gLoad.fileoffset, m, gLoad.header.residentsize))
                return Refuse("its resident part could not be read");
            gLoad.stage = 2;
            break;
        }
        case 2: {
            const int c = Collect(&result);
            if (c == 0)
                return;
            if (c < 0 || result != gLoad.header.residentsize)
                return Refuse("its resident part could not be read");
            gLoad.stage = 3;
            break;
        }
        case 3:
        case 5: {
            // Both sample banks share this code. A missing one skips its waiting stage too: 3 goes
            // to 5, and 5 goes to 7.
            const bool sfx = gLoad.stage == 3;
            const int32_t offset = sfx ? gLoad.header.sfxbankoffset : gLoad.header.midibankoffset;
            if (offset == 0) {
                gLoad.stage = sfx ? 5 : 7;
                break;
            }
            const int h = SNDBANK_asyncload(gLoad.name, gLoad.fileoffset + offset, gLoad.buffer,
                                            gLoad.buffersize, gLoad.mallocfn);
            if (h < 0)
                return Refuse("its sample bank could not be loaded");
            (sfx ? gLoad.sfx : gLoad.midi) = h;
            gLoad.stage = sfx ? 4 : 6;
            break;
        }
        case 4:
        case 6: {
            const int done = SNDBANK_asyncdone();
            if (done == 0)
                return;
            // A failed sample-bank load ends the module bank's load.
            if (done < 0) {
                (gLoad.stage == 4 ? gLoad.sfx : gLoad.midi) = -1;
                // The failed bank's handle was set to -1 just above, so Refuse removes only a
                // sample bank that did load.
                return Refuse("its sample bank did not load");
            }
            gLoad.stage = gLoad.stage == 4 ? 5 : 7;
            break;
        }
        case 7:
            if (!Read(gLoad.fileoffset + gLoad.header.funcfixupoffset, gLoad.buffer,
                      gLoad.header.totalsize - gLoad.header.funcfixupoffset))
                return Refuse("its load-time part could not be read");
            gLoad.stage = 8;
            break;
        case 8: {
            const int c = Collect(&result);
            if (c == 0)
                return;
            const int want = gLoad.header.totalsize - gLoad.header.funcfixupoffset;
            char problem[200];
            if (c < 0 || result != want)
                return Refuse("its load-time part could not be read");
            // Both parts are in memory for the first time here, and nothing has been patched yet,
            // so a refusal leaves no bank on the list.
            if (SNDAEMSI_checkparts(gLoad.resident, gLoad.buffer, want, problem, sizeof(problem)) < 0)
                return Refuse(problem);
            // The close is queued and its number kept for stage 9. Clearing the file number keeps
            // EndLoad from closing the file a second time.
            gLoad.op = FILESYS_close(gLoad.file, gLoad.priority, nullptr);
            gLoad.file = 0;
            SNDSYS_entercritical();
            // The resident part came straight from the file, so its handle fields are filled in
            // before the bank is linked and can be looked up or removed by them.
            gLoad.resident->modulebankhandle = gLoad.handle;
            gLoad.resident->sfxbhandle = gLoad.sfx;
            gLoad.resident->midibhandle = gLoad.midi;
            SNDAEMSI_resolvemodulebank(gLoad.resident, gLoad.buffer, gLoad.streamname, gLoad.streamoffset);
            SNDSYS_leavecritical();
            gLoad.stage = 9;
            break;
        }
        case 9: {
            // The close's outcome is ignored: the bank is already resolved, so the load counts as
            // done either way.
            if (gLoad.op && Collect(&result) == 0)
                return;
            EndLoad(1);
            return;
        }
        default:
            return EndLoad(-19);
        }
    }
}

// Starts a load and returns the handle the bank will have, before the bank is on the list;
// SNDAEMS_asyncloadmodulebankdone tells when it is. A failure noticed during this call comes back
// as a negative code instead.
int SNDAEMS_asyncloadmodulebank(char *filename, int fileoffset, char *streamfile, int streamoffset,
                                void *loadbuf, int loadbufsize, void *(*mallocfn)(int)) {
    if (sndaems.asyncloading)
        EndLoad(-19);
    gLoad = FileLoad();
    gLoad.buffer = static_cast<uint8_t *>(loadbuf);
    gLoad.buffersize = loadbufsize;
    gLoad.mallocfn = mallocfn;
    gLoad.fileoffset = fileoffset;
    gLoad.streamoffset = streamoffset;
    sndaems.asyncloading = true;
    gLoad.error = 0;
    gLoad.name = CopyName(filename);
    gLoad.streamname = CopyName(streamfile);
    gLoad.priority = SNDAEMSalmbcurrentpriority;
    gLoad.handle = SNDAEMSI_createmodulebankhandle();
    // The header is read into the load buffer first, so 92 bytes is the least that can work.
    if (!gLoad.name || !loadbuf || loadbufsize < 92) {
        EndLoad(-19);
        return gLoad.error;
    }
    gLoad.op = FILESYS_open(gLoad.name, 1, gLoad.priority, nullptr);
    if (!gLoad.op) {
        EndLoad(-19);
        return gLoad.error;
    }
    // The client is added before the first direct call, since that call may already end the load
    // and remove it. The other way round, a finished load would leave its client behind.
    iSNDserveraddclient(SNDAEMSI_almbservice);
    SNDAEMSI_almbservice();
    return sndaems.asyncloading || gLoad.error == 1 ? gLoad.handle : gLoad.error;
}

int SNDAEMS_asyncloadmodulebankdone() {
    if (sndaems.asyncloading)
        return 0;
    return gLoad.error == 1 ? 1 : gLoad.error;
}

// Setting a bank up from memory, one step per service call.

namespace {

// The state of the one set-up from memory. The source image is read until the end, for its sample
// banks and its load-time part, so the caller must keep it until the set-up is done.
struct MemLoad {
    ModuleBank *source = nullptr;
    ModuleBank *copy = nullptr;
    char *streamname = nullptr;
    int streamoffset = 0;
    void *(*mallocfn)(int) = nullptr;
    int handles[2] = {-1, -1};
    int state[2] = {0, 0}; // 0 not started, 1 loading, 2 loaded
    bool done = true;
    int error = 0; // negative when the set-up ended without the bank
};
MemLoad gMem;

void EndMem() {
    SNDMEMI_free(gMem.streamname);
    gMem.streamname = nullptr;
    iSNDserverremoveclient(SNDAEMSI_almbmservice);
    sndaems.asyncloading = false;
    gMem.done = true;
}

} // namespace

// Takes the two sample banks in turn through the states 0, 1 and 2, returning while one is still
// loading; the next call picks up at the same bank. With both at 2 the module bank is resolved, so
// its sample-bank handles are known by then.
void SNDAEMSI_almbmservice() {
    const int32_t offsets[2] = {gMem.source->sfxbankoffset, gMem.source->midibankoffset};
    for (int k = 0; k < 2; ++k) {
        if (gMem.state[k] == 0) {
            if (!offsets[k]) {
                gMem.state[k] = 2;
                continue;
            }
            auto *bank = reinterpret_cast<BANKVER5 *>(reinterpret_cast<uint8_t *>(gMem.source) + offsets[k]);
            if (SNDBANK_asyncloadmem(&gMem.handles[k], bank) < 0) {
                // A bank that cannot be set up ends the module bank's set-up.
                SNDI_message("module bank %d: its sample bank at %d was refused", gMem.copy->modulebankhandle,
                             offsets[k]);
                // The refused bank itself was never set up, so only those before it are removed.
                for (int j = 0; j < k; ++j)
                    if (gMem.handles[j] >= 0)
                        SNDbankremove(gMem.handles[j]);
                gMem.handles[0] = gMem.handles[1] = -1;
                gMem.error = -7;
                EndMem();
                return;
            }
            gMem.state[k] = 1;
        }
        if (gMem.state[k] == 1) {
            if (!SNDBANK_asyncloadmemdone())
                return;
            // The header moves into memory of the caller's: the image it
            // was read from goes once the bank is set up, so a header with
            // no room ends the set-up without the bank.
            const int size = SNDbankheadersize(gMem.handles[k]);
            void *header = size > 0 ? gMem.mallocfn(size) : nullptr;
            if (size > 0 && !header) {
                SNDI_message("module bank %d: no room for its sample bank's header (%d bytes)",
                             gMem.copy->modulebankhandle, size);
                // Unlike after a refusal, bank k has finished loading here, so the loop includes
                // it.
                for (int j = 0; j <= k; ++j)
                    if (gMem.handles[j] >= 0)
                        SNDbankremove(gMem.handles[j]);
                gMem.handles[0] = gMem.handles[1] = -1;
                gMem.error = -6;
                EndMem();
                return;
            }
            if (header)
                SNDbankheadercopy(header, gMem.handles[k]);
            gMem.state[k] = 2;
        }
    }
    iSNDserverremoveclient(SNDAEMSI_almbmservice);
    SNDSYS_entercritical();
    // The copied header carries whatever handle values the image held, so both are overwritten,
    // with -1 where there is no sample bank, before the bank is linked.
    gMem.copy->sfxbhandle = gMem.handles[0];
    gMem.copy->midibhandle = gMem.handles[1];
    SNDAEMSI_resolvemodulebank(gMem.copy,
                               reinterpret_cast<const uint8_t *>(gMem.source) + gMem.source->funcfixupoffset,
                               gMem.streamname, gMem.streamoffset);
    SNDSYS_leavecritical();
    EndMem();
}

// Checks the image, copies its resident part into memory from mallocfn and leaves the sample banks
// to the service. The same mallocfn is called again later for each sample bank's header.
int SNDAEMS_asyncloadmodulebankmem(ModuleBank *image, char *streamfile, int streamoffset,
                                   void *(*mallocfn)(int)) {
    char problem[200];
    if (SNDAEMSI_checkmodulebank(image, image ? image->totalsize : 0, problem, sizeof(problem)) < 0) {
        SNDI_message("module bank refused: %s", problem);
        return -7;
    }
    void *copy = mallocfn ? mallocfn(image->residentsize) : nullptr;
    if (!copy || !bArenaContains(copy))
        return -6;
    if (!gMem.done)
        EndMem();
    // The state is replaced only after the image and the memory have passed, so a call refused
    // with -7 or -6 leaves an earlier set-up running undisturbed.
    gMem = MemLoad();
    gMem.done = false;
    sndaems.asyncloading = true;
    gMem.source = image;
    gMem.copy = static_cast<ModuleBank *>(copy);
    std::memcpy(copy, image, static_cast<size_t>(image->residentsize));
    gMem.streamname = CopyName(streamfile);
    gMem.streamoffset = streamoffset;
    gMem.mallocfn = mallocfn;
    gMem.copy->modulebankhandle = SNDAEMSI_createmodulebankhandle();
    const int handle = gMem.copy->modulebankhandle;
    iSNDserveraddclient(SNDAEMSI_almbmservice);
    SNDAEMSI_almbmservice();
    // The handle is returned even if the service call above has already ended the set-up with an
    // error, so the caller learns the outcome from SNDAEMS_asyncloadmodulebankmemdone.
    return handle;
}

// Returns 0 while steps remain, then 1 or the negative code that ended the set-up. As done starts
// out true, it also answers 1 before any set-up has begun.
int SNDAEMS_asyncloadmodulebankmemdone() {
    if (!gMem.done)
        return 0;
    return gMem.error < 0 ? gMem.error : 1;
}
