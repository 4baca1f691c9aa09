/*
 * Splits a text into words once and then serves them as commands and typed arguments through a
 * cursor. Init copies the words, each ended by a null, into one buffer and records an entry per
 * word; when an include command has its file name, Parse builds a second script and splices its
 * entries in at that point. The readers share NextEntryNum, which stands one past the entry read
 * last, so error positions look one entry back. Returned strings point into the word buffers and
 * last until the script is initialised again or destroyed.
 */
#include "Nokra/KavoScript.hpp"

#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "ovurcore/system/System.hpp"

#include <cstdarg>

KavoScriptGetFileFunction KavoScriptGetFile = nullptr;

namespace {

// Spelled in capitals with its colon because Parse upper-cases a command before comparing it
// exactly with this.
const char INCLUDE_COMMAND[] = "INCLUDESCRIPT:";
// The largest value the 16-bit NextCommandOffset can hold.
constexpr int MAX_NEXT_COMMAND_OFFSET = 0xFFFF;

// Equals signs and commas separate like blanks, so "w=4, h=5" gives the four words w, 4, h and 5.
bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '=' || c == ',';
}

} // namespace

KavoScript::KavoScript()
    : NumFiles(0), FileTable(), NumEntries(0), MaxEntries(0), EntryTable(nullptr), NextEntryNum(0),
      ErrorText(), ErrorFunction(nullptr), mIncludeDepth(0), mTooDeep(false), mUnreadable(false),
      mIncludeRefused(false), mRoot(this) {}

KavoScript::KavoScript(const char *filename, bool useDefaultErrorFunction) : KavoScript() {
    // Set before the file is read, because a refused include already reports an error during
    // parsing.
    ErrorFunction = useDefaultErrorFunction ? DefaultErrorFunction : nullptr;
    InitFromFile(filename);
}

// An included script: its errors go to the script that was opened, whose
// error handling decides whether the program goes on.
KavoScript::KavoScript(const char *filename, int includeDepth, KavoScript *root) : KavoScript() {
    mIncludeDepth = includeDepth;
    mRoot = root;
    // The object stays without files and without the unreadable mark, so the including script
    // reports it instead of passing over it silently. A script that includes itself is read at
    // depths 0 to 4 and stopped here at depth 5.
    if (includeDepth > MAX_FILES) {
        mTooDeep = true;
        return;
    }
    InitFromFile(filename);
}

KavoScript::~KavoScript() {
    Clear();
}

// Frees the word buffers of the merged files as well, since this script took them over from its
// includes.
void KavoScript::Clear() {
    for (int i = 0; i < NumFiles; i++) {
        delete[] FileTable[i].ArgBuf;
        FileTable[i].ArgBuf = nullptr;
    }
    NumFiles = 0;
    delete[] EntryTable;
    EntryTable = nullptr;
    NumEntries = MaxEntries = NextEntryNum = 0;
}

void KavoScript::InitFromFile(const char *filename) {
    int size = 0;
    void *data = (filename && KavoScriptGetFile) ? KavoScriptGetFile(filename, &size, 0) : nullptr;
    // Scripts are read once: their handles need not stay cached.
    bFileFlushCachedFiles();
    if (!data) {
        Init(filename, nullptr, 0);
        // Must follow Init, which resets this flag.
        mUnreadable = true;
        bSNPrintf(ErrorText, ERROR_TEXT_SIZE, "Could not read script %s\n", filename ? filename : "");
        return;
    }
    Init(filename, static_cast<const char *>(data), size);
    // Init has copied the words into its own buffer, so the file block is no longer needed.
    bFree(data);
}

void KavoScript::Init(const char *filename, const char *data, int size) {
    Clear();
    mUnreadable = false;
    mIncludeRefused = false;
    if (!data || size < 0)
        size = 0;
    NumFiles = 1;
    bSafeStrCpy(FileTable[0].Filename, filename ? filename : "");
    // One byte more than the text is enough: a word's closing null takes the place of the
    // separator after it, and only the last word may lack one. "a b" has 3 characters and fills 4
    // bytes.
    FileTable[0].ArgBuf = new char[static_cast<size_t>(size) + 1];
    FileTable[0].ArgBuf[0] = 0;
    // Only a first guess, as AddEntry enlarges the table on demand: 1,600 bytes of text start with
    // 132 entries.
    MaxEntries = size / 16 + 32;
    EntryTable = new KavoScriptEntry[static_cast<size_t>(MaxEntries)]();
    NumEntries = 0;
    Parse(data, size);
    // Has to wait until parsing is done, because the entries of included scripts change the
    // distances.
    SetNextCommandOffsets();
    NextEntryNum = 0;
}

