#pragma once
// The event sequencer's entry points used by the runtime's start-up and by
// the loader of sequencer data chunks.

namespace EventSequencer {

void Init(int limit, bool keepDictionary);
// Hands a loaded data image of `size` bytes to the sequencer, or takes it back.
void RegisterEngines(void *image, int size);
void UnregisterEngines(void *image, int size);

// Images registered and not yet unregistered.
int GetRegisteredImageCount();

// Most engine instances that may exist at once (0 before Init).
int GetInstanceLimit();
// Whether the debug strings of loaded images are kept.
bool KeepsDictionary();

} // namespace EventSequencer
