/*
 * Writes all libraries into one chunk: a four-word header, then each library followed at once by
 * its own triggers. A library takes 80 bytes and a trigger 48, so one with two triggers takes 176,
 * and each record starts on a multiple of 16 from the header.
 */
#include "tools/lib/EmitterLibraryWriter.hpp"

void WriteEmitterLibraryPack(ChunkWriter &w, int section,
                             const std::vector<EmitterLibrarySource> &libraries) {
    w.AlignChunk(16);
    w.BeginChunk(0x3BC00);
    w.AlignData(16);
    w.WriteI32(0);
    w.WriteI32(1);
    w.WriteI32(static_cast<int32_t>(libraries.size()));
    w.WriteI32(section);
    for (const EmitterLibrarySource &lib : libraries) {
        w.WriteU32(lib.GroupKey);
        w.WriteU32(0);
        w.WriteU16(lib.Section);
        // The count is stored in 16 bits, so a library can hold at most 65535 triggers.
        w.WriteU16(static_cast<uint16_t>(lib.Triggers.size()));
        w.WriteU32(0);
        // Three identity rows, which the position completes as the fourth row: no rotation or
        // scale.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                w.WriteF32(r == c ? 1.0f : 0.0f);
        w.WriteF32(lib.Position[0]);
        w.WriteF32(lib.Position[1]);
        w.WriteF32(lib.Position[2]);
        w.WriteF32(1.0f);
        for (const EmitterTriggerSource &t : lib.Triggers) {
            w.WriteU32(0);
            w.WriteU32(0);
            w.WriteU32(0);
            w.WriteF32(t.Radius);
            w.WriteF32(t.Position[0]);
            w.WriteF32(t.Position[1]);
            w.WriteF32(t.Position[2]);
            w.WriteF32(0.0f);
            w.WriteF32(t.ResetTime);
            w.WriteU16(t.Probability);
            w.WriteU8(0);
            w.WriteU8(0);
            w.WriteF32(0.0f);
            w.WriteU32(0);
        }
    }
    w.EndChunk();
}
