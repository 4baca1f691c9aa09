/*
 * Turns printf-style format strings into text through one table-driven parser, _bOutput, which
 * hands conversions to formatters and sends the characters either to a bounded buffer or to the
 * calling thread's terminal line. A full line, or the end of a terminal print, goes to
 * bReleasePutString: dropped while EnableReleasePrintf is zero, else offered to the user callback,
 * then sent to the host tool or written to stdout. Beyond the usual conversions, %z prints 16.16
 * fixed point, %v2 to %v4 print float vectors, and the $ flag groups digits.
 */
#include "Nokra/bPrintf.hpp"

#include "Nokra/bFunk.hpp"
#include "Nokra/bPlatform.hpp"
#include "Nokra/bTicker.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

// Consulted just for conversions with the $ flag; without it numbers use '.' and no separators.
bPrintfLocaleInfo g_locale = {'.', ',', 3};
std::atomic<float> bVSPrintfTime{0.0f};
std::atomic<int> bVSPrintfCount{0};
int EnableReleasePrintf = 0;

namespace {

std::atomic<bUserPutStringFunction> UserPutStringFunction{nullptr};

// Each thread has its own terminal line, so device threads that print
// cannot tear the main thread's text.
struct bTerminalBuffer {
    char Text[128];
    int Pos;
    int Channel;
};
thread_local bTerminalBuffer tTerminal = {{0}, 0, 0};
thread_local int InUserPutStringFunction = 0;

// Widths and precisions from a format are clamped: a field can never be
// wider than this, and numbers are built in fixed local buffers.
constexpr int kMaxWidth = 4096;
constexpr int kMaxNumberPrecision = 256;
// The longest text is a grouped 'f' conversion. The largest double has 309 integer digits, so even
// with a group length of 1 it needs 309 digits, 308 separators, the point and 256 decimals, 874
// characters in all, plus one for a rounding carry.
constexpr int kNumberBufferSize = 1024;

enum { CH_OTHER, CH_PERCENT, CH_DOT, CH_STAR, CH_ZERO, CH_DIGIT, CH_FLAG, CH_SIZE, CH_TYPE, NUM_CLASSES };

// A state tells what the last character was: %-08.3ld walks through PERCENT, FLAG, FLAG, WIDTH,
// DOT, PRECIS, SIZE, TYPE.
enum { ST_NORMAL, ST_PERCENT, ST_FLAG, ST_WIDTH, ST_DOT, ST_PRECIS, ST_SIZE, ST_TYPE, NUM_STATES };

// The row is the current state, the column the class of the next character. A zero straight after
// % or a flag is the pad flag, but inside a width it is a digit, so %010d pads with zeros to width
// 10. A character that does not fit falls back to ST_NORMAL and is printed, which is also how %%
// yields one percent sign. The last row equals the first, because plain text follows a finished
// conversion.
constexpr unsigned char kNextState[NUM_STATES][NUM_CLASSES] = {
    // OTHER      PERCENT     DOT        STAR       ZERO       DIGIT      FLAG       SIZE     TYPE
    {ST_NORMAL, ST_PERCENT, ST_NORMAL, ST_NORMAL, ST_NORMAL, ST_NORMAL, ST_NORMAL, ST_NORMAL, ST_NORMAL},
    {ST_NORMAL, ST_NORMAL, ST_DOT, ST_WIDTH, ST_FLAG, ST_WIDTH, ST_FLAG, ST_SIZE, ST_TYPE},
    {ST_NORMAL, ST_NORMAL, ST_DOT, ST_WIDTH, ST_FLAG, ST_WIDTH, ST_FLAG, ST_SIZE, ST_TYPE},
    {ST_NORMAL, ST_NORMAL, ST_DOT, ST_NORMAL, ST_WIDTH, ST_WIDTH, ST_NORMAL, ST_SIZE, ST_TYPE},
    {ST_NORMAL, ST_NORMAL, ST_NORMAL, ST_PRECIS, ST_PRECIS, ST_PRECIS, ST_NORMAL, ST_SIZE, ST_TYPE},
    {ST_NORMAL, ST_NORMAL, ST_NORMAL, ST_NORMAL, ST_PRECIS, ST_PRECIS, ST_NORMAL, ST_SIZE, ST_TYPE},
    {ST_NORMAL, ST_NORMAL, ST_NORMAL, ST_NORMAL, ST_NORMAL, ST_NORMAL, ST_NORMAL, ST_SIZE, ST_TYPE},
    {ST_NORMAL, ST_PERCENT, ST_NORMAL, ST_NORMAL, ST_NORMAL, ST_NORMAL, ST_NORMAL, ST_NORMAL, ST_NORMAL},
};

// Bytes of multi-byte characters land in CH_OTHER, so they pass through a format string unchanged.
int CharClass(char c) {
    switch (c) {
    case '%':
        return CH_PERCENT;
    case '.':
        return CH_DOT;
    case '*':
        return CH_STAR;
    case '0':
        return CH_ZERO;
    case ' ':
    case '#':
    case '$':
    case '+':
    case '-':
        return CH_FLAG;
    case 'F':
    case 'I':
    case 'L':
    case 'N':
    case 'h':
    case 'l':
        return CH_SIZE;
    case 'B':
    case 'C':
    case 'E':
    case 'G':
    case 'S':
    case 'X':
    case 'b':
    case 'c':
    case 'd':
    case 'e':
    case 'f':
    case 'g':
    case 'i':
    case 'n':
    case 'o':
    case 'p':
    case 's':
    case 't':
    case 'u':
    case 'v':
    case 'w':
    case 'x':
    case 'y':
    case 'z':
        return CH_TYPE;
    default:
        return (c >= '1' && c <= '9') ? CH_DIGIT : CH_OTHER;
    }
}

enum : unsigned {
    FL_SIGN = 0x1,
    FL_SPACE = 0x2,
    FL_LEFT = 0x4,
    FL_LEADZERO = 0x8,
    FL_ALTERNATE = 0x10,
    FL_GROUP = 0x20,
    FL_LONG = 0x40,
    FL_SHORT = 0x80,
    FL_I64 = 0x100,
};

// For a buffer, DestStringLen counts the free bytes including the terminator's, so writing stops
// at 1: a 4-byte buffer takes 3 characters. Characters that do not fit are not counted, so
// NumWritten is the stored length and not, as with C's snprintf, the length of the full text.
void OutChar(bOutputInfo *info, char c) {
    if (info->StdOut) {
        bBufferedPutChar(c);
        ++info->NumWritten;
    } else if (info->DestStringLen > 1) {
        *info->DestString++ = c;
        --info->DestStringLen;
        ++info->NumWritten;
    }
}

// Spares OutPad and OutText the rest of a long field once a buffer is full; the terminal never
// counts as full.
bool OutFull(const bOutputInfo *info) {
    return !info->StdOut && info->DestStringLen <= 1;
}

void OutPad(bOutputInfo *info, char c, int n) {
    for (; n > 0 && !OutFull(info); --n)
        OutChar(info, c);
}

void OutText(bOutputInfo *info, const char *text, int n) {
    for (int i = 0; i < n && !OutFull(info); ++i)
        OutChar(info, text[i]);
}

// Spaces, prefix, zeros, text, trailing spaces.
void Emit(bOutputInfo *info, unsigned flags, int width, const char *prefix, int prefixLen, const char *text,
          int textLen) {
    // Negative when the text is wider than the field; OutPad then writes nothing and the text goes
    // out whole. For %05d of -42 the pad is 2: first the sign, then 00, then 42. FL_LEFT wins over
    // FL_LEADZERO, so a left-aligned number gets trailing spaces and no zeros.
    int pad = width - prefixLen - textLen;
    if (!(flags & (FL_LEFT | FL_LEADZERO)))
        OutPad(info, ' ', pad);
    OutText(info, prefix, prefixLen);
    if ((flags & FL_LEADZERO) && !(flags & FL_LEFT))
        OutPad(info, '0', pad);
    OutText(info, text, textLen);
    if (flags & FL_LEFT)
        OutPad(info, ' ', pad);
}

int GroupLength(unsigned flags) {
    return (flags & FL_GROUP) ? g_locale.group_len : 0;
}

// Digits of v, at least precision of them, grouped from the right.
int FormatUnsigned(char *out, uint64_t v, unsigned radix, bool upper, int precision, int groupLen) {
    const char *digitChars = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char tmp[kNumberBufferSize];
    int n = 0;
    int digits = 0;
    // Digits come out lowest first and are reversed below: 1234567 with groupLen 3 builds
    // 765,432,1 and returns 1,234,567. Zero with precision 0 gives no digits at all, so callers
    // that want to see a 0 pass precision 1.
    while ((v != 0 || digits < precision) && n < kNumberBufferSize - 2) {
        if (groupLen > 0 && digits > 0 && digits % groupLen == 0)
            tmp[n++] = g_locale.group_char;
        tmp[n++] = digitChars[v % radix];
        v /= radix;
        ++digits;
    }
    for (int i = 0; i < n; ++i)
        out[i] = tmp[n - 1 - i];
    return n;
}

// Repeated scaling of a double leaves small errors that could push a computed digit outside 0 to
// 9; clamping keeps it a valid character.
int ClampDigit(int d) {
    return d < 0 ? 0 : (d > 9 ? 9 : d);
}

// Rounds the decimal text up by one in its last digit; a carry out of the
// first digit adds a leading '1'. Returns the new length.
int RoundUp(char *text, int len, int cap) {
    // "1.29" stops at the first digit that is not 9 and becomes "1.30". In "9.99" every digit
    // turns to 0 and the carry leaves the front, giving "10.00".
    for (int i = len - 1; i >= 0; --i) {
        char c = text[i];
        if (c < '0' || c > '9')
            continue; // decimal and group characters
        if (c != '9') {
            text[i] = static_cast<char>(c + 1);
            return len;
        }
        text[i] = '0';
    }
    if (len + 1 > cap)
        return len;
    std::memmove(text + 1, text, static_cast<size_t>(len));
    text[0] = '1';
    return len + 1;
}

// Fraction digits of value (in [0,1)) plus the rounding digit.
int FractionDigits(char *out, int n, int cap, double value, int precision) {
    for (int i = 0; i < precision && n < cap; ++i) {
        value *= 10.0;
        int digit = ClampDigit(static_cast<int>(value));
        value -= digit;
        out[n++] = static_cast<char>('0' + digit);
    }
    // value now holds what is left behind the digits written. 0.257 at precision 2 writes 2 and 5
    // and leaves about 0.7, so next is 7 and the text rounds up to 26. RoundUp gets the whole
    // text, so a carry can reach the integer digits: 1.996 becomes 2.00.
    int next = static_cast<int>(value * 10.0);
    if (next >= 5)
        n = RoundUp(out, n, cap);
    return n;
}

// value is not negative and finite.
int FormatFloatText(char *out, int cap, double value, char type, int precision, unsigned flags) {
    int n = 0;
    bool alternate = (flags & FL_ALTERNATE) != 0;
    if (type == 'f') {
        int groupLen = GroupLength(flags);
        char decimal = (flags & FL_GROUP) ? g_locale.decimal_char : '.';
        if (value < 1.0) {
            out[n++] = '0';
        } else {
            double power = 1.0;
            int numDigits = 1;
            // Finds the power of ten of the leading digit: 1234 gives power 1000 and numDigits 4.
            // For the largest doubles power * 10 overflows to infinity, which ends the loop.
            while (power * 10.0 <= value && numDigits < 400) {
                power *= 10.0;
                ++numDigits;
            }
            for (int i = 0; i < numDigits && n < cap - 1; ++i) {
                // Separators are placed by the digits still to come: with 4 digits and groups of
                // 3, i = 1 leaves 3, so 1234 prints as 1,234.
                if (groupLen > 0 && i > 0 && (numDigits - i) % groupLen == 0)
                    out[n++] = g_locale.group_char;
                int digit = ClampDigit(static_cast<int>(value / power));
                value -= digit * power;
                power *= 0.1;
                out[n++] = static_cast<char>('0' + digit);
            }
        }
        if (precision != 0 || alternate)
            out[n++] = decimal;
        return FractionDigits(out, n, cap, value, precision);
    }

    int exponent = 0;
    // Scales value to one integer digit while counting the exponent: 1500 becomes about 1.5 with
    // exponent 3 and prints as 1.500e+003 at precision 3. Zero must skip this, since multiplying
    // never brings it up to 1.
    if (value != 0.0) {
        while (value >= 10.0 && exponent < 400) {
            value *= 0.1;
            ++exponent;
        }
        while (value < 1.0 && exponent > -400) {
            value *= 10.0;
            --exponent;
        }
    }
    int digit = ClampDigit(static_cast<int>(value));
    value -= digit;
    out[n++] = static_cast<char>('0' + digit);
    if (precision != 0 || alternate)
        out[n++] = '.';
    // The 5 characters held back are the exponent part: letter, sign and three digits.
    n = FractionDigits(out, n, cap - 5, value, precision);
    bool upper = (type == 'E' || type == 'G');
    out[n++] = upper ? 'E' : 'e';
    out[n++] = exponent < 0 ? '-' : '+';
    int e = (exponent < 0 ? -exponent : exponent) % 1000;
    out[n++] = static_cast<char>('0' + e / 100);
    out[n++] = static_cast<char>('0' + (e / 10) % 10);
    out[n++] = static_cast<char>('0' + e % 10);
    return n;
}

// Returns the prefix length, at most 1: a minus wins over the + flag, and + over the space flag.
int SignPrefix(char *prefix, bool negative, unsigned flags) {
    if (negative) {
        prefix[0] = '-';
        return 1;
    }
    if (flags & FL_SIGN) {
        prefix[0] = '+';
        return 1;
    }
    if (flags & FL_SPACE) {
        prefix[0] = ' ';
        return 1;
    }
    return 0;
}

void OutFloat(bOutputInfo *info, double value, char type, int width, int precision, unsigned flags) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // An exponent field of all ones marks infinity or NaN, which the digit loops cannot handle.
    // Each text is 7 characters long to match the length passed to Emit, hence the trailing space
    // in one of them.
    if (((bits >> 52) & 0x7FF) == 0x7FF) {
        uint32_t upper = static_cast<uint32_t>(bits >> 32);
        const char *text = upper == 0xFFF00000u ? "-1.#INF" : (upper == 0x7FF00000u ? "1.#INF " : "1.#QNAN");
        Emit(info, flags, width, "", 0, text, 7);
        return;
    }
    // An unset precision means 3 decimals here, where the C library uses 6.
    if (precision < 0)
        precision = 3;
    if (precision > kMaxNumberPrecision)
        precision = kMaxNumberPrecision;
    char prefix[2];
    // Negative zero is not less than 0.0, so it prints without a minus.
    int prefixLen = SignPrefix(prefix, value < 0.0, flags);
    if (value < 0.0)
        value = -value;
    char text[kNumberBufferSize];
    int len = FormatFloatText(text, kNumberBufferSize, value, type, precision, flags);
    Emit(info, flags, width, prefix, prefixLen, text, len);
}

