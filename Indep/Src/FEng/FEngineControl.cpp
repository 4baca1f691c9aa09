// The engine's package stacking, control hand-off, package commands, the
// per-update order with pad and mouse input, and the drawing traversal.
#include "FEng/FEGroup.hpp"
#include "FEng/FEPackageReader.hpp"
#include "FEng/FEngStandard.hpp"
#include "FEng/FEngine.hpp"
#include "FEng/FEHash.hpp"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Indexed by pad button bit: entry 4 belongs to kAccept and entry 6 to kStart. Order must match
// the release table below and the constants after it.
constexpr uint32_t kPressMessages[FEngine::NUM_PAD_BUTTONS] = {
    PAD_UP,       PAD_DOWN,     PAD_LEFT,    PAD_RIGHT,   PAD_ACCEPT,  PAD_BACK,    PAD_START,
    PAD_LTRIGGER, PAD_RTRIGGER, PAD_BUTTON0, PAD_BUTTON1, PAD_BUTTON2, PAD_BUTTON3, PAD_BUTTON4,
    PAD_BUTTON5,  PAD_BUTTON6,  PAD_BUTTON7, PAD_BUTTON8, PAD_BUTTON9,
};
// The first four entries are the directions, which have no release message; the code that sends
// releases starts at kAccept and does not read them.
constexpr uint32_t kReleaseMessages[FEngine::NUM_PAD_BUTTONS] = {
    0,
    0,
    0,
    0,
    BUTTON_RELEASED,
    PAD_BACK_RELEASED,
    PAD_START_RELEASED,
    PAD_LTRIGGER_RELEASED,
    PAD_RTRIGGER_RELEASED,
    PAD_BUTTON0_RELEASED,
    PAD_BUTTON1_RELEASED,
    PAD_BUTTON2_RELEASED,
    PAD_BUTTON3_RELEASED,
    PAD_BUTTON4_RELEASED,
    PAD_BUTTON5_RELEASED,
    PAD_BUTTON6_RELEASED,
    PAD_BUTTON7_RELEASED,
    PAD_BUTTON8_RELEASED,
    PAD_BUTTON9_RELEASED,
};

constexpr int kAccept = 4, kStart = 6, kLTrigger = 7, kRTrigger = 8;
// Hold times at which a direction repeats: 320 for the first repeat, then 120 for each one while
// the direction stays held.
constexpr uint32_t kRepeatFirst = 320, kRepeatFast = 120;

// Direction candidates: the buttons (bits of up 0, down 1, left 2, right 3),
// their message and their button-map direction.
struct Candidate {
    int a, b; // b < 0: a single direction
    uint32_t msg;
    int direction;
};
// Diagonals come first because the search stops at the first candidate that fires; otherwise up
// with right would act as plain up. Map directions run clockwise from up at 0, through right at 2
// and down at 4, to up-left at 7. A candidate's index is also its bit in FastRep.
constexpr Candidate kCandidates[8] = {
    {0, 2, PAD_UPLEFT, 7}, {0, 3, PAD_UPRIGHT, 1}, {1, 2, PAD_DOWNLEFT, 5}, {1, 3, PAD_DOWNRIGHT, 3},
    {0, -1, PAD_UP, 0},    {2, -1, PAD_LEFT, 6},   {1, -1, PAD_DOWN, 4},    {3, -1, PAD_RIGHT, 2},
};

// The last part of a name after '/' or '\\'.
const char *BaseName(const char *name) {
    // The result points into the given name: "a/b" gives "b", a name without a separator gives
    // itself, and a trailing separator gives an empty string.
    const char *base = name;
    for (const char *p = name; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    return base;
}

// FindResponse on a response list yields an index, with a negative value when the command is
// absent; a null list counts as not having it.
bool ResponseHas(const FEMessageResponse *r, uint32_t command) {
    return r && r->FindResponse(command) >= 0;
}

} // namespace

// The name-loading flags are read at each load, so changing them affects later packages only.
// Callers treat null as a failed load.
FEPackage *FEngine::LoadPackage(const void *data, uint32_t size, bool bLibrary) {
    FEPackageReader reader;
    return reader.Load(data, size, pInterface, this, bLoadObjectNames, bLoadScriptNames, bLibrary);
}

void FEngine::AddToIdleList(FEPackage *package) {
    IdleList.AddTail(package);
}

FEPackage *FEngine::FindIdlePackage(const char *name) const {
    return static_cast<FEPackage *>(IdleList.FindNode(name));
}

FEPackage *FEngine::FindLibraryPackage(uint32_t hash) const {
    // The hash covers the file name without its first two characters, so names in a package's
    // LibrariesUsed list must lack that prefix to match. Names shorter than two characters are
    // passed over.
    for (FEPackage *p = GetFirstLibrary(); p; p = p->GetNext())
        if (p->pFilename && std::strlen(p->pFilename) >= 2 && FEHashUpper(p->pFilename + 2) == hash)
            return p;
    return nullptr;
}

