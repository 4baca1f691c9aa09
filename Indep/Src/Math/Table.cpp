/*
 * Reads curves by linear interpolation from evenly spaced tables, from x, y points and from
 * table_data collections. Table finds its entry through Locate, Graph searches its points in
 * order, and TableValue and TableData share the arithmetic of TableAt. Arguments beyond either end
 * read the end value.
 */
#include "Math/Table.hpp"

#include "Generated/AttribSys/table_data.hpp"
#include "Nokra/bFloatToInt.hpp"

#include <cmath>

// With 5 entries over 0 to 100 the multiplier is 0.04, so x = 30 yields f = 1.2, entry 1 and
// weight 0.2. frac is not set when the result is false.
bool TableBase::Locate(float x, int &i, float &frac) const {
    const float f = IndexMultiplier * (x - MinArg);
    i = bFloatToInt(f);
    if (i < 0 || !(f >= 0.0f)) { // a NaN argument reads the first entry
        i = 0;
        return false;
    }
    // The last entry has no successor, so a true result guarantees that i + 1 is inside the table.
    if (i >= NumEntries - 1) {
        i = NumEntries - 1;
        return false;
    }
    frac = f - std::floor(f);
    return true;
}

float Table::GetValue(float x) const {
    if (NumEntries < 1 || !pTable)
        return 0.0f;
    int i;
    float frac;
    if (!Locate(x, i, frac))
        return pTable[i];
    return (1.0f - frac) * pTable[i] + frac * pTable[i + 1];
}

float Graph::GetValue(float x) const {
    if (NumPoints < 1 || !Points)
        return 0.0f;
    const bVector2 *p = Points;
    const int n = NumPoints;
    if (n < 2 || x <= p[0].x)
        return p[0].y;
    if (x >= p[n - 1].x)
        return p[n - 1].y;
    // Intervals are half open, so where two inner points share an x, the later one gives the value
    // there.
    for (int i = 0; i < n - 1; ++i) {
        if (p[i].x <= x && x < p[i + 1].x) {
            const float width = p[i + 1].x - p[i].x;
            if (width < 1e-6f)
                return (p[i].y + p[i + 1].y) * 0.5f;
            return p[i].y + (p[i + 1].y - p[i].y) * ((x - p[i].x) / width);
        }
    }
    // A NaN x fails every comparison above and reads the first point.
    return p[0].y;
}

namespace {

// Entry i of n at x over [argMin, argMax], blended with the next.
template <typename Value> float TableAt(float x, int n, float argMin, float argMax, const Value &value) {
    // The scale is n, not n - 1 as in TableBase: 4 entries over 0 to 100 lie 25 apart, so x = 60
    // gives f = 2.4, which is 0.6 of entry 2 plus 0.4 of entry 3.
    const float f = (x - argMin) * static_cast<float>(n) / (argMax - argMin);
    const int i = bFloatToInt(f);
    if (i <= 0)
        return value(0);
    if (i >= n - 1)
        return value(n - 1);
    const float frac = f - std::floor(f);
    return value(i) * (1.0f - frac) + value(i + 1) * frac;
}

} // namespace

float TableValue(float x, unsigned int collectionKey) {
    Attrib::Gen::table_data table(collectionKey);
    const int n = static_cast<int>(table.Num_data());
    return TableAt(x, n, table.argMin(), table.argMax(),
                   [&](int i) { return table.data(static_cast<unsigned int>(i)); });
}

TableData::TableData() : n(0), argMin(0.0f), argMax(0.0f), values() {}

TableData::TableData(unsigned int collectionKey) : TableData() {
    Attrib::Gen::table_data table(collectionKey);
    const int count = static_cast<int>(table.Num_data());
    n = count < kMaxValues ? count : kMaxValues;
    argMin = table.argMin();
    argMax = table.argMax();
    for (int i = 0; i < n; ++i)
        values[i] = table.data(static_cast<unsigned int>(i));
}

float TableData::GetValue(float x) const {
    // An empty table reads the shared zero default, as TableValue does.
    return TableAt(x, n, argMin, argMax, [&](int i) { return i >= 0 && i < n ? values[i] : 0.0f; });
}