// value is 16.16 fixed point: the high half is the integer part, the low half a fraction in
// 65536ths. 0x00018000 splits into 1 and 32768; 32768 * 10 / 65536 is 5 with nothing left, so it
// prints as 1.50 at the default precision of 2.
void OutFixed(bOutputInfo *info, int32_t value, int width, int precision, unsigned flags) {
    if (precision < 0)
        precision = 2;
    if (precision > kMaxNumberPrecision)
        precision = kMaxNumberPrecision;
    char prefix[2];
    int prefixLen = SignPrefix(prefix, value < 0, flags);
    // Negating in unsigned arithmetic keeps the lowest value defined: 0x80000000 has magnitude
    // 32768 in the high half and prints as -32768.00.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    char text[kNumberBufferSize];
    int len = FormatUnsigned(text, magnitude >> 16, 10, false, 1, 0);
    text[len++] = '.';
    uint32_t fraction = magnitude & 0xFFFF;
    for (int i = 0; i < precision; ++i) {
        fraction *= 10;
        uint32_t digit = fraction / 65536;
        fraction -= digit * 65536;
        text[len++] = static_cast<char>('0' + digit);
    }
    if ((fraction * 10) / 65536 >= 5)
        len = RoundUp(text, len, kNumberBufferSize);
    Emit(info, flags, width, prefix, prefixLen, text, len);
}

