#pragma once
// Stand-in for the console's memory-card library. Each card slot is a file
// on the PC ("card1" for port 0, "card2" for port 1; no multi-tap), held in
// memory while mounted. Every call but sceMcInit, sceMcEnd and sceMcSync
// only starts an operation: it is finished at once, and the next sceMcSync
// reports it, exactly once. A call made while another is still unreported
// is refused (-1) and starts nothing.
//
// Every finished change (close of a written file, delete, mkdir, format,
// attribute) is committed: the whole card goes to a temporary file beside
// the card file, is flushed to the disk and renamed over it, so a crash
// leaves the card as it was before or after the change, never between.

#include <cstddef>
#include <cstdint>

// The console's open flags (SCE_RDONLY, SCE_WRONLY, SCE_CREAT) are shared.
#include "Host/cdvd/HostFileIo.hpp"

struct sceMcStDateTime {
    uint8_t Resv2;
    uint8_t Sec;
    uint8_t Min;
    uint8_t Hour;
    uint8_t Day;
    uint8_t Month;
    uint16_t Year;
};
static_assert(sizeof(sceMcStDateTime) == 8);

struct sceMcTblGetDir {
    sceMcStDateTime _Create;
    sceMcStDateTime _Modify;
    uint32_t FileSizeByte;
    uint16_t AttrFile;
    uint16_t Reserve1;
    uint32_t Reserve2;
    uint32_t PdaAplNo;
    unsigned char EntryName[32];
};
static_assert(sizeof(sceMcTblGetDir) == 64);

constexpr int sceMcFileAttrReadable = 0x0001;
constexpr int sceMcFileAttrWriteable = 0x0002;
constexpr int sceMcFileAttrExecutable = 0x0004;
constexpr int sceMcFileAttrSubdir = 0x0020;
constexpr int sceMcTypePS2 = 2;
constexpr unsigned sceMcFileInfoAttr = 4;

// Command codes that sceMcSync reports.
enum {
    sceMcFuncNoCardInfo = 1,
    sceMcFuncNoOpen = 2,
    sceMcFuncNoClose = 3,
    sceMcFuncNoSeek = 4,
    sceMcFuncNoRead = 5,
    sceMcFuncNoWrite = 6,
    sceMcFuncNoFlush = 10,
    sceMcFuncNoMkdir = 11,
    sceMcFuncNoChDir = 12,
    sceMcFuncNoGetDir = 13,
    sceMcFuncNoFileInfo = 14,
    sceMcFuncNoDelete = 15,
    sceMcFuncNoFormat = 16,
};

// Results of the finished operations.
enum {
    sceMcResChangedCard = -1,
    sceMcResNoFormat = -2,
    sceMcResFullDevice = -3,
    sceMcResNoEntry = -4,
    sceMcResDeniedPermit = -5,
    sceMcResNotEmpty = -6,
    sceMcResUpLimitHandle = -7,
    sceMcResFailReplace = -8,
    sceMcResNoCard = -10,
};

int sceMcInit();
int sceMcEnd();
// Answers from memory: type 2 with a card, else 0; free 1 KB clusters; the
// formatted flag. Each pointer may be null.
int sceMcGetInfo(int port, int slot, int *type, int *free, int *format);
int sceMcOpen(int port, int slot, const char *name, int mode);
int sceMcClose(int fd);
int sceMcFlush(int fd);
int sceMcRead(int fd, void *buffer, int size);
int sceMcWrite(int fd, const void *buffer, int size);
int sceMcSeek(int fd, int offset, int origin);
int sceMcMkdir(int port, int slot, const char *name);
int sceMcDelete(int port, int slot, const char *name);
int sceMcFormat(int port, int slot);
int sceMcChdir(int port, int slot, const char *newDir, char *currentDir);
int sceMcGetDir(int port, int slot, const char *name, unsigned mode, int maxent, sceMcTblGetDir *table);
int sceMcSetFileInfo(int port, int slot, const char *name, const char *info, unsigned valid);
// 1: the pending call ended (its command and result returned); -1: none.
int sceMcSync(int mode, int *cmd, int *result);

namespace Host::Memcard {

constexpr int kPorts = 2;
// Clusters free on a formatted, empty card.
constexpr uint32_t kFormattedCapacity = 8000;

// The folder of the card files; made when missing. False with a message in
// problem when it cannot be used. Unmounts the cards.
bool SetSaveDirectory(const char *path, char *problem, size_t size);
// $XDG_DATA_HOME/torqueway, else ~/.local/share/torqueway.
const char *DefaultSaveDirectory();
const char *GetSaveDirectory();
const char *GetCardPath(int port);
// Reads the card files. A missing "card1" is a formatted, empty card; a
// missing "card2" an empty slot. A card file that fails its checks is
// refused: the slot reads as no card and the file is never written; the
// reason is kept for Describe.
void Mount();
// "card1, formatted, 7,984 KB free, 2 saves", "no card", or the refusal.
void Describe(int port, char *text, size_t size);
const char *GetRefusal(int port);
// Forgets the cards and every pending call (the files stay).
void Reset();

// Test controls.
void Eject(int port);
// The slot's card file read again (a formatted, empty card when there is
// none), with a new serial: the next get-info reports a card change.
void Insert(int port);
void SetUnformatted(int port);
void SetFull(int port, bool full);
// Every operation on the card ends with result until cleared with 0.
void SetFailing(int port, int result);
// Reads and writes transfer half the bytes asked.
void SetShortTransfers(int port, bool shortTransfers);
uint32_t GetSerial(int port);
// Bytes written to card files since the last Reset.
uint64_t BytesCommitted();

// The card-file reader: false with the fault in problem.
bool ParseCardFile(const uint8_t *data, size_t size, char *problem, size_t problemSize);

} // namespace Host::Memcard
