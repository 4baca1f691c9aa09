#pragma once
// Front-end sounds: a small id (accept, back, a move, a refused move) means
// a sound name under the current sound template, a collection of the
// attribute class "frontend_sfx" that screens push while they are up; the
// mapping collection turns the name into a menu sound trigger of game audio.

#include <cstdint>

class FESound {
public:
    static constexpr int kMaxTemplates = 10;
    static constexpr unsigned int kClassKey = 0xE0B75B79u;
    static constexpr unsigned int kInitialTemplate = 0xC5CAF6ECu;
    // "default": silence.
    static constexpr unsigned int kDefaultTemplate = 0xEEC2271Au;
    static constexpr unsigned int kMappingCollection = 0xC831160Au;
    // FEHash("NONE").
    static constexpr unsigned int kNoneHash = 0x001A076Fu;

    static FESound *mInstance;

    static void Init();
    explicit FESound(unsigned int templateKey);
    ~FESound();
    FESound(const FESound &) = delete;
    FESound &operator=(const FESound &) = delete;

    // A push past ten entries and a pop of an empty stack are refused with a warning.
    void PushSoundTemplate(unsigned int key);
    void PopSoundTemplate();
    unsigned int GetCurTemplateKey() const;
    unsigned int GetSoundNameHashFromId(int id) const;
    static int GetUisndFromSoundNameHash(unsigned int hash);
    static void PlaySound(unsigned int hash);
    void Play(int soundId);
    static void Play(const char *soundName);
    int GetTemplateDepth() const { return mSoundTemplateIndex + 1; }
    // Every menu sound trigger of the front end goes to game audio here.
    static void PlayTrigger(int trigger);
    // The last trigger played and how many were (-1 and 0 before any).
    static inline int sLastTrigger = -1;
    static inline int sTriggerCount = 0;
    // The last sound asked for by id (0 before any) or by name (its hash),
    // and how many were asked for, whether the template gives them a sound or not.
    static inline int sLastRequestedId = 0;
    static inline unsigned int sLastRequestedName = 0;
    static inline int sRequestCount = 0;
    // A sound by id under the current template, when the sounds are up.
    static void PlayId(int soundId) {
        if (mInstance)
            mInstance->Play(soundId);
    }

private:
    unsigned int mSoundTemplate[kMaxTemplates] = {};
    int mSoundTemplateIndex = -1;
};
