#pragma once
// Text helpers of the front end: placeholder formatting over typed
// arguments ({n:d}, {n:s}, {n:f.k}) and hashes of formatted texts.

#include "Frontend/Localization/Localize.hpp"

namespace FE::String {

// Writes at most size - 1 characters and a terminator.
template <class... Args> int LocSNPrintf(char *buffer, int size, const char *format, Args... args) {
    const Localize::FormatArgument list[] = {Localize::FormatArgument(args)..., Localize::FormatArgument(0)};
    return Localize::FormatStringExplicit(buffer, size, format, list, static_cast<int>(sizeof...(Args)));
}

// The string hash of the text printf would make of the arguments.
unsigned int HashString(const char *format, ...);

} // namespace FE::String