// Skips separators and comments, then copies one word to out and ends it with a null. Returns
// false when the text runs out before a word starts. A "//" inside a word is plain text, because
// comments are looked for only ahead of a word.
bool KavoScript::ParseNextWord(const char *data, int size, int &pos, int &line, int &writePos, char *out) {
    for (;;) {
        if (pos >= size)
            return false;
        char c = data[pos];
        if (IsSeparator(c)) {
            if (c == '\n')
                line++;
            pos++;
        } else if (c == '/' && pos + 1 < size && data[pos + 1] == '/') {
            while (pos < size && data[pos] != '\n')
                pos++;
        } else {
            break;
        }
    }
    // The buffer holds size + 1 bytes; no word can outgrow it, but the
    // writes stay inside it whatever the text.
    const int capacity = size + 1;
    bool quoting = false;
    while (pos < size) {
        char c = data[pos];
        if (c == '"') {
            // Inside quotes a doubled quote stands for one quote character: "say ""hi""" becomes
            // say "hi". A lone quote only switches quoting on or off and is dropped, so "" alone
            // yields an empty word, and an unclosed quote runs to the end of the text.
            if (quoting && pos + 1 < size && data[pos + 1] == '"') {
                if (writePos < capacity - 1)
                    out[writePos++] = '"';
                pos += 2;
                continue;
            }
            quoting = !quoting;
            pos++;
            continue;
        }
        if (!quoting && IsSeparator(c))
            break;
        if (writePos < capacity - 1)
            out[writePos++] = c;
        pos++;
    }
    out[writePos < capacity ? writePos : capacity - 1] = 0;
    // Steps over the null, so that the next word starts behind it.
    writePos++;
    return true;
}

void KavoScript::Parse(const char *data, int size) {
    char *out = FileTable[0].ArgBuf;
    int pos = 0;
    int line = 1;
    int writePos = 0;
    for (;;) {
        int start = writePos;
        if (!ParseNextWord(data, size, pos, line, writePos, out))
            break;
        // A word never holds a counted newline, so this is its first line.
        int wordLine = line;
        if (start > size)
            break;
        char *word = out + start;
        int length = bStrLen(word);
        // The quotes are already gone here, so a quoted word ending in a colon counts as a command
        // too. Arguments keep their case.
        bool isCommand = length > 0 && word[length - 1] == ':';
        if (isCommand)
            for (char *p = word; *p; p++)
                *p = bUpperChar(*p);
        AddEntry(start, wordLine, isCommand);
        // Two entries are needed before looking back, as the first word may be an argument without
        // a command. The include command and its file name stay in the table, ahead of the
        // inserted entries.
        if (!isCommand && NumEntries >= 2) {
            const KavoScriptEntry &before = EntryTable[NumEntries - 2];
            if (before.IsCommand && bStrCmp(EntryText(NumEntries - 2), INCLUDE_COMMAND) == 0) {
                // Errors here name the include's own line.
                NextEntryNum = NumEntries;
                HandleIncludeScript(word);
            }
        }
    }
}

void KavoScript::GrowEntryTable(int needed) {
    if (needed <= MaxEntries)
        return;
    // Growing by about a third keeps the copying rare: a full table of 32 entries goes to 43,
    // unless an include needs more at once.
    int grown = NumEntries * 4 / 3 + 1;
    int newMax = grown > needed ? grown : needed;
    KavoScriptEntry *table = new KavoScriptEntry[static_cast<size_t>(newMax)]();
    for (int i = 0; i < NumEntries; i++)
        table[i] = EntryTable[i];
    delete[] EntryTable;
    EntryTable = table;
    MaxEntries = newMax;
}

void KavoScript::AddEntry(int argBufPos, int line, bool isCommand) {
    GrowEntryTable(NumEntries + 1);
    KavoScriptEntry &e = EntryTable[NumEntries++];
    e.FileNumber = 0;
    e.IsCommand = isCommand ? 1 : 0;
    e.NextCommandOffset = 0;
    e.ArgBufPos = static_cast<uint32_t>(argBufPos);
    e.LineNumber = static_cast<uint16_t>(line);
    e.Pad = 0;
}

