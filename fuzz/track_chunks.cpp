// Arbitrary bytes as a region's track chunks through their registered
// loaders: the section table with its disc bundles, stream sizes and
// barriers, path zones and barriers, position markers, track boxes, the
// visible sections and their overlays.
// Every lookup is then driven over what loaded; nothing may be read
// outside the input, and after unloading no table may remain.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/TrackInfo.hpp"
#include "World/TrackPath.hpp"
#include "World/TrackStreamer.hpp"
#include "World/VisibleSection.hpp"
#include "World/WorldScenery.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "fuzz/support/KeptInputs.hpp"
#include "tools/lib/TrackGen.hpp"
#include "tools/lib/TrackWriter.hpp"

namespace {

// An input is copied into one heap block and walked as chunks, and the track chunks among them go
// to their registered loaders. Drive then follows the tables and lists this leaves in the global
// managers, checking that records end inside the block, and the unloaders run last. The records
// are used in place, so the block has to stay allocated until unloading is over. The managers
// outlive a single input, which is why the closing checks want them empty again. TwFuzzSeeds
// supplies well-formed inputs to start from.
#define Check(ok) TwFuzzCheckAt((ok), "track_chunks", __LINE__)

// Volatile, so a value read only to be stored here is still read, and a memory checker sees a read
// that leaves the block.
volatile float gSink;

// The list's members in order, taken before anything looks a position up:
// a lookup moves the boundary it finds to the front, so a walk of the list
// itself with lookups in it may visit two boundaries in turn for ever.
// Each record takes at least 48 of the input's bytes, so a longer list has
// a loop in it.
std::vector<VisibleSectionBoundary *> Members(const bTList32<VisibleSectionBoundary> &list, int size) {
    std::vector<VisibleSectionBoundary *> out;
    for (VisibleSectionBoundary *b : list) {
        // Tested before the push, so a looping list stops the run instead of growing the vector
        // without end. With 480 bytes of input, out.size() may be at most 10 here.
        Check(static_cast<int>(out.size()) <= size / 48);
        out.push_back(b);
    }
    return out;
}

// Needs the loaders to have run and the block to be still in place. The lookups come first, the
// memory pass second, and CloseRegion last, after which the pool must be entirely free.
void Drive(const char *block, int size) {
    const char *end = block + size;
    TrackStreamer &t = TheTrackStreamer;
    for (int i = 0; i < t.NumTrackStreamingSections; ++i) {
        const TrackStreamingSection &s = t.pTrackStreamingSections[i];
        // The address one past the record is compared, so the whole record has to fit and not just
        // its first byte. The other end checks in this function work the same way.
        Check(reinterpret_cast<const char *>(&s + 1) <= end);
        Check(s.FileOffset >= 0 && s.CompressedSize >= 0 && s.CompressedSize <= s.Size);
        // Only asks that some section answers to the number. With duplicate numbers in the table
        // it need not be this one.
        Check(t.FindSection(s.SectionNumber) != nullptr);
        gSink = static_cast<float>(t.GetCombinedSectionNumber(s.SectionNumber));
    }
    // Bundles vary in length, so the walk steps by each one's own image size instead of indexing,
    // and pLastDiscBundleSection is an exclusive end.
    for (DiscBundleSection *b = t.pDiscBundleSections; b && b < t.pLastDiscBundleSection;
         b = b->GetMemoryImageNext()) {
        Check(reinterpret_cast<const char *>(b) + b->GetMemoryImageSize() <= end);
        // A member without a section is passed over, so the two checks below apply only where
        // there is a section whose size can be compared.
        for (int m = 0; m < b->NumMembers; ++m)
            if (TrackStreamingSection *s = b->Members[m].pSection.get()) {
                Check(b->NumMembers <= DiscBundleSection::kMaxMembers);
                // Member offsets count in units of 128 bytes. The seed's second member has offset
                // 8, so it starts at 1024, and its 1024 bytes end exactly at the bundle's 2048,
                // which is still allowed.
                Check(b->Members[m].FileOffset * 128 + static_cast<int64_t>(s->Size) <= b->FileSize);
            }
    }
    for (int i = 0; i < t.NumBarriers; ++i)
        gSink = t.pBarriers[i].Points[1].y;
    // Opens the region that CloseRegion ends at the bottom of this function; the streaming calls
    // have to stay between the two.
    TheTrackStreamer.InitRegion("TRACKS\\STREAMFUZZ.BUN", false);
    TrackPathManager &m = TheTrackPathManager;
    for (int type = 0; type < NUM_TRACK_PATH_ZONES; ++type) {
        // Each search resumes from the zone found last, and the count stops the outer walk after
        // 4096 zones.
        int n = 0;
        for (TrackPathZone *z = m.FindZone(nullptr, static_cast<eTrackPathZoneType>(type), nullptr);
             z && n < 4096; z = m.FindZone(nullptr, static_cast<eTrackPathZoneType>(type), z), ++n) {
            Check(reinterpret_cast<const char *>(z) + z->MemoryImageSize <= end);
            bVector2 centre((z->BBoxMin.x + z->BBoxMax.x) * 0.5f, (z->BBoxMin.y + z->BBoxMax.y) * 0.5f);
            // The middle of a bounding box can lie outside a concave outline, so the zone is not
            // required to find itself; only the type of whatever is found is checked.
            for (TrackPathZone *hit = m.FindZone(&centre, static_cast<eTrackPathZoneType>(type), nullptr);
                 hit; hit = m.FindZone(&centre, static_cast<eTrackPathZoneType>(type), hit))
                Check(hit->Type == type);
        }
    }
    m.ResetZoneVisitInfos();
    // The seed's path barrier carries the hash of this name as its group, so the crossing test
    // below has an enabled barrier to meet.
    m.EnableBarriers("FUZZ");
    gSink = m.CrossesBarrier(bVector2(-1000, -1000), bVector2(1000, 1000)) ? 1.0f : 0.0f;
    m.DisableAllBarriers();
    for (TrackPositionMarker *p : TrackPositionMarkerList) {
        Check(reinterpret_cast<const char *>(p + 1) <= end);
        gSink = p->Position.x;
    }
    gSink = static_cast<float>(GetNumTrackPositionMarkers(0, bStringHash("Start")));
    GetTrackPositionMarker("Start", 1);
    for (int i = 0; i < GetNumTrackOBBs(); ++i) {
        const TrackOBB *box = GetTrackOBB(i);
        Check(reinterpret_cast<const char *>(box + 1) <= end);
        gSink = box->Dims.x;
    }
    VisibleSectionManager &v = TheVisibleSectionManager;
    // Kept in a vector because it serves twice: here, while FindBoundary reorders the list, and
    // again for the memory pass.
    const std::vector<VisibleSectionBoundary *> drivable = Members(v.DrivableBoundaryList, size);
    for (VisibleSectionBoundary *b : drivable) {
        Check(reinterpret_cast<const char *>(b) + b->GetMemoryImageSize() <= end);
        Check(b->NumPoints <= VisibleSectionBoundary::kMaxPoints);
        const bVector2 centre = b->Centre;
        // Both lookups may come back empty without breaking a rule, since a stored centre is
        // arbitrary input and need not lie inside its boundary.
        gSink = v.FindBoundary(&centre) ? 1.0f : 0.0f;
        const bVector3 above(centre.x, centre.y, 100.0f);
        gSink = v.FindDrivableSection(&above) ? 1.0f : 0.0f;
    }
    for (VisibleSectionBoundary *b : Members(v.NonDrivableBoundaryList, size))
        Check(reinterpret_cast<const char *>(b) + b->GetMemoryImageSize() <= end);
    for (DrivableScenerySection *d : v.DrivableSectionList) {
        Check(reinterpret_cast<const char *>(d) + d->GetMemoryImageSize() <= end);
        Check(d->NumVisibleSections <= d->MaxVisibleSections);
        gSink = d->IsSectionVisible(101) ? 1.0f : 0.0f;
    }
    // The length is also passed to GetSectionsToLoad as its limit and compared with the returned
    // count, so the three figures must change together.
    int wanted[384];
    for (LoadingSection *l : v.LoadingSectionList) {
        Check(reinterpret_cast<const char *>(l + 1) <= end);
        Check(v.GetSectionsToLoad(l, wanted, 384) <= 384);
    }
    // With no polygons the table pointer means nothing, so it is compared only when the count is
    // not zero.
    Check(v.NumElevPolys == 0 || reinterpret_cast<const char *>(v.ElevPolyTable + v.NumElevPolys) <= end);
    // Each overlay is activated straight after the one before, which also exercises switching
    // between them. The single UnactivateOverlay afterwards ends the last one.
    for (VisibleSectionOverlay *o : v.OverlayList) {
        Check(reinterpret_cast<const char *>(o) + VisibleSectionOverlay::GetMemoryImageSize(o->NumEntries) <=
              end);
        v.ActivateOverlay(o->Name);
    }
    v.UnactivateOverlay();
    // The memory pass over what loaded, from each drivable section: every
    // reservation (bundles placed by their members' offsets among them)
    // stays inside the pool.
    if (!t.GetMemoryPool())
        t.InitMemoryPool(1 << 20);
    // At most four boundaries are tried, which bounds the time an input with a long list can take.
    int tried = 0;
    for (VisibleSectionBoundary *b : drivable) {
        if (++tried > 4)
            break;
        const bVector3 at(b->Centre.x, b->Centre.y, 0.0f);
        // HandleZoneSwitching takes no position of its own, so this one has to be set first.
        t.SetStreamingPosition(0, &at);
        t.HandleZoneSwitching();
        for (eLoadingPhase phase :
             {ALLOCATING_TEXTURE_SECTIONS, ALLOCATING_GEOMETRY_SECTIONS, ALLOCATING_REGULAR_SECTIONS}) {
            // The phase is set by hand, so the three allocation steps follow each other with no
            // loading between them. That is why UNLOADED and ALLOCATED are the only states
            // accepted below.
            t.LoadingPhase = phase;
            Check(t.HandleMemoryAllocation());
            for (int i = 0; i < t.NumTrackStreamingSections; ++i) {
                const TrackStreamingSection &s = t.pTrackStreamingSections[i];
                Check(s.Status == TrackStreamingSection::UNLOADED ||
                      s.Status == TrackStreamingSection::ALLOCATED);
                // Reads as an implication: if a section is allocated, its memory must belong to
                // the streamer's pool.
                Check(s.Status != TrackStreamingSection::ALLOCATED || t.IsUserMemory(s.pMemory.get()));
            }
        }
        // Returns this position's reservations, so that the next position does not compete with
        // them for the pool.
        t.FreeSectionMemory();
    }
    TheTrackStreamer.CloseRegion();
    // A reservation still held after closing would make the free amount smaller than the total.
    Check(t.GetMemoryPool()->GetAmountFree() == t.GetMemoryPool()->GetTotalSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 18))
        return 0;
    bSetUserPutStringFunction(TwFuzzQuiet);
    InitTrackLoaders();
    const int n = static_cast<int>(size);
    // An empty input still gets a one-byte block. Loaders are chosen by chunk address, so a fixed
    // 64-byte boundary keeps that choice the same from run to run for alignments up to 64.
    void *block = bMalloc(n > 0 ? n : 1, bMemoryAlignmentFlags(64));
    if (size)
        std::memcpy(block, data, size);
    // Only the track's chunks reach their loaders (the whole table is chunk_loaders' target).
    const unsigned int kTrackChunks[] = {
        BCHUNK_TRACK_OBB,          BCHUNK_TRACK_POSITION_MARKERS, BCHUNK_TRACKINFO,
        BCHUNK_TRACK_PATH,         BCHUNK_TRACK_PATH_BARRIERS,    BCHUNK_TRACKSTREAMER_SECTIONS,
        BCHUNK_TRACKSTREAMER_INFO, BCHUNK_TRACKSTREAMER_BARRIERS, BCHUNK_TRACKSTREAMER_DISC_BUNDLES,
        BCHUNK_VISIBLE_SECTIONS,   BCHUNK_VISIBLE_SECTION_OVERLAY};
    std::vector<std::pair<bChunk *, bChunkLoader *>> loaded;
    bChunkWalker walker(block, n);
    while (bChunk *c = walker.Next()) {
        // A chunk may sit at any address: its identifier is copied out, and
        // only a chunk on its loader's boundary reaches the loader.
        unsigned int id;
        std::memcpy(&id, c, sizeof(id));
        bool track = false;
        for (unsigned int t : kTrackChunks)
            track = track || t == id;
        bChunkLoader *l = track ? bChunkLoader::FindLoader(id) : nullptr;
        // The order of the tests matters: the loader runs only for an aligned chunk, and only a
        // chunk it accepted is noted for unloading.
        if (l && bChunkIsAligned(c, l->GetAlignment()) && l->GetLoaderFunction()(c))
            loaded.emplace_back(c, l);
    }
    Drive(static_cast<const char *>(block), n);
    // Last loaded goes first, so a chunk is unloaded before those that were already there when it
    // was loaded.
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
        it->second->GetUnloaderFunction()(it->first);
    Check(TheTrackStreamer.pTrackStreamingSections == nullptr &&
          TheTrackStreamer.pDiscBundleSections == nullptr);
    Check(TheTrackStreamer.pInfo == nullptr && TheTrackStreamer.pBarriers == nullptr);
    Check(TheTrackPathManager.pZones == nullptr && TheTrackPathManager.pBarriers == nullptr);
    Check(TrackPositionMarkerList.IsEmpty() && GetNumTrackOBBs() == 0);
    Check(
        TheVisibleSectionManager.pInfo == nullptr && TheVisibleSectionManager.DrivableSectionList.IsEmpty() &&
        TheVisibleSectionManager.OverlayList.IsEmpty() && TheVisibleSectionManager.pActiveOverlay == nullptr);
    // This global must have the same value after each input, or the next one would run under
    // different conditions.
    Check(ScenerySectionLODOffset == 10);
    // Comes last, because the unloaders were handed chunks that lie inside this block.
    bFree(block);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    ChunkWriter w;
    std::vector<trackw::Section> sections;
    // Gives sections 101 to 104 at file offsets 0, 1024, 2048 and 3072. Centres lie 100 apart with
    // a radius of 80, so neighbouring circles overlap.
    for (int i = 0; i < 4; ++i) {
        trackw::Section s;
        s.Name = "A" + std::to_string(i + 1);
        s.Number = 101 + i;
        s.FileOffset = i * 1024;
        s.Size = 1024;
        s.CentreX = i * 100.0f;
        s.Radius = 80.0f;
        sections.push_back(s);
    }
    trackw::WriteSections(w, sections);
    // The second bundle has no members, which covers a record of the smallest size.
    trackw::WriteDiscBundles(w, {{"BUNDLE_A", 0, 2048, {{101, 0}, {102, 8}}}, {"EMPTY", 0, 0, {}}});
    trackw::WriteStreamInfo(w, 0, 4096);
    trackw::WriteStreamBarriers(w, {{{0, 0}, {10, 0}}});
    std::vector<trackw::Zone> zones;
    for (int type : {TRACK_PATH_ZONE_OVERPASS, TRACK_PATH_ZONE_STREAMER_PREDICTION, TRACK_PATH_ZONE_RESET}) {
        trackw::Zone z;
        z.Type = type;
        z.Points = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
        z.Data[0] = 101;
        zones.push_back(z);
    }
    trackw::WriteZones(w, zones);
    trackw::PathBarrier b;
    b.B = {20, 20};
    b.GroupHash = bStringHash("FUZZ");
    trackw::WritePathBarriers(w, {b});
    trackw::WriteMarkers(w, {{"Start", 0, 1, 2, 3, 0, 0, {}}, {"Pit", 1, 4, 5, 6, 6000, 100, {}}});
    trackw::Box box;
    trackw::WriteBoxes(w, {box});
    trackw::VisibleSections visible;
    trackw::VisibleBoundary a1, a2;
    a1.Section = 101;
    a1.Points = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
    a2.Section = 102;
    a2.Points = {{50, 0}, {100, 0}, {100, 50}, {50, 50}};
    // Section 201 has its own drivable entry below, and depth name 7 is shared with the elevation
    // triangle, whose corners lie within this boundary's square.
    a2.DepthSections[0] = 201;
    a2.DepthNames[0] = 7;
    visible.Boundaries = {a1, a2};
    visible.Drivables = {{101, {101, 102, 111}}, {102, {102, 101}}, {201, {201}}};
    visible.Loading = {{"START", true, {101}, {103, 2505}}};
    trackw::ElevationTriangle tri;
    tri.DepthName = 7;
    const float corners[3][3] = {{50, 0, 5}, {100, 0, 5}, {50, 50, 5}};
    std::memcpy(tri.Vertex, corners, sizeof(corners));
    visible.Elevations = {tri};
    trackw::WriteVisibleSections(w, visible);
    trackw::WriteOverlay(w, "Scene", {{true, 101, 201}, {false, 101, 111}});
    add(w.Bytes().data(), w.Bytes().size());
    // A generated region: a grid of sections, their bundles and boundaries.
    trackw::TrackDescription track;
    std::string error;
    // If reading or generating fails, this seed is left out and the kept inputs are still added.
    if (trackw::ReadTrackDescription({"generate 0 0 100 3 2 texture 8"}, 1, track, error)) {
        trackgen::Region region;
        if (trackgen::GenerateRegion("FUZZ", track, region, error)) {
            ChunkWriter g;
            trackgen::WriteRegionChunks(g, region);
            add(g.Bytes().data(), g.Bytes().size());
        }
    }
    TwAddKeptInputs("track_chunks", add);
}
