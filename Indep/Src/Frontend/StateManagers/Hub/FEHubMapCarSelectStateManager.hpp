#pragma once
// The hub's car selection. Its flow over the car screen is not built yet;
// what the rest of the game asks of it is the choice of the career car.

class FEHubMapCarSelectStateManager {
public:
    // The player's hub car of the current hub's first event's mode (the grip
    // car for a mode it does not know) becomes the player's career car.
    // hubType 0 is the career's hub cars, 1 the others'; anything else and a
    // player other than 0 or 1 change nothing.
    static void SelectCareerCar(int hubType, int player);
};