FEPackage *FEngine::FindActivePackage(const char *name) const {
    for (FEPackage *p = PackList.GetFirstPackage(); p; p = p->GetNext())
        if (p->name && FEngStrICmp(p->name, name) == 0)
            return p;
    return nullptr;
}

// Stacks a package immediately, taking it from the idle list by full name, then by base name, and
// finally by loading the data the game supplies. It returns null, with nothing stacked, if none of
// these works. Setting the parent link is left to the caller.
FEPackage *FEngine::PushPackage(const char *name, int priority, uint32_t controllers, bool bErrorScreen) {
    if (!name)
        return nullptr;
    FEPackage *pkg = FindIdlePackage(name);
    if (!pkg) {
        char base[128];
        std::strncpy(base, BaseName(name), sizeof base - 1);
        // strncpy adds no terminator when the name fills the buffer; base names over 127
        // characters are compared in shortened form.
        base[sizeof base - 1] = 0;
        pkg = FindIdlePackage(base);
    }
    if (!pkg) {
        unsigned char *data = nullptr;
        bool release = false;
        unsigned int size = 0;
        unsigned char *bytes = pInterface ? pInterface->GetPackageData(name, &data, release, size) : nullptr;
        if (!bytes)
            return nullptr;
        pkg = LoadPackage(bytes, size, false);
        // The game sets release when the buffer passes to the engine; it is freed whether or not
        // loading succeeded.
        if (release)
            delete[] data;
        if (!pkg)
            return nullptr;
    } else {
        // The flag makes UnloadPackage return this package to the idle list instead of shutting it
        // down. It is initialized again because it may carry state from its last use.
        pkg->bUseIdleList = true;
        pkg->InitializePackage();
        IdleList.RemNode(pkg);
    }
    pkg->Controllers = controllers;
    // Priorities are kept to 0 through 255. Priority must be set before AddPackage, which places
    // the package by it.
    pkg->Priority = priority & 0xFF;
    pkg->bErrorScreen = bErrorScreen;
    pkg->bExecuting = bExecuting;
    pkg->pEnginePtr = this;
    PackList.AddPackage(pkg);
    if (pInterface)
        pInterface->PackageWasLoaded(pkg);
    return pkg;
}

// Takes a package off the stack, then either parks it on the idle list or shuts it down. False
// means it was null or not active.
bool FEngine::UnloadPackage(FEPackage *package) {
    // Waiting messages are delivered while the package is still active, even if the call then
    // turns out to have nothing to unload. The activity test follows because a delivered message
    // may have changed the stack.
    ProcessMessageQueue();
    if (!package || !IsPackageActive(package))
        return false;
    PackList.RemovePackage(package);
    // The answer decides only whether the object is deleted at the end; the package leaves the
    // stack either way.
    bool agreed = pInterface ? pInterface->PackageWillUnload(package) : true;
    // Commands still queued for this package would keep a pointer to it, so they are dropped. The
    // command being run by ProcessPackageCommands is already off the queue and is not touched.
    for (auto *c = static_cast<FEPackageCommand *>(PackageCommands.head); c;) {
        auto *next = c->GetNext();
        if (c->pPackage == package) {
            PackageCommands.RemNode(c);
            delete c;
        }
        c = next;
    }
    // Children move up to the grandparent, so no active package is left pointing at this one.
    for (FEPackage *p = PackList.GetFirstPackage(); p; p = p->GetNext())
        if (p->pParentPackage == package)
            p->pParentPackage = package->pParentPackage;
    // An idle package keeps its libraries counted and is not shut down, ready to be pushed again
    // without loading.
    if (package->bUseIdleList) {
        AddToIdleList(package);
        return true;
    }
    for (auto *node = static_cast<FENode *>(package->LibrariesUsed.head); node; node = node->GetNext()) {
        FEPackage *lib = FindLibraryPackage(FEHashUpper(node->GetName()));
        if (!lib)
            continue;
        // For a library, Priority serves as the count of packages using it; the last user going
        // away starts its unloading.
        lib->Priority -= 1;
        if (lib->Priority < 1)
            UnloadLibraryPackage(lib);
    }
    package->Shutdown(pInterface);
    // Purging comes after Shutdown, so messages posted during it are caught, and before the
    // deletion, since the nodes point at the package.
    PurgeMessagesFor(package);
    if (agreed)
        delete package;
    return true;
}

// Needs the interface's consent, so without an interface a library stays loaded. The second
// question, PackageWillUnload, decides whether the object is deleted.
bool FEngine::UnloadLibraryPackage(FEPackage *library) {
    if (!library || !pInterface || !pInterface->UnloadUnreferencedLibrary(library))
        return false;
    RemoveFromLibraryList(library);
    bool agreed = pInterface->PackageWillUnload(library);
    library->Shutdown(pInterface);
    PurgeMessagesFor(library);
    if (agreed)
        delete library;
    return true;
}

