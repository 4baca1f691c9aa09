#pragma once
// Text scripts of commands and arguments. The whole text is split into
// words once when the script is opened; readers then walk the commands
// ("NAME:", upper-cased) and pull typed arguments. "//" starts a comment,
// double quotes protect separators, and "INCLUDESCRIPT: file" inserts the
// words of another script at that point (at most 4 files per script).

#include "Nokra/bVector.hpp"

#include <cstdint>

struct KavoScriptEntry {
    uint8_t FileNumber;
    uint8_t IsCommand;
    // Entries from this one to the next command or to the end; saturates
    // for commands with more than 65,535 arguments.
    uint16_t NextCommandOffset;
    uint32_t ArgBufPos;
    uint16_t LineNumber;
    uint16_t Pad;
};
static_assert(sizeof(KavoScriptEntry) == 12);

struct KavoScriptFile {
    char Filename[80];
    char *ArgBuf;
};

// Reads a whole file for the script reader: the block (from bMalloc, freed
// with bFree) and its size, or null when the file cannot be read. Null
// until the game's file layer is connected, so that only scripts given as
// text can be read.
typedef void *(*KavoScriptGetFileFunction)(const char *filename, int *size, int allocationFlags);
extern KavoScriptGetFileFunction KavoScriptGetFile;

class KavoScript {
public:
    static constexpr int MAX_FILES = 4;
    static constexpr int ERROR_TEXT_SIZE = 256;

    int NumFiles;
    KavoScriptFile FileTable[MAX_FILES];
    int NumEntries;
    int MaxEntries;
    KavoScriptEntry *EntryTable;
    int NextEntryNum;
    char ErrorText[ERROR_TEXT_SIZE];
    void (*ErrorFunction)(const char *text);

    // An empty script without an error function, for Init.
    KavoScript();
    KavoScript(const char *filename, bool useDefaultErrorFunction);
    ~KavoScript();
    KavoScript(const KavoScript &) = delete;
    KavoScript &operator=(const KavoScript &) = delete;

    // A file that cannot be read gives an empty script (no commands) and
    // leaves a note in ErrorText without calling the error function.
    void InitFromFile(const char *filename);
    // True when an INCLUDESCRIPT: was refused while the script was read
    // (the error went to this script's error handling): a reader that
    // cannot use the script without it treats the script as bad.
    bool IncludeRefused() const { return mIncludeRefused; }
    void Init(const char *filename, const char *data, int size);

    const char *GetNextCommand();
    const char *GetNextCommand(const char *name);
    const char *PeekNextCommand();
    const char *GetCommandArgument(const char *name);
    // True when a command whose first argument is argument (both compared
    // without regard to case) exists; the read position is then after that
    // argument. When absent and reportError is set, an error is reported.
    bool FindCommandArgument(const char *command, const char *argument, bool reportError);

    bool IsAnotherArgument();
    const char *GetNextArgument();
    const char *PeekNextArgument();
    const char *GetNextArgumentString();
    int GetNextArgumentInt();
    int GetNextArgumentLong();
    short GetNextArgumentShort();
    char GetNextArgumentChar();
    bool GetNextArgumentBool();
    float GetNextArgumentFloat();
    bVector2 GetNextArgumentVector2();
    bVector3 GetNextArgumentVector3();
    bVector4 GetNextArgumentVector4();

    // The older names of the readers above.
    const char *NextKeyWord() { return GetNextCommand(); }
    const char *ArgumentKeyWord() { return GetNextArgument(); }
    const char *NextArgumentString() { return GetNextArgumentString(); }
    int NextArgumentLong() { return GetNextArgumentLong(); }
    short NextArgumentShort() { return GetNextArgumentShort(); }
    char NextArgumentChar() { return GetNextArgumentChar(); }
    float NextArgumentFloat() { return GetNextArgumentFloat(); }

    const char *GetName() const { return FileTable[0].Filename; }
    const char *GetError() const { return ErrorText; }
    // Line and file of the entry read last.
    int GetLineNumber() const;
    const char *GetFilename() const;
    void Rewind() { NextEntryNum = 0; }
    int GetPosition() const { return NextEntryNum; }
    void SetPosition(int position);
    // "line %d in %s" for the entry read last; one static buffer.
    const char *GetPositionName() const;

    [[gnu::format(printf, 2, 3)]] void Error(const char *format, ...);
    static void DefaultErrorFunction(const char *text);

private:
    // Depth of inclusion: a chain deeper than any script could accept is
    // not read further (a script that includes itself would never end).
    int mIncludeDepth;
    bool mTooDeep;
    bool mUnreadable;
    bool mIncludeRefused;
    // The script the reader opened; an included one reports its errors there.
    KavoScript *mRoot;

    KavoScript(const char *filename, int includeDepth, KavoScript *root);
    void Clear();
    void Parse(const char *data, int size);
    bool ParseNextWord(const char *data, int size, int &pos, int &line, int &writePos, char *out);
    void AddEntry(int argBufPos, int line, bool isCommand);
    void GrowEntryTable(int needed);
    void HandleIncludeScript(const char *filename);
    void SetNextCommandOffsets();
    const char *EntryText(int n) const;
    int SkipToCommand(int position) const;
};
