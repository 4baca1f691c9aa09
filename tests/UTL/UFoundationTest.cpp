/*
 * Checks the conversion of numbers to names through a table, and the formatting of assert messages
 * passed to a replaceable hook. The table sizes lie on both sides of the length at which
 * StringToNumber builds sorted tables, so both ways of searching are covered.
 */
#include "UTL/StringToNumber.hpp"
#include "UTL/UFoundation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<StringToNumberEntry> MakeTable(int n, std::vector<std::string> &names) {
    names.clear();
    for (int i = 0; i < n; ++i) {
        // 29 shares no factor with the sizes used, so each name appears once: for n = 31 the order
        // starts 0, 29, 27.
        names.push_back("Name" + std::to_string((i * 29) % n));
    }
    // The names must be complete before their pointers are taken, as a growing vector may move its
    // strings. The caller keeps names alive while using the table.
    std::vector<StringToNumberEntry> table;
    for (int i = 0; i < n; ++i) {
        // Numbers out of order, with a gap.
        table.push_back({((i * 29) % n) * 2, names[static_cast<size_t>(i)].c_str()});
    }
    // The null name ends the table and is not counted in numItems.
    table.push_back({0, nullptr});
    return table;
}

TEST(StringToNumber, ShortAndLongTablesConvertEveryNumber) {
    for (int n : {0, 1, 30, 31, 112}) {
        std::vector<std::string> names;
        std::vector<StringToNumberEntry> table = MakeTable(n, names);
        StringToNumber conv(table.data());
        EXPECT_EQ(conv.numItems, n);
        EXPECT_EQ(conv.string_sorted_table != nullptr, n >= 31) << n;
        EXPECT_EQ(conv.number_sorted_table != nullptr, n >= 31) << n;
        for (int k = 0; k < n; ++k) {
            const char *s = conv.ConvertNumberToString(k * 2);
            ASSERT_NE(s, nullptr) << n << " " << k;
            EXPECT_EQ(std::string(s), "Name" + std::to_string(k));
        }
        // The numbers are even, from 0 to 2n - 2, so these three miss in a gap, below and just
        // above.
        EXPECT_EQ(conv.ConvertNumberToString(1), nullptr);
        EXPECT_EQ(conv.ConvertNumberToString(-2), nullptr);
        EXPECT_EQ(conv.ConvertNumberToString(n * 2), nullptr);
    }
}

std::string gHookText;
void Hook(const char *text) {
    gHookText = text;
}

TEST(UFoundation, AssertMessageFormatsIntoTheHook) {
    UFoundation_AssertMessage = nullptr;
    AssertMessage("quiet %d", 1);
    UFoundation_AssertMessage = Hook;
    AssertMessage("value %d of %s", 3, "x");
    EXPECT_EQ(gHookText, "value 3 of x");
    // Text beyond 1024 characters is cut off.
    std::string big(3000, 'a');
    AssertMessage("%s", big.c_str());
    EXPECT_EQ(gHookText.size(), 1024u);
    UFoundation_AssertMessage = nullptr;
}

} // namespace