// Reads the whole included script, nested includes among them, and then moves its files and
// entries to the end of this one. It is merged completely or refused completely.
void KavoScript::HandleIncludeScript(const char *filename) {
    KavoScript *included = new KavoScript(filename, mIncludeDepth + 1, mRoot);
    // A file that cannot be read adds nothing, not even a file.
    if (included->mUnreadable) {
        delete included;
        return;
    }
    if (!included->mTooDeep && NumFiles + included->NumFiles <= MAX_FILES) {
        // Included file numbers count from 0 and are shifted by the files already here: with two
        // files present, numbers 0 and 1 become 2 and 3.
        int base = NumFiles;
        for (int i = 0; i < included->NumFiles; i++) {
            FileTable[NumFiles++] = included->FileTable[i];
            // The buffer now belongs to this script; clearing the pointer keeps the included
            // script's destructor from freeing it.
            included->FileTable[i].ArgBuf = nullptr;
        }
        included->NumFiles = 0;
        GrowEntryTable(NumEntries + included->NumEntries);
        for (int i = 0; i < included->NumEntries; i++) {
            KavoScriptEntry e = included->EntryTable[i];
            e.FileNumber = static_cast<uint8_t>(e.FileNumber + base);
            EntryTable[NumEntries++] = e;
        }
    } else {
        // Flag and message go to the root, since this script may itself be a temporary one that is
        // deleted after merging.
        mRoot->mIncludeRefused = true;
        mRoot->Error("Too many nested INCLUDESCRIPT commands at %s\n", GetPositionName());
    }
    delete included;
}

// Works backwards, so that each entry can build on the one after it. For a command with two
// arguments followed by another command the offsets are 3, 2, 1 and 1; the last entry gets 1,
// which leads to the end.
void KavoScript::SetNextCommandOffsets() {
    for (int i = NumEntries - 1; i >= 0; i--) {
        int d = 1;
        if (i + 1 < NumEntries && !EntryTable[i + 1].IsCommand) {
            d = EntryTable[i + 1].NextCommandOffset + 1;
            if (d > MAX_NEXT_COMMAND_OFFSET)
                d = MAX_NEXT_COMMAND_OFFSET;
        }
        EntryTable[i].NextCommandOffset = static_cast<uint16_t>(d);
    }
}

const char *KavoScript::EntryText(int n) const {
    const KavoScriptEntry &e = EntryTable[n];
    return FileTable[e.FileNumber].ArgBuf + e.ArgBufPos;
}

// A saturated offset lands short of the command; walking on from there
// still never passes it.
int KavoScript::SkipToCommand(int position) const {
    while (position < NumEntries && !EntryTable[position].IsCommand)
        position += EntryTable[position].NextCommandOffset ? EntryTable[position].NextCommandOffset : 1;
    return position < NumEntries ? position : NumEntries;
}

// Leaves the cursor on the entry after the command, ready for its arguments. Arguments left unread
// by the caller are skipped.
const char *KavoScript::GetNextCommand() {
    int position = SkipToCommand(NextEntryNum);
    if (position >= NumEntries) {
        NextEntryNum = NumEntries;
        return nullptr;
    }
    NextEntryNum = position + 1;
    return EntryText(position);
}

// Searches forward from the cursor only; a failed search leaves it at the end, so callers that
// want the whole script rewind first.
const char *KavoScript::GetNextCommand(const char *name) {
    for (const char *command = GetNextCommand(); command; command = GetNextCommand())
        if (name && bStrICmp(command, name) == 0)
            return command;
    return nullptr;
}

const char *KavoScript::PeekNextCommand() {
    int position = SkipToCommand(NextEntryNum);
    return position < NumEntries ? EntryText(position) : nullptr;
}

const char *KavoScript::GetCommandArgument(const char *name) {
    Rewind();
    if (!GetNextCommand(name)) {
        Error("Could not find command %s in %s\n", name ? name : "", GetName());
        return nullptr;
    }
    return GetNextArgumentString();
}

bool KavoScript::FindCommandArgument(const char *command, const char *argument, bool reportError) {
    Rewind();
    // The same command may occur many times, and only its first argument is compared, so the
    // search continues until one matches.
    while (GetNextCommand(command)) {
        const char *a = GetNextArgument();
        if (a && argument && bStrICmp(a, argument) == 0)
            return true;
    }
    if (reportError)
        Error("Could not find command %s %s in %s\n", command ? command : "", argument ? argument : "",
              GetName());
    return false;
}

bool KavoScript::IsAnotherArgument() {
    return NextEntryNum < NumEntries && !EntryTable[NextEntryNum].IsCommand;
}

const char *KavoScript::GetNextArgument() {
    if (!IsAnotherArgument())
        return nullptr;
    return EntryText(NextEntryNum++);
}

const char *KavoScript::PeekNextArgument() {
    return IsAnotherArgument() ? EntryText(NextEntryNum) : nullptr;
}

