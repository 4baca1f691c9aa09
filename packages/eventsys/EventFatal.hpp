#pragma once
// The event runtime's orderly stop for broken capacity limits.

[[noreturn]] void EventSysFatal(const char *text);
