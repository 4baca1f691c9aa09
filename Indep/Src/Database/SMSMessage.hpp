#pragma once
// One of the career's text messages.

#include <cstdint>

namespace FE::Career {

struct SMSMessage {
    static constexpr uint8_t kNoMessage = 255;
    static constexpr uint8_t kFlag_Tip = 0x2;
    static constexpr int kFirstTip = 30;
    static constexpr int kLastTip = 70;

    // The language key of the message's text.
    uint32_t GetMsgHash() const;
    bool IsTip() const { return Handle >= kFirstTip && Handle <= kLastTip; }

    uint8_t Handle = kNoMessage;
    uint8_t Flags = 0;
    uint16_t SortOrder = 0;
};
static_assert(sizeof(SMSMessage) == 4);

} // namespace FE::Career
