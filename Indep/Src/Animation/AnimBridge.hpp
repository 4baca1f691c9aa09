#pragma once
// What the animation library gets from the game: bank loaders and
// transform buffers, allocated through the library's own hooks.

namespace QivGL4 {
class DynamicLoader;
struct Transform;
} // namespace QivGL4

QivGL4::DynamicLoader *AnimBridgeNewDynamicLoader(char *name, char *image, int size);
void AnimBridgeDeleteDynamicLoader(QivGL4::DynamicLoader *loader);
// count matrices after a 16-byte header holding the count; the matrices'
// address, null when there is no memory.
QivGL4::Transform *AnimBridgeNewTransform(char *name, int count);
void AnimBridgeDeleteTransform(QivGL4::Transform *transforms);
