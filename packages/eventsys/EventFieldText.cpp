/*
 * Builds one bounded line of text in a caller's buffer: the typed methods format their fields
 * through Put, which appends at mUsed. The text stays terminated and is cut short when the buffer
 * fills, after which further fields are dropped. A non-zero mUsed puts the separating space before
 * a field, so the first one has none.
 */
#include "eventsys/EventFieldText.hpp"

#include <cstdarg>
#include <cstdio>

namespace EventSys {

FieldText::FieldText(char *out, size_t size) : mOut(out), mSize(size), mUsed(0) {
    if (mSize)
        mOut[0] = '\0';
}

void FieldText::Put(const char *format, ...) {
    // The last byte is kept for the terminator, so a full or zero-sized buffer takes nothing;
    // adding to mUsed rather than subtracting from mSize avoids unsigned wrap at size 0.
    if (mUsed + 1 >= mSize)
        return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(mOut + mUsed, mSize - mUsed, format, args);
    va_end(args);
    // vsnprintf returns the untruncated length: with size 16, mUsed 10 and n 9, the sum 19 is past
    // the end, so mUsed becomes 15.
    if (n > 0)
        mUsed = mUsed + static_cast<size_t>(n) < mSize ? mUsed + static_cast<size_t>(n) : mSize - 1;
}

void FieldText::Int(const char *name, int value) {
    Put("%s%s=%d", mUsed ? " " : "", name, value);
}

void FieldText::UInt(const char *name, unsigned int value) {
    Put("%s%s=%u", mUsed ? " " : "", name, value);
}

void FieldText::UInt64(const char *name, uint64_t value) {
    Put("%s%s=%llu", mUsed ? " " : "", name, static_cast<unsigned long long>(value));
}

void FieldText::Hex(const char *name, uint32_t value) {
    Put("%s%s=0x%08X", mUsed ? " " : "", name, static_cast<unsigned int>(value));
}

void FieldText::Bool(const char *name, bool value) {
    Put("%s%s=%d", mUsed ? " " : "", name, value ? 1 : 0);
}

void FieldText::Float(const char *name, float value) {
    Put("%s%s=%g", mUsed ? " " : "", name, static_cast<double>(value));
}

void FieldText::Text(const char *name, const char *value) {
    if (value)
        Put("%s%s=\"%s\"", mUsed ? " " : "", name, value);
    else
        Put("%s%s=null", mUsed ? " " : "", name);
}

void FieldText::Floats(const char *name, const float *values, int count) {
    if (!values) {
        Put("%s%s=null", mUsed ? " " : "", name);
        return;
    }
    Put("%s%s=(", mUsed ? " " : "", name);
    for (int i = 0; i < count; ++i)
        Put("%s%g", i ? "," : "", static_cast<double>(values[i]));
    Put(")");
}

void FieldText::Bytes(const char *name, const uint8_t *values, int count) {
    Put("%s%s=(", mUsed ? " " : "", name);
    for (int i = 0; values && i < count; ++i)
        Put("%s%u", i ? "," : "", static_cast<unsigned int>(values[i]));
    Put(")");
}

void FieldText::Pointer(const char *name, const void *value) {
    Put("%s%s=%s", mUsed ? " " : "", name, value ? "set" : "null");
}

} // namespace EventSys
