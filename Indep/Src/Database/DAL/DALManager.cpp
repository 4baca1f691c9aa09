#include "Database/DAL/DALManager.hpp"

#include <cstring>

DALManager gTheDALManager;

namespace {
UserProfile gFirstProfile;
} // namespace

UserProfile *UserProfile::spUserProfiles[kNumProfiles] = {&gFirstProfile, nullptr};

bool DALManager::GetInt(int id, int &value, int, int, int) const {
    for (const Value &v : mValues)
        if (v.mSet && v.mID == id) {
            value = v.mValue;
            return true;
        }
    return false;
}

void DALManager::SetInt(int id, int value) {
    Value *free = nullptr;
    for (Value &v : mValues) {
        if (v.mSet && v.mID == id) {
            v.mValue = value;
            return;
        }
        if (!v.mSet && !free)
            free = &v;
    }
    if (free)
        *free = {id, value, true};
}

void DALManager::ClearInt(int id) {
    for (Value &v : mValues)
        if (v.mSet && v.mID == id)
            v.mSet = false;
}

// Floats share the table, held by bit pattern.
bool DALManager::GetFloat(int id, float &value, int a, int b, int c) const {
    int bits = 0;
    if (!GetInt(id, bits, a, b, c))
        return false;
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

void DALManager::SetFloat(int id, float value) {
    int bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    SetInt(id, bits);
}