// Stacks an error screen at once rather than through the command queue. From then on, ordinary
// commands are held back and packages other than error screens get neither input nor updates.
FEPackage *FEngine::PushErrorPackage(const char *name, uint32_t mask) {
    FEPackage *parent = FindPackageWithControl();
    // Control has to be taken first because the new package receives the mask; the failure branch
    // below gives it back from OldControllers.
    uint32_t handed = HandOffPackageControlMask(parent, mask);
    FEPackage *pkg = PushPackage(name, FE_PACKAGE_PRIORITY_ERROR, handed, true);
    if (!pkg) {
        // Nothing was pushed: the parent keeps its controllers.
        if (parent)
            parent->Controllers = parent->OldControllers;
        return nullptr;
    }
    pkg->pParentPackage = parent;
    bErrorScreenMode = true;
    NumErrorPackages += 1;
    return pkg;
}

// Queues the removal of the newest error screen, marked so that it runs while other commands are
// held back. The error count drops now, but error mode lasts until ProcessPackageCommands has
// finished its run.
void FEngine::PopErrorPackage() {
    QueuePackageCommand(FEPackageCommand::Pop | FEPackageCommand::DuringErrorScreen, 0, nullptr);
    // A command queued meanwhile may have taken the error screen's control:
    // the pop still belongs to the newest error screen.
    auto *c = static_cast<FEPackageCommand *>(PackageCommands.tail);
    if (c && (!c->pPackage || !c->pPackage->bErrorScreen))
        for (FEPackage *p = PackList.GetLastPackage(); p; p = p->GetPrev())
            if (p->bErrorScreen) {
                // The command must name an error screen, as ProcessPackageCommands pops whatever
                // pPackage points to.
                c->pPackage = p;
                break;
            }
    if (NumErrorPackages > 0)
        NumErrorPackages -= 1;
}

int FEngine::GetNumPackagesBelowPriority(int priority) const {
    int count = 0;
    // The mask matches the range PushPackage stores, so both sides compare within 0 through 255.
    for (FEPackage *p = PackList.GetFirstPackage(); p; p = p->GetNext())
        if (p->Priority < (priority & 0xFF))
            count += 1;
    // Commands still waiting are taken into account in queue order, without regard to their own
    // priority.
    for (auto *c = static_cast<FEPackageCommand *>(PackageCommands.head); c; c = c->GetNext()) {
        bool push = c->iCommand & FEPackageCommand::Push, pop = c->iCommand & FEPackageCommand::Pop;
        if (count == 0) {
            if (pop || push)
                count = 1;
        } else if (push) {
            count += 1;
        } else if (pop) {
            count -= 1;
        }
    }
    return count;
}

