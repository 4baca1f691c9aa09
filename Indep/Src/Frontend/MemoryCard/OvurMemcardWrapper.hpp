/*
 * Passes each library callback straight on to a virtual handler, in the same call and with the
 * same arguments, so a derived class implements the handlers and leaves the library's interface
 * alone. Where the library expects an answer, the handler's return value goes back unchanged. The
 * forwarding layer keeps no state and copies no data. A handler that needs a message's strings
 * after it returns can build the owning message type declared below, which duplicates them on
 * construction and frees them on destruction.
 */
#pragma once
// The game's side of the library's callbacks: each one becomes a handler of
// the memory-card manager named like it with "On" in front. And the copy of
// a library message with its choice texts that travels to the flow.

#include "ovurmemcard/source/lib/cmn/OvurmcIface.hpp"

namespace Qiv::Memcard {

class OvurMemcardWrapper : public OvurmcIface::IGameInterface {
public:
    // The pointers are handed over uncopied, so a handler that stores them depends on how long the
    // library keeps the strings; a MemcardMessage built inside the handler removes that
    // dependence.
    void ShowMessage(const char16_t *text, unsigned int count, const char16_t *const *choices) override {
        OnShowMessage(text, count, choices);
    }
    void ClearMessage() override { OnClearMessage(); }
    void BootupCheckDone(OvurmcIface::CardStatus status, OvurmcIface::BootupCheckResults results) override {
        OnBootupCheckDone(status, results);
    }
    void SaveCheckDone(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) override {
        OnSaveCheckDone(result, status);
    }
    void SaveDone(const char *name) override { OnSaveDone(name); }
    // header and body are references to pointers: what the handler assigns to them lands in the
    // library's own variables, and the returned status tells the library how to go on. Keep the
    // references in any override, since by-value pointers would lose the buffers.
    OvurmcIface::TaskStatus LoadReady(const char *name, unsigned int headerSize, unsigned int bodySize,
                                      char *&header, char *&body) override {
        return OnLoadReady(name, headerSize, bodySize, header, body);
    }
    // The handler's verdict is returned as it is, so the handler has to finish its check of the
    // body before it returns.
    OvurmcIface::DataStatus CheckLoadedData(const char *body) override { return OnCheckLoadedData(body); }
    void LoadDone(const char *name) override { OnLoadDone(name); }
    void DeleteDone(const char *name) override { OnDeleteDone(name); }
    void ClearEntries() override { OnClearEntries(); }
    void FoundEntry(const OvurmcIface::EntryInfo *info) override { OnFoundEntry(info); }
    void FindEntriesDone(OvurmcIface::CardStatus status) override { OnFindEntriesDone(status); }
    void Retry(OvurmcIface::CardStatus status) override { OnRetry(status); }
    void Failed(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) override {
        OnFailed(result, status);
    }
    void CardChecked(const OvurmcIface::CardInfo *info) override { OnCardChecked(info); }
    void SetAutosaveDone(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status,
                         OvurmcIface::AutosaveState state) override {
        OnSetAutosaveDone(result, status, state);
    }
    void CardRemoved() override { OnCardRemoved(); }
    void SetMonitorDone(OvurmcIface::CardStatus status, OvurmcIface::MonitorState state) override {
        OnSetMonitorDone(status, state);
    }
    // The two CardChanged overloads differ only in the leading task result, and each reaches the
    // OnCardChanged overload with the same parameters. A derived class must override both to be
    // concrete.
    void CardChanged(OvurmcIface::CardStatus status) override { OnCardChanged(status); }
    void CardChanged(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) override {
        OnCardChanged(result, status);
    }

    virtual void OnShowMessage(const char16_t *text, unsigned int count, const char16_t *const *choices) = 0;
    virtual void OnClearMessage() = 0;
    virtual void OnBootupCheckDone(OvurmcIface::CardStatus status,
                                   OvurmcIface::BootupCheckResults results) = 0;
    virtual void OnSaveCheckDone(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) = 0;
    virtual void OnSaveDone(const char *name) = 0;
    virtual OvurmcIface::TaskStatus OnLoadReady(const char *name, unsigned int headerSize,
                                                unsigned int bodySize, char *&header, char *&body) = 0;
    virtual OvurmcIface::DataStatus OnCheckLoadedData(const char *body) = 0;
    virtual void OnLoadDone(const char *name) = 0;
    virtual void OnDeleteDone(const char *name) = 0;
    virtual void OnClearEntries() = 0;
    virtual void OnFoundEntry(const OvurmcIface::EntryInfo *info) = 0;
    virtual void OnFindEntriesDone(OvurmcIface::CardStatus status) = 0;
    virtual void OnRetry(OvurmcIface::CardStatus status) = 0;
    virtual void OnFailed(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) = 0;
    virtual void OnCardChecked(const OvurmcIface::CardInfo *info) = 0;
    virtual void OnSetActiveCardDone(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) = 0;
    virtual void OnSetAutosaveDone(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status,
                                   OvurmcIface::AutosaveState state) = 0;
    virtual void OnCardRemoved() = 0;
    virtual void OnSetMonitorDone(OvurmcIface::CardStatus status, OvurmcIface::MonitorState state) = 0;
    virtual void OnCardChanged(OvurmcIface::CardStatus status) = 0;
    virtual void OnCardChanged(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) = 0;
    // Has an empty body instead of being pure, so a derived class may leave it out.
    virtual void OnShowSystemUtility(bool) {}
};

// A library message: its text and choice texts, each an own copy.
class MemcardMessage {
public:
    // Reads choices[0] to choices[count - 1], so a non-null array needs at least count entries.
    // With null choices and a count of 2, the message gets two empty choice texts.
    MemcardMessage(const char16_t *text, unsigned int count, const char16_t *const *choices);
    ~MemcardMessage();
    // The destructor frees the arrays, so a member-wise copy would free them twice; pass the
    // message by pointer or reference.
    MemcardMessage(const MemcardMessage &) = delete;
    MemcardMessage &operator=(const MemcardMessage &) = delete;

    // Length of mpButtonMsgs and the bound of the destructor's loop, so it must keep its
    // constructed value: a smaller one leaks texts, a larger one frees past the array.
    unsigned int mnButtons = 0;
    char16_t *mpMsg = nullptr;
    char16_t **mpButtonMsgs = nullptr;
};

// A new zero-terminated copy of a wide text (an empty one for null).
char16_t *CopyWideText(const char16_t *text);

} // namespace Qiv::Memcard
