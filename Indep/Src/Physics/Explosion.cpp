#include "Physics/Explosion.hpp"

#include "Nokra/bStringHash.hpp"

UCrc32 ExplosionParams::TypeName() {
    static const UCrc32 key(stringhash32("ExplosionParams"));
    return key;
}

UCrc32 SmackableParams::TypeName() {
    static const UCrc32 key(stringhash32("SmackableParams"));
    return key;
}
