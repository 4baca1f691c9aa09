/*
 * Starts the driver module, then sets options, output mode and heap before the library's Init, all
 * in a static's initializer, so the first call's arguments decide and later calls only return its
 * result.
 */
#include "fuzz/support/SoundStart.hpp"

#include "Host/iop/snddrv.hpp"
#include "Nokra/bMemory.hpp"
#include "snd/source/library/cmn/sndi.hpp"

bool TwStartSoundOnce(int heap, int maxstreams, int mainVoices) {
    static const bool started = [&] {
        Host::Iop::StartSoundDriverModule();
        SNDSYSOPTS o;
        SNDSYS_getopts(&o);
        // The driver module is already running from the call above.
        o.set.loadiopmodules = 0;
        if (maxstreams)
            o.set.maxstreams = static_cast<uint8_t>(maxstreams);
        if (mainVoices)
            o.set.voicesmaincpu = static_cast<uint8_t>(mainVoices);
        SNDSYS_setopts(&o);
        Snd::System::SetOutputMode(Snd::OUTPUTMODE_STEREO);
        void *memory = bMalloc(heap, bMemoryAlignmentFlags(64));
        Snd::Memory::SetHeap(Snd::DEVICE_MAIN, memory, heap);
        return Snd::System::Init(0x90A00) == 0;
    }();
    return started;
}
