#pragma once
// The foundation's assertion hook: formatted messages go to the game's
// handler when one is installed, else nowhere.

typedef void (*UFoundationAssertFunction)(const char *text);

extern UFoundationAssertFunction UFoundation_AssertMessage;

// At most 1,024 characters are formatted; longer messages are cut.
void AssertMessage(const char *format, ...) __attribute__((format(printf, 1, 2)));