bool ValidPointer(const void *p, unsigned alignment) {
    return bIsValidPointer(p, static_cast<int>(alignment));
}

void OutVector(bOutputInfo *info, const float *v, int count, int width, bool widthGiven, int precision) {
    if (!ValidPointer(v, alignof(float))) {
        OutText(info, "(badptr)", 8);
        return;
    }
    // With neither width nor precision each element takes 8 columns and 2 decimals, so 1 and 2
    // print as [    1.00,    2.00]. A width applies to each element, not to the whole vector.
    if (!widthGiven && precision < 0) {
        width = 8;
        precision = 2;
    }
    OutChar(info, '[');
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            OutChar(info, ',');
        OutFloat(info, static_cast<double>(v[i]), 'f', width, precision, 0);
    }
    OutChar(info, ']');
}

// Reads the argument through a reference, so the caller's list moves on past it. The size flags
// decide how much is read; they must match what was passed, or later arguments are read from the
// wrong place.
void OutInteger(bOutputInfo *info, char type, unsigned flags, int width, int precision, va_list &args) {
    bool isSigned = (type == 'd' || type == 'i');
    uint64_t value;
    int bits;
    if (type == 'p') {
        value = reinterpret_cast<uintptr_t>(va_arg(args, void *));
        bits = 64;
    } else if (flags & FL_I64) {
        long long v = va_arg(args, long long);
        value = static_cast<uint64_t>(v);
        bits = 64;
    } else if (flags & FL_LONG) {
        long v = va_arg(args, long);
        value = static_cast<uint64_t>(static_cast<int64_t>(v));
        bits = static_cast<int>(sizeof(long) * 8);
    } else {
        int v = va_arg(args, int);
        // A short arrives promoted to int, so it is read as int and cut back to 16 bits: %hu of -1
        // prints 65535.
        if (flags & FL_SHORT) {
            value = isSigned ? static_cast<uint64_t>(static_cast<int64_t>(static_cast<short>(v)))
                             : static_cast<uint64_t>(static_cast<unsigned short>(v));
            bits = 16;
        } else {
            value = isSigned ? static_cast<uint64_t>(static_cast<int64_t>(v))
                             : static_cast<uint64_t>(static_cast<uint32_t>(v));
            bits = 32;
        }
    }
    // The test on bits also avoids a shift by 64, which is undefined.
    if (!isSigned && bits < 64)
        value &= (uint64_t{1} << bits) - 1;

    char prefix[3];
    int prefixLen = 0;
    if (isSigned) {
        // Signed values were sign-extended to 64 bits above, so one test serves all sizes, and the
        // unsigned negation gives the right magnitude even for the lowest value.
        bool negative = static_cast<int64_t>(value) < 0;
        if (negative)
            value = 0 - value;
        prefixLen = SignPrefix(prefix, negative, flags);
    }

    unsigned radix = 10;
    bool upper = false;
    switch (type) {
    case 'o':
        radix = 8;
        break;
    case 'x':
    case 'X':
    case 'p':
        radix = 16;
        upper = (type != 'x');
        break;
    case 'b':
        radix = 2;
        break;
    default:
        break;
    }

    // Pointers get at least 8 uppercase digits, so 0x1234 prints as 00001234. For other types an
    // explicit precision cancels zero padding, as in C, and the fallback of 1 makes a plain 0
    // visible.
    if (type == 'p') {
        precision = 8;
    } else if (precision >= 0) {
        flags &= ~FL_LEADZERO;
        if (precision > kMaxNumberPrecision)
            precision = kMaxNumberPrecision;
    } else {
        precision = 1;
    }

    // A negative hex value that fits the width is shown in width digits.
    if ((type == 'x' || type == 'X') && width > 0 && width * 4 < bits) {
        // An int of -1 at width 2 is FFFFFFFF: all bits above the low 8 are ones, so just FF is
        // printed. 0x1234 at width 2 fails the test and prints in full.
        uint64_t all = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
        uint64_t mask = (uint64_t{1} << (width * 4)) - 1;
        if ((value | mask) == all)
            value &= mask;
    }

    if ((type == 'x' || type == 'X') && (flags & FL_ALTERNATE) && value != 0) {
        prefix[prefixLen++] = '0';
        prefix[prefixLen++] = type;
    }

    char text[kNumberBufferSize];
    // Digits start one byte in, so the alternate octal form can put its leading 0 in front without
    // moving them: 8 gives 10, then 010.
    int len = FormatUnsigned(text + 1, value, radix, upper, precision, GroupLength(flags));
    char *start = text + 1;
    if (type == 'o' && (flags & FL_ALTERNATE) && (len == 0 || start[0] != '0')) {
        --start;
        *start = '0';
        ++len;
    }
    Emit(info, flags, width, prefix, prefixLen, start, len);
}

} // namespace

