#include "Database/FECareer.hpp"

namespace FE::Career {

FECareer *FECareer::sInstance = nullptr;

void FECareer::CreateInstance() {
    if (!sInstance)
        sInstance = new FECareer();
}

} // namespace FE::Career
