/*
 * Defines the abstract boundary between the memory-card code and the game. Calls go two ways
 * through it: the const getters let the card code ask for names, texts, files and settings, while
 * the On... hooks tell the game what the card did. Callers hold the one object from CreateInstance
 * and need not know the class behind it. The log hooks have empty defaults, so a game without an
 * input log can leave them out.
 */
#pragma once
// What the memory-card manager and the library ask of the game: its save
// files, titles and options, and the hooks every library callback reaches
// after the manager's own handler.

#include "Frontend/MemoryCard/JyxMemcardTables.hpp"
#include "ovurmemcard/source/lib/cmn/OvurmcIface.hpp"

namespace Qiv::Memcard {

class IMemcardFile;

// JyxMemcardInterface also answers OPEARTION_UNKNOWN when there is no front-end manager, so it
// does not have to mean a failure.
enum OperationMode { OPERATION_DELETE = 0, OPERATION_LOAD = 1, OPERATION_SAVE = 2, OPEARTION_UNKNOWN = 3 };

class IFEMemcard {
public:
    // The one game interface, made on the first call.
    static IFEMemcard *CreateInstance();

    virtual ~IFEMemcard() = default;
    virtual void OnAutosave() = 0;
    // In JyxMemcardInterface this and GetCareerName return a static buffer that the next call of
    // the same method overwrites. Copy the text to keep it.
    virtual const char *GetProfileName() const = 0;
    virtual const char *GetCareerName() const = 0;
    virtual const char *GetWiiSecondBannerComment() const = 0;
    virtual const char *MemcardGameTitleFull() const = 0;
    virtual int GetSizeofGameTitleFull() const = 0;
    virtual const char *MemcardGameTitleShort() const = 0;
    virtual int GetSizeofGameTitleShort() const = 0;
    virtual bool NeedToShowAutosaveOverwriteMsg() const = 0;
    // Tells whether this moment allows a save; JyxMemcardInterface asks whether a pause is
    // possible. The player's option is separate, in IsAutoSaveEnabled.
    virtual bool CanAutoSave() const = 0;

    // count is the number of entries in choices. JyxMemcardInterface cuts it to kMaxChoices and
    // treats a null choices as no choices.
    virtual void OnShowMessage(const char16_t *text, unsigned int count, const char16_t *const *choices) = 0;
    virtual void OnClearMessage() = 0;
    virtual void OnExitFlow() = 0;
    virtual void OnBootupCheckDone(OvurmcIface::CardStatus status,
                                   OvurmcIface::BootupCheckResults results) = 0;
    virtual void OnSaveCheckDone(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) = 0;
    virtual void OnSaveDone(const char *name) = 0;
    // The two references would let an implementation hand over buffers; JyxMemcardInterface leaves
    // both as the caller set them.
    virtual void OnLoadReady(const char *name, unsigned int headerSize, unsigned int bodySize, char *&header,
                             char *&body) = 0;
    virtual void OnCheckLoadedData(const char *name) = 0;
    virtual void OnLoadDone(const char *name) = 0;
    virtual void OnDeleteDone(const char *name) = 0;
    virtual void OnFoundEntry(const OvurmcIface::EntryInfo *info) = 0;
    virtual void OnFindEntriesDone(OvurmcIface::CardStatus status) = 0;
    virtual void OnClearEntries() = 0;
    virtual void OnRetry(OvurmcIface::CardStatus status) = 0;
    virtual void OnFailed(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) = 0;
    virtual void OnSetActiveCardDone(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) = 0;
    virtual void OnSetAutosaveDone(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status,
                                   OvurmcIface::AutosaveState state) = 0;
    virtual void OnCardRemoved() = 0;
    virtual void OnSetMonitorDone(OvurmcIface::CardStatus status, OvurmcIface::MonitorState state) = 0;
    virtual void OnCardChanged(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) = 0;
    virtual void OnCardChecked(const OvurmcIface::CardInfo *info) = 0;
    virtual void OnSignInComplete() = 0;
    virtual void OnShowSystemUtility(bool show) = 0;

    virtual bool IsFindingOldEntries() = 0;
    virtual const char *GetAutosaveConfirm() const = 0;
    virtual const char *GetFirstAutosaveWarning() const = 0;
    virtual const char *GetSecondAutosaveWarning() const = 0;
    virtual const char *GetConfirmAutosaveOverwrite() const = 0;

    // JyxMemcardInterface knows type 0, the profile, and type 1, the career, and gives null for
    // others, so test the result.
    virtual IMemcardFile *GetIMemcardFile(int saveType) const = 0;
    virtual IMemcardFile *GetCurrentlyActiveProfile() = 0;
    virtual IMemcardFile *GetCurrentlyActiveCareer() = 0;
    virtual int GetNumSaveTypes() const = 0;
    virtual int GetNumBootCheckSaveTypes() const = 0;
    // The result is an index for GetIMemcardFile, or -2, not -1, when no prefix fits the name.
    virtual int GetSaveTypeFromEntryName(const char *name) const = 0;
    virtual OperationMode GetCurrentOperation() const = 0;
    virtual void InitWSaveTypeNames() = 0;

    virtual int GetParentalLevel() const = 0;
    virtual bool IsAutoSaveEnabled() const = 0;
    virtual bool IsMemcardEnabled() const = 0;
    virtual bool IsMemcardVersioningEnabled() const = 0;
    virtual int GetGameVersion() const = 0;
    virtual bool GetGameVersionValid(int version) const = 0;

    virtual bool IsLogReplaying() const { return false; }
    virtual bool IsCapturing() const { return false; }
    virtual void OnUpdateLogReplay() {}
    virtual void OnUpdateCapture() {}
    // A load's buffers as the library filled them, just before the file
    // reads them: what the card gave the game, for the input log.
    virtual void OnLoadedData(IMemcardFile *) {}
};

} // namespace Qiv::Memcard
