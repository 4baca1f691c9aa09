#pragma once
// The reader of the sequencer's relocatable data images: the tagged group
// layout of the base library, under the event runtime's names.

#include <cstddef>
#include <cstdint>

#include "Support/UGroup.hpp"

namespace EventSys {
namespace Pipe {

using Group = UGroup;
using Data = UData;
using GroupResolverData = UGroupResolverData;
using GroupRecursiveSort = UGroupRecursiveSort;
using ::SearchTagArray;

// The image of `size` bytes begins with its root group. Without `resolve`
// the root is returned as it is; with it every offset is checked against the
// image and resolved in place. Null, with `error` filled, for an image whose
// records do not fit it.
Group *Deserialize(void *image, uint32_t size, bool resolve, uint32_t delta, char *error = nullptr,
                   size_t errorSize = 0);
// The checks of a resolving Deserialize, changing nothing.
bool Check(const void *image, uint32_t size, uint32_t delta, char *error = nullptr, size_t errorSize = 0);

} // namespace Pipe
} // namespace EventSys
