#pragma once
// What the gameplay targets start once: the attribute database with the
// gameplay class, the shared strings and the event runtime with messages.

void TwStartGameplayOnce();

#include <cstddef>
#include <cstdint>

// The bytes as GLOBAL\GAMEPLAY.BIN and its stored compressed copy, held as
// memory files; give the block back with TwRemoveGameplayPackFiles.
void *TwAddGameplayPackFiles(const uint8_t *data, size_t size);
void TwRemoveGameplayPackFiles(void *files);
