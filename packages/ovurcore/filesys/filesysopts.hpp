#pragma once

// Options of the file system. Read the current ones with FILE_getopts,
// change fields, write them back with FILE_setopts, all before FILE_init.
#include <cstdint>

#include "Nokra/bAllocator.hpp"

struct DISCFILE;

constexpr int FILESYSOPTS_CONSOLE_SIZE = 80;

struct FILESYSOPTS {
    // Bytes of the record the caller knows: set it to sizeof(FILESYSOPTS)
    // (FILESYSOPTS_CONSOLE_SIZE, the console's size of the whole record,
    // also means the whole record). Shorter records are accepted; the
    // fields they leave out read as 0.
    int size;
    Qiv::Allocator::IAllocator *allocator;             // all memory of the library; null: the global heap
    int MaxOpenFiles;                                  // open handles (and disc file handles)
    int MaxFileOps;                                    // operations outstanding at once
    int nSearchLocs;                                   // search-path entries
    int nSearchPathLength;                             // bytes of the search-path text
    int MaxDevices;                                    // devices that can be added
    int ThreadStackSize;                               // stack bytes of each device thread
    int (*decompresssize)(const void *source);         // carried, not used
    int (*decompress)(const void *source, void *dest); // carried, not used
    uint32_t LargeReadSliceSize;                       // bytes per slice of a large read
    uint32_t AllocAlignBoundary;                       // alignment of whole-file load buffers
    int DiscType;                        // nonzero with a disc: search "cdrom0:"; the drive's media mode
    int32_t IsDiscBootable;              // carried, not used
    const char *DemoCdRoot;              // disc sub-directory taken as the root ("" for none)
    uint32_t MaxNumDiscFiles;            // most files the disc directory may hold
    uint32_t hashseed;                   // first seed of the disc name hash
    const DISCFILE *dfTable;             // optional prebuilt disc file table
    int32_t bUseTMFSRootDirAsAppRootDir; // 1: "host0:" names drop the '/' after the colon
    int mErrorRetryCount;                // disc read attempts before a drive reset
};

// The options in force; defaults until FILE_setopts.
extern FILESYSOPTS gFileSysOpts;
// Alignment tag of whole-file load buffers, kept equal to AllocAlignBoundary.
extern Qiv::Allocator::TagValuePair FileAlignTvp;

int FILE_getopts(FILESYSOPTS *opts);
int FILE_setopts(const FILESYSOPTS *opts);