// Runs the queued pushes, pops, switches and control transfers in order. It is the step where
// queued changes to the stack take effect.
void FEngine::ProcessPackageCommands() {
    // The count is fixed at the start: commands held back go to the tail, and without this limit
    // the loop would meet them again. Commands queued during the run wait for the next call.
    uint32_t n = PackageCommands.GetNumElements();
    for (uint32_t i = 0; i < n; ++i) {
        auto *c = static_cast<FEPackageCommand *>(PackageCommands.RemHead());
        if (!c)
            break;
        if (bErrorScreenMode && !(c->iCommand & FEPackageCommand::DuringErrorScreen)) {
            // Each held command moves from head to tail once, so those held back keep their order
            // among themselves.
            PackageCommands.AddTail(c);
            continue;
        }
        FEPackage *pkg = c->pPackage;
        if (!pkg) {
            // No package had control when the command was queued, so the one that has it now is
            // used, and its controllers are taken as QueuePackageCommand would have done.
            pkg = FindPackageWithControl();
            if (pkg)
                HandOffPackageControlMask(pkg, c->uControlMask);
        }
        // The base for a push's priority: a package at 5 puts a new one at 6, and without a
        // package -1 leads to 0.
        int p = pkg ? pkg->Priority : -1;
        bool isSwitch = (c->iCommand & FEPackageCommand::Pop) && (c->iCommand & FEPackageCommand::Push);
        FEPackage *poppedParent = nullptr;
        FEPackage *popped = nullptr;
        if ((c->iCommand & FEPackageCommand::Pop) && pkg) {
            // Read before UnloadPackage, which may delete pkg.
            FEPackage *parent = pkg->pParentPackage;
            if (isSwitch) {
                // In a switch the parent does not get its controllers back, because the
                // replacement takes the mask. The parent is kept as the replacement's parent and
                // as fallback if the push fails.
                poppedParent = parent;
                popped = pkg;
            } else {
                PackList.ReplaceParentLinks(pkg, parent);
                // After a plain pop the parent regains what HandOffPackageControlMask saved when
                // it lost control.
                if (parent && IsPackageActive(parent))
                    parent->Controllers = parent->OldControllers;
            }
            // Offsets the increment made for a push, so a switch from priority 5 pushes its
            // replacement at 5 again.
            p -= 1;
            UnloadPackage(pkg);
            if (isSwitch)
                PackList.ReplaceParentLinks(pkg, nullptr);
            // The package may be gone, so the transfer step below must not see it.
            pkg = nullptr;
        }
        if (c->iCommand & FEPackageCommand::Push) {
            FEPackage *fresh = PushPackage(c->name, (p + 1) & 0xFF, c->uControlMask, false);
            if (fresh) {
                if (isSwitch) {
                    fresh->pParentPackage = poppedParent;
                    (void)popped;
                } else {
                    // The parent of a plain push is the package that gave up control when the
                    // command was queued, if it is still active.
                    fresh->pParentPackage =
                        c->pPackage && IsPackageActive(c->pPackage) ? c->pPackage : nullptr;
                }
            } else if (isSwitch && poppedParent && IsPackageActive(poppedParent)) {
                // The new screen cannot be pushed: control returns to the parent.
                poppedParent->Controllers = poppedParent->OldControllers;
            } else if (!isSwitch && c->pPackage && IsPackageActive(c->pPackage)) {
                // A failed push returns the controllers taken at queueing time; otherwise the
                // package would stay without input.
                c->pPackage->Controllers = c->pPackage->OldControllers;
            }
            if (!fresh && pInterface && c->name) {
                char text[160];
                std::snprintf(text, sizeof text, "package \"%s\" cannot be pushed", c->name);
                pInterface->OutputWarning(text, FEng_HardWarning);
            }
        }
        if ((c->iCommand & (FEPackageCommand::ToParent | FEPackageCommand::ToChild)) && pkg) {
            FEPackage *to = nullptr;
            if (c->iCommand & FEPackageCommand::ToParent) {
                to = pkg->pParentPackage;
            } else {
                // A transfer downwards goes to the first child in list order when there are
                // several.
                for (FEPackage *q = PackList.GetFirstPackage(); q && !to; q = q->GetNext())
                    if (q->pParentPackage == pkg)
                        to = q;
            }
            if (to && IsPackageActive(to)) {
                // Controllers may have moved since the command was queued, so just those still
                // held are transferred. With Controllers 3 and mask 1, pkg keeps 2 and the
                // receiver gains bit 1.
                uint32_t bits = c->uControlMask & pkg->Controllers;
                pkg->Controllers &= ~bits;
                to->Controllers |= bits;
                // Update processes messages once more after the commands, so the receiver can
                // answer this in the same pass.
                QueueMessage(FEMSG_CONTROL_RECEIVED, nullptr, to,
                             FEMsgTarget::ToSpecial(FETarget_SenderAndTargets), c->uControlMask);
            }
        }
        delete c;
    }
    // Checked after the loop: commands held back during this run stay queued until the next one,
    // even if the last error screen has just been popped.
    if (NumErrorPackages <= 0)
        bErrorScreenMode = false;
}

void FEngine::SetInitialState() {
    for (FEPackage *p = PackList.GetFirstPackage(); p; p = p->GetNext())
        p->InitializePackage();
    for (uint32_t i = 0; i < NumJoyPads; ++i)
        pJoyPad[i].Reset();
    if (bMouseActive)
        Mouse.Reset();
}

bool FEngine::ForAllObjects(FEObjectCallback *callback) {
    for (FEPackage *p = PackList.GetFirstPackage(); p; p = p->GetNext())
        if (!p->ForAllObjects(callback))
            return false;
    return true;
}

// Applied to input and updates but not to drawing, so screens beneath an error screen are still
// rendered.
bool FEngine::IsPackageAllowed(const FEPackage *p) const {
    return !bErrorScreenMode || p->bErrorScreen;
}

