#pragma once
// The speed along a drive line: a point-mass model of the car (engine
// power, a friction ellipse with banking, slope, drag and down-force), the
// distances, curvatures and slopes of a line, a forward pass that
// accelerates and a backward pass that brakes for each slower point, and a
// walk that moves a car along the planned line for a time.

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <vector>

#include "AI/DriveLine/AIHandlingStats.hpp"
#include "AI/DriveLine/DriveLineGates.hpp"
#include "Nokra/bVector.hpp"
#include "UMath/UMath.hpp"

struct jyx_acceleration_model {
    float curvaturequadraticterm;
    float nosenginefactor;
    float enginefactor;
    float cornerfactor;
    float brakefactor;
    float downfactor;
    float dragfactor;
    float gravity;

    jyx_acceleration_model() = default;
    // The car's figures with its power, cornering and braking scaled.
    jyx_acceleration_model(const ai_handling_stats &stats, float power, float corner, float brake)
        : curvaturequadraticterm(stats.curvaturequadraticterm),
          nosenginefactor(stats.nosenginefactor * power * power * power),
          enginefactor(stats.enginefactor * power * power * power), cornerfactor(stats.cornerfactor * corner),
          brakefactor(stats.brakefactor * brake), downfactor(stats.downfactor), dragfactor(stats.dragfactor),
          gravity(9.8f) {}

    // What a point's curvature, slope and banking give, worked out once.
    struct point_terms {
        float ke;        // effective curvature
        float s;         // signed banking
        float rootslope; // sqrt(slope^2 + 1)
        float rootbank;  // sqrt(s^2 + 1)
        float slopeacc;  // slope share of gravity
    };

    float get_effective_curvature(float k) const { return std::fabs(k) + curvaturequadraticterm * k * k; }
    // Banking of the same sign as the curvature works against the car.
    static float signed_banking(float k, float slant) {
        return k * slant > 0.0f ? -std::fabs(slant) : std::fabs(slant);
    }
    point_terms get_terms(float k, float slope, float slant) const {
        point_terms t;
        t.ke = get_effective_curvature(k);
        t.s = signed_banking(k, slant);
        t.rootslope = std::sqrt(slope * slope + 1.0f);
        t.rootbank = std::sqrt(t.s * t.s + 1.0f);
        t.slopeacc = gravity * slope / t.rootslope;
        return t;
    }
    float get_normal_acceleration(const point_terms &t, float v, float g) const {
        return (t.s * t.ke * v * v + g * gravity / t.rootslope) / t.rootbank + downfactor * v * v;
    }
    // What the friction ellipse leaves for driving or braking.
    float get_leftover_acceleration(const point_terms &t, float v, float g) const {
        const float n = get_normal_acceleration(t, v, g);
        const float grip = cornerfactor * n;
        // No normal force or no grip: nothing left.
        if (!(grip > 0.0f))
            return 0.0f;
        const float r = t.ke * v * v / grip;
        if (r >= 1.0f)
            return 0.0f;
        return brakefactor * n * std::sqrt(1.0f - r * r);
    }
    float get_maximum_speed(const point_terms &t, float g) const {
        const float mu = cornerfactor;
        const float a = t.ke * (1.0f - mu * t.s) - mu * downfactor * t.rootbank;
        const float bq = g * gravity * (mu + t.s) / t.rootslope;
        if (a < bq * 1e-8f)
            return 10000.0f;
        return std::sqrt(bq / a);
    }
    float get_max_acceleration(const point_terms &t, float v, bool nos) const {
        const float e = get_engine_acceleration(v, nos);
        const float left = get_leftover_acceleration(t, v, 1.0f);
        return (e < left ? e : left) - get_drag_acceleration(v) - t.slopeacc;
    }
    float get_max_deceleration(const point_terms &t, float v, float g) const {
        return get_leftover_acceleration(t, v, g) + get_drag_acceleration(v) + t.slopeacc;
    }

    float get_normal_acceleration(float k, float slope, float slant, float v, float g) const {
        return get_normal_acceleration(get_terms(k, slope, slant), v, g);
    }
    float get_leftover_acceleration(float k, float slope, float slant, float v, float g) const {
        return get_leftover_acceleration(get_terms(k, slope, slant), v, g);
    }
    float get_drag_acceleration(float v) const { return dragfactor * v * v; }
    float get_slope_acceleration(float slope) const {
        return gravity * slope / std::sqrt(slope * slope + 1.0f);
    }
    // Engine power over speed, the speed floored at 50 km/h.
    float get_engine_acceleration(float v, bool nos) const {
        return (nos ? nosenginefactor : enginefactor) / (v > 13.888889f ? v : 13.888889f);
    }
    float get_maximum_speed(float k, float slope, float slant, float g) const {
        return get_maximum_speed(get_terms(k, slope, slant), g);
    }
    float get_max_acceleration(float k, float slope, float slant, float v, bool nos) const {
        return get_max_acceleration(get_terms(k, slope, slant), v, nos);
    }
    float get_max_deceleration(float k, float slope, float slant, float v, float g) const {
        return get_max_deceleration(get_terms(k, slope, slant), v, g);
    }
};

