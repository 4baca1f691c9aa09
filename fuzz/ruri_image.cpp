// Interface images over arbitrary bytes: the check refuses what does not
// fit, and an image it passes subscribes, binds every entry by its own name,
// creates and releases instances, sets globals and unsubscribes, without
// anything read or written outside it.
#include "fuzz/support/KeptInputs.hpp"
#include "Nokra/bMemory.hpp"
#include "QivXSound/memory/bRuriCoreAllocator.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "tools/lib/RuriImageWriter.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// The static's initialiser runs on the first call alone, so the allocator is set and the system
// started once per process. Later calls only check the stored result again. The system therefore
// carries over from one input to the next, and each input has to take back what it subscribed.
void Started() {
    static const bool started = [] {
        Ruri::System::SetAllocator(GetRuriCoreAllocator());
        return Ruri::System::Init() == 0;
    }();
    Check(started);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (64u << 10))
        return 0;
    Started();
    // The four spare bytes keep the request above zero for an empty input. The check and the
    // subscription below are still given the true size.
    auto *image = static_cast<uint8_t *>(bMalloc(static_cast<int>(size) + 4, bMemoryAlignmentFlags(16)));
    if (size != 0)
        std::memcpy(image, data, size);
    char problem[160];
    const int checked = Ruri::System::Check(image, static_cast<int>(size), problem, sizeof(problem));
    // A refusal has to come as ERROR_BADIMAGE; any other non-zero result aborts the run.
    Check(checked == 0 || checked == Ruri::ERROR_BADIMAGE);
    if (checked == 0) {
        Check(Ruri::System::Subscribe(image, static_cast<int>(size)) == 0);
        auto *s = reinterpret_cast<RuriDef::SystemDesc *>(image);
        // These three blocks are reused for every entry and freed only after the image is
        // unsubscribed.
        auto *id = static_cast<Ruri::InterfaceId *>(bMalloc(sizeof(Ruri::InterfaceId), 0));
        auto *handles = static_cast<Ruri::ClassHandle *>(bMalloc(sizeof(Ruri::ClassHandle), 0));
        auto *globals =
            static_cast<Ruri::GlobalVariableHandle *>(bMalloc(sizeof(Ruri::GlobalVariableHandle), 0));
        id->systemCrc = s->crc;
        // Functions and classes share one descriptor table, so the count is their sum: 3 functions
        // and 2 classes give entries 0 to 4. The cap of 64 bounds the work on one input.
        for (int i = 0; i < s->numFunctions + s->numClasses && i < 64; ++i) {
            RuriDef::FunctionDesc &d = s->pFunctionDesc.get()[i];
            id->pString = d.pStringId;
            // Only the low 16 bits are kept and read as signed, so 0xFFFF becomes -1.
            id->interfaceCrc = static_cast<int16_t>(d.u & 0xFFFF);
            *handles = Ruri::ClassHandle();
            // An entry that does not bind is passed over, and so is a failed creation. An instance
            // that was created is released at once, so the loop holds none when the image is
            // unsubscribed.
            if (handles->SetFast(id) == 0) {
                Ruri::Class *instance = nullptr;
                Ruri::Parameter p[4] = {};
                if (Ruri::Class::CreateInstanceFast(handles, p, 4, &instance) == 0)
                    instance->ReleaseFast();
            }
        }
        for (int i = 0; i < s->numGlobalVariables && i < 64; ++i) {
            RuriDef::GlobalVariableDesc &d = s->pGlobalVariableDesc.get()[i];
            id->pString = d.pStringId;
            id->interfaceCrc = static_cast<int16_t>(d.u & 0xFFFF);
            *globals = Ruri::GlobalVariableHandle();
            if (globals->SetFast(id) == 0) {
                Ruri::Parameter v;
                // Values start at 1, so no global is set to zero here. Once a handle has bound,
                // the set itself must succeed.
                v.intVal = i + 1;
                Check(Ruri::GlobalVariable::SetFast(globals, &v) == 0);
            }
        }
        // This comes before the image is freed, because the subscription was made on this very
        // block.
        Check(Ruri::System::Unsubscribe(image) == 0);
        bFree(globals);
        bFree(handles);
        bFree(id);
    }
    bFree(image);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    const std::vector<uint8_t> seeds[] = {
        RuriImage::Build({"FrontEnd", {"Beep"}, {"PlayCommonSample", "PlayFrontEndSample"}, {"Speed"}, {3}}),
        RuriImage::Build({"Empty", {}, {}, {}, {}}),
    };
    for (const std::vector<uint8_t> &s : seeds)
        add(s.data(), s.size());
    TwAddKeptInputs("ruri_image", add);
}
