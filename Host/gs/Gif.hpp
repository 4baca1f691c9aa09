#pragma once
// The GIF: three paths into the GS (1: packets kicked from VU1 memory, 2: the
// VIF1's DIRECT data, 3: the GIF DMA channel), each unpacking GIF tags in
// PACKED, REGLIST and IMAGE mode. Paths take turns at packet ends; path 3
// can be masked by the VIF1 (MSKPATH3) or by GIF_MODE.
//
// Every tag is bounded by the transfer its data starts in (path 1: VU1
// memory from the kick address; path 2: one DIRECT; path 3: one DMA tag's
// data): a tag that needs more is refused with a message and the rest of
// that transfer is dropped.

#include "Host/dma/ChainWalker.hpp"

#include <cstddef>
#include <cstdint>

namespace Host::Gs {

enum GifPathId { GIF_PATH1 = 1, GIF_PATH2 = 2, GIF_PATH3 = 3 };

// A transfer of `qw` quadwords starts on a path.
void GifBeginUnit(int path, uint32_t qw);
// Feeds whole quadwords; returns the number taken (fewer only on path 3
// when it was let through for one packet and that packet ended).
size_t GifFeed(int path, const uint8_t *data, size_t qw);
// XGKICK: one packet from VU1 data memory at quadword `address`.
void GifKickPath1(const uint8_t *vuData, uint32_t address, uint32_t memoryQw);
// While on (the VIF1 runs a chain), path 1's packets are queued and done
// together, in their order, when it is turned off, when anything else
// reaches the GIF or when asked: the drawing then comes in batches, not
// between the programs' work, whose code and data it would push out of the
// caches each time. Returns whether it was on.
bool GifQueueKicks(bool queue);
void GifRunQueuedKicks();
// While kept, the triangles of one packet kicked are drawn together with
// those of the next (a VU program kicks packet after packet with nothing
// else between); false draws them.
void GifKeepKickedTriangles(bool keep);

// True while a packet of the path has started and not ended.
bool GifInPacket(int path);
void GifResetPaths();

// Path-3 masking and the points where path 3 gets its turn.
void GifSetVifMask(bool masked);   // MSKPATH3
void GifWriteMode(uint32_t value); // GIF_MODE
uint32_t GifReadStatus();          // GIF_STAT
bool GifPath3Masked();
void GifFlushPath3();        // FLUSHA: path 3 runs until it has nothing left
void GifVif1TransferEnded(); // path-3 data left now is drained and reported
// The source of a path ended: a tag still waiting for data is reported and
// dropped, as its data can no longer come.
void GifSourceEnded(int path);

// The receiver of the GIF DMA channel.
Host::Dma::Sink &GifPath3Sink();
// Sets whether path 3 stops at the end of the next packet.
void GifPath3OnePacket(bool one);
bool GifPath3PacketDone();

} // namespace Host::Gs
