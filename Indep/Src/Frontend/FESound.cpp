/*
 * Turns a request for a menu sound into a trigger number and hands it to g_pQivXSound. Play by id
 * reads a name hash from the top template's collection, while Play by name hashes the string
 * itself. Both go on through PlaySound, which searches the mapping rows, to PlayTrigger. A failed
 * lookup returns 0 or -1, which ends the request without a sound.
 */
#include "Frontend/FESound.hpp"

#include "AttribSys/AttribInstance.hpp"
#include "AttribSys/AttribSys.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FESoundTables.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/QivXSound.hpp"

FESound *FESound::mInstance = nullptr;

namespace {
struct FEMsgToSoundTrigger {
    uint32_t FEngMsg;
    int32_t SoundTrigger;
};
static_assert(sizeof(FEMsgToSoundTrigger) == 8);
} // namespace

void FESound::Init() {
    // The constructor puts the object in mInstance itself, so the result of new is not stored
    // here, and a second Init does nothing.
    if (!mInstance)
        new FESound(kInitialTemplate);
}

FESound::FESound(unsigned int templateKey) {
    mInstance = this;
    PushSoundTemplate(templateKey);
}

FESound::~FESound() {
    if (mInstance == this)
        mInstance = nullptr;
}

void FESound::PushSoundTemplate(unsigned int key) {
    // mSoundTemplateIndex is the top entry, -1 when empty: at 8 a push fills slot 9, the last one,
    // and at 9 it is refused because 9 + 1 reaches kMaxTemplates.
    if (mSoundTemplateIndex + 1 >= kMaxTemplates) {
        bPrintf("FESound: sound template 0x%08X refused: the stack holds %d\n", key, kMaxTemplates);
        return;
    }
    mSoundTemplate[++mSoundTemplateIndex] = key;
}

void FESound::PopSoundTemplate() {
    if (mSoundTemplateIndex < 0) {
        bPrintf("FESound: sound template pop refused: the stack is empty\n");
        return;
    }
    --mSoundTemplateIndex;
}

unsigned int FESound::GetCurTemplateKey() const {
    if (mSoundTemplateIndex < 0 || mSoundTemplateIndex >= kMaxTemplates)
        return kDefaultTemplate;
    return mSoundTemplate[mSoundTemplateIndex];
}

unsigned int FESound::GetSoundNameHashFromId(int id) const {
    const unsigned int key = GetCurTemplateKey();
    if (key == kDefaultTemplate || id < 1 || id > FESoundTables::kNumSoundIds)
        return 0;
    const Attrib::Collection *c = Attrib::FindCollection(kClassKey, key);
    if (!c)
        return 0;
    Attrib::Instance sfx(c, 0);
    // These two ids read a word of the layout instead of a named attribute: id 8 takes word 0, id
    // 7 word 1.
    if (id == FESoundTables::kLayoutScrollRightId || id == FESoundTables::kLayoutScrollLeftId) {
        const auto *layout = static_cast<const uint32_t *>(sfx.GetLayoutPointer());
        if (!layout)
            return 0;
        return layout[id == FESoundTables::kLayoutScrollRightId ? 0 : 1];
    }
    const Attrib::Attribute a = sfx.Get(Attrib::StringToKey(FESoundTables::kSoundAttributeNames[id - 1]));
    return a.IsValid() ? a.Get<uint32_t>(0) : 0;
}

int FESound::GetUisndFromSoundNameHash(unsigned int hash) {
    const Attrib::Collection *c = Attrib::FindCollection(kClassKey, kMappingCollection);
    if (!c)
        return -1;
    Attrib::Instance mapping(c, 0);
    const Attrib::Attribute a = mapping.Get(Attrib::StringToKey("SoundMapping"));
    if (!a.IsValid())
        return -1;
    const uint32_t n = a.GetLength();
    for (uint32_t i = 0; i < n; ++i) {
        FEMsgToSoundTrigger row{};
        // The first matching row wins; a row for which Get returns false is passed over.
        if (a.Get(i, row) && row.FEngMsg == hash)
            return row.SoundTrigger;
    }
    return -1;
}

void FESound::PlaySound(unsigned int hash) {
    const int trigger = GetUisndFromSoundNameHash(hash);
    if (trigger != -1)
        PlayTrigger(trigger);
}

void FESound::PlayTrigger(int trigger) {
    // Recorded before the test below, so a trigger counts even while g_pQivXSound is null.
    sLastTrigger = trigger;
    ++sTriggerCount;
    if (g_pQivXSound)
        g_pQivXSound->PlayUISoundFX(static_cast<eMenuSoundTriggers>(trigger));
}

void FESound::Play(int soundId) {
    sLastRequestedId = soundId;
    sLastRequestedName = 0;
    ++sRequestCount;
    const unsigned int hash = GetSoundNameHashFromId(soundId);
    if (hash == 0 || hash == 0xFFFFFFFFu || hash == kNoneHash)
        return;
    PlaySound(hash);
}

void FESound::Play(const char *soundName) {
    if (!soundName)
        return;
    sLastRequestedId = 0;
    sLastRequestedName = FEHash(soundName);
    ++sRequestCount;
    PlaySound(sLastRequestedName);
}
