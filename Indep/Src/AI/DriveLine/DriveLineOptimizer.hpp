#pragma once
// The drive-line optimiser: moves each gate's lateral offset so that the
// line through the gates bends as little as possible while it is pulled
// towards each gate's target. Gates at a bound are swept one by one
// (Gauss-Seidel); runs of free gates get a banded Newton step. Both hold the
// curvature normalisation fixed. All arithmetic is single precision, so
// "at a bound" is exact equality with the bound the step snapped to.

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "AI/DriveLine/DriveLineGates.hpp"
#include "AI/common/AIHeap.hpp"
#include "misc/block_heap.hpp"
#include "misc/singleton_ptr.hpp"

namespace driveline {
namespace math {

inline float cross(const vector_2<float> &a, const vector_2<float> &b) {
    return a.x * b.y - a.y * b.x;
}
inline float dot(const vector_2<float> &a, const vector_2<float> &b) {
    return a.x * b.x + a.y * b.y;
}

// A band of `width` entries per row, `below` of them left of the diagonal.
template <class Alloc> struct band_matrix {
    explicit band_matrix(const Alloc &alloc) : store(alloc) {}

    void resize(int n, int w, int b) {
        dimension = n;
        width = w;
        below = b;
        store.resize(static_cast<std::size_t>(n * w));
    }
    void fill(float v) { std::fill(store.begin(), store.end(), v); }
    // Entry (row, column) inside the band.
    float &operator()(int row, int column) { return store[row * width + (column - row + below)]; }
    // The row's k-th stored entry.
    float &raw(int row, int k) { return store[row * width + k]; }
    int get_above() const { return width - below - 1; }

    std::vector<float, Alloc> store;
    int dimension = 0;
    int width = 0;
    int below = 0;
};

// Factorises a in place (no pivoting) and writes the multipliers to l.
template <class Alloc> void band_decompose(band_matrix<Alloc> &a, band_matrix<Alloc> &l) {
    const int n = a.dimension, w = a.width, b = a.below;
    l.resize(n, b, b - 1);
    l.fill(0.0f);
    for (int r = 0; r < b && r < n; ++r) {
        const int shift = b - r;
        for (int c = shift; c < w; ++c)
            a.raw(r, c - shift) = a.raw(r, c);
        for (int c = w - shift; c < w; ++c)
            a.raw(r, c) = 0.0f;
    }
    int lim = b;
    for (int k = 0; k < n; ++k) {
        if (lim < n)
            ++lim;
        float &pivot = a.raw(k, 0);
        if (pivot >= -1e-15f && pivot <= 1e-15f)
            pivot = 1e-15f;
        for (int i = k + 1; i < lim; ++i) {
            const float f = a.raw(i, 0) / pivot;
            l.raw(k, i - k - 1) = f;
            for (int c = 1; c < w; ++c)
                a.raw(i, c - 1) = a.raw(i, c) - f * a.raw(k, c);
            a.raw(i, w - 1) = 0.0f;
        }
    }
}

// Solves with the factors; b holds the right-hand side, then the solution.
template <class Alloc, class Vec> void band_backsub(band_matrix<Alloc> &a, band_matrix<Alloc> &l, Vec &b) {
    const int n = a.dimension;
    int lim = a.below;
    for (int k = 0; k < n; ++k) {
        if (lim < n)
            ++lim;
        for (int i = k + 1; i < lim; ++i)
            b[i] -= l.raw(k, i - k - 1) * b[k];
    }
    lim = 1;
    for (int i = n - 1; i >= 0; --i) {
        float v = b[i];
        for (int c = 1; c < lim; ++c)
            v -= a.raw(i, c) * b[i + c];
        b[i] = v / a.raw(i, 0);
        if (lim < a.width)
            ++lim;
    }
}

} // namespace math

// The optimiser's scratch: the shared AI heap's block.
template <class T> using scratch_allocator = misc::block_allocator<T, misc::block_heap<AIHeapTraits>>;

namespace detail {

typedef math::vector_2<float> vec2;

// The curvature normalisation of two segments: 0 for a zero-length one.
inline float curvature_factor(float weight, const vec2 &a, const vec2 &b) {
    const vec2 s = a + b;
    const float prod = a.len2() * b.len2() * s.len2();
    return prod > 0.0f ? weight / std::sqrt(prod) : 0.0f;
}
inline float heading_factor(float weight, const vec2 &heading, const vec2 &e0) {
    const float d = e0.len2() * std::sqrt(heading.len2());
    return d > 0.0f ? weight / d : 0.0f;
}
inline float clampf(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline bool at_bound(const road_gate &g) {
    return g.cross == g.left || g.cross == g.right;
}
// The segment after gate k: to the next gate, or the last gate's forward axis.
template <class Ring> vec2 segment_after(const Ring &gates, std::size_t k) {
    if (k + 1 >= gates.size())
        return gates[k].get_forward();
    return gates[k + 1].get_cross() - gates[k].get_cross();
}
// The segment that ends at gate k (from the start point for gate 0).
template <class Ring> vec2 segment_to(const Ring &gates, const vec2 &start, std::size_t k) {
    return gates[k].get_cross() - (k == 0 ? start : gates[k - 1].get_cross());
}

// Denominators at or below this leave the gate where it is: negative target
// weights can cancel the curvature terms.
constexpr float kStepEpsilon = 1e-12f;

} // namespace detail

// One Gauss-Seidel sweep over gates first .. end-1.
template <std::size_t N>
void mixed_stepper(gate_vector<N> &gates, const math::vector_2<float> &start,
                   const math::vector_2<float> &heading, int first, int end) {
    using detail::vec2;
    const int count = static_cast<int>(gates.size());
    if (first < 0 || first >= end || first >= count)
        return;
    if (end > count)
        end = count;
    vec2 ePrev = first == 0 ? heading
                            : (first == 1 ? gates[0].get_cross() - start
                                          : gates[first - 1].get_cross() - gates[first - 2].get_cross());
    vec2 eK = detail::segment_to(gates, start, first);
    vec2 eNext = detail::segment_after(gates, first);
    for (int k = first; k < end; ++k) {
        road_gate &g = gates[k];
        const vec2 d = g.direction;
        float f1;
        if (k == 0)
            f1 = detail::heading_factor(gates[0].curvatureweight, heading, eK);
        else
            f1 = detail::curvature_factor(gates[k - 1].curvatureweight, ePrev, eK);
        const float r1 = f1 * math::cross(ePrev, eK);
        const float d1 = f1 * math::cross(ePrev, d);
        const float c2 = detail::curvature_factor(g.curvatureweight, eK, eNext);
        const float r2 = c2 * math::cross(eK, eNext);
        const float d2 = c2 * math::cross(d, eK + eNext);
        const float t = g.targetweight * (g.target - g.cross);
        if (k + 1 >= count) {
            const float den = d2 * d2 + d1 * d1 + g.targetweight;
            if (den > detail::kStepEpsilon) {
                const float delta = (t - (r2 * d2 + r1 * d1)) / den;
                if (std::isfinite(delta))
                    g.cross = detail::clampf(g.cross + delta, g.left, g.right);
            }
            return;
        }
        const vec2 eNext2 = detail::segment_after(gates, static_cast<std::size_t>(k + 1));
        const float c3 = detail::curvature_factor(gates[k + 1].curvatureweight, eNext, eNext2);
        const float r3 = c3 * math::cross(eNext, eNext2);
        const float d3 = c3 * math::cross(eNext2, d);
        const float den = d3 * d3 + d2 * d2 + d1 * d1 + g.targetweight;
        float delta = 0.0f;
        if (den > detail::kStepEpsilon) {
            delta = (t - (r3 * d3 + r2 * d2 + r1 * d1)) / den;
            if (!std::isfinite(delta))
                delta = 0.0f;
            delta = detail::clampf(delta, g.left - g.cross, g.right - g.cross);
            g.cross = detail::clampf(g.cross + delta, g.left, g.right);
        }
        ePrev = eK + d * delta;
        eK = eNext - d * delta;
        eNext = eNext2;
    }
}

// The banded Newton step for gates first .. end-1 (at least two): the
// proposed changes of their offsets in `result`. False when the scratch heap
// has no room for the matrices.
template <class Ring, class Alloc>
bool mixed_solver(std::vector<float, Alloc> &result, Ring &gates, const math::vector_2<float> &start,
                  const math::vector_2<float> &heading, float headingWeight, int first, int end,
                  const Alloc &alloc) {
    using detail::vec2;
    const int count = static_cast<int>(gates.size());
    const int m = end - first;
    if (first < 0 || m < 2 || end > count)
        return false;
    try {
        math::band_matrix<Alloc> mat(alloc), low(alloc);
        mat.resize(m, 5, 2);
        mat.fill(0.0f);
        result.assign(static_cast<std::size_t>(m), 0.0f);
        std::vector<float, Alloc> &r = result;

        // The residual before the run depends only on the run's first gate.
        {
            const vec2 eFirst = detail::segment_to(gates, start, static_cast<std::size_t>(first));
            const vec2 d0 = gates[first].direction;
            float f, rv, dv;
            if (first == 0) {
                f = detail::heading_factor(headingWeight, heading, eFirst);
                rv = f * math::cross(heading, eFirst);
                dv = f * math::cross(heading, d0);
            } else {
                const vec2 ePrev = detail::segment_to(gates, start, static_cast<std::size_t>(first - 1));
                f = detail::curvature_factor(gates[first - 1].curvatureweight, ePrev, eFirst);
                rv = f * math::cross(ePrev, eFirst);
                dv = f * math::cross(ePrev, d0);
            }
            mat(0, 0) += dv * dv;
            r[0] -= rv * dv;
        }
        const vec2 zero(0.0f, 0.0f);
        for (int s = 0; s < m; ++s) {
            const int k = first + s;
            const road_gate &g = gates[k];
            const vec2 eK = detail::segment_to(gates, start, static_cast<std::size_t>(k));
            const vec2 eN = detail::segment_after(gates, static_cast<std::size_t>(k));
            const float c = detail::curvature_factor(g.curvatureweight, eK, eN);
            const float K = c * math::cross(eK, eN);
            const vec2 dP = s == 0 ? zero : gates[k - 1].direction;
            const vec2 dN = s == m - 1 ? zero : gates[k + 1].direction;
            const vec2 dK = g.direction;
            const float Dp = c * math::cross(eN, dP);
            const float Dk = c * math::cross(dK, eK + eN);
            const float Dn = c * math::cross(eK, dN);
            const float Hpk = c * math::cross(dP, dK);
            const float Hkn = c * math::cross(dK, dN);
            const float Hpn = c * math::cross(dN, dP);
            mat(s, s) += Dk * Dk + g.targetweight;
            r[s] -= K * Dk - g.targetweight * (g.target - g.cross);
            if (s > 0) {
                mat(s - 1, s - 1) += Dp * Dp;
                mat(s - 1, s) += Dp * Dk + K * Hpk;
                mat(s, s - 1) += Dp * Dk + K * Hpk;
                r[s - 1] -= K * Dp;
            }
            if (s + 1 < m) {
                mat(s + 1, s + 1) += Dn * Dn;
                mat(s, s + 1) += Dk * Dn + K * Hkn;
                mat(s + 1, s) += Dk * Dn + K * Hkn;
                r[s + 1] -= K * Dn;
            }
            if (s > 0 && s + 1 < m) {
                mat(s - 1, s + 1) += Dp * Dn + K * Hpn;
                mat(s + 1, s - 1) += Dp * Dn + K * Hpn;
            }
        }
        // The curvature at the gate after the run moves with its last gate.
        if (end < count) {
            const vec2 eE = detail::segment_to(gates, start, static_cast<std::size_t>(end));
            const vec2 eN = detail::segment_after(gates, static_cast<std::size_t>(end));
            const float c = detail::curvature_factor(gates[end].curvatureweight, eE, eN);
            const float K = c * math::cross(eE, eN);
            const float D = c * math::cross(eN, gates[end - 1].direction);
            mat(m - 1, m - 1) += D * D;
            r[m - 1] -= K * D;
        }
        math::band_decompose(mat, low);
        math::band_backsub(mat, low, r);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// The step rule: one scale for the whole run, so that no gate leaves its
// bounds or moves more than 0.2 m; gates within 1 mm of a bound snap onto it.
template <class Ring, class Vec> void apply_solver_step(Ring &gates, int first, const Vec &delta) {
    const int m = static_cast<int>(delta.size());
    float s = 0.5f;
    for (int i = 0; i < m; ++i) {
        const road_gate &g = gates[first + i];
        const float d = delta[i];
        const float roomR = g.right - g.cross;
        const float roomL = g.left - g.cross;
        if (roomR / s < d)
            s = roomR / d;
        else if (d < roomL / s)
            s = roomL / d;
        if (0.2f / s < std::fabs(d))
            s = 0.2f / std::fabs(d);
    }
    for (int i = 0; i < m; ++i) {
        road_gate &g = gates[first + i];
        g.cross += s * delta[i];
        if (g.cross - g.left < 0.001f)
            g.cross = g.left;
        else if (g.right - g.cross < 0.001f)
            g.cross = g.right;
    }
}

// One pass over gates 0 .. n-1: runs touching a bound are swept, runs of
// free gates solved.
template <class Stepper, class Solver, class Ring, class Alloc>
void optimize_gates(Ring &gates, int n, const math::vector_2<float> &start,
                    const math::vector_2<float> &heading, float headingWeight, Stepper stepper, Solver solver,
                    const Alloc &alloc) {
    const int count = static_cast<int>(gates.size());
    if (n > count)
        n = count;
    if (n < 1)
        return;
    auto bound = [&](int j) { return j < count && detail::at_bound(gates[j]); };
    std::vector<float, Alloc> delta(alloc);
    int i = 0;
    while (i < n) {
        int j = i + 1;
        if (bound(i) || i + 1 == n || bound(i + 1)) {
            while (j < n && (bound(j) || j == count - 1 || bound(j + 1)))
                ++j;
            stepper(gates, start, heading, i, j);
        } else {
            while (j < n && !bound(j))
                ++j;
            if (!solver(delta, gates, start, heading, headingWeight, i, j, alloc)) {
                stepper(gates, start, heading, i, j);
            } else {
                bool finite = true;
                for (float d : delta)
                    finite = finite && std::isfinite(d);
                if (finite)
                    apply_solver_step(gates, i, delta);
            }
        }
        i = j;
    }
}

// One optimisation call over the first n gates.
template <std::size_t N>
void jyx_optimize_gates(gate_vector<N> &gates, int n, const math::vector_2<float> &start,
                        const math::vector_2<float> &heading, float headingWeight) {
    if (gates.empty())
        return;
    misc::singleton_ptr<AIHeap> heap;
    if (!heap)
        return;
    const scratch_allocator<float> alloc(heap->block);
    mixed_stepper(gates, start, heading, 0, n);
    optimize_gates(gates, n, start, heading, headingWeight, &mixed_stepper<N>,
                   &mixed_solver<gate_vector<N>, scratch_allocator<float>>, alloc);
}

} // namespace driveline
