/*
 * Counts the caller's entries and, for long tables, makes two sorted copies in one allocator
 * block, one ordered by text and one by number. Number lookup uses the number copy when it exists
 * and otherwise scans the caller's array. The array and its texts are kept by pointer, so they
 * must outlive the object.
 */
#include "UTL/StringToNumber.hpp"

#include "Nokra/FastMem.hpp"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kSortedMinimum = 31;
}

StringToNumber::StringToNumber(const StringToNumberEntry *entries)
    : numItems(0), unsorted_table(entries), string_sorted_table(nullptr), number_sorted_table(nullptr) {
    if (!entries) {
        return;
    }
    // The entry with the null text ends the count and is not part of it.
    while (entries[numItems].string) {
        ++numItems;
    }
    if (numItems < kSortedMinimum) {
        return;
    }
    // Both copies share one block: 31 entries need 62 slots, and the number order starts at slot
    // 31.
    uint32_t bytes = static_cast<uint32_t>(sizeof(StringToNumberEntry) * 2 * static_cast<unsigned>(numItems));
    auto *room = static_cast<StringToNumberEntry *>(gFastMem.Alloc(bytes, "StringToNumber"));
    if (!room) {
        // Without the copies the linear search still answers.
        return;
    }
    string_sorted_table = room;
    number_sorted_table = room + numItems;
    std::copy(entries, entries + numItems, string_sorted_table);
    std::copy(entries, entries + numItems, number_sorted_table);
    std::sort(string_sorted_table, string_sorted_table + numItems,
              [](const StringToNumberEntry &a, const StringToNumberEntry &b) {
                  return std::strcmp(a.string, b.string) < 0;
              });
    std::sort(number_sorted_table, number_sorted_table + numItems,
              [](const StringToNumberEntry &a, const StringToNumberEntry &b) { return a.number < b.number; });
}

StringToNumber::~StringToNumber() {
    // string_sorted_table is the start of the block, so one free returns both copies. The size is
    // worked out again from numItems, which must not change after construction.
    if (string_sorted_table) {
        gFastMem.Free(
            string_sorted_table,
            static_cast<uint32_t>(sizeof(StringToNumberEntry) * 2 * static_cast<unsigned>(numItems)),
            "StringToNumber");
    }
}

const char *StringToNumber::ConvertNumberToString(int n) const {
    if (number_sorted_table) {
        const StringToNumberEntry *end = number_sorted_table + numItems;
        const StringToNumberEntry *e =
            std::lower_bound(static_cast<const StringToNumberEntry *>(number_sorted_table), end, n,
                             [](const StringToNumberEntry &a, int value) { return a.number < value; });
        // lower_bound stops at the first number not below n: with 10, 20 and 30, a lookup of 25
        // lands on 30 and gives null.
        return (e != end && e->number == n) ? e->string : nullptr;
    }
    for (int i = 0; i < numItems; ++i) {
        if (unsorted_table[i].number == n) {
            return unsorted_table[i].string;
        }
    }
    return nullptr;
}
