// The project image: the check made before an image is bound, and the
// lookups of its records through the offset tables.

#include "path/source/library/cmn/pathi.hpp"

#include <cstdarg>
#include <cstdio>

using namespace Path;

namespace {

// Gives -1 in every case, so a failed check can fill the buffer and leave in one return statement.
// A null buffer or a size of 0 or less drops the text but keeps the -1; a longer message is cut to
// fit and still terminated.
int Refuse(char *problem, int problemSize, const char *format, ...) {
    if (problem && problemSize > 0) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(problem, static_cast<size_t>(problemSize), format, args);
        va_end(args);
    }
    return -1;
}

uint32_t Header(const uint8_t *m, MapField f) {
    return MapGetBits(m, f);
}

} // namespace

// Stops at the first problem, and the order matters: each step reads through offsets and counts
// that the steps before it have bounded. The lookups below repeat the same address sums without
// these tests, so a change to either side must be made in both.
int PATHI_checkmapfile(const void *image, uint32_t bytes, char *problem, int problemSize) {
    const auto *m = static_cast<const uint8_t *>(image);
    if (!m)
        return Refuse(problem, problemSize, "there is no image");
    // Has to come before any field is read, since the tag, version and length all lie in the
    // header.
    if (bytes < static_cast<uint32_t>(kSize_ROUTEWEAVEHEADER))
        return Refuse(problem, problemSize, "its %u bytes cannot hold the %d-byte header", bytes,
                      kSize_ROUTEWEAVEHEADER);
    if (std::memcmp(m, kMapTag, 4) != 0)
        return Refuse(problem, problemSize, "it does not start with \"%s\"", kMapTag);
    // Reads bytes 4 and 5 as one number, so 0x305 asks for 5 in kHeader_majorRev and 3 in
    // kHeader_minorRev.
    if (MapU16(m + 4) != kMapVersion)
        return Refuse(problem, problemSize, "its version is 0x%X, not 0x%X", MapU16(m + 4), kMapVersion);
    if (Header(m, kHeader_projectID) >= PATH_MAXPROJECTS)
        return Refuse(problem, problemSize, "its project id %u is not 0 to 3", Header(m, kHeader_projectID));
    // From here on the image's own length is the limit, not `bytes`. A buffer longer than the
    // image passes, but no record may reach into the extra bytes.
    const uint64_t len = Header(m, kHeader_mapfilelen);
    if (len < static_cast<uint64_t>(kSize_ROUTEWEAVEHEADER) || len > bytes)
        return Refuse(problem, problemSize, "it gives its length as %llu bytes, and %u are there",
                      static_cast<unsigned long long>(len), bytes);
    // Tests the start first so that len - at cannot wrap below zero. With len 100, 4 bytes at 96
    // fit and 5 do not; 0 bytes at 100 also fit.
    auto within = [len](uint64_t at, uint64_t size) { return at <= len && size <= len - at; };

    // The named values are the one table the engine writes: no other record
    // it reads may share their bytes, or a value set would change what was
    // checked here.
    const uint32_t numnamed = Header(m, kHeader_numnamedvars);
    const uint64_t named = Header(m, kHeader_namedvars);
    // Summed in 64 bits: an offset near the top of 32 bits plus up to 255 * 20 bytes would
    // otherwise wrap round and look small.
    const uint64_t namedEnd = named + static_cast<uint64_t>(kSize_PATHNAMEDVAR) * numnamed;
    if (numnamed && !within(named, namedEnd - named))
        return Refuse(problem, problemSize, "its %u named values lie outside it", numnamed);
    // Both ranges exclude their end, so neighbours may touch. Two named values at 72 fill 72 to
    // 111: a record at 112 passes, one of 16 bytes at 100 does not. An empty range on either side
    // shares nothing.
    auto apart = [&](uint64_t at, uint64_t size) {
        return numnamed == 0 || size == 0 || at + size <= named || at >= namedEnd;
    };
    if (!apart(0, kSize_ROUTEWEAVEHEADER))
        return Refuse(problem, problemSize, "its named values share the header's bytes");

    const uint64_t samples = Header(m, kHeader_sampleoffsets);
    if (samples > len)
        return Refuse(problem, problemSize, "its sample table starts at %llu, past its end",
                      static_cast<unsigned long long>(samples));
    // The sample table runs to the image's end, so this forces the named values to end at or
    // before its start.
    if (!apart(samples, len - samples))
        return Refuse(problem, problemSize, "its named values share the sample table's bytes");
    // No count is stored; it follows from the bytes left. With len 1000 and the table at 900 that
    // makes 12 samples, and the odd 4 bytes are ignored.
    const uint64_t numsamples = (len - samples) / kSize_ROUTEWEAVESAMPLE;

    const uint32_t numnodes = Header(m, kHeader_numnodes);
    const uint64_t nodeoffsets = Header(m, kHeader_nodeoffsets);
    if (numnodes && !within(nodeoffsets, 2ull * numnodes))
        return Refuse(problem, problemSize, "its table of %u nodes lies outside it", numnodes);
    if (!apart(nodeoffsets, 2ull * numnodes))
        return Refuse(problem, problemSize, "its named values share the node table's bytes");
    const uint64_t routers = Header(m, kHeader_noderouters);
    for (uint32_t n = 0; n < numnodes; ++n) {
        // Table entries count 4-byte units from the image's start, so an entry of 30 means byte
        // 120.
        const uint64_t at = 4ull * MapU16(m + nodeoffsets + 2 * n);
        // The fixed 16 bytes must fit before the branch count can be read from them; only then can
        // the full size be tested. Events and tracks below follow the same two steps.
        if (!within(at, kSize_ROUTEWEAVENODE))
            return Refuse(problem, problemSize, "node %u lies outside it", n);
        const uint8_t *node = m + at;
        const uint32_t branches = MapGetBits(node, kNode_numbranches);
        if (!within(at, kSize_ROUTEWEAVENODE + 4ull * branches))
            return Refuse(problem, problemSize, "the %u branches of node %u run past its end", branches, n);
        if (!apart(at, kSize_ROUTEWEAVENODE + 4ull * branches))
            return Refuse(problem, problemSize, "its named values share the bytes of node %u", n);
        const int index = MapGet(node, kNode_index);
        // Sample numbers in nodes start at 1, so an index equal to numsamples is the last valid
        // one. Zero and negative indexes name no sample and pass.
        if (index >= 1 && static_cast<uint64_t>(index) > numsamples)
            return Refuse(problem, problemSize, "node %u plays sample %d of %llu", n, index,
                          static_cast<unsigned long long>(numsamples));
        const uint32_t router = MapGetBits(node, kNode_routerID);
        // Router 0 means the node has none, so there is no table word to look at.
        if (router == 0)
            continue;
        // Router r takes its start from word r - 1 and its end from word r, so the table must hold
        // r + 1 words. Router 3 reads bytes 8 to 15 of the table, and just those 8 are then kept
        // apart from the named values.
        if (!within(routers, 4ull * (router + 1)))
            return Refuse(problem, problemSize, "router %u of node %u lies outside it", router, n);
        if (!apart(routers + 4ull * (router - 1), 8))
            return Refuse(problem, problemSize, "its named values share the bytes of router %u", router);
        const int32_t first = static_cast<int32_t>(MapU32(m + routers + 4 * (router - 1)));
        const int32_t end = static_cast<int32_t>(MapU32(m + routers + 4 * router));
        // The bounds are 4-byte units from the image's start, not from the router table: 50 and 53
        // give bytes 200 to 211. Equal or reversed bounds mean no entries and pass. Testing for a
        // negative start first also keeps end - first from overflowing.
        if (first < end && (first < 0 || !within(4ull * static_cast<uint32_t>(first),
                                                 4ull * static_cast<uint32_t>(end - first))))
            return Refuse(problem, problemSize, "the entries of router %u lie outside it", router);
        if (first < end &&
            !apart(4ull * static_cast<uint32_t>(first), 4ull * static_cast<uint32_t>(end - first)))
            return Refuse(problem, problemSize, "its named values share the entries of router %u", router);
    }

    const uint32_t numevents = Header(m, kHeader_numevents);
    const uint64_t eventoffsets = Header(m, kHeader_eventoffsets);
    if (numevents && !within(eventoffsets, 2ull * numevents))
        return Refuse(problem, problemSize, "its table of %u events lies outside it", numevents);
    if (!apart(eventoffsets, 2ull * numevents))
        return Refuse(problem, problemSize, "its named values share the event table's bytes");
    for (uint32_t e = 0; e < numevents; ++e) {
        const uint64_t at = 4ull * MapU16(m + eventoffsets + 2 * e);
        if (!within(at, kSize_PATHEVENT))
            return Refuse(problem, problemSize, "event %u lies outside it", e);
        const uint32_t actions = MapGetBits(m + at, kEvent_numactions);
        // With the 8-bit action count the largest event is 20 + 12 * 255 = 3080 bytes, which
        // equals kMaxEventSize.
        if (!within(at, kSize_PATHEVENT + static_cast<uint64_t>(kSize_PATHACTION) * actions))
            return Refuse(problem, problemSize, "the %u actions of event %u run past its end", actions, e);
        if (!apart(at, kSize_PATHEVENT + static_cast<uint64_t>(kSize_PATHACTION) * actions))
            return Refuse(problem, problemSize, "its named values share the bytes of event %u", e);
    }

    const uint32_t numtracks = Header(m, kHeader_numtracks);
    const uint64_t trackoffsets = Header(m, kHeader_trackoffsets);
    if (numtracks && !within(trackoffsets, 4ull * numtracks))
        return Refuse(problem, problemSize, "its table of %u tracks lies outside it", numtracks);
    if (!apart(trackoffsets, 4ull * numtracks))
        return Refuse(problem, problemSize, "its named values share the track table's bytes");
    for (uint32_t t = 0; t < numtracks; ++t) {
        // Track entries are 32 bits wide, unlike the 16-bit ones of nodes and events, so the
        // multiplication by 4 needs 64 bits.
        const uint64_t at = 4ull * MapU32(m + trackoffsets + 4 * t);
        if (!within(at, kSize_PATHTRACKINFO))
            return Refuse(problem, problemSize, "the info of track %u lies outside it", t);
        const uint32_t subbanks = MapGetBits(m + at, kTrackInfo_numsubbanks);
        if (!within(at, kSize_PATHTRACKINFO + static_cast<uint64_t>(kSize_PATHSUBBANKINFO) * subbanks))
            return Refuse(problem, problemSize, "the %u sub-banks of track %u run past its end", subbanks, t);
        if (!apart(at, kSize_PATHTRACKINFO + static_cast<uint64_t>(kSize_PATHSUBBANKINFO) * subbanks))
            return Refuse(problem, problemSize, "its named values share the bytes of track %u", t);
        // A start equal to numsamples is accepted: it points just past the last sample.
        if (MapGetBits(m + at, kTrackInfo_startingsample) > numsamples)
            return Refuse(problem, problemSize, "track %u starts at sample %u of %llu", t,
                          MapGetBits(m + at, kTrackInfo_startingsample),
                          static_cast<unsigned long long>(numsamples));
    }
    return 0;
}

