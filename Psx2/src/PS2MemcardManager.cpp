#include "PS2MemcardManager.hpp"

#include "Misc/BuildRegion.hpp"
#include "Nokra/bPrintf.hpp"

namespace Qiv::Memcard {

void PS2MemcardManager::GetTitleId(char (&out)[kTitleIdLength + 1]) {
    const char *prefix = "BA";
    if (BuildRegion::IsEurope())
        prefix = "BE";
    else if (BuildRegion::IsKorea())
        prefix = "BK";
    else if (BuildRegion::IsAsia())
        prefix = "BI";
    bSNPrintf(out, sizeof(out), "%s%s", prefix, BuildRegion::GetSlusCode());
    out[6] = '-';
}

} // namespace Qiv::Memcard
