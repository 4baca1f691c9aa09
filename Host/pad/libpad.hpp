#pragma once
// Stand-in for the console's pad library on SDL game controllers. Ports 0
// and 1 (slot 0) take the game controllers in the order they were plugged
// in. Each behaves as a pressure-sensitive analogue pad with two motors:
// it starts in digital mode, switches to analogue mode and then to
// pressure mode on request. Analogue triggers give L2/R2 pressure; other
// buttons give full pressure or none. What was sent to the motors is kept
// for tests.

#include <cstdint>

enum {
    PAD_STATE_DISCONNECTED = 0,
    PAD_STATE_FINDING = 2,
    PAD_STATE_EXECCMD = 5,
    PAD_STATE_STABLE = 6,
};

enum {
    PAD_REQ_COMPLETE = 0,
    PAD_REQ_FAILED = 1,
    PAD_REQ_BUSY = 2,
};

enum {
    PAD_MODE_CURID = 1,
    PAD_MODE_CUREXID = 2,
    PAD_MODE_CUREXOFFS = 3,
    PAD_MODE_TABLE = 4,
};

enum {
    PAD_ACT_CURRENT = 0,
};

// Bits of the button word (after inversion of what is read).
enum : uint16_t {
    PAD_SELECT = 0x0001,
    PAD_L3 = 0x0002,
    PAD_R3 = 0x0004,
    PAD_START = 0x0008,
    PAD_UP = 0x0010,
    PAD_RIGHT = 0x0020,
    PAD_DOWN = 0x0040,
    PAD_LEFT = 0x0080,
    PAD_L2 = 0x0100,
    PAD_R2 = 0x0200,
    PAD_L1 = 0x0400,
    PAD_R1 = 0x0800,
    PAD_TRIANGLE = 0x1000,
    PAD_CIRCLE = 0x2000,
    PAD_CROSS = 0x4000,
    PAD_SQUARE = 0x8000,
};

// Largest read: status, mode, button word, four sticks, twelve pressures.
constexpr int kPadReadBytes = 32;

int scePadInit(int mode);
int scePadEnd();
int scePadPortOpen(int port, int slot, void *buffer);
int scePadPortClose(int port, int slot);
int scePadGetState(int port, int slot);
int scePadGetReqState(int port, int slot);
int scePadInfoMode(int port, int slot, int term, int offs);
int scePadInfoAct(int port, int slot, int actno, int term);
int scePadSetActAlign(int port, int slot, const unsigned char *data);
int scePadSetMainMode(int port, int slot, int offs, int lock);
int scePadInfoPressMode(int port, int slot);
int scePadEnterPressMode(int port, int slot);
// Fills at most kPadReadBytes bytes; returns the count, 0 on failure.
int scePadRead(int port, int slot, unsigned char *rdata);
int scePadSetActDirect(int port, int slot, const unsigned char *data);

// Reads the game controllers; called once per frame, as the console's
// library refreshes on every vertical blank by itself.
void HostPad_Update();

struct HostPadMotorRecord {
    int SmallMotor; // as sent: 0 or 1 (on)
    int LargeMotor; // 0..255
    int Sends;      // number of motor commands
};
HostPadMotorRecord HostPad_GetMotorRecord(int port);
void HostPad_ClearMotorRecord();
