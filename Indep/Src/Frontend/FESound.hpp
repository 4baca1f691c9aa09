#pragma once
// Front-end sounds by id.

class FESound {
public:
    // Plays front-end sound `sound` (an eMenuSoundTriggers value) through
    // the audio root's menu sounds; nothing without game audio.
    static void Play(int sound);
};
