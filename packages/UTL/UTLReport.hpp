#pragma once

#include <cstddef>

namespace UTL {

// Reports a refused insertion into a fixed table through the assertion
// handler. `where` is the compiler's name of the refusing function (it
// carries the class and its template arguments).
void _ReportTableFull(const char *file, int line, const char *where, std::size_t capacity);

} // namespace UTL

#define UTL_REPORT_TABLE_FULL(capacity)                                                                      \
    ::UTL::_ReportTableFull(__FILE__, __LINE__, __PRETTY_FUNCTION__, (capacity))
