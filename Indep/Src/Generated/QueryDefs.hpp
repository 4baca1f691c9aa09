#pragma once
// Named queries that stimulus filters read game values through.

#include <cstdint>

#include "eventsys/EventHash.hpp"
#include "eventsys/EventPipe.hpp"

namespace UCOM {
class IUnknown;
}

namespace EventSys {

namespace Query {

using QueryFunc = unsigned (*)(UCOM::IUnknown *ownerA, UCOM::IUnknown *ownerB, const void *staticData,
                               unsigned count, void *results);

// Runs the query; 0 and nothing written when no query has that hash. At most
// `count` 32-bit results are written.
unsigned Invoke(Hash32 query, UCOM::IUnknown *ownerA, UCOM::IUnknown *ownerB, const void *staticData,
                unsigned count, void *results);
QueryFunc LookupQueryFunc(Hash32 query);
void ResolveStaticData(const void *staticData, const Pipe::Group *group);

} // namespace Query
} // namespace EventSys
