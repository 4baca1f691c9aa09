#pragma once
// One line of an event's fields, "name=value" apart by spaces, for the event
// log: what a generated Describe writes, cut short at the buffer's end.

#include <cstddef>
#include <cstdint>

namespace EventSys {

class FieldText {
public:
    FieldText(char *out, size_t size);

    void Int(const char *name, int value);
    void UInt(const char *name, unsigned int value);
    void UInt64(const char *name, uint64_t value);
    // Keys and hashes.
    void Hex(const char *name, uint32_t value);
    void Bool(const char *name, bool value);
    void Float(const char *name, float value);
    // Quoted; a null text is "null".
    void Text(const char *name, const char *value);
    // (x,y,z) or (x,y,z,w); "null" without values.
    void Floats(const char *name, const float *values, int count);
    // (a,b,...) of small numbers; "()" for none.
    void Bytes(const char *name, const uint8_t *values, int count);
    // "null" or "set": an address differs from run to run (a replay prints
    // the capture's lines), and what it points at may be gone by the print.
    void Pointer(const char *name, const void *value);

private:
    void Put(const char *format, ...) __attribute__((format(printf, 2, 3)));

    char *mOut;
    size_t mSize;
    size_t mUsed;
};

} // namespace EventSys
