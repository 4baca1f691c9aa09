#pragma once
// The animation engine's start-up, run once by the renderer's: the
// animation library allocates from the main pool, its evaluator pool is
// made, and its evaluators find their target skeletons among the loaded ones.

class CAnimEngineManager {
public:
    // The library's evaluators are 64-bit objects, about twice the size
    // the pool was planned for: twice its bytes.
    static constexpr unsigned int kAnimPoolSize = 2 * 10240;
    static void Init();
};

void *MyQivGLMallocOverride(unsigned int size, const char *tag);
void MyQivGLFreeOverride(void *block, unsigned int size);

void InitJyxAnimEngine();
