#pragma once
// The drive gates: cross-sections of the road ahead of a computer driver,
// each with its bounds, reference lines, the drive line's offset and the
// planned speed, and the ring of the newest 78 that every AI car keeps. A
// gate point (x, y) is the world point (x, height, y); every lateral offset
// v names position + v * direction.

#include <cmath>
#include <cstddef>

#include "Nokra/bVector.hpp"
#include "UMath/UMath.hpp"

struct NavCookie;

namespace driveline {
namespace math {

template <class T> struct vector_2 {
    T x, y;

    constexpr vector_2() : x(), y() {}
    constexpr vector_2(T x_, T y_) : x(x_), y(y_) {}
    vector_2(const bVector2 &v) : x(v.x), y(v.y) {}
    vector_2(const UMath::Vector2 &v) : x(v.x), y(v.y) {}

    vector_2 &operator+=(const vector_2 &o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    vector_2 &operator-=(const vector_2 &o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    vector_2 &operator*=(T s) {
        x *= s;
        y *= s;
        return *this;
    }
    vector_2 &operator/=(T s) {
        x /= s;
        y /= s;
        return *this;
    }
    T len2() const { return x * x + y * y; }
};

template <class T> inline vector_2<T> operator+(vector_2<T> a, const vector_2<T> &b) {
    return a += b;
}
template <class T> inline vector_2<T> operator-(vector_2<T> a, const vector_2<T> &b) {
    return a -= b;
}
template <class T> inline vector_2<T> operator*(vector_2<T> a, T s) {
    return a *= s;
}

} // namespace math

struct road_gate {
    typedef math::vector_2<float> vec2;

    road_gate() = default;
    // The cross-section of a navigator's cookie; its best line is set by the
    // reference lines.
    explicit road_gate(const NavCookie &cookie);

    vec2 position;
    vec2 direction; // unit, from the left edge towards the right
    float height = 0.0f;
    float left = 0.0f; // bounds of the drive line's offset (left <= right)
    float right = 0.0f;
    float leftline = 0.0f;
    float rightline = 0.0f;
    float bestline = 0.0f;
    float leftborder = 0.0f;
    float rightborder = 0.0f;
    float cross = 0.0f; // the drive line's offset
    float target = 0.0f;
    float curvatureweight = 0.0f;
    float targetweight = 0.0f;
    float speed = 0.0f;
    float speedlimit = 0.0f;
    float roadslant = 0.0f;

    vec2 at(float offset) const { return position + direction * offset; }
    vec2 get_left() const { return at(left); }
    vec2 get_right() const { return at(right); }
    vec2 get_left_line() const { return at(leftline); }
    vec2 get_right_line() const { return at(rightline); }
    vec2 get_best_line() const { return at(bestline); }
    vec2 get_left_border() const { return at(leftborder); }
    vec2 get_right_border() const { return at(rightborder); }
    vec2 get_cross() const { return at(cross); }
    vec2 get_target() const { return at(target); }
    vec2 get_forward() const { return vec2(-direction.y, direction.x); }
};

// The i-th gate is element (start + i) mod N.
template <std::size_t N> class gate_vector {
public:
    static constexpr std::size_t capacity = N;

    std::size_t size() const { return count; }
    std::size_t get_start() const { return start; }
    bool empty() const { return count == 0; }
    road_gate &operator[](std::size_t i) { return gates[(start + i) % N]; }
    const road_gate &operator[](std::size_t i) const { return gates[(start + i) % N]; }
    void pop_front() { pop_front(1); }
    void pop_front(unsigned int n) {
        const std::size_t k = n < count ? n : count;
        start = (start + k) % N;
        count -= k;
    }
    // False when the ring is full.
    bool push_back(const road_gate &g) {
        if (count >= N)
            return false;
        gates[(start + count) % N] = g;
        ++count;
        return true;
    }
    // A full ring drops its oldest gate first.
    void push_circular(const road_gate &g) {
        if (count >= N)
            pop_front();
        push_back(g);
    }
    void clear() {
        start = 0;
        count = 0;
    }

    std::size_t start = 0;
    std::size_t count = 0;
    road_gate gates[N] = {};
};

} // namespace driveline
