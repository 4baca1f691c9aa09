#include "generated/Events/ENISCopCarDoors.hpp"

#include "Animation/CopDoorAnim.hpp"

void ENISCopCarDoors::OnConstruct() {
    if (static_cast<unsigned int>(fCarDoor) <= 3)
        StartCopDoorAnim(fCarDoor, fCarDoorPos, fCarDoorAnimLength, fCarDoorEndPos);
}
