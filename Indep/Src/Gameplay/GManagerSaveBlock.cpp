// The gameplay save block: persistent object-state blocks, timers,
// milestone and speed-trap progress, hiding spots, race bins, pending
// messages, the two start markers and the career part, behind a header
// whose MD5 covers everything from byte 16 on.
//
// Reading checks the whole block, every count and size against the bytes
// it has, before anything is reset: a refused block changes nothing.

#include <algorithm>
#include <type_traits>
#include <cstring>
#include <vector>

#include "AttribSys/AttribSys.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GameplayKeys.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Misc/MD5.hpp"

namespace {

using namespace SaveBlockKeys;

// TakeRecords, align and the offsets kept by Parse all count from the start of the block, so the
// writer and the reader reach the same 16-byte boundaries whatever address the buffer has.
constexpr uint32_t kObjectHeaderBytes = sizeof(GManagerBase::ObjectStateBlockHeader);
constexpr uint32_t kMarkerSlotBytes = 16;

// Rounds up to a multiple of 16: 33 becomes 48 and 48 stays 48. The 64-bit type keeps the added 15
// from wrapping for a 32-bit size.
uint64_t Align(uint64_t n) {
    return (n + 15u) & ~15ull;
}

// Starts at byte 16 because the first 16 bytes hold the digest itself, so storing the result does
// not change what was hashed. A size below 16 would wrap in the subtraction.
void Digest(const uint8_t *block, uint32_t size, uint8_t (&out)[16]) {
    MD5 md5;
    md5.Update(block + 16, static_cast<int>(size - 16));
    const uint8_t *raw = md5.GetRaw(); // callers pass more than 16 bytes
    // With no raw digest, out keeps the caller's bytes, which both callers set to zero.
    if (raw)
        std::memcpy(out, raw, 16);
}

// A part of the block: its records copied out, so that nothing is read
// unaligned and nothing is applied before the whole block has checked.
template <class T>
bool TakeRecords(const uint8_t *block, uint64_t &at, uint64_t end, uint32_t count, std::vector<T> &out) {
    // Widened before multiplying: 0x40000000 records of 4 bytes would wrap to 0 in 32 bits and
    // pass the check below.
    const uint64_t bytes = uint64_t(count) * sizeof(T);
    // The previous part's rounding may have moved at past end. That is tested first, since end -
    // at is unsigned and would wrap to a huge remainder. It also refuses a part with no records.
    if (at > end || end - at < bytes)
        return false;
    // Sized only after the check, so a false count cannot ask for more memory than the block has
    // bytes.
    out.resize(count);
    if (count)
        std::memcpy(static_cast<void *>(out.data()), block + at, static_cast<size_t>(bytes));
    at = Align(at + bytes);
    return true;
}

// What Parse hands to DeserializeGameplayData. Fixed-size records are copies, while the object
// states, bins and career are kept as offsets into the block, so the buffer must outlive the
// loading.
struct ParsedBlock {
    GManager::SavedGameplayDataHeader header;
    uint64_t persistentAt = 0;
    std::vector<SavedTimerInfo> timers;
    std::vector<MilestoneTypeInfo> types;
    std::vector<GMilestone> milestones;
    std::vector<GSpeedTrap> traps;
    uint8_t hiding[kHidingSpotBytes];
    uint64_t binsAt = 0;
    std::vector<int32_t> sms;
    uint32_t freeRoamMarker = 0, safeHouseMarker = 0;
    uint64_t careerAt = 0;
    uint32_t careerBudget = 0;
};

// Walks the parts in the order SerializeGameplayData writes them and returns null when all fit, or
// the text of the first problem. After a problem b is only partly filled and must not be used.
const char *Parse(const uint8_t *block, uint32_t size, ParsedBlock &b) {
    if (!block || size < kHeaderBytes)
        return "the block is shorter than its header";
    uint8_t digest[16] = {};
    // Compared before any count is read, so a damaged block is refused here and not by whichever
    // part happens to overrun.
    Digest(block, size, digest);
    if (std::memcmp(digest, block, 16) != 0)
        return "the digest does not match";
    std::memcpy(&b.header, block, sizeof(b.header));
    const GManager::SavedGameplayDataHeader &h = b.header;
    if (h.mMagic != kMagic)
        return "the tag is not \"Game\"";
    // Only lower versions are refused; an equal or higher one goes on to the size checks.
    if (h.mVersion < kVersion)
        return "the version is older than the game's";
    const uint64_t end = size;
    uint64_t at = kHeaderBytes;
    b.persistentAt = at;
    for (uint32_t i = 0; i < h.mNumPersistent; ++i) {
        // The subtraction cannot wrap: at starts no further than size, and each step below is
        // taken only when the padded bytes fit.
        if (end - at < kObjectHeaderBytes)
            return "an object-state block runs past the block";
        uint32_t bytes = 0;
        // Copied with memcpy because the buffer's alignment is unknown. The length at offset 4
        // leaves out the object header, which is added before rounding.
        std::memcpy(&bytes, block + at + 4, 4);
        const uint64_t padded = Align(uint64_t(bytes) + kObjectHeaderBytes);
        if (end - at < padded)
            return "an object-state block runs past the block";
        at += padded;
    }
    at = Align(at);
    if (!TakeRecords(block, at, end, h.mNumSavedTimers, b.timers))
        return "the timers run past the block";
    if (!TakeRecords(block, at, end, h.mNumMilestoneTypes, b.types))
        return "the milestone tracking records run past the block";
    if (!TakeRecords(block, at, end, h.mNumMilestoneRecords, b.milestones))
        return "the milestones run past the block";
    if (!TakeRecords(block, at, end, h.mNumSpeedTrapRecords, b.traps))
        return "the speed traps run past the block";
    if (at > end || end - at < kHidingSpotBytes)
        return "the hiding spots run past the block";
    std::memcpy(b.hiding, block + at, kHidingSpotBytes);
    at = Align(at + kHidingSpotBytes);
    // The race database reads no bin bytes: the position stays.
    b.binsAt = at;
    if (!TakeRecords(block, at, end, h.mNumPendingSMS, b.sms))
        return "the pending messages run past the block";
    // Each marker is a 4-byte key at the start of its own 16-byte slot, so the second key lies 16
    // bytes after the first.
    if (at > end || end - at < 2 * kMarkerSlotBytes)
        return "the start markers run past the block";
    std::memcpy(&b.freeRoamMarker, block + at, 4);
    std::memcpy(&b.safeHouseMarker, block + at + kMarkerSlotBytes, 4);
    at += 2 * kMarkerSlotBytes;
    b.careerAt = at;
    // The career may use what is left of the block, up to kCareerBudget. When the block ends right
    // after the markers this is 0, and the test below then skips reading the magic byte past the
    // end.
    b.careerBudget = static_cast<uint32_t>(std::min<uint64_t>(kCareerBudget, end - at));
    const char *problem = nullptr;
    // A part with another magic is read as none (the career resets), as
    // ever; one whose counts run past its budget refuses the block.
    if (b.careerBudget > 0 && block[at] == kCareerMagic &&
        !GCareer::CheckCareerData(block + at, b.careerBudget, problem))
        return problem;
    return nullptr;
}

// Guards against a saved key whose collection is absent from the current attribute data; key 0
// counts as no marker.
bool HasGameplayCollection(uint32_t key) {
    return key && Attrib::FindCollection(GameplayKeys::kGameplayClass, key);
}

} // namespace

