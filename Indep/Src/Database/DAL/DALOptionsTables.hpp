#pragma once
// The options' fixed defaults and the text keys of their values.

#include "Database/DAL/DALOptions.hpp"

namespace DALOptionsTables {
#include "Database/DAL/DALOptionsTables.inc"
} // namespace DALOptionsTables
