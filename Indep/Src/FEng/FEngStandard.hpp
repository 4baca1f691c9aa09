#pragma once
// The interface-package engine's memory and small utility wrappers. Every
// allocation of the engine goes through FEngMalloc, which prefers the
// engine's own pool; blocks go back with the base library's bFree.

#include <cstddef>
#include <new>

extern int FEngMemoryPoolNumber;  // -1: to be created; 0: use pool 0
extern int FEngMemoryPoolNumber2; // -1: no second pool
extern void *pFEngMemoryPoolMemory;
extern void *pFEngMemoryPoolMemory2;
extern int FEngMemoryPoolSize;
extern int FEngMemoryPoolHighwaterWarning;
extern int FEngMemoryPoolTracingEnabled;

// Creates "FEngMemoryPool" once, at the front end's start-up.
void InitFEngMemoryPool();

// Every block is 16-byte aligned: engine records hold pointers and the
// host's records may hold doubles.
void *FEngMalloc(unsigned int size);
void *FEngMalloc(unsigned int size, const char *file, int line);

void FEngMemCpy(void *dst, const void *src, unsigned int size);
void FEngMemSet(void *dst, int value, unsigned int size);
char *FEngStrCpy(char *dst, const char *src);
int FEngStrLen(const char *text);
int FEngStrICmp(const char *a, const char *b);
float FEngAbs(float value);
float FEngSqrt(float value);
float FEngSin(float radians);
// Radians, at the precision of the base library's 16-bit arc sine.
float FEngACos(float value);

// A heap copy of a text (null for null), from FEngMalloc.
char *FEngStrDup(const char *text);

// Classes whose instances and arrays live in engine memory.
struct FEngAllocated {
    static void *operator new(std::size_t size) { return FEngMalloc(static_cast<unsigned int>(size)); }
    static void *operator new[](std::size_t size) { return FEngMalloc(static_cast<unsigned int>(size)); }
    static void *operator new(std::size_t, void *at) noexcept { return at; }
    static void operator delete(void *p);
    static void operator delete[](void *p);
    static void operator delete(void *, void *) noexcept {}
};
