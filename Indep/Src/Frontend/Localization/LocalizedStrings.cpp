#include "Frontend/Localization/LocalizedStrings.hpp"

#include <cstdio>
#include <cstring>

namespace Localize {

namespace {
const LabelText *gTable = nullptr;
int gCount = 0;

const LabelText *Find(unsigned int hash) {
    for (int i = 0; i < gCount; ++i)
        if (gTable[i].mHash == hash)
            return &gTable[i];
    return nullptr;
}
} // namespace

bool DoesStringExist(unsigned int hash) {
    return Find(hash) != nullptr;
}

const char *GetLocalizedString(unsigned int hash) {
    const LabelText *t = Find(hash);
    return t && t->mText ? t->mText : "";
}

void SetStringTable(const LabelText *table, int count) {
    gTable = table && count > 0 ? table : nullptr;
    gCount = gTable ? count : 0;
}

void SubstituteParams(char *out, size_t size, const char *text, const char *stringParam, int integerParam) {
    if (!out || size == 0)
        return;
    size_t n = 0;
    auto put = [&](const char *s, size_t len) {
        for (size_t i = 0; i < len && n + 1 < size; ++i)
            out[n++] = s[i];
    };
    for (const char *p = text ? text : ""; *p; ++p) {
        if (p[0] == '%' && (p[1] == 's' || p[1] == 'd' || p[1] == 'i' || p[1] == '%')) {
            if (p[1] == 's') {
                const char *s = stringParam ? stringParam : "";
                put(s, std::strlen(s));
            } else if (p[1] == '%') {
                put("%", 1);
            } else {
                char number[16];
                int len = std::snprintf(number, sizeof(number), "%d", integerParam);
                put(number, len > 0 ? static_cast<size_t>(len) : 0);
            }
            ++p;
            continue;
        }
        put(p, 1);
    }
    out[n] = 0;
}

} // namespace Localize
