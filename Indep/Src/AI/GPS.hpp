#pragma once
// Route guidance.

// True while route guidance is engaged.
bool GPS_IsEngaged();
void GPS_Engage(bool engaged);
