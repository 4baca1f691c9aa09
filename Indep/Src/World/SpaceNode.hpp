#pragma once
// Space nodes released during a frame stay valid until the next world
// service pass frees them. No node is made yet, so the trash list stays empty.

#include "Nokra/bMatrix.hpp"

// A node of the world transform tree; only its local matrix is kept in
// this build.
class SpaceNode {
public:
    void SetLocalMatrix(const bMatrix4 &m) { LocalMatrix = m; }
    const bMatrix4 *GetLocalMatrix() const { return &LocalMatrix; }

    bMatrix4 LocalMatrix{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                         bVector4(0, 0, 0, 1)};
};

// Frees the nodes waiting in the trash list.
void ServiceSpaceNodes();
