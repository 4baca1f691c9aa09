#include "QivXSound/States/Managers/CSTATEMGR_Base.hpp"

// No type is registered yet: the lists are empty.
void CSTATEMGR_Base::ClearClassLists() {}
void RegisterStates() {}
void RegisterSFX() {}
