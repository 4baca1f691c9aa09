/*
 * Defines the class operators new and delete for AIHeap.
 */
#include "AI/common/AIHeap.hpp"

#include "Nokra/FastMem.hpp"

FASTMEM_CLASS_OPERATORS(AIHeap)
