#include "Render/AcidEffect.hpp"

#include "Nokra/FastMem.hpp"

FASTMEM_CLASS_OPERATORS(AcidEffect)
