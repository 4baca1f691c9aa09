#include "Generated/QueryDefs.hpp"

#include <cstring>

#include "Sim/common/Sim.hpp"

namespace EventSys {
namespace Query {
namespace {

unsigned QSimTime(UCOM::IUnknown *, UCOM::IUnknown *, const void *, unsigned count, void *results) {
    if (count == 0 || !results)
        return 0;
    float t = Sim::GetTime();
    std::memcpy(results, &t, sizeof(t));
    return 1;
}

struct Entry {
    uint32_t mName;
    QueryFunc mFunc;
};

constexpr Entry kQueries[] = {
    {Hash32("QSimTime").Value, &QSimTime},
};

} // namespace

QueryFunc LookupQueryFunc(Hash32 query) {
    for (const Entry &e : kQueries) {
        if (e.mName == query.Value)
            return e.mFunc;
    }
    return nullptr;
}

unsigned Invoke(Hash32 query, UCOM::IUnknown *ownerA, UCOM::IUnknown *ownerB, const void *staticData,
                unsigned count, void *results) {
    QueryFunc f = LookupQueryFunc(query);
    return f ? f(ownerA, ownerB, staticData, count, results) : 0;
}

void ResolveStaticData(const void *staticData, const Pipe::Group *) {
    // No query has references to resolve; the first word names the query.
    (void)staticData;
}

} // namespace Query
} // namespace EventSys
