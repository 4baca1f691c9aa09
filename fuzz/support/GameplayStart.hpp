#pragma once
// What the gameplay targets start once: the attribute database with the
// gameplay class, the shared strings and the event runtime with messages.

void TwStartGameplayOnce();
