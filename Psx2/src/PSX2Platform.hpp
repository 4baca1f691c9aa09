#pragma once
// The console-specific part of start-up and a few per-frame services: the
// I/O-processor reboot and its driver modules, threads, the timer, the video
// mode, file-system options, the vertical-blank handler and the language.

#include <cstdint>

extern int ThereIsADiscInTheDVD; // 0 none, 1 CD media, 2 DVD media
extern int NetworkFailedToLoad;
extern int AlreadyCalledClosePlatform;
extern int SndPlatformInitHasBeenCalled;
extern volatile uint32_t FrameCounter;
extern volatile uint32_t LastFrameCounterTick;
extern int DoMonitorServiceInVBlank;
extern int bFakeDiscEject;

// Module header in an IRX bundle chunk, at the first 128-byte boundary of
// the payload; the image follows it.
struct IRXBundleHeader {
    int32_t IRXSize;
    int32_t ArgSize;
    char Filename[24];
    char Args[96];
};
static_assert(sizeof(IRXBundleHeader) == 128);

// Stops the program: prints "torqueway: ERROR: <text>" and exits with 1.
[[noreturn, gnu::format(printf, 1, 2)]] void PlatformAbort(const char *format, ...);

void InitPlatform(int argc, char **argv);
void HackPatchFloatToInt();
void RebootIOP();
void MyRebootIOP(const char *imageName);
// Start-up stops when the disc in the drive, or the folder standing for it,
// cannot be mounted (the message names the image or folder and the problem).
void CheckDiscMounted();
// Start-up stops when the reboot image is missing, empty or unreadable.
void CheckRebootImage();
// The whole bundle's chunks and module headers fit; false with the problem.
bool CheckIRXBundle(const void *data, int size, char *problem, int problemSize);
void LoadStartupIRXModules();
void LoadRemainingIRXModules();
bool LoadIRXModulesFromBundleFile(const void *data, int size, const char *filename);
// A whole file in a pool 0 block (128-byte aligned), or null when it cannot
// be read. Free with bFree.
void *LoadIOPFile(const char *name, int *size);
void InitializeDVD();
int bCheckIfDiskInDrive();
bool bIsThereACDInTheDrive();
const char *bGetIOPFileSystemPrefix();
void InitRealFile();
void MyCDVD_watchdogtimeout(void *arg, int ticks);
int PSX2VBlank(int param);
void RegisterPSX2VBlankHandler();
void UnregisterPSX2VBlankHandler();
void EnableInterrupts();
void FlushCaches();
void ClosePlatform();
void HandleVelmarinSoftReboot();
void InitDisplaySystem();
int PS2_GetOSLanguage();
// Maps a console language code through the table and the region rules.
int PS2_MapOSLanguage(int consoleLanguage);
void ServicePlatform();
// The console's language setting (English on the PC unless set).
int sceScfGetLanguage();
void SetConsoleLanguage(int consoleLanguage);
