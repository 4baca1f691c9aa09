/*
 * Declares a loading screen meant to be built by placement new in a block reserved beforehand.
 */
#pragma once
// The plain loading screen ("Loading.fng").

#include "Frontend/MenuScreens/Loading/FELoadingScreenBase.hpp"

#include <cstddef>

class LoadingScreen : public LoadingScreenBase {
public:
    static constexpr unsigned kLoadingObject = 0x06D91704u;

    explicit LoadingScreen(ScreenConstructorData *data);
    ~LoadingScreen() override;
    static void InitLoadingScreen();

    static void *mLoadingScreenPtr;
    static LoadingScreen *sLoadingScreen;
    static void *operator new(std::size_t, void *at) noexcept { return at; }
    // Frees nothing: the block at mLoadingScreenPtr outlives the screen and can take the next one.
    static void operator delete(void *) noexcept {}
};
