/*
 * Queues short text messages for two screen placements and plays them on the flasher group of
 * their placement. A request only fills a slot as pending. Update later frees the slots whose
 * script has ended and then starts a pending one, which sets the script, splits the text over the
 * strings and, for the primary placement, sets the icon. The slot state ties this together:
 * requests, hiding, flushing and the visibility queries all read or change it, and the two
 * placements do not affect each other.
 */
#include <cstring>

#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Hud/HudElements.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"

namespace {

FEObject *Find(const char *pkg, const char *name) {
    // Object names are hashed with bStringHash, while script names further down go through
    // FEHashUpper, so a hash made for one purpose must not be used for the other.
    return FE::Object::FindObject(pkg, bStringHash(name));
}

// The text up to the first separator ("\n", else "^") and the rest after it.
void SplitAt(const char *text, char *first, int firstSize, const char *&rest) {
    // A newline wins even when a caret comes earlier: "A^B\nC" is cut into "A^B" and "C". The
    // caret counts only in a text without a newline.
    const char *cut = std::strchr(text, '\n');
    if (!cut)
        cut = std::strchr(text, '^');
    const int n = cut ? static_cast<int>(cut - text) : static_cast<int>(std::strlen(text));
    // One place is kept for the terminator, so firstSize must be at least 1. A piece of 10
    // characters in a buffer of 8 keeps 7, while the rest still begins after the whole piece.
    const int copy = n < firstSize - 1 ? n : firstSize - 1;
    std::memcpy(first, text, static_cast<size_t>(copy));
    first[copy] = '\0';
    // Without a separator this is the terminator of the text, so the rest reads as an empty string
    // and is not null. It points into the text and is good only while that text stays unchanged.
    rest = cut ? cut + 1 : text + n;
}

} // namespace

GenericMessage::GenericMessage(const char *package, UCOM::Object *hud)
    : HudElement(package), IGenericMessage(hud) {
    const char *pkg = package;
    // Only the two groups are registered, so Toggle acts on them alone. The parts are kept just
    // for Start, which tests them for null before use.
    mPrimaryGroup = RegisterObject(Find(pkg, "GENERICMESSAGEPRIMARY1"));
    mPrimaryHeader = Find(pkg, "HEADER1");
    mPrimaryBody1 = Find(pkg, "SUBHEADER_1");
    mPrimaryBody2 = Find(pkg, "SUBHEADER_2");
    mPrimaryIcon = Find(pkg, "FLASHER_ICON1");
    mPrimaryIconBacking = Find(pkg, "MAINFLASHER_PULSE1");
    mPrimaryIconMaster = Find(pkg, "MASTER_FLASHER_ICON_GROUP");
    mSecondaryGroup = RegisterObject(Find(pkg, "GENERICMESSAGESECONDARY1"));
    mSecondaryHeader = Find(pkg, "HEADERSECONDARY1");
    mSecondaryBody = Find(pkg, "SUBHEADERSECONDARY_1");
}

GenericMessageData *GenericMessage::GetSlots(int placement) {
    // Any other placement gives null, which the public methods turn into a refusal, a false answer
    // or no action.
    return placement == MESSAGE_PLACEMENT_PRIMARY     ? mPrimary
           : placement == MESSAGE_PLACEMENT_SECONDARY ? mSecondary
                                                      : nullptr;
}

const GenericMessageData *GenericMessage::GetSlots(int placement) const {
    return const_cast<GenericMessage *>(this)->GetSlots(placement);
}

FEObject *GenericMessage::FlasherOf(int placement) const {
    return placement == MESSAGE_PLACEMENT_PRIMARY     ? mPrimaryGroup
           : placement == MESSAGE_PLACEMENT_SECONDARY ? mSecondaryGroup
                                                      : nullptr;
}

GenericMessageData *GenericMessage::GetWritableSlot(int mode, int placement, int priority) {
    GenericMessageData *slots = GetSlots(placement);
    if (!slots)
        return nullptr;
    GenericMessageData *looping = nullptr;
    for (int i = 0; i < kMaxNumMessages; ++i)
        if (slots[i].mState == MESSAGE_STATE_LOOPING)
            looping = &slots[i];
    if (!looping) {
        // A pending or running message of equal or lower priority is replaced before a free slot
        // is considered. With priority 2 running in slot 0 and slot 1 free, a request of 3 takes
        // slot 0, while a request of 1 goes to slot 1 and waits.
        for (int i = 0; i < kMaxNumMessages; ++i)
            if ((slots[i].mState == MESSAGE_STATE_PENDING || slots[i].mState == MESSAGE_STATE_RUNNING) &&
                slots[i].mPriority <= priority)
                return &slots[i];
        for (int i = 0; i < kMaxNumMessages; ++i)
            if (slots[i].mState == MESSAGE_STATE_NONE)
                return &slots[i];
        return nullptr;
    }
    if (mode != MESSAGE_MODE_ONE_OFF && mode != MESSAGE_MODE_LOOP)
        return nullptr;
    // A loop at priority 3 turns away a request of 2 but accepts one of 3.
    if (priority < looping->mPriority)
        return nullptr;
    // The loop is requested again in a slot of its own, and its slot handed over.
    GenericMessageData loop = *looping;
    looping->mState = MESSAGE_STATE_RUNNING;
    RequestGenericMessage(loop.mText, loop.mIcon, loop.mScript, loop.mMode, loop.mPlacement, loop.mPriority);
    looping->mState = MESSAGE_STATE_LOOPING;
    return looping;
}

