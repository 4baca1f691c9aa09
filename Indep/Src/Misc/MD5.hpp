#pragma once
// MD5 message digest (RFC 1321) over data added in pieces. The digest is
// finished by the first GetRaw; adding more data after that starts a new
// one.

#include <cstdint>

class MD5 {
public:
    uint32_t uCount;
    uint32_t uRegs[4];
    uint8_t strData[64];
    bool computed;
    uint8_t rawMD5[16];
    // The finished digest as 32 lowercase hexadecimal digits.
    char strMD5[33];

    MD5() { Reset(); }
    virtual ~MD5() {}

    void Reset();
    // A negative length takes data as a zero-terminated string.
    void Update(const void *data, int length);
    // Null when nothing was added since the last reset.
    const uint8_t *GetRaw();

private:
    // The signature needs the digest of empty data too.
    friend struct DigitalSig;
    void _Transform();
    void _Final();
};