int _bOutput(bOutputInfo *info, const char *format, va_list args) {
    // The copy leaves the caller's list alone and gives OutInteger something to bind to: where
    // va_list is an array type, the parameter args is really a pointer and could not be passed as
    // va_list &.
    va_list ap;
    va_copy(ap, args);
    int state = ST_NORMAL;
    unsigned flags = 0;
    int width = 0;
    bool widthGiven = false;
    int precision = -1;
    // A null format gives empty output. The loop runs on after a buffer is full, so arguments are
    // still consumed and %n still stores the count. A lone % at the end prints nothing.
    while (format && *format) {
        char ch = *format++;
        state = kNextState[state][CharClass(ch)];
        switch (state) {
        case ST_NORMAL:
            OutChar(info, ch);
            break;
        case ST_PERCENT:
            flags = 0;
            width = 0;
            widthGiven = false;
            precision = -1;
            break;
        case ST_FLAG:
            switch (ch) {
            case '-':
                flags |= FL_LEFT;
                break;
            case '+':
                flags |= FL_SIGN;
                break;
            case ' ':
                flags |= FL_SPACE;
                break;
            case '#':
                flags |= FL_ALTERNATE;
                break;
            case '$':
                flags |= FL_GROUP;
                break;
            case '0':
                flags |= FL_LEADZERO;
                break;
            default:
                break;
            }
            break;
        case ST_WIDTH:
            widthGiven = true;
            if (ch == '*') {
                int w = va_arg(ap, int);
                // As in C, a negative * width means left alignment. The range is tested before
                // negating, because negating the lowest int would overflow.
                if (w < 0) {
                    flags |= FL_LEFT;
                    w = (w < -kMaxWidth) ? kMaxWidth : -w;
                }
                width = w > kMaxWidth ? kMaxWidth : w;
            } else {
                width = width * 10 + (ch - '0');
                if (width > kMaxWidth)
                    width = kMaxWidth;
            }
            break;
        case ST_DOT:
            // A dot with no digits after it means precision 0, whereas a negative * precision
            // below counts as unset.
            precision = 0;
            break;
        case ST_PRECIS:
            if (ch == '*') {
                int p = va_arg(ap, int);
                precision = p < 0 ? -1 : p;
            } else {
                // Saturates; the conversions clamp it further.
                if (precision < 0x1000000)
                    precision = precision * 10 + (ch - '0');
            }
            break;
        case ST_SIZE:
            switch (ch) {
            case 'l':
                flags |= FL_LONG;
                break;
            case 'h':
                flags |= FL_SHORT;
                break;
            case 'I':
                // The 64 has to be consumed here, since the table treats a digit after ST_SIZE as
                // plain text.
                if (format[0] == '6' && format[1] == '4') {
                    flags |= FL_I64;
                    format += 2;
                }
                break;
            default:
                break;
            }
            break;
        case ST_TYPE:
            switch (ch) {
            case 'd':
            case 'i':
            case 'u':
            case 'o':
            case 'x':
            case 'X':
            case 'b':
            case 'p':
                OutInteger(info, ch, flags, width, precision, ap);
                break;
            case 'c': {
                char c = static_cast<char>(va_arg(ap, int));
                Emit(info, flags, width, "", 0, &c, 1);
                break;
            }
            case 's': {
                const char *s = va_arg(ap, const char *);
                if (!s)
                    s = "(null)";
                else if (!ValidPointer(s, 1))
                    s = "(badptr)";
                // Precision caps the length of the substitute texts too: %.3s of a null pointer
                // prints (nu.
                int len = 0;
                while (s[len] && (precision < 0 || len < precision))
                    ++len;
                Emit(info, flags, width, "", 0, s, len);
                break;
            }
            case 'n': {
                int *p = va_arg(ap, int *);
                if (ValidPointer(p, alignof(int)))
                    *p = info->NumWritten;
                break;
            }
            case 'e':
            case 'E':
            case 'f':
            case 'g':
            case 'G': {
                double v = va_arg(ap, double);
                // g and G take the exponent form whatever the value; there is no switch to the
                // plain form as in C.
                char type = ch == 'g' ? 'e' : (ch == 'G' ? 'E' : ch);
                OutFloat(info, v, type, width, precision, flags);
                break;
            }
            case 'z':
                OutFixed(info, va_arg(ap, int32_t), width, precision, flags);
                break;
            case 'v': {
                // The character after v is the element count and is skipped with the conversion,
                // except for the string's terminator, which the loop still has to see. The pointer
                // is taken even when the count is not 2 to 4, which keeps later arguments in step.
                char c = *format;
                if (c != '\0')
                    ++format;
                const float *v = va_arg(ap, const float *);
                if (c >= '2' && c <= '4')
                    OutVector(info, v, c - '0', width, widthGiven, precision);
                break;
            }
            default:
                // 'B', 'C', 'S', 't', 'w', 'y': reserved, no argument.
                break;
            }
            break;
        default:
            break;
        }
    }
    va_end(ap);
    // OutChar stops with one byte left, so the terminator fits even after truncation.
    if (!info->StdOut && info->DestString && info->DestStringLen >= 1)
        *info->DestString = '\0';
    return info->NumWritten;
}

