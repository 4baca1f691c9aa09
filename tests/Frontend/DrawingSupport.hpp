#pragma once
// Fixtures of the front-end drawing tests: the renderer started once,
// textures and fonts loaded from bundles made by the writers, and string
// and image objects with their data blocks.

#include "tests/Lumivex/RenderDataSupport.hpp"

#include "FEng/FEGroup.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEString.hpp"
#include "FEng/FEngStandard.hpp"
#include "Frontend/FERenderObject.hpp"
#include "Frontend/FEngFont.hpp"
#include "Frontend/FEngRender.hpp"
#include "Lumivex/Texture.hpp"
#include "Nokra/bStringHash.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/FontWriter.hpp"
#include "tools/lib/FrontEndPicture.hpp"
#include "tools/lib/TexturePackWriter.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Drawing {

inline void Start() {
    FrontEndPicture::Start();
}

// 16-bit text of ASCII or of explicit characters.
inline std::vector<short> Wide(const std::string &text) {
    std::vector<short> w;
    for (unsigned char c : text)
        w.push_back(static_cast<short>(c));
    w.push_back(0);
    return w;
}
inline std::vector<short> Wide(std::initializer_list<int> codes) {
    std::vector<short> w;
    for (int c : codes)
        w.push_back(static_cast<short>(c));
    w.push_back(0);
    return w;
}

// A white 8-bit texture of w x h texels (palette entry 0 opaque white).
inline TextureSource White(const std::string &name, int w, int h) {
    TextureSource t;
    t.Name = name;
    t.Width = w;
    t.Height = h;
    t.Compression = TEXCOMP_8BIT;
    t.Image.assign(static_cast<size_t>(w * h), 0);
    t.Palette.assign(256 * 4, 0);
    for (int i = 0; i < 4; ++i)
        t.Palette[static_cast<size_t>(i)] = i < 3 ? 255 : 128;
    return t;
}

// A loaded bundle of a texture pack (optional) and font chunks.
class Loaded {
public:
    Loaded(const std::vector<TextureSource> &textures, const std::vector<fontw::Font> &fonts) {
        ChunkWriter w;
        if (!textures.empty()) {
            TexturePackSource pack;
            pack.Name = "FE_TEST";
            pack.Filename = "FE_TEST.BUN";
            pack.Textures = textures;
            w.AlignChunk(16);
            WriteTexturePack(w, pack, nullptr);
        }
        for (const fontw::Font &f : fonts) {
            w.AlignChunk(16);
            fontw::AddFontChunk(w, f);
        }
        mBundle = std::make_unique<RenderData::Bundle>(w.Bytes());
        EXPECT_TRUE(mBundle->Load());
    }
    RenderData::Bundle &Bundle() { return *mBundle; }

private:
    std::unique_ptr<RenderData::Bundle> mBundle;
};

// A font of fixed-size glyphs: each listed character `width` wide,
// advancing `advance`, 10 high, laid out in a row of the texture.
inline fontw::Font MonoFont(const std::string &name, const std::string &texture, const std::string &chars,
                            int width = 6, int advance = 8, int height = 12) {
    fontw::Font f;
    f.Name = name;
    f.TextureName = texture;
    f.Ascent = 9;
    f.Descent = 3;
    f.LineHeight = height;
    int u = 0;
    for (unsigned char c : chars) {
        fontw::Glyph g;
        g.Unicode = c;
        g.Width = static_cast<uint8_t>(width);
        g.Height = 10;
        g.U = static_cast<uint16_t>(u);
        g.V = 0;
        g.AdvanceX = static_cast<int16_t>(advance);
        f.Glyphs.push_back(g);
        u += width + 1;
    }
    return f;
}

template <class T> T *Make(uint32_t dataSize) {
    T *obj = new T();
    obj->SetDataSize(dataSize);
    std::memset(obj->pData, 0, obj->DataSize);
    FEObjData *d = obj->GetObjData();
    d->Col = FEColor(255, 255, 255, 255);
    d->Size = {1, 1, 1};
    d->Rot = {0, 0, 0, 1};
    d->Pos = {0, 0, 1};
    return obj;
}

inline FEString *MakeString(uint32_t font, const std::string &text) {
    FEString *s = Make<FEString>(sizeof(FEObjData));
    s->Handle = font;
    s->Flags |= FEString::FF_GameText;
    s->SetString(Wide(text).data());
    return s;
}

// A corner of a stored quad in pixels.
inline float X(const FERenderPoly *p, int corner) {
    return static_cast<float>(p->m_Vertices[corner][0]) * 0.25f;
}
inline float Y(const FERenderPoly *p, int corner) {
    return static_cast<float>(p->m_Vertices[corner][1]) * 0.25f;
}

inline std::vector<const FERenderPoly *> Polys(const FERenderObject *ro) {
    std::vector<const FERenderPoly *> v;
    if (!ro)
        return v;
    for (const FERenderPoly *p = ro->mobPolyList.GetHead(); p != ro->mobPolyList.EndOfList();
         p = p->GetNext())
        v.push_back(p);
    return v;
}

} // namespace Drawing
