#pragma once
// Visitors the engine bridge runs over a package's objects: movies started
// and stopped, objects of the computer edition hidden, flags handed to a
// group's children, objects marked dirty or detached from cached drawing.

#include "FEng/FEObject.hpp"

#include <cstddef>

class FEPackage;

class FEngMovieStarter : public FEObjectCallback {
public:
    explicit FEngMovieStarter(FEPackage *package) : pPackage(package) {}
    bool Callback(FEObject *obj) override;
    FEPackage *pPackage;
};

class FEngMovieStopper : public FEObjectCallback {
public:
    bool Callback(FEObject *obj) override;
};

class FEngHidePCObjects : public FEObjectCallback {
public:
    bool Callback(FEObject *obj) override;
};

class FEngTransferFlagsToChildren : public FEObjectCallback {
public:
    explicit FEngTransferFlagsToChildren(uint32_t flag) : FlagToTransfer(flag) {}
    bool Callback(FEObject *obj) override;
    uint32_t FlagToTransfer;
};

class RenderObjectDisconnect : public FEObjectCallback {
public:
    bool Callback(FEObject *obj) override;
};

class ObjectDirtySetter : public FEObjectCallback {
public:
    bool Callback(FEObject *obj) override;
};

class ObjectVisibilitySetter : public FEObjectCallback {
public:
    explicit ObjectVisibilitySetter(bool visible) : Visible(visible) {}
    bool Callback(FEObject *obj) override;
    bool Visible;
};

// "MOVIES\<name>_<language>_<pal|ntsc>.mpc" into out (at most size - 1 characters).
void CalculateMovieFilename(char *out, int size, const char *name, int language);