// One engine pass. While executing, it samples the devices, turns input into messages, updates the
// packages, delivers messages and finally applies package commands. While not executing, packages
// are updated and nothing else moves; queued messages and commands stay where they are.
void FEngine::Update(int ticks, int) {
    if (bDebugMessages && pInterface)
        pInterface->DebugMessageBeginUpdate();
    // Pads and mouse treat negative ticks as zero, while packages are passed the value unchanged.
    uint32_t t = ticks > 0 ? static_cast<uint32_t>(ticks) : 0u;
    if (bExecuting) {
        PadHoldRegistered = 0;
        if (bMouseActive && pInterface) {
            FEMouseInfo info{};
            pInterface->GetMouseInfo(info);
            Mouse.Update(info, t);
        }
        // Pads are sampled once, before any package looks at them, so packages sharing a
        // controller see the same presses. Without an interface no button is down.
        for (uint32_t i = 0; i < NumJoyPads; ++i)
            pJoyPad[i].Update(pInterface ? pInterface->GetJoyPadMask(static_cast<unsigned char>(i)) : 0u, t);
        // A package's input may push or pop packages only through queued
        // commands, so the list is stable here.
        for (FEPackage *p = PackList.GetFirstPackage(); p; p = p->GetNext()) {
            if (!p->bInputEnabled || !IsPackageAllowed(p))
                continue;
            ProcessPadsForPackage(p);
            if (bMouseActive)
                ProcessMouseForPackage(p);
        }
        // Hold times are reduced after all packages have run; doing it earlier would let a repeat
        // in one package hide it from the next.
        for (int b = 0; b < NUM_PAD_BUTTONS; ++b)
            if (PadHoldRegistered & (1u << b))
                for (uint32_t i = 0; i < NumJoyPads; ++i)
                    pJoyPad[i].DecrementHold(1u << b, static_cast<uint32_t>(HoldDecrement[b]));
        std::memset(HoldDecrement, 0, sizeof HoldDecrement);
        // The threshold choice is published here for the next pass, so it does not change while
        // packages are still reading it.
        FastRep = FastRepCache;
        // Zero if Render has run since the last executing pass, otherwise all bits set. The value
        // is static and shared by the packages updated below.
        FEPackage::uHoldDirtyFlags = bRenderedRecently ? 0u : 0xFFFFFFFFu;
        for (FEPackage *p = PackList.GetFirstPackage(); p; p = p->GetNext())
            if (IsPackageAllowed(p))
                p->Update(this, ticks);
        ProcessMessageQueue();
        ProcessPackageCommands();
        // Unloading packages and transferring control can queue messages; these are handled now
        // instead of a pass later.
        if (MsgQ.head)
            ProcessMessageQueue();
        bRenderedRecently = false;
    } else {
        for (FEPackage *p = PackList.GetFirstPackage(); p; p = p->GetNext())
            if (IsPackageAllowed(p))
                p->Update(this, ticks);
    }
    if (bDebugMessages && pInterface)
        pInterface->DebugMessageEndUpdate();
}

// Offers an input message to the button first and to the package's own responses if the button has
// none. Sound is notified when either of them responds; with no responder nothing is queued.
void FEngine::SendToButton(FEPackage *pkg, FEObject *button, uint32_t msg, uint32_t mask) {
    if (button && button->FindResponse(msg)) {
        QueueMessage(msg, nullptr, pkg, FEMsgTarget::ToObject(button), mask);
        QueueMessage(msg, button, pkg, FEMsgTarget::ToSpecial(FETarget_Sound), mask);
    } else if (pkg->FindResponse(msg)) {
        QueueMessage(msg, nullptr, pkg, FEMsgTarget::ToSpecial(FETarget_SenderPackage), mask);
        QueueMessage(msg, button, pkg, FEMsgTarget::ToSpecial(FETarget_Sound), mask);
    }
}

