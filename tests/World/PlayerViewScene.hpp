#pragma once
// The first player's view in a racing frame, for the car drawing tests: a
// camera 8 m behind the origin and 2 m up looking along +x, no world clip,
// frame buffers and the frame trace on. End puts back all Begin changed.
#include <string>

#include "Camera/Camera.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Misc/GameFlow.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"

class PlayerViewScene {
protected:
    void BeginPlayerView() {
        saved = TheGameFlowManager.CurrentGameFlowState;
        TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
        eAllocateFrameMallocBuffers(256 * 1024, 0);
        view = View::GetView(EVIEW_PLAYER1);
        savedCamera = view->pCamera;
        savedPlat = *view->PlatInfo;
        savedH = view->H;
        view->pCamera = &camera;
        view->PlatInfo->WorldClipGBMatrix = nullptr;
        view->H = 300.0f;
        camera.GetCurrentKey().Position = bVector3(-8.0f, 0, 2.0f);
        camera.GetCurrentKey().Direction = bVector3(1, 0, 0);
        FrameTraceClear();
        gFrameTraceOn = true;
    }
    void EndPlayerView() {
        gFrameTraceOn = false;
        FrameTraceClear();
        view->pCamera = savedCamera;
        *view->PlatInfo = savedPlat;
        view->H = savedH;
        eFreeFrameMallocBuffers();
        TheGameFlowManager.CurrentGameFlowState = saved;
    }
    // How many times the frame trace holds the name.
    int Traced(const char *name) const {
        int n = 0;
        for (int i = 0; i < FrameTraceCount(); ++i)
            n += std::string(FrameTraceEntries()[i].Name) == name;
        return n;
    }

    View *view = nullptr;
    Camera camera, *savedCamera = nullptr;

private:
    eViewPlatInfo savedPlat;
    float savedH = 0.0f;
    GameFlowState saved{};
};
