// The animation unit: its factory record of the race-start listener.

#include "Animation/NISListenerActivity.hpp"
#include "Nokra/bStringHash.hpp"

namespace {

Sim::ActivityFactory::Prototype _NISListenerActivity(UCrc32(stringhash32("NISListenerActivity")),
                                                     &NISListenerActivity::Construct);

} // namespace