const char *KavoScript::GetNextArgumentString() {
    const char *text = GetNextArgument();
    if (!text)
        Error("Not enough arguments in %s\n", GetPositionName());
    return text;
}

// Accepts yes, true, no and false besides numbers. A missing argument gives 0 without an error,
// unlike GetNextArgumentString; only a word that does not start like a number is reported.
int KavoScript::GetNextArgumentInt() {
    const char *text = GetNextArgument();
    if (!text)
        return 0;
    if (bStrICmp(text, "yes") == 0 || bStrICmp(text, "true") == 0)
        return 1;
    if (bStrICmp(text, "no") == 0 || bStrICmp(text, "false") == 0)
        return 0;
    if ((text[0] == '0' && text[1] == 'x') || (text[0] >= '0' && text[0] <= '9') || text[0] == '-')
        return bStrToLong(text);
    Error("Expected a number but found %s in %s\n", text, GetPositionName());
    return 0;
}

int KavoScript::GetNextArgumentLong() {
    return GetNextArgumentInt();
}

short KavoScript::GetNextArgumentShort() {
    int value = GetNextArgumentInt();
    // The range covers signed and unsigned 16-bit values. A value outside it is reported but still
    // returned cut down: 70000 becomes 4464.
    if (value < -32768 || value > 65535)
        Error("Parameter %d wouldn't fit into short in %s\n", value, GetPositionName());
    return static_cast<short>(value);
}

char KavoScript::GetNextArgumentChar() {
    int value = GetNextArgumentInt();
    // Takes signed and unsigned 8-bit values alike.
    if (value < -128 || value > 255)
        Error("Parameter %d wouldn't fit into char in %s\n", value, GetPositionName());
    return static_cast<char>(value);
}

bool KavoScript::GetNextArgumentBool() {
    return GetNextArgumentInt() != 0;
}

float KavoScript::GetNextArgumentFloat() {
    const char *text = GetNextArgument();
    return text ? bStrToFloat(text) : 0.0f;
}

bVector2 KavoScript::GetNextArgumentVector2() {
    // Read into locals because C++ does not fix the order in which call arguments are evaluated.
    // Components missing before the next command become 0.
    float x = GetNextArgumentFloat();
    float y = GetNextArgumentFloat();
    return bVector2(x, y);
}

bVector3 KavoScript::GetNextArgumentVector3() {
    float x = GetNextArgumentFloat();
    float y = GetNextArgumentFloat();
    float z = GetNextArgumentFloat();
    return bVector3(x, y, z);
}

bVector4 KavoScript::GetNextArgumentVector4() {
    float x = GetNextArgumentFloat();
    float y = GetNextArgumentFloat();
    float z = GetNextArgumentFloat();
    float w = GetNextArgumentFloat();
    return bVector4(x, y, z, w);
}

int KavoScript::GetLineNumber() const {
    if (NextEntryNum <= 0 || NextEntryNum > NumEntries)
        return 0;
    return EntryTable[NextEntryNum - 1].LineNumber;
}

const char *KavoScript::GetFilename() const {
    if (NextEntryNum <= 0 || NextEntryNum > NumEntries)
        return GetName();
    // An entry from an include names its own file, not the script that was opened.
    return FileTable[EntryTable[NextEntryNum - 1].FileNumber].Filename;
}

void KavoScript::SetPosition(int position) {
    // Clamped, so a position at the end is allowed and means that nothing is left to read.
    NextEntryNum = position < 0 ? 0 : (position > NumEntries ? NumEntries : position);
}

const char *KavoScript::GetPositionName() const {
    static char buffer[128];
    if (NextEntryNum <= 0 || NextEntryNum > NumEntries)
        bSNPrintf(buffer, sizeof(buffer), "%s", GetName());
    else
        bSNPrintf(buffer, sizeof(buffer), "line %d in %s", GetLineNumber(), GetFilename());
    return buffer;
}

// Keeps the message in ErrorText even without an error function; the reader that called it then
// carries on with its fallback value.
void KavoScript::Error(const char *format, ...) {
    va_list args;
    va_start(args, format);
    bVSNPrintf(ErrorText, ERROR_TEXT_SIZE, format, args);
    va_end(args);
    if (ErrorFunction)
        ErrorFunction(ErrorText);
}

void KavoScript::DefaultErrorFunction(const char *text) {
    // A fatal stop is always explained.
    EnableReleasePrintf = 1;
    // The text goes in as an argument, because words quoted from a script may contain percent
    // signs.
    bReleasePrintf("%s", text);
    DEBUG_break();
}
