#pragma once
// Camera actions of the front end's garage (its orbit camera, started from
// the last camera's pose) and of the race start (a fixed view of the grid).

#include "Camera/CameraAI.hpp"

class RaceStartCameraMover;

class CDActionFE : public CameraAI::Action {
public:
    explicit CDActionFE(CameraAI::Director *director);
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);
    // Declines without a player of the view with settings, or without a
    // garage screen to own the orbit camera.
    static CameraAI::Action *Construct(CameraAI::Director *director);

    void Update(float) override {}
    void Reset() override {}
    Attrib::StringKey GetName() const override;
    Attrib::StringKey GetNext() const override { return CameraAI::ActionKey(""); }
    CameraMover *GetMover() override;
    void SetSpecial(float) override {}
};

class CDActionRaceStart : public CameraAI::Action {
public:
    explicit CDActionRaceStart(CameraAI::Director *director);
    ~CDActionRaceStart() override;
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);
    static CameraAI::Action *Construct(CameraAI::Director *director);

    void Update(float) override {}
    void Reset() override {}
    Attrib::StringKey GetName() const override;
    Attrib::StringKey GetNext() const override { return CameraAI::ActionKey(""); }
    CameraMover *GetMover() override;
    void SetSpecial(float) override {}

private:
    RaceStartCameraMover *mMover = nullptr;
};