// Turns the state of this package's controllers into messages: first the buttons from accept
// upwards, then at most one direction. Masks passed along have one bit per pad.
void FEngine::ProcessPadsForPackage(FEPackage *pkg) {
    uint32_t pads = pkg->Controllers;
    if (!pads)
        return;
    bool active = false;
    // The limit of 32 keeps the shift within the mask's width. LastMask is tested as well because
    // a pad just released has an empty CurMask but still owes its release messages.
    for (uint32_t i = 0; i < NumJoyPads && i < 32; ++i)
        if ((pads & (1u << i)) && (pJoyPad[i].LastMask || pJoyPad[i].CurMask))
            active = true;
    if (!active)
        return;

    // Input is tested on every round because messages handled inside the loop can switch it off.
    // The four directions below kAccept are dealt with later.
    for (int b = kAccept; b < NUM_PAD_BUTTONS && pkg->bInputEnabled; ++b) {
        uint32_t pressed = 0, released = 0, held = 0, heldFor = 0;
        for (uint32_t i = 0; i < NumJoyPads && i < 32; ++i) {
            if (!(pads & (1u << i)))
                continue;
            const FEJoyPad &pad = pJoyPad[i];
            uint32_t bit = 1u << b;
            bool pr = pad.WasPressed(bit), re = pad.WasReleased(bit), he = pad.WasHeld(bit);
            uint32_t hf = pad.HeldFor(bit);
            // Start is merged into accept here, and still goes through its own round when the loop
            // reaches kStart.
            if (b == kAccept && pkg->bStartEqualsAccept) {
                uint32_t sb = 1u << kStart;
                pr = pr || pad.WasPressed(sb);
                re = re || pad.WasReleased(sb);
                he = he || pad.WasHeld(sb);
                if (pad.HeldFor(sb) > hf)
                    hf = pad.HeldFor(sb);
            }
            pressed |= pr ? 1u << i : 0u;
            released |= re ? 1u << i : 0u;
            held |= he ? 1u << i : 0u;
            if (hf > heldFor)
                heldFor = hf;
        }
        if (!pressed && !released && !held)
            continue;
        FEObject *button = pkg->pCurrentButton;
        // Sent on each pass in which the trigger is held, unlike the single press and release
        // messages.
        if ((b == kLTrigger || b == kRTrigger) && held)
            SendToButton(pkg, button, b == kLTrigger ? PAD_LTRIGGER_HELD : PAD_RTRIGGER_HELD, held);
        if (pressed) {
            // Remembers who received the press, so that the release is sent only if the same
            // button is still current.
            HeldButtons[b] = button;
            uint32_t msg = kPressMessages[b];
            // A button that responds to BUTTON_PRESSED gets that in place of PAD_ACCEPT.
            if (b == kAccept && button && button->FindResponse(BUTTON_PRESSED))
                msg = BUTTON_PRESSED;
            SendToButton(pkg, button, msg, pressed);
        }
        // A package without a current button (an error screen) gets its
        // releases too: the press recorded no button there either.
        if (released && HeldButtons[b] == button) {
            HeldButtons[b] = nullptr;
            uint32_t msg = kReleaseMessages[b];
            SendToButton(pkg, button, msg, released);
            // Without a response of the button the package had it already.
            if (button && button->FindResponse(msg) && pkg->FindResponse(msg))
                QueueMessage(msg, nullptr, pkg, FEMsgTarget::ToSpecial(FETarget_SenderPackage), released);
        }
        // Responses run before the next pad button is looked at, so a changed current button or
        // disabled input already counts there.
        if (MsgQ.head)
            ProcessMessageQueue();
    }

    bool dirPressed[4] = {};
    uint32_t dirHeld[4] = {}, dirPressedPads[4] = {}, dirHeldPads[4] = {};
    // Collects, for each direction, which pads pressed or held it and the longest hold time among
    // them.
    for (int d = 0; d < 4; ++d)
        for (uint32_t i = 0; i < NumJoyPads && i < 32; ++i) {
            if (!(pads & (1u << i)))
                continue;
            const FEJoyPad &pad = pJoyPad[i];
            uint32_t bit = 1u << d;
            if (pad.WasPressed(bit)) {
                dirPressed[d] = true;
                dirPressedPads[d] |= 1u << i;
            }
            if (pad.WasHeld(bit))
                dirHeldPads[d] |= 1u << i;
            if (pad.HeldFor(bit) > dirHeld[d])
                dirHeld[d] = pad.HeldFor(bit);
        }

    for (int ci = 0; ci < 8 && pkg->bInputEnabled; ++ci) {
        const Candidate &cand = kCandidates[ci];
        bool pair = cand.b >= 0;
        uint32_t heldTime = dirHeld[cand.a];
        bool pressed = dirPressed[cand.a];
        uint32_t padsOf = dirPressedPads[cand.a] | dirHeldPads[cand.a];
        if (pair) {
            // A diagonal has lasted as long as its shorter half: up held for 400 and right for 100
            // gives 100.
            heldTime = dirHeld[cand.b] < heldTime ? dirHeld[cand.b] : heldTime;
            pressed = pressed && dirPressed[cand.b];
            // Both halves must come from the same pad. Up on pad 0 and right on pad 1 give masks 1
            // and 2, whose intersection is 0, so no diagonal arises.
            padsOf = (dirPressedPads[cand.a] & dirPressedPads[cand.b]) |
                     (dirHeldPads[cand.a] & dirHeldPads[cand.b]);
        }
        if (pair && !(padsOf))
            heldTime = 0, pressed = false;
        if (!pair && !padsOf && !pressed)
            heldTime = 0;
        uint32_t bit = 1u << ci;
        // FastRep holds the state from earlier passes: the first repeat needs 320, and once one
        // has fired 120 is enough.
        uint32_t threshold = (FastRep & bit) ? kRepeatFast : kRepeatFirst;
        // Fires on a fresh press with no hold time yet, or when the hold time reaches the
        // threshold. Between the two, a held direction stays quiet.
        bool fires = (padsOf && heldTime >= threshold) || (pressed && heldTime == 0);
        if (!fires) {
            // Once the direction is no longer held, the next hold starts again with the long
            // threshold.
            if (heldTime == 0)
                FastRepCache &= ~bit;
            if (MsgQ.head)
                ProcessMessageQueue();
            continue;
        }
        if (heldTime > 0)
            FastRepCache |= bit;
        // Registers the threshold used for each direction involved; Update passes it to
        // DecrementHold after the last package. A single direction has -1 as its second entry.
        for (int d : {cand.a, cand.b}) {
            if (d < 0)
                continue;
            HoldDecrement[d] = static_cast<int32_t>(threshold);
            PadHoldRegistered |= 1u << d;
        }
        FEObject *button = pkg->pCurrentButton;
        if (button) {
            FEObject *next = nullptr;
            FEMessageResponse *r = button->FindResponse(cand.msg);
            bool navigate = !(button->Flags & FF_DontNavigate);
            // A button with a response gets the message itself, and navigation can be stopped by
            // its flag or by MR_DontNavigate in that response. Without one, the package gets the
            // message and just the flag can stop navigation.
            if (r) {
                QueueMessage(cand.msg, nullptr, pkg, FEMsgTarget::ToObject(button), padsOf);
                if (navigate && !ResponseHas(r, MR_DontNavigate))
                    next = pkg->ButtonMap.GetButtonFrom(button, cand.direction, pInterface, WrapMode);
            } else {
                if (navigate)
                    next = pkg->ButtonMap.GetButtonFrom(button, cand.direction, pInterface, WrapMode);
                QueueMessage(cand.msg, nullptr, pkg, FEMsgTarget::ToSpecial(FETarget_SenderPackage), padsOf);
            }
            QueueMessage(cand.msg, button, pkg, FEMsgTarget::ToSpecial(FETarget_Sound), padsOf);
            // Buttons still held are released on the one being left before the selection moves.
            // Clearing the record keeps the later physical release from being sent to the new
            // button.
            if (next && next != button) {
                for (int b = kAccept; b < NUM_PAD_BUTTONS; ++b)
                    if (HeldButtons[b]) {
                        HeldButtons[b] = nullptr;
                        SendToButton(pkg, button, kReleaseMessages[b], padsOf);
                    }
                pkg->SetCurrentButton(next, true, true);
            }
        } else if (pkg->FindResponse(cand.msg)) {
            QueueMessage(cand.msg, nullptr, pkg, FEMsgTarget::ToSpecial(FETarget_SenderPackage), padsOf);
            QueueMessage(cand.msg, nullptr, pkg, FEMsgTarget::ToSpecial(FETarget_Sound), padsOf);
        }
        // One direction per package and pass; lower candidates, such as the single halves of a
        // diagonal, are not tried.
        break;
    }
}