int bVSNPrintf(char *buffer, int size, const char *format, va_list args) {
    // With no room for a terminator nothing is written, and the call is left out of the
    // statistics.
    if (!buffer || size < 1)
        return 0;
    unsigned int start = bGetTicker();
    bOutputInfo info = {buffer, size, false, 0, 0};
    int n = _bOutput(&info, format, args);
    bVSPrintfTime.fetch_add(bGetTickerDifference(start), std::memory_order_relaxed);
    bVSPrintfCount.fetch_add(1, std::memory_order_relaxed);
    return n;
}

int bSNPrintf(char *buffer, int size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = bVSNPrintf(buffer, size, format, args);
    va_end(args);
    return n;
}

int bVPrintfChannel(int channel, const char *format, va_list args) {
    bTerminalBuffer &t = tTerminal;
    // Waiting text of another channel has to go out first, or it would be sent under the new
    // channel's number.
    if (t.Pos > 0 && t.Channel != channel)
        bFlushBufferedPutChar();
    t.Channel = channel;
    bOutputInfo info = {nullptr, 0, true, channel, 0};
    int n = _bOutput(&info, format, args);
    bFlushBufferedPutChar();
    return n;
}

int bPrintfChannel(int channel, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = bVPrintfChannel(channel, format, args);
    va_end(args);
    return n;
}

