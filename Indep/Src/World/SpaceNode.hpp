#pragma once
// Space nodes released during a frame stay valid until the next world
// service pass frees them. No node is made yet, so the trash list stays empty.

// Frees the nodes waiting in the trash list.
void ServiceSpaceNodes();
