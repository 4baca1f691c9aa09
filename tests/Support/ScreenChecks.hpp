#pragma once
// What a screen of the running game showed, read from the front-end
// renderer's list of the last frame's objects (never from pixels): the
// strings that showed the missing-text marker, the pairs of strings of one
// package drawn over each other (unless the package puts them in one spot
// on purpose: same group, same position), and for a menu package the row
// plates drawn in their highlight colour, with the highlight bar's row.

#include "Support/WideText.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEObjectTables.hpp"
#include "FEng/FEScript.hpp"
#include "FEng/FETypeLib.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FEngRender.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace ScreenChecks {

struct Report {
    std::vector<std::string> Placeholders;
    std::vector<std::string> Overlaps;
    // Texts of the menu package wider than the row plate they stand on.
    std::vector<std::string> Overflows;
    // Rows of the menu package drawn highlighted, and the drawn rows.
    std::vector<std::string> Highlighted;
    int Rows = 0;
    // The highlight bar's trouble, when it is drawn beside no highlighted row.
    std::string Bar;
    std::string Listing;
};

inline std::string Describe(const FEDrawnObject &d) {
    char head[160];
    std::snprintf(head, sizeof head, "0x%08X/0x%08X at (%.0f,%.0f)-(%.0f,%.0f) a%d", d.PackageHash,
                  d.ObjectHash, static_cast<double>(d.Left), static_cast<double>(d.Top),
                  static_cast<double>(d.Right), static_cast<double>(d.Bottom), d.Alpha);
    std::string s = head;
    if (d.Type == FE_String)
        s += " \"" + TestSupport::Utf8FromWide(d.Text) + "\"";
    return s;
}

// The colour key a script of the object starts with, or false.
inline bool ScriptColour(FEObject *o, const char *script, uint32_t &colour) {
    FEScript *s = o ? o->FindScript(FEHashUpper(script)) : nullptr;
    FEKeyTrack *t = s ? s->FindTrack(FETrack_Color) : nullptr;
    if (!t)
        return false;
    const FEColor c = t->BaseKey.GetVal<FEColor>();
    colour = static_cast<uint32_t>(c.a) << 24 | static_cast<uint32_t>(c.r) << 16 |
             static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.b);
    return true;
}

// Colours as drawn lose a bit or two to halving and mixing with groups.
inline bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
        if (d > 3 || d < -3)
            return false;
    }
    return true;
}

inline bool Visible(const FEDrawnObject &d) {
    return d.Alpha > 0 && d.Right > d.Left && d.Bottom > d.Top;
}

// The buttons of a package drawn in the last frame that have a highlight
// colour of their own (a string or plate whose highlight and unhighlight
// scripts differ), and which of them are drawn in it.
struct Buttons {
    int Drawn = 0;
    std::vector<std::string> Lit;
};

inline Buttons LitButtons(const char *package) {
    Buttons b;
    int n = 0;
    const FEDrawnObject *drawn =
        cFEngRender::mInstance ? cFEngRender::mInstance->GetDrawnObjects(n) : nullptr;
    const uint32_t hash = FEHashUpper(package);
    for (int i = 0; i < n; ++i) {
        const FEDrawnObject &d = drawn[i];
        if (d.PackageHash != hash || !Visible(d))
            continue;
        FEObject *o = FE::Object::FindObject(package, d.ObjectHash);
        uint32_t on = 0, off = 0;
        if (!o || !(o->Flags & FF_IsButton) || !ScriptColour(o, "HIGHLIGHT", on) ||
            !ScriptColour(o, "UNHIGHLIGHT", off) || on == off)
            continue;
        b.Drawn += 1;
        if (Near(d.Colour, on) && !Near(d.Colour, off))
            b.Lit.push_back(Describe(d));
    }
    return b;
}

