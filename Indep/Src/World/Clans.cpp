/*
 * Keeps the strips of each ground cell in a Clan, and the clans in one list ordered by last use.
 * GetClan finds or makes the clan of a point and moves it to the front, so the tail is the one to
 * drop when the limit is reached. RenderClans walks the same list, rejects whole cells by their
 * boxes, and lets the rest draw their strips with a fade set by distance. InitClans must run
 * before the first GetClan, since allocation yields null until then.
 */
#include "World/Clans.hpp"

#include "Camera/Camera.hpp"
#include "Lumivex/eView.hpp"
#include "Misc/Timer.hpp"
#include "Render/FrameTrace.hpp"
#include "World/FixedSlots.hpp"
#include "World/SkidMaker.hpp"

#include <algorithm>
#include <cmath>

Clan *Clan::ClanList = nullptr;
int Clan::sNumClans = 0;

namespace {

FixedSlots<Clan, Clan::kMaxClans> sSlots;
bool sPool = false;

} // namespace

// Being noexcept, a null result makes the new expression skip the constructor and give null, so
// GetClan can return null while the pool is closed.
void *Clan::operator new(std::size_t) noexcept {
    return sPool ? sSlots.Take(kMaxClans) : nullptr;
}

void Clan::operator delete(void *p, std::size_t) {
    sSlots.Give(p);
}

void InitClans() {
    sPool = true;
}

void FlushClans() {
    // The destructor unlinks the clan and moves ClanList on, which is what ends this loop.
    while (Clan *c = Clan::ClanList)
        delete c;
}

void CloseClans() {
    FlushClans();
    sPool = false;
}

unsigned int Clan::CellKey(float x, float y) {
    // floor keeps -10 and 10 in different cells, where a plain cast would put both in cell 0. For
    // x -10 and y 130 the indices are -1 and 2, and the key is 0x2FFFF; the mask stops a negative
    // x from spilling into the y half.
    const int ix = static_cast<int>(std::floor(x / 64.0f)), iy = static_cast<int>(std::floor(y / 64.0f));
    return (static_cast<unsigned int>(iy) << 16) + (static_cast<unsigned int>(ix) & 0xFFFFu);
}

Clan::Clan(bVector3 *point, unsigned int hash)
    : Hash(hash), LastUpdateTime(WorldTime), Position(*point), BBoxMin(*point), BBoxMax(*point) {
    mPrev = nullptr;
    mNext = ClanList;
    if (ClanList)
        ClanList->mPrev = this;
    ClanList = this;
    ++sNumClans;
}

Clan::~Clan() {
    // The loop counts on DeleteThis to take the strip off SkidSetList; a strip that stayed at the
    // head would keep it running forever.
    while (SkidSet *s = SkidSetList)
        s->DeleteThis();
    if (mPrev)
        mPrev->mNext = mNext;
    else if (ClanList == this)
        ClanList = mNext;
    if (mNext)
        mNext->mPrev = mPrev;
    --sNumClans;
}

void Clan::MoveToFront() {
    // A clan that is not the head has a predecessor, so mPrev can be used below without a test.
    if (ClanList == this)
        return;
    mPrev->mNext = mNext;
    if (mNext)
        mNext->mPrev = mPrev;
    mPrev = nullptr;
    mNext = ClanList;
    ClanList->mPrev = this;
    ClanList = this;
}

Clan *Clan::GetClan(bVector3 *point) {
    const unsigned int key = CellKey(point->x, point->y);
    for (Clan *c = ClanList; c; c = c->mNext)
        if (c->Hash == key) {
            c->LastUpdateTime = WorldTime;
            c->MoveToFront();
            return c;
        }
    // The tail is deleted before the new clan is allocated, so its slot and its place in the count
    // are free again.
    if (sNumClans >= kMaxClans) {
        Clan *last = ClanList;
        while (last && last->mNext)
            last = last->mNext;
        delete last;
    }
    return new Clan(point, key);
}

void Clan::AddSkidSet(SkidSet *set) {
    set->mClanPrev = nullptr;
    set->mClanNext = nullptr;
    if (!SkidSetList) {
        SkidSetList = set;
        return;
    }
    SkidSet *tail = SkidSetList;
    while (tail->mClanNext)
        tail = tail->mClanNext;
    tail->mClanNext = set;
    set->mClanPrev = tail;
}

void Clan::RemoveSkidSet(SkidSet *set) {
    if (set->mClanPrev)
        set->mClanPrev->mClanNext = set->mClanNext;
    else if (SkidSetList == set)
        SkidSetList = set->mClanNext;
    if (set->mClanNext)
        set->mClanNext->mClanPrev = set->mClanPrev;
    set->mClanNext = set->mClanPrev = nullptr;
}

void Clan::ExpandBoundingBox(const bVector3 *min, const bVector3 *max) {
    BBoxMin = bVector3(std::min(BBoxMin.x, min->x), std::min(BBoxMin.y, min->y), std::min(BBoxMin.z, min->z));
    BBoxMax = bVector3(std::max(BBoxMax.x, max->x), std::max(BBoxMax.y, max->y), std::max(BBoxMax.z, max->z));
}

int Clan::FadeForPixels(int pixels) {
    const float p = static_cast<float>(pixels);
    if (p < SkidFarClip)
        return -1;
    if (p > SkidFullIntensityFarClip)
        return 0;
    // The fade falls as the strip gets larger: 4 pixels give 256, capped to 255 to fit a byte, 7
    // give 128 and 10 give 0.
    const int fade =
        static_cast<int>(256.0f - 256.0f * (p - SkidFarClip) / (SkidFullIntensityFarClip - SkidFarClip));
    return std::min(fade, 255);
}

void Clan::Render(eView *view) {
    const Camera *camera = view->GetCamera();
    const bVector3 eye = camera ? *camera->GetPosition() : bVector3(0.0f, 0.0f, 0.0f);
    for (SkidSet *s = SkidSetList; s;) {
        SkidSet *next = s->mClanNext;
        if (view->GetVisibleState(&s->BBoxMin, &s->BBoxMax, nullptr) != EVISIBLESTATE_NOT) {
            const float dx = s->BBoxCentre.x - eye.x, dy = s->BBoxCentre.y - eye.y,
                        dz = s->BBoxCentre.z - eye.z;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            const int fade = FadeForPixels(view->GetPixelSize(1.0f, d));
            if (fade >= 0) {
                s->Render(view, static_cast<unsigned char>(fade));
                s->MarkRendered();
            }
        }
        s = next;
    }
}

void RenderClans(eView *view) {
    FrameTraceNote("RenderClans", view ? view->GetID() : -1);
    if (!view)
        return;
    for (Clan *c = Clan::ClanList; c;) {
        // next is read before MoveToFront relinks c; afterwards c->mNext is the old head and the
        // walk would start over.
        Clan *next = c->mNext;
        if (view->GetPixelSize(&c->BBoxMin, &c->BBoxMax) >= 11 &&
            view->GetVisibleState(&c->BBoxMin, &c->BBoxMax, nullptr) != EVISIBLESTATE_NOT) {
            // Being seen counts as use and protects the cell from removal, but the list is
            // reordered only once the last use is at least 301 time units old.
            if (WorldTime - c->LastUpdateTime >= 301) {
                c->LastUpdateTime = WorldTime;
                c->MoveToFront();
            }
            c->Render(view);
        }
        c = next;
    }
}
