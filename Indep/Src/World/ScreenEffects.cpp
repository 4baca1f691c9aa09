#include "World/ScreenEffects.hpp"

#include <cstring>

ScreenEffectDB::ScreenEffectDB() : MyView(nullptr), SE_time(0.0f) {
    std::memset(SE_inf, 0, sizeof(SE_inf));
    std::memset(static_cast<void *>(SE_data), 0, sizeof(SE_data));
    std::memset(numType, 0, sizeof(numType));
}
