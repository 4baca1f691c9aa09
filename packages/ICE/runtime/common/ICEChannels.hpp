/*
 * Defines the hooks a handler can override and the manager that calls them through an intrusive
 * list. The hooks default to empty bodies, so a handler overrides just those it needs.
 */
#pragma once
// Channel handlers: what applies a playing take's values to the game at
// the start and end of every frame.

#include "ICE/runtime/common/ICEList.hpp"

#include <cstddef>

class ICETake;

class ICEChannelHandler : public ICETNode<ICEChannelHandler> {
public:
    // Must stay virtual: the manager deletes through this base, and the dynamic type also selects
    // the matching sized operator delete.
    virtual ~ICEChannelHandler() = default;
    virtual void Init() {}
    virtual void OnTakeSetup() {}
    virtual void OnTakeStart() {}
    virtual void OnTakeChange() {}
    virtual void OnRelease() {}
    virtual void UpdateFrameBegin(ICETake *, float) {}
    virtual void UpdateFrameEnd(ICETake *, float) {}
};

// The engine's own channels: the mover and the working take do their work.
class ICEChannelMain : public ICEChannelHandler {
public:
    // Being noexcept, a null result makes the new expression yield null without running the
    // constructor.
    void *operator new(std::size_t size) noexcept;
    void operator delete(void *p, std::size_t size);
};
class ICEChannelAssembly : public ICEChannelHandler {
public:
    void *operator new(std::size_t size) noexcept;
    void operator delete(void *p, std::size_t size);
};
class ICEChannelSim : public ICEChannelHandler {
public:
    void *operator new(std::size_t size) noexcept;
    void operator delete(void *p, std::size_t size);
};
class ICEChannelShake : public ICEChannelHandler {
public:
    void *operator new(std::size_t size) noexcept;
    void operator delete(void *p, std::size_t size);
};

class ICEChannelManager {
public:
    virtual ~ICEChannelManager();

    // Takes ownership of a handler made with new. Null is ignored; the same handler must not be
    // added twice, since it carries one set of links.
    void RegisterChannel(ICEChannelHandler *handler);
    void Init();
    void OnTakeSetup();
    void OnTakeChange();
    void OnRelease();
    void UpdateFrameBegin(ICETake *take, float dt);
    void UpdateFrameEnd(ICETake *take, float dt);

    void *operator new(std::size_t size) noexcept;
    void operator delete(void *p, std::size_t size);

    ICETList<ICEChannelHandler> mChannels;
    ICEChannelHandler *mCurrentChannel = nullptr;
    int mNumChannels = 0;
};