// Lookups in the current project.

int PATHI_numnodes() {
    return rwstate ? MapGetBits(rwstate->pmap, kHeader_numnodes) : 0;
}

// Gives a pointer into the bound image, not a copy. With no current project the count is 0, so the
// range test returns before rwstate is used; PATHI_getevent relies on the same order.
const ROUTEWEAVENODE *PATHI_getnode(int node) {
    if (node < 0 || node >= PATHI_numnodes())
        return nullptr;
    return reinterpret_cast<const ROUTEWEAVENODE *>(rwstate->pmap +
                                                    4 * MapU16(rwstate->pnodeoffsets + 2 * node));
}

int PATHI_numevents() {
    return rwstate ? MapGetBits(rwstate->pmap, kHeader_numevents) : 0;
}

const PATHEVENT *PATHI_getevent(int index) {
    if (index < 0 || index >= PATHI_numevents())
        return nullptr;
    return reinterpret_cast<const PATHEVENT *>(rwstate->pmap +
                                               4 * MapU16(rwstate->peventoffsets + 2 * index));
}

// Has no count helper to hide a missing project, so it tests rwstate itself before reading the
// header.
const PATHTRACKINFO *PATHI_gettrackinfo(int track) {
    if (!rwstate || track < 0 || track >= static_cast<int>(MapGetBits(rwstate->pmap, kHeader_numtracks)))
        return nullptr;
    return reinterpret_cast<const PATHTRACKINFO *>(rwstate->pmap +
                                                   4ull * MapU32(rwstate->ptrackoffsets + 4 * track));
}

