#pragma once
// Object allocation with pool flags: pool number, placement and alignment
// as the base library's flags word (new (flags) T).

#include <cstddef>

void *operator new(std::size_t size, int flags);
void *operator new[](std::size_t size, int flags);
void operator delete(void *p, int flags) noexcept;
void operator delete[](void *p, int flags) noexcept;
