/*
 * Raises a number to a power modulo another, with all values held as arrays of 32-bit words,
 * lowest word first. Transform turns its byte strings into words, walks the exponent's bits from
 * the highest down and packs the result again. Each step goes through MulMod, which forms a
 * double-length product and has Reduce bring it below the modulus. No state is kept between calls.
 */
#pragma once
// Modular exponentiation on BITS-bit numbers stored as little-endian byte
// strings (byte 0 least significant), by square-and-multiply with a long
// division after every product.

#include <cstdint>
#include <cstring>

template <int BITS> class RSA {
public:
    static constexpr int Bytes = BITS / 8;
    static constexpr int Words = BITS / 32;
    // Room for a product of two numbers and one word more.
    static constexpr int WorkWords = 2 * Words + 1;
    static_assert(BITS % 32 == 0);

    // output = input ^ exponent mod modulus; output may be input. A zero
    // modulus gives zero.
    static void Transform(const uint8_t *input, const uint8_t *modulus, const uint8_t *exponent,
                          uint8_t *output) {
        // Everything is copied into local words before output is written, which is what lets
        // output and input be the same buffer.
        uint32_t base[WorkWords] = {}, mod[WorkWords] = {}, exp[WorkWords] = {};
        Unpack(input, base);
        Unpack(modulus, mod);
        Unpack(exponent, exp);

        uint32_t result[WorkWords] = {};
        // Reduce needs a non-zero top word in its divisor, so leading zero words of the modulus
        // are left out of the count.
        int modWords = Words;
        while (modWords > 0 && mod[modWords - 1] == 0)
            modWords--;
        int top = Words * 32 - 1;
        while (top >= 0 && !(exp[top / 32] >> (top % 32) & 1))
            top--;
        if (modWords == 0) {
            // Nothing to reduce by.
        } else if (top < 0) {
            result[0] = 1;
            // An exponent of zero gives 1, still reduced so that a modulus of 1 yields 0.
            uint32_t one[WorkWords] = {1};
            Reduce(one, Words, mod, modWords, result);
        } else {
            // Starting from the base itself covers the highest set bit. For exponent 13 (binary
            // 1101) the result goes from b to b^2 and b^3, then b^6, then b^12 and b^13.
            std::memcpy(result, base, sizeof(uint32_t) * Words);
            for (int bit = top - 1; bit >= 0; bit--) {
                MulMod(result, result, mod, modWords, result);
                if (exp[bit / 32] >> (bit % 32) & 1)
                    MulMod(result, base, mod, modWords, result);
            }
        }
        Pack(result, output);
    }

private:
    static void Unpack(const uint8_t *bytes, uint32_t *words) {
        for (int i = 0; i < Words; i++)
            words[i] = static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                       static_cast<uint32_t>(bytes[4 * i + 2]) << 16 |
                       static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
    }
    static void Pack(const uint32_t *words, uint8_t *bytes) {
        for (int i = 0; i < Words; i++)
            for (int j = 0; j < 4; j++)
                bytes[4 * i + j] = static_cast<uint8_t>(words[i] >> (8 * j));
    }

    // out = a * b mod m; a and b have Words words, out gets Words words.
    static void MulMod(const uint32_t *a, const uint32_t *b, const uint32_t *m, int mWords, uint32_t *out) {
        uint32_t product[WorkWords] = {};
        for (int i = 0; i < Words; i++) {
            uint64_t carry = 0;
            for (int j = 0; j < Words; j++) {
                // The sum cannot overflow: (2^32-1)^2 + 2*(2^32-1) is exactly 2^64-1.
                uint64_t t = static_cast<uint64_t>(a[i]) * b[j] + product[i + j] + carry;
                product[i + j] = static_cast<uint32_t>(t);
                carry = t >> 32;
            }
            product[i + Words] = static_cast<uint32_t>(carry);
        }
        uint32_t rem[WorkWords] = {};
        Reduce(product, 2 * Words, m, mWords, rem);
        // out is written last, since Transform passes its result as both operand and out.
        std::memcpy(out, rem, sizeof(uint32_t) * Words);
    }

    // r = u mod v by long division (Knuth's algorithm D) with 64-bit
    // intermediate quotients; u has uWords words, v has vWords words and a
    // non-zero top word.
    static void Reduce(const uint32_t *u, int uWords, const uint32_t *v, int vWords, uint32_t *r) {
        std::memset(r, 0, sizeof(uint32_t) * Words);
        // A single-word divisor is handled apart because the general path reads vn[vWords - 2].
        if (vWords == 1) {
            uint64_t rem = 0;
            for (int i = uWords - 1; i >= 0; i--)
                rem = ((rem << 32) | u[i]) % v[0];
            r[0] = static_cast<uint32_t>(rem);
            return;
        }
        if (uWords < vWords) {
            std::memcpy(r, u, sizeof(uint32_t) * uWords);
            return;
        }
        const uint64_t B = 1ull << 32;
        // Shifting both numbers left until the divisor's top bit is set keeps the quotient
        // estimates close; a top word of 0x00010000 gives s = 15. The quotient is unchanged and
        // the remainder is scaled by 2^s.
        int s = __builtin_clz(v[vWords - 1]);
        uint32_t vn[WorkWords] = {}, un[WorkWords + 1] = {};
        for (int i = vWords - 1; i > 0; i--)
            vn[i] =
                (v[i] << s) | (s ? static_cast<uint32_t>(static_cast<uint64_t>(v[i - 1]) >> (32 - s)) : 0);
        vn[0] = v[0] << s;
        un[uWords] = s ? static_cast<uint32_t>(static_cast<uint64_t>(u[uWords - 1]) >> (32 - s)) : 0;
        for (int i = uWords - 1; i > 0; i--)
            un[i] =
                (u[i] << s) | (s ? static_cast<uint32_t>(static_cast<uint64_t>(u[i - 1]) >> (32 - s)) : 0);
        un[0] = u[0] << s;

        for (int j = uWords - vWords; j >= 0; j--) {
            uint64_t num = static_cast<uint64_t>(un[j + vWords]) << 32 | un[j + vWords - 1];
            uint64_t qhat = num / vn[vWords - 1];
            uint64_t rhat = num - qhat * vn[vWords - 1];
            // The estimate can be too large; the next divisor word corrects it to at most one too
            // high. Once rhat reaches B the comparison can no longer hold, and rhat << 32 would
            // overflow.
            while (qhat >= B || qhat * vn[vWords - 2] > (rhat << 32 | un[j + vWords - 2])) {
                qhat--;
                rhat += vn[vWords - 1];
                if (rhat >= B)
                    break;
            }
            int64_t borrow = 0;
            int64_t t;
            for (int i = 0; i < vWords; i++) {
                uint64_t p = qhat * vn[i];
                t = static_cast<int64_t>(un[i + j]) - borrow - static_cast<int64_t>(p & 0xFFFFFFFFu);
                un[i + j] = static_cast<uint32_t>(t);
                borrow = static_cast<int64_t>(p >> 32) - (t >> 32);
            }
            t = static_cast<int64_t>(un[j + vWords]) - borrow;
            un[j + vWords] = static_cast<uint32_t>(t);
            // A negative top word means the estimate was one too high, so the divisor is added
            // back once.
            if (t < 0) {
                uint64_t carry = 0;
                for (int i = 0; i < vWords; i++) {
                    uint64_t sum = static_cast<uint64_t>(un[i + j]) + vn[i] + carry;
                    un[i + j] = static_cast<uint32_t>(sum);
                    carry = sum >> 32;
                }
                un[j + vWords] = static_cast<uint32_t>(un[j + vWords] + carry);
            }
        }
        // The remainder is below vn, so un[vWords] is zero here; shifting right by s undoes the
        // scaling.
        for (int i = 0; i < vWords; i++)
            r[i] =
                (un[i] >> s) | (s ? static_cast<uint32_t>(static_cast<uint64_t>(un[i + 1]) << (32 - s)) : 0);
    }
};
