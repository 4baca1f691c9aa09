#pragma once
// This console's answers to the memory-card manager: the save title
// identifier, the file-name limit, the icon and the message of the
// overwrite confirmation. The manager and the boot flow they plug into
// come with the memory-card and front-end subsystems.

namespace Qiv::Memcard {

class PS2MemcardManager {
public:
    static constexpr int kTitleIdLength = 12;

    // Region prefix ("BE", "BK", "BI" or "BA"), then the disc title code,
    // with the seventh character made a hyphen. `out` holds 13 bytes.
    static void GetTitleId(char (&out)[kTitleIdLength + 1]);
    static int GetMaxFilenameLength() { return 6; }
    static const char *GetIconFilePath() { return "memcard"; }
    static const char *GetIconFilename() { return "slime1.ico"; }
    static int GetConfirmOverwriteMsgID() { return 23; }
};

} // namespace Qiv::Memcard

// The boot flow checks for a controller; the card flow confirms autosave overwrites.
constexpr bool PS2BootFlowDoControllerCheck = true;
constexpr bool PS2MemcardShowAutosaveOverwriteConfirmDialog = true;
