/*
 * Makes and frees the heap copies behind a message, so its text and choice texts outlive the
 * strings the caller passed in.
 */
#include "Frontend/MemoryCard/OvurMemcardWrapper.hpp"

namespace Qiv::Memcard {

char16_t *CopyWideText(const char16_t *text) {
    size_t n = 0;
    while (text && text[n])
        ++n;
    // The extra element holds the terminator, so null or empty text still yields a valid array for
    // delete[].
    char16_t *copy = new char16_t[n + 1];
    for (size_t i = 0; i < n; ++i)
        copy[i] = text[i];
    copy[n] = 0;
    return copy;
}

MemcardMessage::MemcardMessage(const char16_t *text, unsigned int count, const char16_t *const *choices)
    : mnButtons(count), mpMsg(CopyWideText(text)), mpButtonMsgs(new char16_t *[count]) {
    for (unsigned int i = 0; i < count; ++i)
        mpButtonMsgs[i] = CopyWideText(choices ? choices[i] : nullptr);
}

MemcardMessage::~MemcardMessage() {
    for (unsigned int i = 0; i < mnButtons; ++i)
        delete[] mpButtonMsgs[i];
    delete[] mpButtonMsgs;
    delete[] mpMsg;
}

} // namespace Qiv::Memcard
