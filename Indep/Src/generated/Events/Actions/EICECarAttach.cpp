/*
 * Forwards the simable handle to the camera message port.
 */
#include "generated/Events/EICECarAttach.hpp"

#include "Generated/Messages/MICECarAttach.hpp"

void EICECarAttach::OnProcess() {
    MICECarAttach(fhSimable).Send(EventSys::Hash32("CameraMessagePort"));
}