// Writes the parts one after another, gathers their counts in h, and finishes with the header, the
// career and the digest. A false return can leave the buffer cleared or partly written, so its
// contents count only after true.
bool GManager::SerializeGameplayData(uint8_t *buffer, uint32_t size) {
    if (!buffer)
        return false;
    // Padding between parts is skipped, not written, and the digest covers it. Clearing first
    // gives those bytes a fixed value.
    std::memset(buffer, 0, size);
    // Persistent activities' variables into their blocks, kept in the heap.
    for (GObjectIterator<GActivity> it; it.IsValid(); it.Advance())
        it.GetInstance()->SerializeVars(false);
    if (size < kHeaderBytes)
        return false;

    SavedGameplayDataHeader h = {};
    h.mMagic = kMagic;
    h.mVersion = kVersion;
    // Copies h as it stands at the call, so counts set later reach the buffer only through another
    // call.
    auto writeHeader = [&] { std::memcpy(buffer, &h, sizeof(h)); };
    writeHeader();

    const uint8_t *end = buffer + size;
    uint8_t *p = buffer + kHeaderBytes;
    // The pointer order is tested first, because a negative distance cast to unsigned would look
    // like plenty of room.
    auto room = [&](uint64_t bytes) { return p <= end && static_cast<uint64_t>(end - p) >= bytes; };
    // False when the next boundary lies past the block.
    auto align = [&] {
        // The boundary is compared as an offset, so p is not moved outside the buffer when the
        // part ends too near its end.
        const uint64_t at = Align(static_cast<uint64_t>(p - buffer));
        if (at > size)
            return false;
        p = buffer + at;
        return true;
    };

    uint32_t count = 0;
    if (!SavePersistentStateBlocks(p, buffer, size, count))
        return false;
    h.mNumPersistent = count;
    if (!align())
        return false;

    // One part: its records copied whole, then the next boundary.
    auto put = [&](const auto &records, uint32_t &stored) {
        using Record = typename std::decay_t<decltype(records)>::value_type;
        // The stored count comes from the vector's size, so each vector must already be cut to its
        // real records. Parse multiplies that count by the same record size to find the next part.
        const uint64_t bytes = uint64_t(records.size()) * sizeof(Record);
        if (!room(bytes))
            return false;
        if (bytes)
            std::memcpy(static_cast<void *>(p), records.data(), static_cast<size_t>(bytes));
        p += bytes;
        stored = static_cast<uint32_t>(records.size());
        return align();
    };

    std::vector<SavedTimerInfo> timers(kNumTimers);
    // Allocated for the most timers there can be, then cut to the number SaveTimerInfo reports, so
    // unused entries stay out of the block. The milestone types below are handled alike.
    timers.resize(static_cast<size_t>(SaveTimerInfo(timers.data())));
    std::vector<MilestoneTypeInfo> types(mMilestoneTypeInfo.size());
    if (!types.empty())
        types.resize(static_cast<size_t>(SaveMilestoneInfo(types.data())));
    std::vector<GMilestone> milestones(GetNumMilestones());
    if (!milestones.empty())
        SaveMilestones(milestones.data());
    std::vector<GSpeedTrap> traps(GetNumSpeedTraps());
    if (!traps.empty())
        SaveSpeedTraps(traps.data());
    // This order is part of the format and must match the TakeRecords calls in Parse. The first
    // part that does not fit stops the rest.
    if (!put(timers, h.mNumSavedTimers) || !put(types, h.mNumMilestoneTypes) ||
        !put(milestones, h.mNumMilestoneRecords) || !put(traps, h.mNumSpeedTrapRecords))
        return false;

    // Counts flags, not bytes; loading turns it back into bytes.
    h.mNumHidingSpotFlags = kNumHidingSpotFlags;
    if (!room(kHidingSpotBytes))
        return false;
    std::memcpy(p, mHidingSpotFound, kHidingSpotBytes);
    p += kHidingSpotBytes;
    if (!align())
        return false;

    h.mNumBytesBinStats = GRaceDatabase::mObj ? GRaceDatabase::mObj->SerializeBins(p) : 0;
    p += h.mNumBytesBinStats;
    if (!align())
        return false;

    // Copied into a vector because put needs contiguous records with a data pointer.
    const std::vector<int32_t> sms(mPendingSMS.begin(), mPendingSMS.end());
    if (!put(sms, h.mNumPendingSMS))
        return false;

    if (!room(2 * kMarkerSlotBytes))
        return false;
    std::memcpy(p, &mFreeRoamStartMarker, 4);
    std::memcpy(p + kMarkerSlotBytes, &mFreeRoamFromSafeHouseStartMarker, 4);
    p += 2 * kMarkerSlotBytes;

    // Written again now that all the counts are known. It must come before the digest, which
    // covers the header from byte 16 on.
    writeHeader();
    const uint32_t budget = static_cast<uint32_t>(std::min<uint64_t>(kCareerBudget, end - p));
    uint32_t written = 0;
    if (!GCareer::SerializeCareerData(p, buffer, budget, written))
        return false;

    uint8_t digest[16] = {};
    // Must be the last step: a later change to any byte from 16 on would make Parse refuse the
    // block.
    Digest(buffer, size, digest);
    std::memcpy(buffer, digest, 16);
    return true;
}

