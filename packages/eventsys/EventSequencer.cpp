#include "eventsys/EventSequencer.hpp"

namespace EventSequencer {
namespace {
int gInstanceLimit = 0;
bool gKeepDictionary = false;
int gImages = 0;
} // namespace

void Init(int limit, bool keepDictionary) {
    gInstanceLimit = limit > 0 ? limit : 0;
    gKeepDictionary = keepDictionary;
}

// Engines are read from the image in place; the engines themselves arrive
// with the sequencer, so only the images are counted for now.
void RegisterEngines(void *image, int size) {
    if (image && size >= 0)
        ++gImages;
}
void UnregisterEngines(void *image, int size) {
    if (image && size >= 0 && gImages > 0)
        --gImages;
}

int GetRegisteredImageCount() {
    return gImages;
}

int GetInstanceLimit() {
    return gInstanceLimit;
}
bool KeepsDictionary() {
    return gKeepDictionary;
}

} // namespace EventSequencer
