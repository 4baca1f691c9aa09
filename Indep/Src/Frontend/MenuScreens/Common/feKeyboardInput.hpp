#pragma once
// Text entry: the keyboard manager owns the 16-bit text being edited and,
// while it captures, the text box that edits it in one string object of a
// package; it tells the game when the text is accepted or cancelled.

#include <cstdint>

class FEObject;
class FEPackage;
class FEString;

enum eKEYBOARD_MODE {
    MODE_ALL_KEYS = 0,
    MODE_ALPHANUMERIC = 1,
    MODE_ALPHANUMERIC_PASSWORD = 2,
    MODE_FILENAME = 3,
    MODE_EMAIL = 4,
    MODE_PROFILE_ENTRY = 5,
};

class IKeyboard {
public:
    virtual bool IsCapturing() = 0;
    virtual bool NotifyChar(int c) = 0;
    virtual void CursorLeft() = 0;
    virtual void CursorRight() = 0;
    virtual void CursorHome() = 0;
    virtual void CursorEnd() = 0;
    virtual void AcceptInput() = 0;
    virtual void CancelInput() = 0;
    virtual void Update() = 0;

protected:
    ~IKeyboard() = default;
};

class FEKeyboardTextBox {
public:
    FEKeyboardTextBox(uint16_t *buffer, int capacity, int maxLength, eKEYBOARD_MODE mode, FEPackage *package,
                      unsigned stringHash, unsigned cursorHash);
    ~FEKeyboardTextBox();
    FEKeyboardTextBox(const FEKeyboardTextBox &) = delete;
    FEKeyboardTextBox &operator=(const FEKeyboardTextBox &) = delete;

    bool Input(int c);
    bool InsertChar(uint16_t c);
    bool Backspace();
    void MoveCursor(int delta);
    void Display();
    void DrawCursor();
    void ValidateCursorPosition();
    bool IsCharValidForCurMode(int c) const;

    eKEYBOARD_MODE GetMode() const { return mMode; }
    int GetLength() const { return mLength; }
    int GetCursorIndex() const { return mCursorIndex; }
    int GetWindowStart() const { return mWindowStartIdx; }
    int GetMaxTextLength() const { return mMaxTextLength; }
    FEString *GetInputString() const { return mInputString; }
    FEPackage *GetPackage() const { return mPackage; }
    // The package's objects are going: the text is no longer shown.
    void Detach() {
        mInputString = nullptr;
        mCursorObj = nullptr;
        mPackage = nullptr;
    }

private:
    class SpanWidths;
    float TextWidth(const uint16_t *text, int count) const;
    int CountLength() const;

    bool mIsFirstKey = true;
    eKEYBOARD_MODE mMode;
    uint16_t *mStrBufferUCS2;
    int mStrBufferSize;
    int mMaxTextLength;
    FEString *mInputString = nullptr;
    FEObject *mCursorObj = nullptr;
    FEPackage *mPackage = nullptr;
    int mCursorIndex = 0;
    int mWindowStartIdx = 0;
    SpanWidths *mSpans;
    int mLength = 0;
    // The string shows the measured spans (the cursor is placed from them).
    bool mSpansShown = false;
};

class FEKeyboardInput : public IKeyboard {
public:
    static constexpr int kTextCapacity = 156;
    static constexpr int kPackedCapacity = 320;
    static constexpr unsigned int kAcceptedMessage = 0xDA5B8712u;
    static constexpr unsigned int kCancelledMessage = 0xC9D30688u;

    FEKeyboardInput() = default;
    ~FEKeyboardInput();
    FEKeyboardInput(const FEKeyboardInput &) = delete;
    FEKeyboardInput &operator=(const FEKeyboardInput &) = delete;

    static IKeyboard *GetInterface();

    void BeginInputCapturing(int maxLength, eKEYBOARD_MODE mode, FEPackage *package, unsigned stringHash,
                             unsigned cursorHash, const char *initialText);
    bool IsCapturing() override { return mEditingString != nullptr; }
    bool NotifyChar(int c) override;
    void CursorLeft() override { MoveCursor(-1); }
    void CursorRight() override { MoveCursor(1); }
    void CursorHome() override { MoveCursor(-1000); }
    void CursorEnd() override { MoveCursor(1000); }
    void AcceptInput() override;
    void CancelInput() override;
    void Update() override;
    void MoveCursor(int delta);
    // A screen whose package goes while text is captured into it lets the
    // capture go on without its objects.
    void ForgetPackage(FEPackage *package);

    const char *GetString();
    eKEYBOARD_MODE GetMode() const;
    const uint16_t *GetWideString() const { return mStringUCS2; }
    FEKeyboardTextBox *GetTextBox() const { return mEditingString; }
    int GetFrameDelay() const { return mFrameDelay; }

private:
    void EndCapture();

    uint16_t mStringUCS2[kTextCapacity] = {};
    char mPackedString[kPackedCapacity] = {};
    FEKeyboardTextBox *mEditingString = nullptr;
    int mFrameDelay = 0;
};

extern FEKeyboardInput gKeyboardManager;