void FEngine::ProcessMouseForPackage(FEPackage *pkg) {
    // The mouse belongs to controller 0, so a package without that bit gets no mouse messages.
    if (!(pkg->Controllers & 1u) || !pkg->bInputEnabled)
        return;
    for (int32_t i = 0; i < pkg->NumMouseObjects; ++i) {
        FEObjectMouseState &st = pkg->MouseObjectStates[i];
        FEObject *obj = st.pObject;
        if (!obj)
            continue;
        // Objects skipped here or below keep their stored flags, so their next comparison is with
        // the last pass that examined them.
        if ((obj->Flags & FF_IsButton) && (obj->Flags & FF_IgnoreButton))
            continue;
        if (pInterface && !pInterface->IsFEObjectVisible(obj))
            continue;
        float cx = 0, cy = 0;
        if (const FEObjData *d = obj->GetObjData()) {
            cx = d->Pos.x;
            cy = d->Pos.y;
        }
        // The pointer is shifted by the difference between the stored offset and the object's
        // current position. With XPos 100, Offset.h 30 and cx 10, x is 100 - 20 = 80.
        float x = static_cast<float>(Mouse.XPos) - (st.Offset.h - cx);
        float y = static_cast<float>(Mouse.YPos) - (st.Offset.v - cy);
        bool inside = pInterface && pInterface->DoesPointTouchObject(x, y, obj);
        // Last pass's state is packed into three bits: 1 for inside, 2 for left down and 4 for
        // right down. Comparing it with the present state yields the enter, exit, press and
        // release messages.
        bool wasInside = st.Flags & 1u, wasLeft = st.Flags & 2u, wasRight = st.Flags & 4u;
        bool left = Mouse.IsDown(1), right = Mouse.IsDown(2);
        // Messages are queued and not delivered within this loop, so no response runs while the
        // object states are being walked. The mask 1 stands for controller 0.
        auto send = [&](uint32_t msg) { QueueMessage(msg, nullptr, pkg, FEMsgTarget::ToObject(obj), 1); };
        if (inside && !wasInside)
            send(MOUSE_ENTER);
        if (inside)
            send(MOUSE_OVER);
        if (!inside && wasInside)
            send(MOUSE_EXIT);
        if (left && !wasLeft && inside)
            send(MOUSE_LEFT_PRESSED);
        // Held messages do not depend on the pointer being inside, so a drag continues when it
        // leaves the object. Press and release do require it.
        if (left)
            send(MOUSE_LEFT_HELD);
        if (!left && wasLeft && inside)
            send(MOUSE_LEFT_RELEASED);
        if (right && !wasRight && inside)
            send(MOUSE_RIGHT_PRESSED);
        if (right)
            send(MOUSE_RIGHT_HELD);
        if (!right && wasRight && inside)
            send(MOUSE_RIGHT_RELEASED);
        if (inside && Mouse.GetWheelDelta() > 0)
            send(MOUSE_WHEEL_UP);
        if (inside && Mouse.GetWheelDelta() < 0)
            send(MOUSE_WHEEL_DOWN);
        // Stored after the comparisons above, which need the previous values.
        st.Flags = (inside ? 1u : 0u) | (left ? 2u : 0u) | (right ? 4u : 0u);
    }
}

