/*
 * Pairs action ids with single-bit pad masks at compile time; the row count also sizes the
 * per-port state array in cFEngJoyInput and bounds its GetState.
 */
#pragma once
// Generated: the front-end actions and the engine pad bit each drives.

#include "Input/ActionID.hpp"

struct FEJoyMapRow {
    int Event;
    // Two rows may share a bit: both cancel actions carry 0x20, so the 16 rows give 15 distinct
    // bits and a set 0x20 does not tell which action drove it.
    unsigned int FEPadValue;
    const char *Name;
};

// A list longer than this fails to compile, but a shorter one leaves zeroed rows with a null Name.
constexpr int kNumFEJoyRows = 16;
constexpr FEJoyMapRow kFEJoyMap[kNumFEJoyRows] = {
    {FRONTENDACTION_UP, 0x1, "FEPad_Up"},
    {FRONTENDACTION_DOWN, 0x2, "FEPad_Down"},
    {FRONTENDACTION_LEFT, 0x4, "FEPad_Left"},
    {FRONTENDACTION_RIGHT, 0x8, "FEPad_Right"},
    {FRONTENDACTION_ACCEPT, 0x10, "FEPad_Accept"},
    {FRONTENDACTION_CANCEL, 0x20, "FEPad_Back"},
    {FRONTENDACTION_CANCEL_ALT, 0x20, "FEPad_Back"},
    {FRONTENDACTION_START, 0x40, "FEPad_Start"},
    {FRONTENDACTION_BUTTON0, 0x200, "FEPad_Button0"},
    {FRONTENDACTION_BUTTON1, 0x400, "FEPad_Button1"},
    {FRONTENDACTION_BUTTON2, 0x800, "FEPad_Button2"},
    {FRONTENDACTION_BUTTON3, 0x1000, "FEPad_Button3"},
    {FRONTENDACTION_BUTTON4, 0x2000, "FEPad_Button4"},
    {FRONTENDACTION_BUTTON5, 0x4000, "FEPad_Button5"},
    {FRONTENDACTION_LTRIGGER, 0x80, "FEPad_LeftTrigger"},
    {FRONTENDACTION_RTRIGGER, 0x100, "FEPad_RightTrigger"},
};
// An id that shifts stops the build here. The ids jump from 49 to 54, so subtracting 46 does not
// give the row: ACCEPT would yield 8, yet sits in row 4.
static_assert(FRONTENDACTION_UP == 46);
static_assert(FRONTENDACTION_DOWN == 47);
static_assert(FRONTENDACTION_LEFT == 48);
static_assert(FRONTENDACTION_RIGHT == 49);
static_assert(FRONTENDACTION_ACCEPT == 54);
static_assert(FRONTENDACTION_CANCEL == 55);
static_assert(FRONTENDACTION_CANCEL_ALT == 56);
static_assert(FRONTENDACTION_START == 57);
static_assert(FRONTENDACTION_BUTTON0 == 58);
static_assert(FRONTENDACTION_BUTTON1 == 59);
static_assert(FRONTENDACTION_BUTTON2 == 60);
static_assert(FRONTENDACTION_BUTTON3 == 61);
static_assert(FRONTENDACTION_BUTTON4 == 62);
static_assert(FRONTENDACTION_BUTTON5 == 63);
static_assert(FRONTENDACTION_LTRIGGER == 64);
static_assert(FRONTENDACTION_RTRIGGER == 65);