int bVPrintf(const char *format, va_list args) {
    return bVPrintfChannel(0, format, args);
}

int bPrintf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = bVPrintf(format, args);
    va_end(args);
    return n;
}

int bReleasePrintf(const char *format, ...) {
    // Skips the formatting altogether while output is off; bPrintf still formats and returns its
    // count, and its text is dropped in bReleasePutString.
    if (!EnableReleasePrintf)
        return 0;
    va_list args;
    va_start(args, format);
    int n = bVPrintf(format, args);
    va_end(args);
    return n;
}

// A length of 0 turns grouping off, even for conversions with the $ flag.
void bPrintfSetLocaleInfo(char decimal, char group, int length) {
    g_locale.decimal_char = decimal;
    g_locale.group_char = group;
    g_locale.group_len = static_cast<char>(length);
}

void bBufferedPutChar(char c) {
    bTerminalBuffer &t = tTerminal;
    if (t.Pos < 0 || t.Pos >= 127)
        t.Pos = 0;
    t.Text[t.Pos++] = c;
    // Stopping at 127 leaves the 128-byte copy in bFlushBufferedPutChar room for its terminator;
    // longer output goes out in several pieces.
    if (t.Pos >= 127)
        bFlushBufferedPutChar();
}

void bFlushBufferedPutChar() {
    bTerminalBuffer &t = tTerminal;
    if (t.Pos <= 0)
        return;
    // Handed on as a copy: whatever prints from inside the put-string path
    // starts a fresh line instead of writing into the text being sent.
    char text[128];
    int n = t.Pos < 127 ? t.Pos : 127;
    std::memcpy(text, t.Text, static_cast<size_t>(n));
    text[n] = '\0';
    t.Pos = 0;
    int channel = t.Channel;
    bReleasePutString(channel, text);
    // A nested print may have switched the channel, and the rest of the print in progress must
    // keep its own.
    t.Channel = channel;
}

