#include "generated/Events/EPlayEndNIS.hpp"

#include "generated/Events/EPlayRaceNIS.hpp"

void EPlayEndNIS::OnProcess() {
    // The next scene plays as an intro.
    EPlayRaceNIS::Create(EventSys::Hash32(0u), fSceneName, "Intro", 0, 0, "", "");
}
