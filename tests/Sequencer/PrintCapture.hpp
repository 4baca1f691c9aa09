/*
 * Points the bPrintf output hook at one static string for as long as a PrintCapture lives, then
 * restores the earlier hook and the EnableReleasePrintf value. The string is shared, so a new
 * capture wipes what the last one gathered.
 */
#pragma once
// Collects what the game prints while it is alive (refusal messages).

#include <string>

#include "Nokra/bPrintf.hpp"

class PrintCapture {
public:
    PrintCapture() {
        Text().clear();
        mPrevious = bGetUserPutStringFunction();
        mEnabled = EnableReleasePrintf;
        EnableReleasePrintf = 1;
        bSetUserPutStringFunction(&PrintCapture::Put);
    }
    ~PrintCapture() {
        bSetUserPutStringFunction(mPrevious);
        EnableReleasePrintf = mEnabled;
    }
    const std::string &Get() const { return Text(); }

private:
    bUserPutStringFunction mPrevious;
    int mEnabled;
    static std::string &Text() {
        static std::string text;
        return text;
    }
    static int Put(int, const char *text) {
        Text() += text;
        return 1;
    }
};
