/*
 * Holds the choices offered for each option as constant tables. An entry in kOptionListBuilders
 * ties a named list to its choices and to the option identifiers that use it, so finding the
 * choices for an option means searching the id arrays for its number. Arrays are shared by pointer
 * and carry separate counts, which have to agree with the arrays they describe.
 */
#pragma once
// Generated from the option-list design table: each list builder, its choices
// (text key, value, shown only outside split screen) and the identifiers it serves.

#include <cstdint>

namespace DALOptionsTables {

struct OptionChoice {
    uint32_t mTextKey;
    // The stored value is independent of the choice's place in its list, so code must compare
    // mValue and not use the index.
    float mValue;
    bool mSingleScreenOnly;
};

// The pointers refer to the constant arrays below, which last for the whole program, so copying an
// entry is cheap and nothing needs freeing.
struct OptionListBuilder {
    const char *mName;
    const OptionChoice *mChoices;
    int mNumChoices;
    const int *mIds;
    int mNumIds;
};

inline constexpr OptionChoice kChoices0[] = {{0x417B2604U, 1.0f, false}, {0x70DFE5C2U, 0.0f, false}};
// The last two numbers, 12000 and 12003, belong to the online interface and not to the options.
inline constexpr int kIds0[] = {5025, 5027, 5043, 5044, 5045, 5046, 5047, 5048, 5050,  5054,
                                5063, 5065, 5068, 5084, 5096, 5101, 5104, 5105, 5106,  5109,
                                5110, 5113, 5114, 5115, 5118, 5119, 5132, 5134, 12000, 12003};
// The same texts and values as kChoices0 in the opposite order.
inline constexpr OptionChoice kChoices1[] = {{0x70DFE5C2U, 0.0f, false}, {0x417B2604U, 1.0f, false}};
inline constexpr int kIds1[] = {5051};
inline constexpr OptionChoice kChoices2[] = {{0x886E4AADU, 0.0f, false}, {0x6B803EC6U, 1.0f, false}};
inline constexpr int kIds2[] = {5066, 5133};
inline constexpr OptionChoice kChoices3[] = {{0xB92B77CDU, 1.0f, false}, {0x5E78621CU, 0.0f, false}};
inline constexpr int kIds3[] = {5135};
// The values do not follow the list order, and the choice with value 1 is the one withheld in
// split screen. DALOptions::GetInt likewise reports a stored camera value of 1 as 0 there.
inline constexpr OptionChoice kChoices4[] = {{0x8504FAA8U, 2.0f, false},
                                             {0x46A54F0BU, 3.0f, false},
                                             {0x1B50849CU, 1.0f, true},
                                             {0x23F0DE5DU, 0.0f, false}};
inline constexpr int kIds4[] = {5103, 5108, 5112, 5117};
inline constexpr OptionChoice kChoices5[] = {{0xB75F900DU, 1.0f, false}, {0xA35190EBU, 0.0f, false}};
inline constexpr int kIds5[] = {5136};
inline constexpr OptionChoice kChoices6[] = {
    {0x798A2F5AU, 0.0f, false}, {0xA177D9D1U, 1.0f, false}, {0x577E0333U, 2.0f, false}};
inline constexpr int kIds6[] = {5102, 5107, 5111, 5116};
inline constexpr OptionChoice kChoices7[] = {
    {0xD18E484EU, 0.0f, false}, {0x8B139859U, 1.0f, false}, {0xDD697FF5U, 2.0f, false}};
inline constexpr int kIds7[] = {5042};
// The third text here has the value 2, while the same text key has the value 3 in the lists below.
// A value can only be read with its own list.
inline constexpr OptionChoice kChoices8[] = {
    {0x70DFE5C2U, 0.0f, false}, {0x70DFDA39U, 1.0f, false}, {0x8CD8D487U, 2.0f, false}};
inline constexpr int kIds8[] = {5085, 5099, 5100};
inline constexpr OptionChoice kChoices9[] = {{0x70DFE5C2U, 0.0f, false},
                                             {0x70DFDA39U, 1.0f, false},
                                             {0x31BFE5C8U, 2.0f, false},
                                             {0x8CD8D487U, 3.0f, false}};
inline constexpr int kIds9[] = {5097, 5098};
inline constexpr OptionChoice kChoices10[] = {
    {0x70DFDA39U, 1.0f, false}, {0x31BFE5C8U, 2.0f, false}, {0x8CD8D487U, 3.0f, false}};
inline constexpr int kIds10[] = {5087};
// Value 2 is skipped, so the second choice stores 3.
inline constexpr OptionChoice kChoices11[] = {{0x70DFDA39U, 1.0f, false}, {0x8CD8D487U, 3.0f, false}};
inline constexpr int kIds11[] = {5009};
// No choices array goes with these identifiers. Their builder has a null pointer and a count of 0,
// so mNumChoices must be checked before mChoices is read.
inline constexpr int kIds12[] = {5081, 5082};

inline constexpr OptionListBuilder kOptionListBuilders[] = {
    {"GetOnOffOptionList", kChoices0, 2, kIds0, 30},
    {"GetNamesAboveOptionList", kChoices1, 2, kIds1, 1},
    {"GetMusicTypeOptionList", kChoices2, 2, kIds2, 2},
    {"GetUnitOptionList", kChoices3, 2, kIds3, 1},
    {"GetCameraOptionList", kChoices4, 4, kIds4, 4},
    {"GetMuteOnOffOptionList", kChoices5, 2, kIds5, 1},
    {"GetTransmissionOptionList", kChoices6, 3, kIds6, 4},
    {"GetAssistLevelOptionList", kChoices7, 3, kIds7, 1},
    {"GetOLHOptionList", kChoices8, 3, kIds8, 3},
    {"GetOLMHOptionList", kChoices9, 4, kIds9, 2},
    {"GetLMHOptionList", kChoices10, 3, kIds10, 1},
    {"GetAudioQualityOptionList", kChoices11, 2, kIds11, 1},
    {"GetAntiAliasingOptionList and GetTextureFilteringOptionList", nullptr, 0, kIds12, 2},
};
// Taken from the array's size, so it follows when a builder is added or removed.
inline constexpr int kNumOptionListBuilders =
    static_cast<int>(sizeof(kOptionListBuilders) / sizeof(kOptionListBuilders[0]));

} // namespace DALOptionsTables
