#include "Frontend/Localization/Localize.hpp"

namespace Localize {

namespace {
eLanguages gCurrentLanguage = eLANGUAGE_ENGLISH;
}

eLanguages GetCurrentLanguage() {
    return gCurrentLanguage;
}

void SetCurrentLanguage(eLanguages language) {
    gCurrentLanguage = language;
}

} // namespace Localize