namespace driveline {

template <std::size_t N> struct gate_point_source {
    static constexpr std::size_t capacity = N;
    const gate_vector<N> &gates;
    math::vector_2<float> get_point(int i) const { return gates[i].get_cross(); }
    float get_height(int i) const { return gates[i].height; }
    float get_speed_limit(int i) const { return gates[i].speedlimit; }
    float get_slant(int i) const { return gates[i].roadslant; }
    int size() const { return static_cast<int>(gates.size()); }
};

template <std::size_t N> struct gate_speed_sink {
    gate_vector<N> &gates;
    void set_speed(int i, float v) { gates[i].speed = v; }
    float get_speed(int i) const { return gates[i].speed; }
};

} // namespace driveline

// A window of the track's best line (a closed list of points with heights).
struct best_line_point_source {
    // The window a caller plans over at once.
    static constexpr std::size_t capacity = 78;
    const std::vector<bVector2> &points;
    const std::vector<float> &heights;
    int start_;
    int size_;
    driveline::math::vector_2<float> get_point(int i) const {
        const bVector2 &p = points[Index(i, points.size())];
        return driveline::math::vector_2<float>(p.x, p.y);
    }
    float get_height(int i) const { return heights.empty() ? 0.0f : heights[Index(i, heights.size())]; }
    float get_speed_limit(int) const { return FLT_MAX; }
    float get_slant(int) const { return 0.0f; }
    int size() const { return points.empty() ? 0 : size_; }
    std::size_t Index(int i, std::size_t n) const {
        const long long k = (static_cast<long long>(start_) + i) % static_cast<long long>(n);
        return static_cast<std::size_t>(k < 0 ? k + static_cast<long long>(n) : k);
    }
};

struct best_line_speed_sink {
    std::vector<float> &speeds;
    int start_;
    void set_speed(int i, float v) {
        if (!speeds.empty())
            speeds[Index(i)] = v;
    }
    float get_speed(int i) const { return speeds.empty() ? 0.0f : speeds[Index(i)]; }
    std::size_t Index(int i) const {
        const long long n = static_cast<long long>(speeds.size());
        const long long k = (static_cast<long long>(start_) + i) % n;
        return static_cast<std::size_t>(k < 0 ? k + n : k);
    }
};

