/*
 * Turns names, byte ranges and attribute keys into 32-bit key values.
 */
#include "UCOM/UCrc32.hpp"

#include "AttribSys/AttribStringKey.hpp"
#include "Nokra/bStringHash.hpp"

constinit const UCrc32 UCrc32::kNull;

UCrc32::UCrc32(const char *name) : mCRC(stringhash32(name)) {}

// Null bytes or a length below 1 give 0, which equals kNull.
UCrc32::UCrc32(const void *bytes, int length)
    : mCRC((bytes && length > 0) ? hash32(static_cast<const unsigned char *>(bytes),
                                          static_cast<unsigned int>(length), 0xABCDEF00u)
                                 : 0u) {}

UCrc32::UCrc32(const Attrib::StringKey &key) : mCRC(key.GetHash32()) {}
