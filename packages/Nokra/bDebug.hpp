#pragma once

// Assertion handler: reports the broken assumption and carries on, so the
// caller can refuse the operation instead of crashing.
int bAssertFailed(const char *file, int line, const char *expression);

#define bAssert(expr) ((expr) ? 1 : (bAssertFailed(__FILE__, __LINE__, #expr), 0))