namespace {

void Identity(FEMatrix4 &m) {
    m.Identify();
}

// The group's local matrix: rotation about its pivot, then its position.
void GroupMatrix(const FEObjData &d, FEMatrix4 &m) {
    d.Rot.GetMatrix(&m);
    FEVector3 negPivot{-d.Pivot.x, -d.Pivot.y, -d.Pivot.z};
    FEVector3 r;
    // Only the rotation may act on the pivot, so the copy's translation is cleared before
    // multiplying.
    FEMatrix4 rot = m;
    rot.m41 = rot.m42 = rot.m43 = 0;
    rot.m44 = 1;
    FEMultMatrix(&r, &rot, &negPivot);
    // Rotating the negated pivot and adding the pivot back keeps that point fixed under rotation.
    // Without rotation, pivot 10 and position 5 give -10 + 10 + 5 = 5.
    m.m41 = r.x + d.Pivot.x + d.Pos.x;
    m.m42 = r.y + d.Pivot.y + d.Pos.y;
    m.m43 = r.z + d.Pivot.z + d.Pos.z;
    m.m44 = 1;
}

} // namespace

// Walks a sibling chain, descending into groups and adding the remaining visible objects to
// Sorter. combined is the group matrix with the view already applied, and context is the number of
// the enclosing group, 0 at the top.
void FEngine::RenderObjects(FEObject *first, const FEMatrix4 &groupMatrix, const FEMatrix4 &combined,
                            const FEMatrix4 &view, uint16_t context) {
    for (FEObject *obj = first; obj; obj = obj->GetNext()) {
        const FEObjData *d = obj->GetObjData();
        if (obj->IsGroup()) {
            // Skipping a group skips its whole subtree, as children are reached only through the
            // call below.
            if (d && d->Col.a == 0)
                continue;
            if (!bExecuting && (obj->Flags & FF_HideInEdit))
                continue;
            if (pInterface && !pInterface->IsFEObjectVisible(obj))
                continue;
            FEMatrix4 local;
            if (d)
                GroupMatrix(*d, local);
            else
                Identity(local);
            FEMatrix4 group, withView;
            // The local matrix comes first and the parent's second, so nested groups accumulate.
            // The view is applied separately because children need the group matrix without it to
            // build their own.
            FEMultMatrix(&group, &local, &groupMatrix);
            FEMultMatrix(&withView, &group, &view);
            // The group itself keeps its parent's context, and its children receive the new
            // number. The interface is told about that number before any child is visited.
            obj->RenderContext = context;
            uint16_t mine = ++uGroupContext;
            if (pInterface)
                pInterface->GenerateRenderContext(mine, obj);
            RenderObjects(static_cast<FEGroup *>(obj)->GetFirstChild(), group, withView, view, mine);
            continue;
        }
        if (!d || d->Col.a == 0)
            continue;
        if (pInterface && !pInterface->IsFEObjectVisible(obj))
            continue;
        obj->RenderContext = context;
        // Depth is judged at a single point, the pivot plus the position, not over the object's
        // extent.
        FEVector3 at = d->Pivot + d->Pos, out;
        FEMultMatrix(&out, &combined, &at);
        // Objects at or behind depth zero are not drawn. This also makes the key valid: bit
        // patterns of positive floats order like the numbers, for example 1.0 as 0x3F800000 below
        // 2.0 as 0x40000000.
        if (out.z > 0.0f) {
            uint32_t key;
            std::memcpy(&key, &out.z, 4);
            Sorter.AddObject(obj, key);
        }
    }
}

// Draws the active packages in list order, each with its own sorted object list, so objects of
// different packages do not mix by depth.
void FEngine::Render() {
    FEMatrix4 view;
    Identity(view);
    if (pInterface)
        pInterface->GetViewTransformation(&view);
    // Priorities may have changed since the packages were stacked.
    std::vector<FEPackage *> all;
    // All packages are taken out before any is put back, so AddPackage places each by its present
    // priority among entries that are also up to date.
    while (FEPackage *p = PackList.GetFirstPackage()) {
        PackList.RemovePackage(p);
        all.push_back(p);
    }
    for (FEPackage *p : all)
        PackList.AddPackage(p);
    // Context numbers restart with each drawing and then run on across packages, so groups in
    // different packages get different ones.
    uGroupContext = 0;
    FEMatrix4 identity;
    Identity(identity);
    for (FEPackage *p = PackList.GetFirstPackage(); p; p = p->GetNext()) {
        if (pInterface)
            pInterface->BeginPackageRendering(p);
        Sorter.Reset();
        RenderObjects(p->GetFirstObject(), identity, view, view, 0);
        Sorter.SortObjects();
        // An empty package still gets its begin and end calls, but no object list.
        if (pInterface && Sorter.GetNumObjects())
            pInterface->RenderObjectList(Sorter.mastFinalList, static_cast<int>(Sorter.GetNumObjects()));
        if (pInterface)
            pInterface->EndPackageRendering(p);
    }
    // Read by the next executing Update, which clears it again; drawing while not executing does
    // not count.
    bRenderedRecently = bExecuting;
}
