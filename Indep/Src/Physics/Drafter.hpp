#pragma once
// Drafting: the once-per-tick update of every drafter, run at the end of the
// simulation's rigid-body task.

void UpdateDrafters(float dT);
