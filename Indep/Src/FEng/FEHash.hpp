#pragma once
// Name hashes of the interface-package engine: the base library's name
// hash, the second over upper-cased bytes.

unsigned int FEHash(const char *name);
unsigned int FEHashUpper(const char *name);
