#include "Speech/PersistantSpeechData.hpp"

namespace Speech {

PersistantSpeechData PersistantSpeechData::sInstance;

} // namespace Speech
