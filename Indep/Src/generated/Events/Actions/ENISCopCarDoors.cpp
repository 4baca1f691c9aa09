/*
 * Starts a cop car door animation for doors 0 to 3; the unsigned cast rejects negative numbers
 * too.
 */
#include "generated/Events/ENISCopCarDoors.hpp"

#include "Animation/AnimPlayer.hpp"

void ENISCopCarDoors::OnConstruct() {
    if (static_cast<unsigned int>(fCarDoor) <= 3)
        CAnimPlayer::StartCopDoorAnim(fCarDoor, fCarDoorPos, fCarDoorAnimLength, fCarDoorEndPos);
}
