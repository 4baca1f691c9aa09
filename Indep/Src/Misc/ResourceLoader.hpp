#pragma once
// Hands the chunks of a loaded file to their registered loaders, and to
// their unloaders when the file is released.

struct bChunk;

// Checks that every chunk of the block fits inside its parent and that the
// top-level chunks end exactly at the end; a block that does not is refused
// (false) with a message naming the file.
bool EndianSwapChunksIfNeeded(bChunk *chunks, int size, const char *name);
// False when the block was refused or a chunk had no loader.
bool LoadChunks(bChunk *chunks, int size, const char *name);
// Top-level chunks in reverse order. False when refused or a chunk had no unloader.
bool UnloadChunks(bChunk *chunks, int size, const char *name);
// The file whose chunks are being loaded or unloaded, for the loaders'
// messages; "(unnamed)" outside LoadChunks and UnloadChunks.
const char *GetCurrentChunkFileName();
// The end of the chunks LoadChunks is handing over (their verified range),
// for loaders that read the chunks after their own; null outside it.
const void *GetCurrentChunksEnd();
bool CallChunkLoader(bChunk *chunk);
// One chunk of the file `name`, which the loaders' messages name.
bool CallChunkLoader(bChunk *chunk, const char *name);
bool CallChunkUnloader(bChunk *chunk);
// The fixed table behind the registry; true when one of its loaders took the chunk.
bool CallFixedChunkLoader(bChunk *chunk);
bool CallFixedChunkUnloader(bChunk *chunk);
// The fixed table in the order it is tried; null out of range.
int GetNumFixedChunkLoaders();
const char *GetFixedChunkLoaderName(int index);
