#include "Generated/QueryDefs.hpp"

#include <cstring>

#include "Sim/common/Sim.hpp"
#include "eventsys/BTree.hpp"

namespace EventSys {
namespace Query {
namespace {

// Index of the query, or kNumQueries and above when absent.
unsigned Find(unsigned int queryID) {
    return BTree::Search(kNumQueries, gQueryKeyOrderTable, queryID);
}

} // namespace

bool Invoke(unsigned int queryID, UCOM::IUnknown *a, UCOM::IUnknown *b, const void *data, unsigned int size,
            void *result) {
    unsigned i = Find(queryID);
    return i < kNumQueries && gQueryFunctionTable[i](a, b, data, size, result);
}

QueryFunc LookupQueryFunc(unsigned int queryID) {
    unsigned i = Find(queryID);
    return i < kNumQueries ? gQueryFunctionTable[i] : nullptr;
}

bool ResolveStaticData(const void *data, const Pipe::Group *group) {
    if (!data)
        return false;
    StaticData head;
    std::memcpy(&head, data, sizeof(head));
    unsigned i = Find(head.fQueryID);
    if (i >= kNumQueries)
        return false;
    gQueryResolverTable[i](const_cast<void *>(data), group);
    return true;
}

// The simulation time as a float; neither context nor static data matters.
bool QSimTime(UCOM::IUnknown *, UCOM::IUnknown *, const void *, unsigned int, void *result) {
    if (!result)
        return false;
    float t = Sim::GetTime();
    std::memcpy(result, &t, sizeof(t));
    return true;
}

// Nothing beyond the identifier to fix up.
void QSimTime_Resolver(void *, const Pipe::Group *) {}

} // namespace Query
} // namespace EventSys
