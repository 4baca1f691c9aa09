#pragma once
// The spring-damper suspension of the simplified chassis kinds (computer
// cars, traffic and cinematic cars): per-axle springs with progression, a
// digressive damper that blows out above a share of the car's weight,
// inline anti-roll bars and bottoming at the end of the travel. Each kind
// finds its wheels' road and applies the loads its own way.

#include <cmath>

#include "Generated/AttribSys/vehicle.hpp"
#include "Physics/VehicleSystem.hpp"
#include "UMath/UMath.hpp"
#include "UMath/UVector3.hpp"

class SuspensionSimple {
public:
    // One axle's suspension attributes in SI units, read once: the attribute
    // lookups would otherwise cost more than the tick's arithmetic.
    struct Axle {
        float spring, progression, compression, extension, knee, exponent, swaybar, travel, ride;
    };

    // A wheel's compression and, when it carries the car, its load.
    struct Spring {
        float x;
        bool loaded;
        float load;
    };

    void Load(const Attrib::Gen::vehicle &v);

    // The body-space arms of the four wheels (front left, front right, rear
    // left, rear right) of a body of half height h: on the axles, at the
    // middle of each tyre's width.
    static void WheelArms(const Attrib::Gen::vehicle &v, float h, UMath::Vector3 arms[4]) {
        const float frontAxle = v.FRONT_AXLE();
        const float rearAxle = frontAxle - v.WHEEL_BASE();
        const float front = v.TRACK_WIDTH().Front - v.SECTION_WIDTH().Front * 0.001f;
        const float rear = v.TRACK_WIDTH().Rear - v.SECTION_WIDTH().Rear * 0.001f;
        arms[0] = UMath::Vector3(-front * 0.5f, -h, frontAxle);
        arms[1] = UMath::Vector3(front * 0.5f, -h, frontAxle);
        arms[2] = UMath::Vector3(-rear * 0.5f, -h, rearAxle);
        arms[3] = UMath::Vector3(rear * 0.5f, -h, rearAxle);
    }

    // A tyre's slip ratio: its rim speed against the road's, signed by the
    // road's direction of travel.
    template <class Tire> static float SlipRatio(const Tire &t) {
        const float tiny = 0.000001f;
        const float road = std::fabs(t.mRoadSpeed) > tiny ? std::fabs(t.mRoadSpeed) : tiny;
        const float ratio = (t.mAV * t.mRadius - t.mRoadSpeed) / road;
        return t.mRoadSpeed <= 0.0f ? -ratio : ratio;
    }

    // A wheel's centre: its tyre's position raised by the radius along the
    // body's up, or the tyre's position when there is no body to ask.
    template <class Tire, class Body>
    static UMath::Vector3 WheelCenter(const Tire &t, bool hasCollisionBody, const Body *body) {
        if (!hasCollisionBody || !body)
            return t.GetPosition();
        UMath::Vector3 up;
        body->GetUpVector(up);
        return UVector3(t.GetPosition()) + UVector3(up) * t.mRadius;
    }

    const Axle &GetAxle(unsigned int wheel) const { return mAxle[wheel / 2]; }
    float GetRideHeight(unsigned int wheel) const { return mAxle[wheel / 2].ride; }

    // The anti-roll loads of the four wheels from their last compressions.
    void AntiRoll(const float lastCompression[4], float antiRoll[4]) const {
        antiRoll[0] = (lastCompression[0] - lastCompression[1]) * mAxle[0].swaybar;
        antiRoll[1] = -antiRoll[0];
        antiRoll[2] = (lastCompression[2] - lastCompression[3]) * mAxle[1].swaybar;
        antiRoll[3] = -antiRoll[2];
    }

    // roadDistance: the road normal's w; up: clamp(road normal . body up, 0,
    // 1). bottom keeps the deepest excess over the travel of the wheels so far.
    Spring Compress(unsigned int wheel, float roadDistance, float up, float lastCompression, float dT,
                    float mass, float antiRoll, float &bottom) const {
        const Axle &a = mAxle[wheel / 2];
        Spring s;
        float x = roadDistance + a.ride * up;
        x = x > 0.0f ? x : 0.0f;
        if (x > a.travel) {
            bottom = x - a.travel > bottom ? x - a.travel : bottom;
            x = a.travel;
        }
        s.x = x;
        s.loaded = x > 0.000001f && up > VehicleSystem::ENABLE_ROLL_STOPS_THRESHOLD;
        s.load = 0.0f;
        if (s.loaded) {
            float speed = dT > 0.0f ? (x - lastCompression) / dT : 0.0f;
            if (a.knee > 0.000001f && a.exponent < 1.0f && std::fabs(speed) > a.knee)
                speed =
                    (speed > 0.0f ? 1.0f : -1.0f) * a.knee * std::pow(std::fabs(speed) / a.knee, a.exponent);
            const float spring = x * a.spring * (1.0f + x * a.progression);
            float damper = speed * (speed > 0.0f ? a.compression : a.extension);
            if (damper > mShockBlowout * mass * 9.81f)
                damper = 0.0f;
            const float load = damper + spring + antiRoll;
            s.load = load > 0.0f ? load : 0.0f;
        }
        return s;
    }

private:
    Axle mAxle[2];
    float mShockBlowout;
};
