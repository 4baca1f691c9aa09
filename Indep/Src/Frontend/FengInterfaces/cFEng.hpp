#pragma once
// Package control of the interface-package engine.

#include <string>
#include <vector>

class FEPackage;
class FEngine;

class cFEng {
public:
    static cFEng *mInstance;

    cFEng();
    virtual ~cFEng();

    virtual void QueuePackagePush(const char *package, int argument);
    // The package in control goes and the named one comes.
    virtual void QueuePackageSwitch(const char *package, int argument) {
        QueuePackagePop(1);
        QueuePackagePush(package, argument);
    }
    // A message from a package to the game (the screens).
    virtual void QueueGameMessage(unsigned int messageHash, const char *package, unsigned int mask) {
        (void)mask;
        mGameMessages.push_back({messageHash, package ? package : ""});
    }
    // The error-screen packages up (disc or controller errors).
    virtual int GetNumErrorScreenPackages() const;
    // The package that has the controllers, or null.
    FEPackage *FindPackageWithControl() const;
    // 0 pops every package below priority 100.
    virtual void QueuePackagePop(int count);
    // Names compare without case.
    virtual bool IsPackagePushed(const char *package) const;
    virtual bool IsPackageInControl(const char *package) const;
    // A package shown without controller focus at a priority (105 for loading screens).
    virtual void PushNoControlPackage(const char *package, int priority, int argument);
    virtual void PopNoControlPackage(const char *package);
    // The error package on top goes; the systems resume when no error
    // package is left.
    virtual void PopErrorPackage();
    // The lowest port of bits 0-3 of a control mask; 4 when none is set.
    static int MapControlMaskToJoyport(unsigned int mask);
    // Ports 0-3 as their bit; any other port stands for every pad (255).
    static unsigned int MapJoyportToControlMask(int port);
    // A message to a package (null target: the package itself).
    virtual void QueuePackageMessage(unsigned int messageHash, const char *package, void *target) {
        (void)target;
        mMessages.push_back({messageHash, package ? package : ""});
    }
    // Updates the interface engine once with the pass's wall-clock time.
    virtual void Service();
    // Engine ticks (1/1200 s) for a pass; the fraction left carries to the
    // next pass, so short passes neither run slow nor stop the engine.
    int TicksForSeconds(float seconds);
    // Draws the engine's packages.
    void Render();
    // Lets the engine finish its queued messages and package commands.
    virtual void ServiceFengOnly() {}
    // Takes a package out of the engine.
    virtual void UnloadPackage(FEPackage *package) { (void)package; }
    // Drops the drawing data cached for a package's objects.
    virtual void HackClearCache(FEPackage *package) { (void)package; }
    // Has every object of every loaded package fetch its text and image
    // again (after a language change or a bundle load or unload).
    virtual void MakeLoadedPackagesDirty();
    // The active package of that name (without regard to case), or null.
    FEPackage *FindPackage(const char *package) const;

    // The interface-package engine the game runs (null before start-up).
    FEngine *mpEngine = nullptr;
    double mTickRemainder = 0.0;

    static constexpr size_t kRecordCapacity = 64;
    // Packages pushed so far, lowest first.
    std::vector<std::string> mPushed;
    std::vector<std::string> mNoControl;
    struct QueuedMessage {
        unsigned int mHash;
        std::string mPackage;
    };
    std::vector<QueuedMessage> mMessages;
    std::vector<QueuedMessage> mGameMessages;
};
