#pragma once
// Text helpers of the front end: placeholder formatting over typed
// arguments ({n:d}, {n:s}, {n:f.k}) and hashes of formatted texts.

#include "Frontend/Localization/Localize.hpp"

namespace FE::String {

// The format without its placeholders of argument numbers count and up
// (cut to size bytes, terminated).
void DropMissingPlaceholders(char *out, int size, const char *format, int count);

// Writes at most size - 1 characters and a terminator; a placeholder
// without its argument prints nothing.
template <class... Args> int LocSNPrintf(char *buffer, int size, const char *format, Args... args) {
    const Localize::FormatArgument list[] = {Localize::FormatArgument(args)..., Localize::FormatArgument(0)};
    char kept[512];
    DropMissingPlaceholders(kept, sizeof(kept), format, static_cast<int>(sizeof...(Args)));
    return Localize::FormatStringExplicit(buffer, size, kept, list, static_cast<int>(sizeof...(Args)));
}

// The same into an array, bounded by the array's own size.
template <int N, class... Args> int LocSPrintf(char (&out)[N], const char *format, Args... args) {
    return LocSNPrintf(out, N, format, args...);
}

// The string hash of the text printf would make of the arguments.
unsigned int HashString(const char *format, ...);

} // namespace FE::String
