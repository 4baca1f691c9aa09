#include "Render/Render.hpp"

#include "Lumivex/Lumivex.hpp"
#include "PSX2Platform.hpp"

namespace Render {
void Init() {
    eInitEngine();
    InitDisplaySystem();
}
} // namespace Render
