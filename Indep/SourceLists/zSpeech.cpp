// The speech unit: its factory record of the situation watcher, so that the
// game can make it by name before any speech starts.

#include "Nokra/bStringHash.hpp"
#include "Speech/SoundAI.hpp"

namespace {

Sim::ActivityFactory::Prototype _SoundAI(UCrc32(stringhash32("SoundAI")), &SoundAI::Construct);

} // namespace
