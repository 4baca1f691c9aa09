#pragma once
// Named queries that stimulus and message filters read game values through.
// The registry tables are generated from the query list, QueryDefs.tbl.

#include <cstdint>

#include "eventsys/EventHash.hpp"
#include "eventsys/EventPipe.hpp"

namespace UCOM {
class IUnknown;
}

namespace EventSys {

namespace Query {

// The head of a query's static data: the name hash of the query.
struct StaticData {
    uint32_t fQueryID;
};

// (first context, second context, static data, its size, result) -> answered.
using QueryFunc = bool (*)(UCOM::IUnknown *a, UCOM::IUnknown *b, const void *data, unsigned int size,
                           void *result);
// Fixes up a query's static data after loading.
using QueryResolver = void (*)(void *data, const Pipe::Group *group);

// Runs the query; false, and the result untouched, when no query has the id.
bool Invoke(unsigned int queryID, UCOM::IUnknown *a, UCOM::IUnknown *b, const void *data, unsigned int size,
            void *result);
// Null when no query has the id.
QueryFunc LookupQueryFunc(unsigned int queryID);
// Runs the resolver of the query the record names; false when none ran.
bool ResolveStaticData(const void *data, const Pipe::Group *group);

// The queries of the list.
bool QSimTime(UCOM::IUnknown *a, UCOM::IUnknown *b, const void *data, unsigned int size, void *result);
void QSimTime_Resolver(void *data, const Pipe::Group *group);

// The registry: query ids as a breadth-first search tree, with the functions
// and resolvers in the same order.
extern const unsigned kNumQueries;
extern const uint32_t gQueryKeyOrderTable[];
extern const QueryFunc gQueryFunctionTable[];
extern const QueryResolver gQueryResolverTable[];

} // namespace Query
} // namespace EventSys
