// The text script reader over arbitrary files: the input is up to five
// texts split at zero bytes, the first read as "main.txt" and the others as
// "f1" to "f4", which the texts may include (themselves and "main.txt"
// too). Every command and argument is read back through each typed reader;
// an error must never stop the program, whatever the files include.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Nokra/KavoScript.hpp"
#include "Nokra/bMemory.hpp"

namespace {

std::vector<std::string> gFiles;

void *GetFile(const char *name, int *size, int) {
    int n = -1;
    if (std::strcmp(name, "main.txt") == 0)
        n = 0;
    else if (name[0] == 'f' && name[1] >= '1' && name[1] <= '4' && name[2] == 0)
        n = name[1] - '0';
    if (n < 0 || n >= static_cast<int>(gFiles.size()))
        return nullptr;
    *size = static_cast<int>(gFiles[n].size());
    void *p = bMalloc(*size > 0 ? *size : 1, 0);
    if (p && *size)
        std::memcpy(p, gFiles[n].data(), gFiles[n].size());
    return p;
}

int gErrors = 0;
void CountError(const char *) {
    ++gErrors;
}

void Check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16))
        return 0;
    gFiles.clear();
    size_t start = 0;
    for (size_t i = 0; i <= size && gFiles.size() < 5; ++i)
        if (i == size || data[i] == 0) {
            gFiles.emplace_back(reinterpret_cast<const char *>(data) + start, i - start);
            start = i + 1;
        }
    KavoScriptGetFile = GetFile;
    KavoScript s;
    s.ErrorFunction = CountError;
    s.InitFromFile("main.txt");
    Check(s.NumFiles >= 1 && s.NumFiles <= KavoScript::MAX_FILES);
    for (int i = 0; i < s.NumEntries; ++i)
        Check(s.EntryTable[i].FileNumber < s.NumFiles);
    volatile float sink = 0;
    (void)gErrors;
    s.Rewind();
    while (const char *command = s.GetNextCommand()) {
        Check(command[std::strlen(command) - 1] == ':');
        int position = s.GetPosition();
        sink = sink + static_cast<float>(s.GetNextArgumentInt()) + s.GetNextArgumentFloat();
        s.SetPosition(position);
        bVector4 v = s.GetNextArgumentVector4();
        sink = sink + v.x;
        s.SetPosition(position);
        sink = sink + s.GetNextArgumentShort() + s.GetNextArgumentChar() + (s.GetNextArgumentBool() ? 1 : 0);
        s.SetPosition(position);
        while (const char *a = s.GetNextArgument())
            sink = sink + static_cast<float>(std::strlen(a));
        (void)s.GetPositionName();
        (void)s.PeekNextCommand();
    }
    s.Rewind();
    if (const char *c = s.GetNextCommand()) {
        std::string name = c;
        s.FindCommandArgument(name.c_str(), "x", false);
        (void)s.GetCommandArgument(name.c_str());
    }
    KavoScriptGetFile = nullptr;
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    // The files of each seed, joined by the zero bytes that separate them.
    const std::vector<std::vector<std::string>> seeds = {
        {"outfile: DISC0.ARC\noutfile: DISC1.ARC\nINCLUDESCRIPT: f1\n",
         "gear: 10, 20 // max\nname= \"a b\"\n"},
        {"a: 1\nINCLUDESCRIPT: f1\n", "b: 0x1F -7 +7\nINCLUDESCRIPT: f2\n",
         "c: 40000 70000 yes\nINCLUDESCRIPT: f3\n", "d: 1\n"},
        {"again: INCLUDESCRIPT: main.txt\n"},
        {"v: 1.5 2 3 4\nINCLUDESCRIPT: f1\nINCLUDESCRIPT: gone\n", "\"q\"\"uote\": x\n"},
    };
    for (const std::vector<std::string> &files : seeds) {
        std::string joined;
        for (const std::string &f : files)
            joined += (joined.empty() ? "" : std::string(1, '\0')) + f;
        add(reinterpret_cast<const uint8_t *>(joined.data()), joined.size());
    }
}