// The last frame's screen; `menu` names the package whose rows are counted
// (none: no rows).
inline Report Look(const char *menu) {
    Report r;
    int n = 0;
    const FEDrawnObject *drawn =
        cFEngRender::mInstance ? cFEngRender::mInstance->GetDrawnObjects(n) : nullptr;
    const uint32_t menuHash = menu ? FEHashUpper(menu) : 0;
    const FEDrawnObject *bar = nullptr;
    std::vector<const FEDrawnObject *> lit, plates;
    for (int i = 0; i < n; ++i) {
        const FEDrawnObject &d = drawn[i];
        r.Listing += "  " + Describe(d) + "\n";
        if (!Visible(d))
            continue;
        if (d.Type == FE_String && d.Placeholder)
            r.Placeholders.push_back(Describe(d));
        if (d.Type == FE_String && d.Text[0]) {
            for (int j = 0; j < i; ++j) {
                const FEDrawnObject &e = drawn[j];
                if (e.Type != FE_String || !e.Text[0] || !Visible(e) || e.PackageHash != d.PackageHash)
                    continue;
                const bool onPurpose = e.ParentGUID == d.ParentGUID && e.X == d.X && e.Y == d.Y;
                // Touching edges are not an overlap: a pixel's tolerance.
                const bool apart = e.Right <= d.Left + 1 || d.Right <= e.Left + 1 || e.Bottom <= d.Top + 1 ||
                                   d.Bottom <= e.Top + 1;
                if (!onPurpose && !apart)
                    r.Overlaps.push_back(Describe(e) + " and " + Describe(d));
            }
        }
        if (!menuHash || d.PackageHash != menuHash)
            continue;
        if (d.ObjectHash == 0xAD7704ABu) {
            bar = &d;
            continue;
        }
        if (d.Type != FE_Image && d.Type != FE_ColoredImage && d.Type != FE_MultiImage)
            continue;
        FEObject *o = FE::Object::FindObject(menu, d.ObjectHash);
        uint32_t on = 0, off = 0;
        if (!ScriptColour(o, "HIGHLIGHT", on) || !ScriptColour(o, "UNHIGHLIGHT", off) || on == off)
            continue;
        r.Rows += 1;
        plates.push_back(&d);
        if (Near(d.Colour, on) && !Near(d.Colour, off)) {
            r.Highlighted.push_back(Describe(d));
            lit.push_back(&d);
        }
    }
    for (int i = 0; i < n; ++i) {
        const FEDrawnObject &d = drawn[i];
        if (d.Type != FE_String || !d.Text[0] || !Visible(d) || d.PackageHash != menuHash)
            continue;
        const float y = (d.Top + d.Bottom) * 0.5f;
        for (const FEDrawnObject *p : plates) {
            const bool on = y >= p->Top && y <= p->Bottom && d.Right > p->Left && d.Left < p->Right;
            if (on && (d.Left < p->Left - 1 || d.Right > p->Right + 1))
                r.Overflows.push_back(Describe(d) + " is wider than its plate " + Describe(*p));
        }
    }
    if (bar && Visible(*bar)) {
        const float y = (bar->Top + bar->Bottom) * 0.5f;
        bool beside = false;
        for (const FEDrawnObject *p : lit)
            beside = beside || (y >= p->Top && y <= p->Bottom);
        if (!beside)
            r.Bar = "the highlight bar " + Describe(*bar) + " stands beside no highlighted row";
    }
    return r;
}

// One line for the test's output: "placeholders 0, overlaps 0, highlighted 1 of 4, bar ok, overflows 0".
inline std::string Summary(const Report &r) {
    char s[128];
    std::snprintf(s, sizeof s, "placeholders %zu, overlaps %zu, highlighted %zu of %d, bar %s, overflows %zu",
                  r.Placeholders.size(), r.Overlaps.size(), r.Highlighted.size(), r.Rows,
                  r.Bar.empty() ? "ok" : "astray", r.Overflows.size());
    return s;
}

// The summary and, when something is amiss, what and the frame's listing.
inline std::string Details(const Report &r) {
    std::string s;
    for (const std::string &p : r.Placeholders)
        s += "  placeholder: " + p + "\n";
    for (const std::string &o : r.Overlaps)
        s += "  overlap: " + o + "\n";
    for (const std::string &o : r.Overflows)
        s += "  overflow: " + o + "\n";
    for (const std::string &h : r.Highlighted)
        s += "  highlighted: " + h + "\n";
    if (!r.Bar.empty())
        s += "  " + r.Bar + "\n";
    return s;
}

} // namespace ScreenChecks