bool GenericMessage::RequestGenericMessage(const char *text, unsigned int icon, unsigned int script, int mode,
                                           int placement, int priority) {
    GenericMessageData *slot = GetWritableSlot(mode, placement, priority);
    if (!slot)
        return false;
    // A null text is stored as an empty one. Passing the text as an argument keeps percent signs
    // in it from being read as formats.
    bSNPrintf(slot->mText, sizeof(slot->mText), "%s", text ? text : "");
    slot->mIcon = icon;
    slot->mScript = script;
    slot->mMode = mode;
    slot->mPlacement = placement;
    slot->mPriority = priority;
    // This also holds for a slot that was running: its new contents reach the screen only when
    // UpdatePending starts them.
    slot->mState = MESSAGE_STATE_PENDING;
    return true;
}

void GenericMessage::HideLoopingGenericMessage(int placement, int priority) {
    GenericMessageData *slots = GetSlots(placement);
    if (!slots)
        return;
    // The priority must match exactly, so hiding 2 leaves a loop of 3 alone. The test is on the
    // mode, so a loop that is still pending is dropped as well.
    for (int i = 0; i < kMaxNumMessages; ++i)
        if (slots[i].mMode == MESSAGE_MODE_LOOP && slots[i].mPriority == priority &&
            slots[i].mState != MESSAGE_STATE_NONE) {
            // Null until UpdatePending has given the slot a group for the first time.
            if (slots[i].mFlasherObj)
                FE::Object::SetScript(slots[i].mFlasherObj, FEHashUpper("HIDE"), true);
            slots[i].mState = MESSAGE_STATE_NONE;
        }
}

bool GenericMessage::AreAnyGenericMessagesVisible(int placement) const {
    const GenericMessageData *slots = GetSlots(placement);
    for (int i = 0; slots && i < kMaxNumMessages; ++i)
        if (slots[i].mState == MESSAGE_STATE_RUNNING || slots[i].mState == MESSAGE_STATE_LOOPING)
            return true;
    return false;
}

bool GenericMessage::IsGenericMessageVisible(int placement, const char *text) const {
    const GenericMessageData *slots = GetSlots(placement);
    if (!slots || !text)
        return false;
    // The caller may pass a string's label or the text itself: a label that exists is compared by
    // its localized string, anything else as it stands.
    const unsigned int hash = bStringHash(text);
    const char *shown = Localize::DoesStringExist(hash) ? Localize::GetLocalizedString(hash) : text;
    for (int i = 0; i < kMaxNumMessages; ++i)
        if ((slots[i].mState == MESSAGE_STATE_RUNNING || slots[i].mState == MESSAGE_STATE_LOOPING) &&
            std::strcmp(slots[i].mText, shown) == 0)
            return true;
    return false;
}

bool GenericMessage::IsGenericMessageShowing(const char *text) const {
    return IsGenericMessageVisible(MESSAGE_PLACEMENT_PRIMARY, text) ||
           IsGenericMessageVisible(MESSAGE_PLACEMENT_SECONDARY, text);
}

void GenericMessage::FlushGenericMessages(int placement) {
    GenericMessageData *slots = GetSlots(placement);
    for (int i = 0; slots && i < kMaxNumMessages; ++i) {
        // Free slots are skipped so that a placement with nothing queued gets no HIDE script.
        if (slots[i].mState == MESSAGE_STATE_NONE)
            continue;
        slots[i].mState = MESSAGE_STATE_NONE;
        if (slots[i].mFlasherObj)
            FE::Object::SetScript(slots[i].mFlasherObj, FEHashUpper("HIDE"), true);
    }
}

void GenericMessage::StartNewMode(IPlayer *player, int eventType) {
    (void)player, (void)eventType;
    FlushGenericMessages(MESSAGE_PLACEMENT_PRIMARY);
    FlushGenericMessages(MESSAGE_PLACEMENT_SECONDARY);
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(bStringHash("NORMAL_POS"), pPackageName, nullptr);
}

void GenericMessage::UpdateRunning(int placement) {
    // Not checked for null, because Update passes only the two known placements; a new caller must
    // do the same.
    GenericMessageData *slots = GetSlots(placement);
    for (int i = 0; i < kMaxNumMessages; ++i) {
        GenericMessageData &s = slots[i];
        // The script is the message's clock: when it stops, a one-off gives up its slot, while a
        // loop sets the script again and keeps its slot.
        if (s.mState == MESSAGE_STATE_RUNNING && !FE::Object::IsScriptRunning(s.mFlasherObj, s.mScript))
            s.mState = MESSAGE_STATE_NONE;
        else if (s.mState == MESSAGE_STATE_LOOPING && !FE::Object::IsScriptRunning(s.mFlasherObj, s.mScript))
            FE::Object::SetScript(s.mFlasherObj, s.mScript, true);
    }
}

