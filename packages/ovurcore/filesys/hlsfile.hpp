#pragma once

// High-level name queries.
#include <cstdint>

bool FILE_exists(const char *name);
// Size of the named file, 0 when it does not open. While it runs, the
// name's device starts nothing less urgent than priority 100.
int64_t FILE_size(const char *name);
