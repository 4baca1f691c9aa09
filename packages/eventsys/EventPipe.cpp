/*
 * Forwards to the base library's group reader; without resolve, Deserialize hands back the image
 * pointer as the root without reading it and leaves error untouched.
 */
#include "eventsys/EventPipe.hpp"

namespace EventSys {
namespace Pipe {

Group *Deserialize(void *image, uint32_t size, bool resolve, uint32_t delta, char *error, size_t errorSize) {
    if (!resolve)
        return static_cast<Group *>(image);
    return Group::Deserialize(image, size, delta, error, errorSize);
}

bool Check(const void *image, uint32_t size, uint32_t delta, char *error, size_t errorSize) {
    return Group::Check(image, size, delta, error, errorSize);
}

} // namespace Pipe
} // namespace EventSys
