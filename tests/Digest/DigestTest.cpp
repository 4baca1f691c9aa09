#include "Misc/DigitalSig.hpp"
#include "Misc/MD5.hpp"
#include "Misc/RSA.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Hex(const uint8_t *p, int n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < n; i++) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

std::vector<uint8_t> FromHex(const char *h) {
    std::vector<uint8_t> v;
    for (size_t i = 0; h[i] && h[i + 1]; i += 2)
        v.push_back(static_cast<uint8_t>(std::stoi(std::string(h + i, 2), nullptr, 16)));
    return v;
}

std::string Digest(const std::string &text) {
    MD5 md5;
    md5.Update(text.data(), static_cast<int>(text.size()));
    const uint8_t *raw = md5.GetRaw();
    EXPECT_NE(raw, nullptr);
    EXPECT_EQ(std::string(md5.strMD5), Hex(raw, 16));
    return Hex(raw, 16);
}

TEST(MD5Test, MatchesTheRfc1321TestSuite) {
    struct Case {
        const char *Text;
        const char *Digest;
    } cases[] = {
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Digest(c.Text), c.Digest) << c.Text;
}

TEST(MD5Test, AMillionAsInUnevenPieces) {
    std::string a(1000000, 'a');
    MD5 md5;
    size_t at = 0;
    for (int piece = 1; at < a.size(); piece = piece * 3 % 1000 + 1) {
        int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(piece), a.size() - at));
        md5.Update(a.data() + at, n);
        at += static_cast<size_t>(n);
    }
    EXPECT_EQ(Hex(md5.GetRaw(), 16), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(MD5Test, PaddingAtEveryBlockPosition) {
    // Lengths around the 56-byte boundary need one or two final blocks.
    std::string text;
    for (int n = 0; n <= 130; n++) {
        std::string whole = Digest(text + std::string(1, 'x'));
        MD5 pieces;
        pieces.Update(text.data(), static_cast<int>(text.size()));
        pieces.Update("x", 1);
        EXPECT_EQ(Hex(pieces.GetRaw(), 16), whole) << n;
        text += static_cast<char>('a' + n % 26);
    }
    EXPECT_EQ(Digest(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
    EXPECT_EQ(Digest(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
    EXPECT_EQ(Digest(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
}

TEST(MD5Test, NothingAddedGivesNull) {
    MD5 md5;
    EXPECT_EQ(md5.GetRaw(), nullptr);
    md5.Update("abc", 0);
    md5.Update("abc", -5 + 5);
    EXPECT_EQ(md5.GetRaw(), nullptr);
    md5.Update("abc", 3);
    md5.Reset();
    EXPECT_EQ(md5.GetRaw(), nullptr);
}

TEST(MD5Test, GetRawTwiceGivesTheSameDigest) {
    MD5 md5;
    md5.Update("abc", 3);
    std::string first = Hex(md5.GetRaw(), 16);
    EXPECT_EQ(Hex(md5.GetRaw(), 16), first);
    EXPECT_EQ(first, "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MD5Test, UpdateAfterGetRawStartsANewDigest) {
    MD5 md5;
    md5.Update("hello", 5);
    md5.GetRaw();
    md5.Update("abc", 3);
    EXPECT_EQ(Hex(md5.GetRaw(), 16), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MD5Test, NegativeLengthTakesAString) {
    MD5 a, b;
    a.Update("message digest", -1);
    b.Update("message digest", 14);
    EXPECT_EQ(Hex(a.GetRaw(), 16), Hex(b.GetRaw(), 16));
}

struct RsaCase {
    const char *Input, *Modulus, *Exponent, *Result;
};

// Computed independently with arbitrary-precision integers.
const RsaCase kRsaCases[] = {
    {"96bf17298bc63fad17d21a03064bfb8ecc0de4cdf5d66f33df8ca4a51ac90de5488629220a34293e3c5212281e06c4990818a07"
     "9efd8a5baac082279515d5ea9",
     "0d3e4d48a33108b1bf32f6f96d1e1aefb7099d6bedfffc7a828ebf7e0c6ddacf93379b2504eaf9cf89a07ba025950bd3c2d2304"
     "b3a14ceef8d3eccc4deb045f7",
     "eb769568e49e2e203e668da2cdc01de126bbd74825835ad35b9997f0795eb86f921baecbdfa919a71dd608f55aea9423f85ab80"
     "6932cf10d9edea32c52ffd29f",
     "e2149fcc9fef6ca9cd55b7e91ecd91f411ce8e053cd6769327f4b74e718b8b172ce0d35d079aca34f0e4ed64e99f2c53be77a72"
     "df0ccdfb5875c690fe2b7d6ca"},
    {"59346e71ca2c591033aad129110312c3297a06c612faaff7c08dd10c1a0e0add7d1c98d5bab12470f9feffa3b5f6c41deccf3a1"
     "a69315e42e0105fcbac167ac1",
     "d73c302cadefe61abc625a3ecf05c64c0e297f4e14933d3b8cb3db6a018dfe14c9798e05b59cb57b3b704083b0e3dd77e760f90"
     "8e3b24d66e9a703dd1290e5d4",
     "ff11dca7ece4be011880bc98041ea2f0dea7a26864e4c739d656d01a7c94d0f0a6fc59c38af49fe9f77547f0c3092cff0311e58"
     "bdf9aac0744f707f07e7809fd",
     "a110c032d644959e4e64ac40c6a02fe213c5c39ab61e046567271e6bb23c3037dec5995cf0cf0ba32c02443625c9097d93b6e24"
     "b66b2b022c91008598b2d2e43"},
    {"de4f7856937fc5f67da951d7cfceec9c463dab7dfc9a0a6c40bed66ce2aff2bb20028c1f4670d9e0caa687c9bf9a0577393aac3"
     "7d392775e98a6b1221234110a",
     "821e864b9deb5efc8e71d2a7df0070b386e67b115fbc2d7eaf6bbc8ea0d05fdb8ac0205c407e2e698037ca3390c72604b6fa0c4"
     "9a775da9c0b332d3cb5d08a83",
     "f6994f570fe239c2e9de5d62c03a319ec0f6db9988850d29b5f170b22abce3fb69235a0e8bce202fd06635d1a580948fb47e7a3"
     "2955c67dc219b41f88980c63b",
     "e416c49106915b357ff6e22ab18bc215bacd46193a1b2034fcadeb76689ed194dd61ce98522f536553f58bbaa709d922906d47a"
     "0e6b7b01cb1eede0ebefb5c7e"},
    {"4db881ab9f3f19d64130f406688fa715f6354b55ee3b7b6d0c0b82bb517a0f9ac4aea0dbdb72a7b781ac8e733f37be4682b8c51"
     "fb3f50552e98b7ba0ba130c8f",
     "3930000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000080",
     "0100010000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000",
     "57bda9c6e8719b4dffaabb7ebc70f8070bda7c7bdf2351ee75149c0530a5fec2ab7ad550418124bf1727634626dc7e189331f16"
     "56841786e04537e0f2646d046"},
    {"78ccbc8f6c6635235a92b1677192d469db421e4617d58ee50af212e3313d44748be159d63c04000000000000000000000000000"
     "0000000000000000000000000",
     "2514ddd589000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000",
     "acaa0801e9f1e165000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000",
     "3a13616649000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000"},
    {"306cfca2312d07b782fcc0c39458c561c95f64ad823711759000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000",
     "3958502f00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000",
     "3930000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000",
     "79c2721800000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000"},
    {"f4f364fc02e8264f55e6759deea02b15c5ca9eb1ea8611e032cd2b3410b214fcb9b73c1963ffb048fb6f0942074ae563304716f"
     "28e91a106620d78057e740700",
     "7595f3ac68bc526fb9a0318694bff943e2700e71af8e110e716103bafe04b431eae1412e866f8248368247f2d8c5393be8aa000"
     "0000000000000000000000000",
     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000",
     "0100000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000"},
    {"6e3c9d8e80d354af000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000",
     "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
     "fffffffffffffffffffffffff",
     "0300000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000",
     "381f0c1064326625e565535420117add236221feaa333e520000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000"},
};

TEST(RSATest, MatchesKnownPowers) {
    for (const RsaCase &c : kRsaCases) {
        std::vector<uint8_t> in = FromHex(c.Input), m = FromHex(c.Modulus), e = FromHex(c.Exponent);
        ASSERT_EQ(in.size(), 64u);
        uint8_t out[64];
        RSA<512>::Transform(in.data(), m.data(), e.data(), out);
        EXPECT_EQ(Hex(out, 64), c.Result);
        // In place gives the same.
        RSA<512>::Transform(in.data(), m.data(), e.data(), in.data());
        EXPECT_EQ(Hex(in.data(), 64), c.Result);
    }
}

TEST(RSATest, ZeroModulusGivesZero) {
    uint8_t in[64], zero[64] = {}, e[64] = {3}, out[64];
    std::memset(in, 0x5A, sizeof(in));
    RSA<512>::Transform(in, zero, e, out);
    EXPECT_EQ(std::memcmp(out, zero, 64), 0);
}

std::string Signature(const std::vector<uint8_t> &data) {
    DigitalSig sig;
    sig.Calculate(data.data(), static_cast<int>(data.size()));
    return Hex(sig.mBytes, 16);
}

TEST(DigitalSigTest, KnownSignaturesUnderTheKey) {
    std::vector<uint8_t> block;
    for (int i = 0; i < 1024; i++)
        block.push_back(static_cast<uint8_t>(i));
    EXPECT_EQ(Signature({'a', 'b', 'c'}), "62f355cd9334121f8d1b1fc62ae39bfe");
    EXPECT_EQ(Signature({}), "33fe64b954d67930ae564bf506e3c95f");
    EXPECT_EQ(Signature(block), "027808d2a625b107d105c8d8eb21f0ab");
}

// Empty data has a digest like any other (RFC 1321 gives it); the
// signature is built on it, not on whatever the digest object held.
TEST(DigitalSigTest, EmptyDataIsSignedFromTheDigestOfNothing) {
    uint8_t block[64];
    const std::vector<uint8_t> empty = FromHex("d41d8cd98f00b204e9800998ecf8427e");
    std::memcpy(block, empty.data(), 16);
    MD5 md5;
    for (int i = 1; i < 4; i++) {
        md5.Update(block + 16 * (i - 1), 16);
        std::memcpy(block + 16 * i, md5.GetRaw(), 16);
    }
    RSA<512>::Transform(block, SIGKEY_MOD, SIGKEY_EXP, block);
    EXPECT_EQ(Signature({}), Hex(block, 16));
    // The digest object may have been used before: nothing of that counts.
    DigitalSig a, b;
    uint8_t junk = 7;
    a.Calculate(&junk, 0);
    b.Calculate(nullptr, 0);
    EXPECT_EQ(Hex(a.mBytes, 16), Hex(block, 16));
    EXPECT_EQ(Hex(b.mBytes, 16), Hex(block, 16));
}

TEST(DigitalSigTest, DependsOnEveryByteAndTheLength) {
    std::vector<uint8_t> data(600);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = static_cast<uint8_t>(i * 37);
    std::string base = Signature(data);
    EXPECT_EQ(Signature(data), base);
    for (size_t at : {size_t(0), size_t(1), size_t(299), size_t(599)}) {
        std::vector<uint8_t> changed = data;
        changed[at] ^= 1;
        EXPECT_NE(Signature(changed), base) << at;
    }
    std::vector<uint8_t> longer = data;
    longer.push_back(0);
    EXPECT_NE(Signature(longer), base);
}

TEST(DigitalSigTest, ExponentOneLeavesTheBlockAsItIs) {
    // The block Calculate builds: d0 and three digests of digests.
    uint8_t block[64];
    MD5 md5;
    md5.Update("save data", -1);
    std::memcpy(block, md5.GetRaw(), 16);
    for (int i = 1; i < 4; i++) {
        md5.Update(block + 16 * (i - 1), 16);
        std::memcpy(block + 16 * i, md5.GetRaw(), 16);
    }
    uint8_t modulus[64], exponent[64] = {1}, out[64];
    std::memset(modulus, 0xFF, sizeof(modulus));
    RSA<512>::Transform(block, modulus, exponent, out);
    EXPECT_EQ(std::memcmp(out, block, 64), 0);
    EXPECT_EQ(Hex(out, 16), "f167c37d324743273adf1cc7bfdcd06a");
}

} // namespace
