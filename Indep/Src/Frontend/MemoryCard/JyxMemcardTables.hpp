#pragma once
// Generated from the card interface's tables; do not edit.

namespace Qiv::Memcard {

// The input log's numbers of the library's callbacks (8 bits each).
enum MemoryCardRidErogableEvents {
    MJ_None = 0,
    MJ_ShowMesssage = 1,
    MJ_ClearMessage = 2,
    MJ_BootupCheckDone = 3,
    MJ_SaveCheckDone = 4,
    MJ_SaveDone = 5,
    MJ_LoadReady = 6,
    MJ_CheckLoadedData = 7,
    MJ_LoadDone = 8,
    MJ_DeleteDone = 9,
    MJ_ClearEntries = 10,
    MJ_FoundEntry = 11,
    MJ_FindEntriesDone = 12,
    MJ_Retry = 13,
    MJ_Failed = 14,
    MJ_CardChanged = 15,
    MJ_CardChecked = 16,
    MJ_CardRemoved = 17,
    MJ_SetAutosaveDone = 18,
    MJ_SetActiveCardDone = 19,
    MJ_SetMonitorDone = 20,
};

inline constexpr int kNumMemcardEvents = 21;

// Widths of the values each event logs, in order: bits, 0 for a text,
// -1 for a wide text; kEndOfWidths ends the list.
inline constexpr int kMemcardEventWidths[kNumMemcardEvents][10] = {
    {-2},                                  // MJ_None
    {-1, 32, -1, -2},                      // MJ_ShowMesssage
    {-2},                                  // MJ_ClearMessage
    {16, -2},                              // MJ_BootupCheckDone
    {-2},                                  // MJ_SaveCheckDone
    {0, -2},                               // MJ_SaveDone
    {0, 32, 32, -2},                       // MJ_LoadReady
    {-2},                                  // MJ_CheckLoadedData
    {0, -2},                               // MJ_LoadDone
    {0, -2},                               // MJ_DeleteDone
    {-2},                                  // MJ_ClearEntries
    {0, 16, 32, 32, 32, 32, 32, 0, 0, -2}, // MJ_FoundEntry
    {16, -2},                              // MJ_FindEntriesDone
    {16, -2},                              // MJ_Retry
    {16, 8, -2},                           // MJ_Failed
    {8, 16, -2},                           // MJ_CardChanged
    {32, 16, 32, 32, 32, 16, 16, -2},      // MJ_CardChecked
    {-2},                                  // MJ_CardRemoved
    {8, 16, 32, -2},                       // MJ_SetAutosaveDone
    {8, 16, -2},                           // MJ_SetActiveCardDone
    {16, 16, -2},                          // MJ_SetMonitorDone
};

inline constexpr int kEndOfWidths = -2;

inline constexpr unsigned int kGameTitleShortHash = 0xFAB1E830;
inline constexpr unsigned int kGameTitleFullHash = 0x0B9B97A1;
inline constexpr unsigned int kSecondBannerCommentHash = 0x5DFD6218;
inline constexpr unsigned int kAutosaveConfirmHash = 0x7731A040;
inline constexpr unsigned int kFirstAutosaveWarningHash = 0xB398A3BF;
inline constexpr unsigned int kSecondAutosaveWarningHash = 0x2386FE51;

} // namespace Qiv::Memcard
