/*
 * Hashes a message's handle into its language key: 7 gives SMS_MESSAGE_007.
 */
#include "Database/SMSMessage.hpp"

#include "Frontend/Localization/FEString.hpp"

namespace FE::Career {

uint32_t SMSMessage::GetMsgHash() const {
    return FE::String::HashString("SMS_MESSAGE_%03d", Handle);
}

} // namespace FE::Career
