#pragma once
// The notification chyron.

#include "Frontend/FengInterfaces/cFEng.hpp"

class FeChyron {
public:
    static constexpr const char *kPackage = "Chyron.fng";
    // Pops the chyron package if it is pushed.
    static void Dismiss() {
        if (cFEng::mInstance && cFEng::mInstance->IsPackagePushed(kPackage))
            cFEng::mInstance->QueuePackagePop(1);
    }
};
