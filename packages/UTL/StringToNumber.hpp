#pragma once
// Number-to-name table over a caller's array ended by a null text. Long
// tables (31 entries or more) keep sorted copies for binary search.

struct StringToNumberEntry {
    int number;
    const char *string;
};

class StringToNumber {
public:
    explicit StringToNumber(const StringToNumberEntry *entries);
    ~StringToNumber();
    StringToNumber(const StringToNumber &) = delete;
    StringToNumber &operator=(const StringToNumber &) = delete;

    // The text of the entry with that number, or null.
    const char *ConvertNumberToString(int n) const;

    int numItems;
    const StringToNumberEntry *unsorted_table;
    StringToNumberEntry *string_sorted_table;
    StringToNumberEntry *number_sorted_table;
};