void GenericMessage::UpdatePending(int placement) {
    GenericMessageData *slots = GetSlots(placement);
    // One running message holds up the whole placement, even against a higher priority: with slot
    // 1 running at 1, a pending 3 in slot 0 waits until that script ends.
    for (int i = 0; i < kMaxNumMessages; ++i)
        if (slots[i].mState == MESSAGE_STATE_RUNNING)
            return;
    for (int i = 0; i < kMaxNumMessages; ++i) {
        GenericMessageData &s = slots[i];
        if (s.mState != MESSAGE_STATE_PENDING)
            continue;
        bool urgent = true;
        for (int j = 0; j < kMaxNumMessages; ++j) {
            if (j == i)
                continue;
            const GenericMessageData &o = slots[j];
            // Two pending messages of equal priority both pass this test, and the lower slot wins:
            // Start changes its state at once, so the other slot then finds it running or looping.
            if (o.mState == MESSAGE_STATE_RUNNING || o.mState == MESSAGE_STATE_LOOPING ||
                (o.mState == MESSAGE_STATE_PENDING && o.mPriority > s.mPriority))
                urgent = false;
        }
        // A message with another mode, or whose group was not found, gets no flasher and stays
        // pending.
        FEObject *flasher =
            s.mMode == MESSAGE_MODE_ONE_OFF || s.mMode == MESSAGE_MODE_LOOP ? FlasherOf(placement) : nullptr;
        if (!urgent || !flasher)
            continue;
        // Must be set before Start, which plays the script on it; hiding and flushing use it
        // later.
        s.mFlasherObj = flasher;
        Start(s);
    }
}

void GenericMessage::Start(GenericMessageData &s) {
    const bool primary = s.mPlacement == MESSAGE_PLACEMENT_PRIMARY;
    if (s.mMode == MESSAGE_MODE_LOOP) {
        s.mState = MESSAGE_STATE_LOOPING;
        // A loop whose script is already playing on the group is not set again, so only its text
        // and icon change.
        if (!FE::Object::IsScriptRunning(s.mFlasherObj, s.mScript))
            FE::Object::SetScript(s.mFlasherObj, s.mScript, true);
    } else {
        s.mState = MESSAGE_STATE_RUNNING;
        // Unlike a loop, a one-off sets its script even if the same one is already playing, since
        // the end of that script is what frees the slot.
        FE::Object::SetScript(s.mFlasherObj, s.mScript, true);
    }
    FEObject *header = primary ? mPrimaryHeader : mSecondaryHeader;
    FEObject *body1 = primary ? mPrimaryBody1 : mSecondaryBody;
    FEObject *body2 = primary ? mPrimaryBody2 : mSecondaryBody;
    // As large as the stored text, so no piece is shortened by the split.
    char head[GenericMessageData::kTextSize];
    char first[GenericMessageData::kTextSize];
    const char *rest = "";
    const char *second = "";
    // "A\nB^C" becomes "A", "B" and "C". There are only two cuts, so later separators stay in the
    // last piece: "A\nB\nC\nD" ends with "C\nD".
    SplitAt(s.mText, head, sizeof(head), rest);
    SplitAt(rest, first, sizeof(first), second);
    // All three strings are needed for the split text; with only a header, it shows the whole
    // text, separators included.
    if (header && body1 && body2) {
        FE::String::Printf(header, "{0:s}", head);
        FE::String::Printf(body1, "{0:s}", first);
        FE::String::Printf(body2, "{0:s}", second);
    } else if (header) {
        FE::String::Printf(header, "{0:s}", s.mText);
    }
    // The icon objects belong to the primary placement, so a secondary message must not touch
    // them.
    if (!primary)
        return;
    if (mPrimaryIconMaster)
        FE::Object::SetScript(mPrimaryIconMaster, FEHashUpper(s.mIcon ? "INIT" : "HIDE"), true);
    if (mPrimaryIcon) {
        if (s.mIcon) {
            // The texture is changed before the image is shown, so the icon of an earlier message
            // does not appear with the new text. The cast requires the object found under this
            // name to be an image.
            FE::Image::SetTextureHash(static_cast<FEImage *>(mPrimaryIcon), s.mIcon);
            FE::Object::SetVisible(mPrimaryIcon);
        } else {
            FE::Object::SetInvisible(mPrimaryIcon);
        }
    }
    if (mPrimaryIconBacking)
        FE::Object::SetVisibility(mPrimaryIconBacking, s.mIcon != 0);
}

void GenericMessage::Update(IPlayer *player) {
    (void)player;
    // Ended messages are cleared before pending ones are looked at, so a waiting message can start
    // in the same update in which the one before it ends.
    UpdateRunning(MESSAGE_PLACEMENT_PRIMARY);
    UpdateRunning(MESSAGE_PLACEMENT_SECONDARY);
    UpdatePending(MESSAGE_PLACEMENT_PRIMARY);
    UpdatePending(MESSAGE_PLACEMENT_SECONDARY);
}
