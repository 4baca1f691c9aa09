#pragma once
// The gameplay events of a race; up while the gameplay activity exists.

class GEvent {
public:
    static void Init() { sUp = true; }
    static void Shutdown() { sUp = false; }
    static bool IsUp() { return sUp; }

private:
    static inline bool sUp = false;
};

// The message adapter between gameplay and the front end.
class GIMessageAdapter {
public:
    static void Set(unsigned int mode) { sMode = mode; }
    static unsigned int Get() { return sMode; }

private:
    static inline unsigned int sMode = 0;
};
