#pragma once
// String objects: their own 16-bit text or a language hash that selects a
// localised one, with the formatting the font code applies. Characters with
// the top bit set are in-line control characters (colour and scale).

#include "FEng/FEObject.hpp"

#include <cstdint>

class FEWideString {
public:
    short *mpsString = nullptr;
    uint32_t mulBufferLength = 0;

    FEWideString() = default;
    FEWideString(const short *text);
    FEWideString(const char *text);
    FEWideString(const FEWideString &src);
    ~FEWideString();

    FEWideString &operator=(const short *text);
    FEWideString &operator=(const FEWideString &src);
    FEWideString &operator=(const char *text);

    uint32_t Length() const { return GetStringLength(mpsString); }
    void SetLength(uint32_t n);
    short *AllocateString(uint32_t n);
    const short *GetString() const { return mpsString; }

    // The text as 8-bit text, control characters as escape sequences, at
    // most outSize bytes with the terminator.
    void ConvertFromSpecial(char *out, uint32_t outSize) const;

    static uint32_t GetStringLength(const short *text);
    static void CopyString(short *dst, const short *src);
    static void CopyString(short *dst, const short *src, uint32_t n);
};

// "\name<value>\" into out (at most outSize bytes with the terminator);
// the number of characters written.
uint32_t GenerateEscapeSequence(char *out, uint32_t outSize, const char *name, unsigned int value);

class FEString;

// Told whenever a string is given a label or a language hash.
class FEStringLabelCallback {
public:
    virtual ~FEStringLabelCallback() {}
    virtual void LabelChanged(FEString *string) = 0;
};

class FEString : public FEObject {
public:
    // Text set by the game: while set, the object's own text shows.
    static constexpr uint32_t FF_GameText = 0x2;
    static FEStringLabelCallback *pLabelCallback;

    char *pLabelName = nullptr;
    uint32_t LabelHash = 0xFFFFFFFFu;
    FEWideString string;
    uint32_t Format = 0;
    int32_t Leading = 0;
    uint32_t MaxWidth = 0;

    FEString() { Type = FE_String; }
    FEString(const FEString &src, bool bReference);
    ~FEString() override;
    FEObject *Clone(bool bReference) override { return new FEString(*this, bReference); }

    void SetLabel(const char *label);
    void SetLabelHash(uint32_t hash);
    void SetString(const short *text);
    void SetString(const char *text);
    const short *GetString() const { return string.GetString(); }
};