namespace {
int HandleUserPutString(int channel, const char *text) {
    bUserPutStringFunction fn = UserPutStringFunction.load(std::memory_order_acquire);
    // Text printed from inside the callback skips the callback and takes the normal path, so it
    // cannot recurse. The flag is per thread, so other threads still reach the callback meanwhile.
    if (!fn || InUserPutStringFunction)
        return 0;
    InUserPutStringFunction = 1;
    int consumed = fn(channel, text);
    InUserPutStringFunction = 0;
    return consumed;
}
} // namespace

namespace {

// A character sequence begun at the end of one piece of text and finished
// in the next: pieces are cut by length, not by character.
char PendingSequence[4];
// Kept between calls: if one piece ends in C3 and the next begins with A9, the character is
// written whole. A sequence still open at the end of a text stays unprinted until the next call.
int PendingBytes = 0;

// The length of the UTF-8 sequence a lead byte starts, 0 for a byte that
// starts none.
int SequenceLength(unsigned char lead) {
    // 80 to BF are continuation bytes, and C0, C1 and F5 to FF do not occur in valid UTF-8, so all
    // of these give 0 and are escaped when they turn up outside a sequence.
    return lead >= 0xC2 && lead <= 0xDF   ? 2
           : lead >= 0xE0 && lead <= 0xEF ? 3
           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                          : 0;
}

// The console gets text only: UTF-8 characters, printable ASCII, line
// breaks and tabs as they are, every other byte as \xNN, so that a name or
// a file's bytes cannot reach the terminal raw.
void WriteText(const char *text) {
    char out[4 * 128 + 8];
    int n = 0;
    auto flush = [&] {
        std::fwrite(out, 1, static_cast<size_t>(n), stdout);
        n = 0;
    };
    // The limit of 5 covers four characters and snprintf's terminator; n moves by 4, so the
    // terminator is not part of the output.
    auto escape = [&](unsigned char b) { n += std::snprintf(out + n, 5, "\\x%02X", b); };
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        if (n > static_cast<int>(sizeof(out)) - 8)
            flush();
        const unsigned char b = *p;
        if (PendingBytes > 0) {
            const int want = SequenceLength(static_cast<unsigned char>(PendingSequence[0]));
            if ((b & 0xC0) == 0x80) {
                PendingSequence[PendingBytes++] = static_cast<char>(b);
                if (PendingBytes == want) {
                    std::memcpy(out + n, PendingSequence, static_cast<size_t>(want));
                    n += want;
                    PendingBytes = 0;
                }
                continue;
            }
            // The sequence broke off: its bytes are shown as escapes, and b is then judged afresh,
            // since it may be plain text or a new lead byte.
            for (int i = 0; i < PendingBytes; ++i)
                escape(static_cast<unsigned char>(PendingSequence[i]));
            PendingBytes = 0;
        }
        if (b == '\n' || b == '\t' || b == '\r' || (b >= 0x20 && b < 0x7F)) {
            out[n++] = static_cast<char>(b);
        } else if (SequenceLength(b)) {
            PendingSequence[0] = static_cast<char>(b);
            PendingBytes = 1;
        } else {
            escape(b);
        }
    }
    flush();
}

} // namespace

