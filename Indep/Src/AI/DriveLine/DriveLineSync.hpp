#pragma once
// Keeping the gate ring in step with a navigator's cookie trail (gate i and
// the cookie it came from share a ring index), carrying an old drive line
// onto rebuilt gates, and finding where the race line's reference lines
// cross each gate.

#include <cfloat>
#include <cmath>
#include <cstddef>

#include "AI/DriveLine/DriveLineGates.hpp"
#include "Misc/CookieTrail.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"

namespace driveline {

namespace detail {
inline int signed_mod(int a, int m) {
    const int r = a % m;
    return r < 0 ? r + m : r;
}
inline float clamp_offset(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline float cross2(const math::vector_2<float> &a, const math::vector_2<float> &b) {
    return a.x * b.y - a.y * b.x;
}
inline float dot2(const math::vector_2<float> &a, const math::vector_2<float> &b) {
    return a.x * b.x + a.y * b.y;
}
// The i-th wanted cookie after skipping the `skip` oldest.
template <int C> const NavCookie &wanted_cookie(const CookieTrail<NavCookie, C> &trail, int i, int skip) {
    return trail.mData[signed_mod(trail.mLast - (trail.mCount - i - skip - 1), trail.mCapacity)];
}
// The ring index where the first wanted gate belongs.
template <int C> std::size_t first_slot(const CookieTrail<NavCookie, C> &trail, int skip, std::size_t n) {
    return static_cast<std::size_t>(signed_mod(trail.mLast - trail.mCount + 79 + skip, static_cast<int>(n)));
}
} // namespace detail

// Rebuilds the ring from the trail's cookies after the `skip` oldest.
template <std::size_t N, int C>
void copy_cookies_to_gates(gate_vector<N> &gates, const CookieTrail<NavCookie, C> &trail, unsigned int skip) {
    const int count = trail.mCount;
    const int sk = static_cast<int>(skip) < count ? static_cast<int>(skip) : count;
    gates.count = 0;
    gates.start = detail::first_slot(trail, sk, N);
    for (int i = 0; i < count - sk && gates.count < N; ++i)
        gates.push_back(road_gate(detail::wanted_cookie(trail, i, sk)));
}

// Drops the gates whose cookies left the trail and appends gates for the
// new ones; kept gates keep their line. The number appended.
template <std::size_t N, int C>
unsigned int sync_gates_to_cookies(gate_vector<N> &gates, const CookieTrail<NavCookie, C> &trail,
                                   unsigned int skip) {
    const int count = trail.mCount;
    int sk = static_cast<int>(skip) < count ? static_cast<int>(skip) : count;
    const std::size_t first = detail::first_slot(trail, sk, N);
    const std::size_t d = (first + N - gates.start) % N;
    if (d + 2 < N) {
        if (gates.count < d) {
            gates.start = first;
            gates.count = 0;
        } else {
            gates.count -= d;
            gates.start = (gates.start + d) % N;
        }
    } else {
        // The ring starts up to two slots after the first wanted cookie.
        sk += static_cast<int>(N - d);
        if (sk > count)
            sk = count;
    }
    unsigned int appended = 0;
    while (static_cast<int>(gates.count) < count - sk && gates.count < N) {
        gates.push_back(road_gate(detail::wanted_cookie(trail, static_cast<int>(gates.count), sk)));
        ++appended;
    }
    return appended;
}

// The drive line and target of src moved onto dst's lateral axis, and its
// weights and speeds.
inline void project_gate_onto_gate(const road_gate &src, road_gate &dst) {
    dst.cross = detail::clamp_offset(detail::dot2(src.get_cross() - dst.position, dst.direction), dst.left,
                                     dst.right);
    dst.target = detail::clamp_offset(detail::dot2(src.get_target() - dst.position, dst.direction), dst.left,
                                      dst.right);
    dst.curvatureweight = src.curvatureweight;
    dst.targetweight = src.targetweight;
    dst.speed = src.speed;
    dst.speedlimit = src.speedlimit;
}

// Two old gates blended where the segment between them crosses dst.
inline void interpolate_gates_onto_gate(const road_gate &src0, const road_gate &src1, road_gate &dst) {
    const float den = detail::cross2(src1.position - src0.position, dst.direction);
    float u = den != 0.0f ? detail::cross2(dst.position - src0.position, dst.direction) / den : 0.0f;
    if (!(u > 0.0f))
        u = 0.0f;
    else if (u > 1.0f)
        u = 1.0f;
    const float w = 1.0f - u;
    const math::vector_2<float> c = src0.get_cross() * w + src1.get_cross() * u;
    const math::vector_2<float> t = src0.get_target() * w + src1.get_target() * u;
    dst.cross = detail::clamp_offset(detail::dot2(c - dst.position, dst.direction), dst.left, dst.right);
    dst.target = detail::clamp_offset(detail::dot2(t - dst.position, dst.direction), dst.left, dst.right);
    dst.curvatureweight = src0.curvatureweight * w + src1.curvatureweight * u;
    dst.targetweight = src0.targetweight * w + src1.targetweight * u;
    dst.speed = src0.speed * w + src1.speed * u;
    dst.speedlimit = src0.speedlimit * w + src1.speedlimit * u;
}

// Carries the old drive line onto new gates by position.
template <std::size_t N> void sync_old_to_new_gates(const gate_vector<N> &old, gate_vector<N> &gates) {
    if (old.empty())
        return;
    // Q lies ahead of G on G's forward side.
    auto ahead = [](const math::vector_2<float> &q, const road_gate &g) {
        return detail::cross2(q - g.position, g.direction) < 0.0f;
    };
    std::size_t k = 0;
    while (k < gates.size() && ahead(old[0].position, gates[k])) {
        project_gate_onto_gate(old[0], gates[k]);
        ++k;
    }
    std::size_t m = 1;
    for (; k < gates.size(); ++k) {
        while (m < old.size() && !ahead(old[m].position, gates[k]))
            ++m;
        if (m >= old.size())
            break;
        interpolate_gates_onto_gate(old[m - 1], old[m], gates[k]);
    }
    for (; k < gates.size(); ++k)
        project_gate_onto_gate(old[old.size() - 1], gates[k]);
}

// Where a reference line crosses the gate's span, searched from the
// cursor's segment: a crossing within 1.5 m beyond the span is taken at
// once, else the one that overshoots least.
template <class Line>
bool intersect_drive_line_with_gate(float &x, const road_gate &gate, const Line &line, int &cursor,
                                    bool loop) {
    typedef math::vector_2<float> vec2;
    x = 0.0f;
    const int n = static_cast<int>(line.size());
    if (n < 2)
        return false;
    cursor = detail::signed_mod(cursor, n);
    const int start = cursor;
    const vec2 g0 = gate.get_left();
    const vec2 D = gate.get_right() - g0;
    bool found = false;
    float bestOver = FLT_MAX, bestC = 0.0f;
    int bestI = start;
    int i = cursor;
    for (;;) {
        const int j = (i + 1) % n;
        bool skip = j == 0 && !loop;
        float num = 0.0f, den = 0.0f;
        vec2 l0, S;
        if (!skip) {
            l0 = vec2(line[i].x, line[i].y);
            S = vec2(line[j].x, line[j].y) - l0;
            num = detail::cross2(D, l0 - g0);
            den = detail::cross2(S, D);
            skip = std::fabs(den) <= std::fabs(num * 1.1920929e-07f);
        }
        if (skip) {
            i = j;
            if (i == start)
                break;
            continue;
        }
        const float t = num / den;
        const vec2 X = l0 + S * detail::clamp_offset(t, 0.0f, 1.0f);
        const float c = detail::dot2(gate.direction, X - gate.position);
        if (t > -0.001f && t < 1.001f) {
            const float over = c - gate.right > gate.left - c ? c - gate.right : gate.left - c;
            if (over < 1.5f) {
                x = c;
                cursor = i;
                return true;
            }
            if (over < bestOver) {
                found = true;
                bestOver = over;
                bestC = c;
                bestI = i;
            }
        }
        // Far from the gate, skip ahead one segment per 5 m.
        const vec2 off = gate.at(detail::clamp_offset(c, gate.left, gate.right)) - X;
        const float jumpf = 0.2f * std::sqrt(off.len2());
        int step = jumpf < static_cast<float>(n) ? static_cast<int>(jumpf) : n;
        if (step < 1)
            step = 1;
        if (!loop && step > n - i - 1)
            step = n - i - 1;
        if ((start + n - i - 1) % n < step || step < 1)
            break;
        i = (i + step) % n;
    }
    if (found) {
        x = bestC;
        cursor = bestI;
        return true;
    }
    cursor = start;
    return false;
}

// Lays the reference lines on gates from .. to-1 (with keep, the offsets
// stay and are only clamped into the span).
template <class Ring, class Line>
void copy_lines_to_gates(Ring &gates, int from, int to, const Line &leftLine, const Line &rightLine,
                         int &leftCursor, int &rightCursor, bool loop, bool keep) {
    if (to <= from)
        return;
    for (int k = from; k < to; ++k) {
        road_gate &g = gates[k];
        float a = g.leftline, b = g.rightline, x;
        if (!keep && intersect_drive_line_with_gate(x, g, leftLine, leftCursor, loop))
            a = x;
        if (!keep && intersect_drive_line_with_gate(x, g, rightLine, rightCursor, loop))
            b = x;
        a = detail::clamp_offset(a, g.left, g.right);
        b = detail::clamp_offset(b, g.left, g.right);
        g.leftline = a;
        g.rightline = b;
        g.bestline = (a + b) * 0.5f;
    }
}

} // namespace driveline
