#pragma once
// Visitors over a record's value list, so that one list of fields gives the
// record's save order and its load order alike: ints (small fields widened),
// bools and floats, each a value chunk with field id 0.

#include <vector>

#include "Frontend/MemoryCard/MemcardSavable.hpp"

namespace Qiv::Memcard {

struct ValueWriter {
    IMemcardSavable &mRecord;
    template <class T> void Int(T &field) { mRecord.WriteIntToChunk(static_cast<int>(field), 0); }
    void Bool(bool &field) { mRecord.WriteBoolToChunk(field, 0); }
    void Float(float &field) { mRecord.WriteFloatToChunk(field, 0); }
};

struct ValueReader {
    IMemcardSavable &mRecord;
    template <class T> void Int(T &field) { field = static_cast<T>(mRecord.ReadInt(true)); }
    void Bool(bool &field) { field = mRecord.ReadBool(true); }
    void Float(float &field) { field = mRecord.ReadFloat(true); }
    // False once a read failed: the load stops.
    bool Ok() const { return !IMemcardSavable::sAbortLoad; }
};

// The values as numbers, to compare two records field by field.
struct ValueList {
    std::vector<double> mValues;
    template <class T> void Int(T &field) { mValues.push_back(static_cast<double>(field)); }
    void Bool(bool &field) { mValues.push_back(field ? 1.0 : 0.0); }
    void Float(float &field) { mValues.push_back(field); }
};

} // namespace Qiv::Memcard
