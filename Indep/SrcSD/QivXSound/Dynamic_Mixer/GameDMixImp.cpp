/*
 * Keeps the mixer's creation settings and installed map and counts frames, with maps and frames
 * ignored until CreateMixer has run.
 */
#include "QivXSound/Dynamic_Mixer/GameDMixImp.hpp"

#include "Nokra/bPrintf.hpp"

#include <cstdio>

namespace Tarvel {

void IDynamicMixer::CreateMixer(MAP_CREATE_PARAMS &params) {
    mCreateParams = params;
    mCreated = true;
}

void IDynamicMixer::InitMap(int *mapImage) {
    if (!mCreated)
        return;
    mpMapImage = mapImage;
}

void IDynamicMixer::ProcessMixMap(float) {
    if (mCreated)
        ++mFramesProcessed;
}

void IDynamicMixer::DestroyMap() {
    mpMapImage = nullptr;
}

} // namespace Tarvel

void GameDMixImp::ConnectDMixIO(Tarvel::DMixIO *) {}

int GameDMixImp::GetStateCount(int) {
    return 0;
}

void GameDMixImp::DMixPrintf(const char *format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The text is passed through "%s" so that percent signs in it are not read as a format again.
    bPrintf("%s", text);
}
