#pragma once
// What computer drivers aim at. Every target is refreshed once per tick,
// right after the rigid bodies moved.

class AITarget {
public:
    static void TrackAll();
};
