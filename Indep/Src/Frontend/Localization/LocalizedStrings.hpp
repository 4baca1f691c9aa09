#pragma once
// Texts by label hash in the current language.

#include <cstddef>

namespace Localize {

struct LabelText {
    unsigned int mHash; // bStringHash of the label
    const char *mText;
};

bool DoesStringExist(unsigned int hash);
// Never null: a label without text gives an empty text.
const char *GetLocalizedString(unsigned int hash);
// Stands for the loaded language table until the language resources load
// (null clears it). The table must outlive its use.
void SetStringTable(const LabelText *table, int count);

// Fills a localised text's "%s" with text and "%d"/"%i" with number ("%%"
// is a percent sign). Nothing else in the text is interpreted: texts come
// from data and are never handed to a formatter. Always terminates out.
void SubstituteParams(char *out, size_t size, const char *text, const char *stringParam, int integerParam);

} // namespace Localize
