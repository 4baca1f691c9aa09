#include "Database/DAL/DALManager.hpp"

#include <cstring>

#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"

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

void DALManager::HandleCommand(DLCommandObject *command, int id) {
    if (!command)
        return;
    if (id != -1) {
        bPrintf("DAL: no interface queues commands for id %d\n", id);
        return;
    }
    command->Execute();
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

bool DALManager::GetString(int id, char *buffer, int size) const {
    if (!buffer || size <= 0)
        return false;
    for (const Text &t : mTexts)
        if (t.mSet && t.mID == id) {
            bStrNCpy(buffer, t.mText, size);
            buffer[size - 1] = '\0';
            return true;
        }
    return false;
}

void DALManager::SetString(int id, const char *text) {
    Text *slot = nullptr;
    for (Text &t : mTexts) {
        if (t.mSet && t.mID == id) {
            slot = &t;
            break;
        }
        if (!t.mSet && !slot)
            slot = &t;
    }
    if (!slot)
        return;
    slot->mID = id;
    slot->mSet = true;
    bStrNCpy(slot->mText, text ? text : "", kMaxTextLength + 1);
    slot->mText[kMaxTextLength] = '\0';
}

void DALManager::ClearString(int id) {
    for (Text &t : mTexts)
        if (t.mSet && t.mID == id)
            t.mSet = false;
}
