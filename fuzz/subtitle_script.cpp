// Arbitrary bytes as a tab-separated subtitle script: the reader may read
// only the bytes it is given, and every row it makes lies in its array.
#include <cstdint>
#include <cstring>
#include <string>

#include "MoviePlayer/MoviePlayerRcmp.hpp"
#include "MoviePlayer/RCMP/AvSubtitle.hpp"
#include "MoviePlayer/RCMP/RCMP.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "fuzz/support/KeptInputs.hpp"

namespace {
#define Check(ok) TwFuzzCheckAt((ok), "subtitle_script", __LINE__)
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16))
        return 0;
    bSetUserPutStringFunction(TwFuzzQuiet);
    rcmp_sys.AllocMemFunc = RCMP_PlayerAllocAlign;
    rcmp_sys.FreeMemFunc = RCMP_PlayerFree;
    const int n = static_cast<int>(size);
    // At least one byte is asked for, so an empty script still has a block to pass and free.
    void *block = bMalloc(n > 0 ? n : 1, 0);
    if (size)
        std::memcpy(block, data, size);
    RCMP::AV_SUBTITLE_ARRAY array;
    array.Init(block, static_cast<unsigned int>(size));
    unsigned feeds = 0;
    for (size_t i = 0; i < size; ++i)
        feeds += data[i] == '\n';
    // The first line is the header and gives no row, so a script with three line feeds, like the
    // seed below, may make two rows at most. Without any feed the limit is 0, as the unsigned
    // subtraction would wrap.
    Check(array.mNumberOfSubtitle <= (feeds ? feeds - 1 : 0));
    // An array exists exactly when there are rows.
    Check((array.mNumberOfSubtitle == 0) == (array.mSubTitle == nullptr));
    array.Release();
    bFree(block);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    // Covers a CRLF ending, a negative number, empty fields and a justify word in capitals.
    const std::string script =
        "FRAME\tSTRINGID\tX\tY\tJUSTIFY_X\tR\n10\t77\t-4\t300\tleft\t9\r\n\t78\t\t\tTOP\t\n";
    add(reinterpret_cast<const uint8_t *>(script.data()), script.size());
    TwAddKeptInputs("subtitle_script", add);
}
