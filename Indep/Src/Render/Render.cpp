#include "Render/Render.hpp"

#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "PSX2Platform.hpp"
#include "World/WorldRender.hpp"

namespace Render {
int NumCopsActiveCherry = 0;
void Init() {
    eInitEngine();
    InitDisplaySystem();
}

void PostDisplay() {
    UpdateTextureAnimations();
    if (QueryFlushAccumulationBuffer())
        AccumulationBufferFlushed();
}
} // namespace Render