namespace driveline {

namespace detail {
inline float menger(const math::vector_2<float> &a, const math::vector_2<float> &b) {
    const math::vector_2<float> s = a + b;
    const float prod = a.len2() * b.len2() * s.len2();
    // A zero-length stretch (the car on a gate point) bends nothing.
    return prod > 0.0f ? (a.x * b.y - a.y * b.x) / std::sqrt(prod) : 0.0f;
}
inline float maxf(float a, float b) {
    return a > b ? a : b;
}
inline float minf(float a, float b) {
    return a < b ? a : b;
}
} // namespace detail

// dist[i], curv[i] and slope[i] describe the stretch that ends at point i;
// dist, curv and slope hold at least n entries, the raw arrays c and z n + 2.
template <class Source>
void calc_dist_curv_slope_n(const Source &src, int n, const math::vector_2<float> &start,
                            const math::vector_2<float> &heading, float *dist, float *curv, float *slope,
                            float *c, float *z) {
    typedef math::vector_2<float> vec2;
    if (n < 1)
        return;
    vec2 prev = src.get_point(0) - start;
    dist[0] = std::sqrt(prev.len2());
    c[0] = 0.0f;
    c[1] = detail::menger(heading * 3.0f, prev) * 0.25f;
    for (int i = 1; i < n; ++i) {
        const vec2 e = src.get_point(i) - src.get_point(i - 1);
        dist[i] = std::sqrt(e.len2());
        c[i + 1] = detail::menger(prev, e);
        prev = e;
    }
    if (n >= 2)
        c[2] *= 0.5f;
    c[n + 1] = 0.0f;
    z[0] = 0.0f;
    z[1] = 0.0f;
    for (int i = 0; i + 1 < n; ++i) {
        const float d = dist[i + 1];
        z[i + 2] = d > 0.0f ? (src.get_height(i + 1) - src.get_height(i)) / d : 0.0f;
    }
    z[n + 1] = 0.0f;
    for (int i = 0; i < n; ++i) {
        curv[i] = (c[i] + c[i + 1] + c[i + 2]) * 0.33333334f;
        slope[i] = (z[i] + z[i + 1] + z[i + 2]) * 0.33333334f;
    }
}

// The same with the raw arrays on the stack; a source longer than its
// capacity is left alone.
template <class Source>
void calc_dist_curv_slope(const Source &src, const math::vector_2<float> &start,
                          const math::vector_2<float> &heading, float *dist, float *curv, float *slope) {
    const int n = src.size();
    if (n < 1 || n > static_cast<int>(Source::capacity))
        return;
    float c[Source::capacity + 2];
    float z[Source::capacity + 2];
    calc_dist_curv_slope_n(src, n, start, heading, dist, curv, slope, c, z);
}

// The solver's working arrays for a line of n points.
template <class Model> struct speed_arrays {
    float *dist;                        // n + 2
    float *curv;                        // n + 2
    float *slope;                       // n + 2
    float *c;                           // n + 2
    float *z;                           // n + 2
    float *grip;                        // n
    float *speed;                       // n
    typename Model::point_terms *terms; // n
};

namespace detail {
template <class Source, class Sink, class Model>
void solve_speed_n(const Source &src, Sink &sink, int n, const math::vector_2<float> &start,
                   const math::vector_2<float> &heading, float vCar, float nosTime, bool airborne,
                   const Model &model, const speed_arrays<Model> &w) {
    float *dist = w.dist, *curv = w.curv, *slope = w.slope, *grip = w.grip, *speed = w.speed;
    typename Model::point_terms *terms = w.terms;
    calc_dist_curv_slope_n(src, n, start, heading, dist, curv, slope, w.c, w.z);

    float tau = 0.0f;
    float above = 0.0f;
    float vertical = dist[1] > 0.0f ? vCar * (src.get_height(1) - src.get_height(0)) / dist[1] : 0.0f;
    float accel = model.get_max_acceleration(model.get_terms(curv[0], slope[0], src.get_slant(0)), vCar,
                                             0.0f < nosTime);
    float vNext = std::sqrt(maxf(0.0f, vCar * vCar + 2.0f * accel * dist[0]));
    float vPrev = vCar;
    for (int i = 0; i + 1 < n; ++i) {
        float g = 1.0f;
        float jump = FLT_MAX;
        if (airborne) {
            const float dt = dist[i + 1] / maxf(vPrev, 0.2777778f);
            const float dh = src.get_height(i + 1) - src.get_height(i);
            const float a2 = above - dh + vertical * dt - 4.9f * dt * dt;
            vertical = maxf(vertical - 9.8f * dt, dt > 0.0f ? dh / dt : 0.0f);
            above = maxf(0.0f, a2);
            g = 1.0f - minf(0.8f, maxf(0.0f, (a2 - 0.05f) * 5.0f));
            if (a2 > 5.0f)
                jump = (1.0f - minf(0.8f, maxf(0.0f, (a2 - 5.0f) * 0.2f))) * 35.76218f;
        }
        grip[i] = g;
        terms[i] = model.get_terms(curv[i + 1], slope[i], src.get_slant(i));
        const float corner = model.get_maximum_speed(terms[i], g);
        speed[i] = minf(minf(vNext, jump), minf(corner, src.get_speed_limit(i)));
        const float sum = speed[i] + vPrev;
        if (sum > 0.0f)
            tau += 2.0f * dist[i] / sum;
        vPrev = speed[i];
        accel = model.get_max_acceleration(terms[i], speed[i], tau < nosTime);
        vNext = std::sqrt(maxf(0.0f, speed[i] * speed[i] + 2.0f * accel * dist[i + 1]));
    }
    speed[n - 1] = vNext;
    for (int i = n - 2; i >= 0; --i) {
        const float after = speed[i + 1];
        if (!(after < speed[i]))
            continue;
        const float d = dist[i + 1];
        float u = after;
        for (int it = 0; it < 3; ++it) {
            const float d1 = model.get_max_deceleration(terms[i], u, grip[i]);
            const float u1 = std::sqrt(maxf(0.0f, after * after + 2.0f * d1 * d));
            const float d2 = model.get_max_deceleration(terms[i], u1, grip[i]);
            u = std::sqrt(maxf(0.0f, after * after + 2.0f * ((d1 + d2) * 0.5f) * d));
        }
        if (u < speed[i])
            speed[i] = u;
    }
    for (int i = 0; i < n; ++i)
        sink.set_speed(i, speed[i]);
}
} // namespace detail

// Plans a speed for every point of the source (none with fewer than two,
// nor with more than the source's capacity).
template <class Source, class Sink, class Model>
void solve_speed(const Source &src, Sink &sink, const math::vector_2<float> &start,
                 const math::vector_2<float> &heading, float vCar, float nosTime, bool airborne,
                 const Model &model) {
    const int n = src.size();
    if (n < 2 || n > static_cast<int>(Source::capacity))
        return;
    float dist[Source::capacity + 2], curv[Source::capacity + 2], slope[Source::capacity + 2];
    float c[Source::capacity + 2], z[Source::capacity + 2];
    float grip[Source::capacity], speed[Source::capacity];
    typename Model::point_terms terms[Source::capacity];
    const speed_arrays<Model> w{dist, curv, slope, c, z, grip, speed, terms};
    detail::solve_speed_n(src, sink, n, start, heading, vCar, nosTime, airborne, model, w);
}

// Working arrays kept by a caller whose lines have no fixed bound, sized
// once for the longest line it plans.
template <class Model> struct speed_work {
    std::vector<float> floats;
    std::vector<typename Model::point_terms> terms;
    int points = 0;
    void reserve(int n) {
        if (n <= points)
            return;
        points = n;
        floats.assign(static_cast<std::size_t>(n + 2) * 5 + static_cast<std::size_t>(n) * 2, 0.0f);
        terms.assign(static_cast<std::size_t>(n), typename Model::point_terms{});
    }
    speed_arrays<Model> arrays() {
        float *f = floats.data();
        const std::size_t e = static_cast<std::size_t>(points) + 2;
        return speed_arrays<Model>{f,
                                   f + e,
                                   f + 2 * e,
                                   f + 3 * e,
                                   f + 4 * e,
                                   f + 5 * e,
                                   f + 5 * e + static_cast<std::size_t>(points),
                                   terms.data()};
    }
};

// As above for a line of any length, in the caller's working arrays (a
// line longer than they were sized for is left alone).
template <class Source, class Sink, class Model>
void solve_speed(const Source &src, Sink &sink, const math::vector_2<float> &start,
                 const math::vector_2<float> &heading, float vCar, float nosTime, bool airborne,
                 const Model &model, speed_work<Model> &work) {
    const int n = src.size();
    if (n < 2 || n > work.points)
        return;
    detail::solve_speed_n(src, sink, n, start, heading, vCar, nosTime, airborne, model, work.arrays());
}

template <std::size_t N, class Model>
void solve_speed(gate_vector<N> &gates, const math::vector_2<float> &start,
                 const math::vector_2<float> &heading, float vCar, float nosTime, bool airborne,
                 const Model &model) {
    const gate_point_source<N> src{gates};
    gate_speed_sink<N> sink{gates};
    solve_speed(src, sink, start, heading, vCar, nosTime, airborne, model);
}

// Moves a car along the planned line for dt seconds: true when the time ran
// out between gates, false when the line (or a negative planned speed)
// ended the walk first.
template <std::size_t N>
bool walk_timestep_along_driveline(const gate_vector<N> &gates, float dt, unsigned int &index,
                                   UMath::Vector3 &position, float &speed) {
    const unsigned int entry = index;
    const unsigned int count = static_cast<unsigned int>(gates.size());
    if (index < count && !(speed < 0.0f)) {
        float vk;
        do {
            const road_gate &g = gates[index];
            const math::vector_2<float> p = g.get_cross();
            const UMath::Vector3 target(p.x, g.height, p.y);
            vk = g.speed;
            const float dx = target.x - position.x, dy = target.y - position.y, dz = target.z - position.z;
            const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
            const float sum = speed + vk;
            // Standing at a gate that plans a stop: the walk cannot move on.
            if (!(sum > 0.0f))
                break;
            const float t = 2.0f * len / sum;
            if (dt <= t && t > 0.0f) {
                const float f = dt / t;
                const float s = f * (2.0f * speed + (vk - speed) * f) / (speed + vk + 1e-6f);
                position.x += dx * s;
                position.y += dy * s;
                position.z += dz * s;
                speed += f * (vk - speed);
                return true;
            }
            position = target;
            speed = vk;
            ++index;
            dt -= t;
        } while (index < count && !(vk < 0.0f));
    }
    if (index != entry)
        --index;
    return false;
}

} // namespace driveline