// Takes the project as an argument, so it also works for one that is not current. The subtraction
// cannot wrap for a checked image, because a sample table starting past the length was refused.
int PATHI_numsamples(const ROUTEWEAVERSTATE *s) {
    if (!s)
        return 0;
    const uint32_t len = MapGetBits(s->pmap, kHeader_mapfilelen);
    const uint32_t at = MapGetBits(s->pmap, kHeader_sampleoffsets);
    return static_cast<int>((len - at) / kSize_ROUTEWEAVESAMPLE);
}

const ROUTEWEAVESAMPLE *PATHI_getsample(int index) {
    if (index < 0 || index >= PATHI_numsamples(rwstate))
        return nullptr;
    return rwstate->psampleoffsets + index;
}

// A playable node (index 1 or more) plays sample index - 1.
uint32_t PATHI_sampleoffset(int node) {
    // An index of 0 becomes sample -1, for which PATHI_getsample gives null, so the result is 0. A
    // real offset of 0 looks the same to the caller.
    const ROUTEWEAVENODE *n = PATHI_getnode(node);
    const ROUTEWEAVESAMPLE *s = n ? PATHI_getsample(n->Get(kNode_index) - 1) : nullptr;
    return n && n->Get(kNode_index) >= 1 && s ? static_cast<uint32_t>(s->Get(kSample_offset)) : 0;
}

uint32_t PATHI_sampleduration(int node) {
    const ROUTEWEAVENODE *n = PATHI_getnode(node);
    // An index of 5 picks sample 4, whose record starts 32 bytes into the table and whose duration
    // is at byte 36.
    const ROUTEWEAVESAMPLE *s = n ? PATHI_getsample(n->Get(kNode_index) - 1) : nullptr;
    return n && n->Get(kNode_index) >= 1 && s ? static_cast<uint32_t>(s->Get(kSample_duration)) : 0;
}
