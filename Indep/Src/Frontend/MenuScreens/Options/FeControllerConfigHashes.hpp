/*
 * Names the hashes by which the controller options code addresses objects, texts, textures and
 * queued messages. The values have to match those in the screen's package and texture data, so a
 * constant cannot be renumbered here alone.
 */
#pragma once
// Generated: the object, text and picture hashes of the controller options screen.

namespace FeControllerConfigHashes {
inline constexpr unsigned int kControllerGroup = 0x7F007E43u;
// Both picture objects receive the same streamed texture and are hidden until it has loaded.
inline constexpr unsigned int kPicture1 = 0x922A39C4u;
inline constexpr unsigned int kPicture2 = 0x18822BD1u;
inline constexpr unsigned int kShownWithPicture = 0xF03F34D0u;
inline constexpr unsigned int kShowGroup = 0x21EAB0DDu;
// Setup hides these three on every call, after the rows are filled.
inline constexpr unsigned int kHideAfterSetup1 = 0x0F274B86u;
inline constexpr unsigned int kHideAfterSetup2 = 0x673D77BCu;
inline constexpr unsigned int kHideAfterSetup3 = 0x351AE442u;
inline constexpr unsigned int kPlayerHeader = 0xEB43CCB0u;
inline constexpr unsigned int kVibrationHeader = 0x5930E151u;
inline constexpr unsigned int kConfigHeader = 0xAD5D7039u;
inline constexpr unsigned int kDefaultsQuestion = 0x7ECC9071u;
inline constexpr unsigned int kIceCameraDone = 0x7FA89C1Du;
inline constexpr unsigned int kScreenMessage = 0xEDB18F5Fu;
// The number in the name is the value of GetWheelType; kWheelPicture serves wheels of any other
// type.
inline constexpr unsigned int kWheelType2Picture = 0x4C54BFEBu;
inline constexpr unsigned int kWheelType3Picture = 0x7564B71Eu;
inline constexpr unsigned int kWheelType1Picture = 0x767D8F23u;
inline constexpr unsigned int kWheelPicture = 0x25932522u;
inline constexpr unsigned int kPadPictureLanguage11 = 0x07FBF7A5u;
inline constexpr unsigned int kPadPictureAnalog = 0xDF7B27A7u;
inline constexpr unsigned int kPadPictureDigital = 0xDF7B27A8u;
inline constexpr unsigned int kPlayer1Text = 0x7B070984u;
inline constexpr unsigned int kPlayer2Text = 0x7B070985u;
inline constexpr unsigned int kVibrationFormat = 0x9E8988FCu;
inline constexpr unsigned int kOffText = 0x70DFE5C2u;
inline constexpr unsigned int kOnText = 0x417B2604u;
inline constexpr unsigned int kConfigFormat = 0x74B98590u;
inline constexpr unsigned int kRaceMessage = 0x8006AB10u;
// Stands in for a missing action name in a row, and is also the text given to kG25String.
inline constexpr unsigned int kNoAction = 0xF8B346AEu;
// The six kPadOnly objects are switched together: visible for a pad, hidden for a wheel.
inline constexpr unsigned int kPadOnly1 = 0xE81A3787u;
inline constexpr unsigned int kPadOnly2 = 0xD45C0C68u;
inline constexpr unsigned int kPadOnly3 = 0x81B57400u;
inline constexpr unsigned int kPadOnly4 = 0x81B57401u;
inline constexpr unsigned int kPadOnly5 = 0x0F274B83u;
inline constexpr unsigned int kPadOnly6 = 0x0F274B84u;
inline constexpr unsigned int kG25Panel = 0xFC73C64Du;
inline constexpr unsigned int kWheelPanel = 0x3248E720u;
inline constexpr unsigned int kG25String = 0xB95452CAu;
inline constexpr unsigned int kWheelString = 0x0F274B85u;
inline constexpr unsigned int kWheelStringText = 0x529F51B8u;
inline constexpr unsigned int kPadStyleGroup = 0xBAA4198Fu;
inline constexpr unsigned int kSetupMessage = 0x3929F7D3u;
inline constexpr unsigned int kPlayerListHint = 0x2563F958u;
inline constexpr unsigned int kConfig0Text = 0x461B41BFu;
// Shown for preset 0 on a pad, in place of kConfigRow1 and kConfigRow2; otherwise it is hidden and
// they return.
inline constexpr unsigned int kConfig0String = 0x786434B5u;
inline constexpr unsigned int kConfigRow1 = 0x32319502u;
inline constexpr unsigned int kConfigRow2 = 0x32319503u;
// The message on which the screen looks for a wheel plugged in or pulled out.
inline constexpr unsigned int kFrameTick = 0xC98356BAu;
} // namespace FeControllerConfigHashes
