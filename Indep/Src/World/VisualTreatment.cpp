#include "World/VisualTreatment.hpp"

namespace {
IVisualTreatment *gTreatment = nullptr;
}

IVisualTreatment *IVisualTreatment::Get() {
    return gTreatment;
}

IVisualTreatment::IVisualTreatment() {
    gTreatment = this;
}

IVisualTreatment::~IVisualTreatment() {
    if (gTreatment == this)
        gTreatment = nullptr;
}
