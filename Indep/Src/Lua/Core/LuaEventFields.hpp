// Generated from the event field table: how a script argument becomes a
// static field of an event fired by name. Do not edit.

#pragma once

#include <cstdint>

namespace LuaEventFields {

enum Conversion : uint8_t { kTruncated, kUnsigned, kFloat, kDouble, kHash32, kHash64, kText };

struct Row {
    uint32_t mType;
    uint8_t mBytes;
    Conversion mConversion;
};

constexpr Row kRows[] = {
    {0x25EC65C7u, 1, kTruncated},
    {0x837E34EEu, 1, kTruncated},
    {0x65346453u, 2, kTruncated},
    {0x9647A9CAu, 2, kTruncated},
    {0x570A3A9Du, 4, kUnsigned},
    {0xCB6E83A7u, 4, kTruncated},
    {0x0C6C765Bu, 8, kTruncated},
    {0xBCBC0BF0u, 8, kUnsigned},
    {0x9A98B235u, 4, kFloat},
    {0x49FE54C6u, 8, kDouble},
    {0x91D0A144u, 4, kHash32},
    {0x63E5073Au, 8, kHash64},
    {0xADFEFC2Cu, 4, kText},
};

} // namespace LuaEventFields
