/*
 * Queues sparks as sprites and draws the queue as upright textured quads. AddSpark works out a
 * spark's two end positions at once, and RenderAll turns them into polygons for the view and
 * empties the queue, so sparks must be added again for the next frame.
 */
#include "Lumivex/eMathE.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Lumivex/eView.hpp"
#include "Render/Flares.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/Sparks.hpp"

#include <cstring>

XSpriteManager NGSpriteManager;

void XSpriteManager::AddSpark(const NGParticle &p, TextureInfo *texture) {
    if (position >= kMaxSprites)
        return;
    // The far end is the same path evaluated later by length / 2048, so a length of 1024 reaches
    // 0.5 further in age.
    const float t = p.age, t2 = t + static_cast<float>(p.length) / 2048.0f;
    SpriteDef &s = XSpriteBuffer[position++];
    s.startPos = bVector3(p.initialPos.x + p.vel.x * t, p.initialPos.y + p.vel.y * t,
                          p.initialPos.z + p.vel.z * t + p.gravity * t * t);
    s.endPos = bVector3(p.initialPos.x + p.vel.x * t2, p.initialPos.y + p.vel.y * t2,
                        p.initialPos.z + p.vel.z * t2 + p.gravity * t2 * t2);
    s.width = p.width;
    s.length = p.length;
    s.texture_info = texture;
    s.color = p.color;
}

void XSpriteManager::RenderAll(eView *view) {
    FrameTraceNote("XSpriteManager::RenderAll", view ? view->GetID() : -1);
    // Without a view nothing is drawn, yet the queue is still emptied.
    if (view)
        for (int i = 0; i < position; ++i) {
            const SpriteDef &s = XSpriteBuffer[i];
            if (!s.texture_info)
                continue;
            // Width shares the 2048 scale: 512 raises the quad's upper edge by 0.25 in z.
            const float w = static_cast<float>(s.width) / 2048.0f;
            ePoly poly;
            poly.Vertices[0] = s.startPos;
            poly.Vertices[1] = bVector3(s.startPos.x, s.startPos.y, s.startPos.z + w);
            poly.Vertices[2] = bVector3(s.endPos.x, s.endPos.y, s.endPos.z + w);
            poly.Vertices[3] = s.endPos;
            const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            for (int v = 0; v < 4; ++v) {
                poly.UVs[v][0] = uv[v][0];
                poly.UVs[v][1] = uv[v][1];
                std::memcpy(poly.Colours[v], &s.color, 4);
            }
            view->Render(&poly, s.texture_info, eMathIdentityMatrix, 0, 0.0f);
        }
    // The first view that draws takes the frame's sprites.
    position = 0;
}
