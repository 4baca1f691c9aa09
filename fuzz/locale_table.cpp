// The memory-card library's string tables: any bytes are checked before a
// reader is made; an accepted table gives every text it names inside the
// file, and formatting its texts never leaves the template or its buffer.
#include <cstdint>
#include <cstring>
#include <vector>

#include "corelocale/Locale.hpp"
#include "ovurmemcard/source/lib/ps2/OvurmcLocale.hpp"
#include "tools/lib/LocaleWriter.hpp"

namespace {

const Qiv::Core::Locale *gTable = nullptr;

const char *FromTable(int id) {
    return gTable ? gTable->GetString(id) : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A copy of exactly the input's size, so reading past it is caught.
    std::vector<uint8_t> file(data, data + size);
    if (Qiv::Core::Locale::Validate(file.data(), file.size()))
        return 0;
    Qiv::Core::Locale table(file.data(), Qiv::Core::Locale::CT_UNICODE);
    gTable = &table;
    Ovurmc::Locale::SetLocaleGetStrCallback(&FromTable);
    const char16_t label[] = u"port 1";
    for (int language = 0; language < table.GetState(Qiv::Core::Locale::LANGUAGECOUNT); ++language) {
        table.SetLanguage(language);
        const int count = table.GetState(Qiv::Core::Locale::STRINGCOUNT);
        for (int id = -1; id <= count + 1 && id < 300; ++id) {
            const char *text = table.GetString(id);
            if (text && (text < reinterpret_cast<const char *>(file.data()) ||
                         text >= reinterpret_cast<const char *>(file.data() + file.size())))
                __builtin_trap();
            Ovurmc::Locale::GetString(id, "sd", label, id);
        }
    }
    Ovurmc::Locale::SetLocaleGetStrCallback(nullptr);
    gTable = nullptr;
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    const std::vector<LocaleWriter::Text> texts = {
        {3, u"Yes"}, {6, u"Looking in %1."}, {10, u"%1 (%2)"}, {21, u"%1 needs %2 KB"}, {40, u"50%"}};
    for (bool index : {false, true}) {
        const std::vector<uint8_t> file = LocaleWriter::Write(texts, index);
        add(file.data(), file.size());
    }
}