void bReleasePutString(int channel, const char *text) {
    if (!EnableReleasePrintf || !text)
        return;
    // A nonzero result from the callback means it consumed the text, which then reaches neither
    // the host tool nor stdout.
    if (HandleUserPutString(channel, text))
        return;
    if (bVantrelVersion > 0.0f) {
        bSendStringToVantrel(channel, text);
        return;
    }
    int previous = bDisableInterrupts();
    WriteText(text);
    std::fflush(stdout);
    bRestoreInterrupts(previous);
}

void bSendStringToVantrel(int channel, const char *text) {
    // Terminal text to the host tool, at most 126 characters per packet:
    // the channel byte, the characters and their terminator.
    constexpr int kPiece = 126;
    char payload[kPiece + 2];
    // Null or empty text sends no packet. A full terminal line of 127 characters makes two,
    // carrying 126 and 1 characters in payloads of 128 and 3 bytes.
    int length = text ? static_cast<int>(std::strlen(text)) : 0;
    for (int pos = 0; pos < length; pos += kPiece) {
        int n = length - pos < kPiece ? length - pos : kPiece;
        payload[0] = static_cast<char>(channel);
        std::memcpy(payload + 1, text + pos, static_cast<size_t>(n));
        payload[n + 1] = '\0';
        bFunkCallASync("VANTREL", 6, payload, n + 2);
    }
}

void bSetUserPutStringFunction(bUserPutStringFunction function) {
    // The release store pairs with the acquire load in HandleUserPutString, so whatever was set up
    // before installing the callback is visible to a thread that runs it. Null removes the
    // callback.
    UserPutStringFunction.store(function, std::memory_order_release);
}

bUserPutStringFunction bGetUserPutStringFunction() {
    return UserPutStringFunction.load(std::memory_order_acquire);
}
