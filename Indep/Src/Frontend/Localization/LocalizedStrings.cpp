#include "Frontend/Localization/LocalizedStrings.hpp"

#include "Frontend/Localization/Localize.hpp"

#include <cstdio>
#include <cstring>

namespace Localize {

bool DoesStringExist(unsigned int hash) {
    return GetLocalizer().DoesStringExist(hash);
}

const char *GetLocalizedString(unsigned int hash) {
    const char *text = GetLocalizer().GetPackedString(hash, true);
    return text ? text : "";
}

void GetLocalizedString(char *out, unsigned int max, unsigned int hash) {
    if (!out || max == 0)
        return;
    const char *text = GetLocalizer().GetPackedString(hash, true);
    Qiv::Localizer::LocalizerManager::CopyString(out, text ? text : "", static_cast<int>(max));
    out[max - 1] = 0;
}

int GetLocalizedWideString(short *out, int maxChars, unsigned int hash) {
    const char *text = GetLocalizer().GetPackedString(hash, true);
    if (!text || !out || maxChars <= 0)
        return 0;
    GetLocalizer().PackedToUCS2(reinterpret_cast<unsigned short *>(out), maxChars, text);
    return 1;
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
