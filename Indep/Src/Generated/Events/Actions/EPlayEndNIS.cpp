#include "Generated/Events/EPlayEndNIS.hpp"

#include "Generated/Events/EPlayRaceNIS.hpp"

void EPlayEndNIS::OnProcess() {
    // The next scene plays as an intro.
    EPlayRaceNIS::Create(EventSys::Hash32(0u), fSceneName, "Intro", 0, 0, "", "");
}