// Has two phases: Parse checks and copies without touching the manager, then the state is reset
// and each part loaded. Nothing after the reset returns false.
bool GManager::DeserializeGameplayData(const uint8_t *buffer, uint32_t size) {
    ParsedBlock b;
    // Keeps the reason for a refusal, or null after a block that passed.
    mSaveBlockProblem = Parse(buffer, size, b);
    if (mSaveBlockProblem)
        return false;

    // Comes before the loads, which would otherwise be wiped, and supplies the values that stay
    // where a saved item is not applied.
    ResetAllGameplayData();
    const uint8_t *p = buffer + b.persistentAt;
    LoadPersistentStateBlocks(p, buffer + size, b.header.mNumPersistent);
    LoadTimerInfo(b.timers.data(), static_cast<int>(b.timers.size()));
    LoadMilestoneInfo(b.types.data(), static_cast<int>(b.types.size()));
    LoadMilestones(b.milestones.data(), static_cast<int>(b.milestones.size()));
    LoadSpeedTraps(b.traps.data(), static_cast<int>(b.traps.size()));
    // Turns a flag count into bytes, rounding up: 20 flags give 2 + 1 = 3 bytes. The cap keeps a
    // larger stored count from reading past b.hiding.
    const uint32_t flagBytes = std::min<uint32_t>((b.header.mNumHidingSpotFlags / 8u) +
                                                      ((b.header.mNumHidingSpotFlags % 8u) ? 1u : 0u),
                                                  kHidingSpotBytes);
    std::memcpy(mHidingSpotFound, b.hiding, flagBytes);
    if (GRaceDatabase::mObj)
        GRaceDatabase::mObj->DeserializeBins(buffer + b.binsAt);
    LoadSMSInfo(b.sms.data(), static_cast<int>(b.sms.size()));
    // A key without a collection is passed over, leaving the marker as it was after the reset.
    if (HasGameplayCollection(b.freeRoamMarker))
        mFreeRoamStartMarker = b.freeRoamMarker;
    if (HasGameplayCollection(b.safeHouseMarker))
        mFreeRoamFromSafeHouseStartMarker = b.safeHouseMarker;
    const uint8_t *career = buffer + b.careerAt;
    // Gets the same budget that Parse checked against, so both see the same extent of career
    // bytes.
    GCareer::DeserializeCareerData(career, b.careerBudget);
    return true;
}
