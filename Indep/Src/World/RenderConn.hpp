#pragma once
// The render services run once per rendered frame.

namespace RenderConn {

// Ages the dynamic surfaces.
void UpdateServices(float dT);

} // namespace RenderConn
