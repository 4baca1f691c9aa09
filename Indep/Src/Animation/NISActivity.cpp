#include "Animation/NISActivity.hpp"

Sim::IActivity *NISActivity::Construct(Sim::Param) {
    NISActivity *activity = new NISActivity;
    return activity ? static_cast<Sim::IActivity *>(activity) : nullptr;
}
