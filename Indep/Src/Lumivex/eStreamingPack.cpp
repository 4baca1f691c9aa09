#include "Lumivex/eStreamingPack.hpp"

#include "Nokra/bSlotPool.hpp"

#include <cstring>

SlotPool *eStreamingPackSlotPool = nullptr;

namespace {

// The reservations of one load request until its reads have completed.
struct eStreamingPackLoadTable {
    int8_t MemoryPoolNum;
    int8_t OverflowMemoryPoolNum;
    int8_t Locked;
    uint8_t NumLoadsPending;
    void (*Callback)(void *);
    void *Param;
    void *StreamPackLoader;
};
eStreamingPackLoadTable QueuedLoadingTables[64];

// Bytes of a streaming pack object: file name, header blocks, entry table
// and counts (the pack itself comes with the pack reader).
constexpr int kStreamingPackBytes = 96;

template <class Key>
void *ScanHashTable(Key key_value, void *table_start, int table_length, int entry_key_offset,
                    int entry_size) {
    if (!table_start || table_length < 1 || entry_key_offset < 0 ||
        entry_size < entry_key_offset + static_cast<int>(sizeof(Key)))
        return nullptr;
    uint8_t *table = static_cast<uint8_t *>(table_start);
    auto keyAt = [&](int i) {
        Key k;
        std::memcpy(&k, table + static_cast<size_t>(i) * entry_size + entry_key_offset, sizeof(Key));
        return k;
    };
    int low = 0;
    int high = table_length - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const Key k = keyAt(mid);
        if (key_value > k) {
            low = mid + 1;
        } else if (key_value < k) {
            high = mid - 1;
        } else {
            int first = mid;
            while (first > 0 && keyAt(first - 1) == key_value)
                --first;
            return table + static_cast<size_t>(first) * entry_size;
        }
    }
    return nullptr;
}

} // namespace

void InitStreamingPacks() {
    std::memset(QueuedLoadingTables, 0, sizeof(QueuedLoadingTables));
    if (!eStreamingPackSlotPool)
        eStreamingPackSlotPool = bNewSlotPool(kStreamingPackBytes, 64, "eStreamingPackSlotPool", 0);
}

void *ScanHashTableKey32(unsigned int key_value, void *table_start, int table_length, int entry_key_offset,
                         int entry_size) {
    return ScanHashTable<uint32_t>(key_value, table_start, table_length, entry_key_offset, entry_size);
}

void *ScanHashTableKey8(unsigned char key_value, void *table_start, int table_length, int entry_key_offset,
                        int entry_size) {
    return ScanHashTable<uint8_t>(key_value, table_start, table_length, entry_key_offset, entry_size);
}
