// Generated table of the formatter's built-in formats and messages; not edited by hand.
#pragma once

namespace Qiv::Localizer {

// How the localiser matches the language's texts.
enum eLanguageType {
    eLANGUAGE_TYPE_NONE = -1,
    eLANGUAGE_TYPE_LANGUAGE = 0,
    eLANGUAGE_TYPE_LARGEST = 1,
    eLANGUAGE_TYPE_LABELS = 2,
};

} // namespace Qiv::Localizer

namespace Qiv::Localizer::Tables {

constexpr const char *kNumberFallback = "XXX,XXX.XX";
constexpr const char *kNumberInvalid = "Localizer: Invalide number format string";
constexpr const char *kCurrencyFallback = "$XXX,XXX.XX";
constexpr const char *kCurrencyInvalid = "Localizer: Invalide currency format string";
constexpr const char *kDateFallback = "dd/MM/yyyy";
constexpr const char *kDateInvalid = "Localizer: Invalide date format string";
constexpr const char *kTimeFallback = "hh:mm:ss.ff";
constexpr const char *kTimeInvalid = "Localizer: Invalide time format string";
constexpr const char *kSortFallback =
    "_-!@#$%^&*()0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char *kSortInvalid = "Localizer: Invalide sorting order string";
constexpr const char *kUnpackFailed = "Localizer:  PackedToUSC2() unable to unpack %s\n";
constexpr const char *kPackFailed = "Localizer:  USC2ToPacked() unable to pack %s\n";

} // namespace Qiv::Localizer::Tables
