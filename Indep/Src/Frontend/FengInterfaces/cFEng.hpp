#pragma once
// Package control of the interface-package engine.

class FEPackage;
class FEngine;
class FEObject;
struct FEMsgTarget;

class cFEng {
public:
    static cFEng *mInstance;

    cFEng();
    virtual ~cFEng();

    virtual void QueuePackagePush(const char *package, int argument);
    // The package in control goes and the named one comes.
    virtual void QueuePackageSwitch(const char *package, int argument);
    // A message from a package to the game (the screens).
    virtual void QueueGameMessage(unsigned int messageHash, const char *package, unsigned int mask);
    // The error-screen packages up (disc or controller errors).
    virtual int GetNumErrorScreenPackages() const;
    // The package that has the controllers, or null.
    FEPackage *FindPackageWithControl() const;
    // 0 pops every package below priority 100.
    virtual void QueuePackagePop(int count);
    // On the engine's active list (names without case); while a screen is
    // being built, known to the package manager.
    virtual bool IsPackagePushed(const char *package) const;
    // The package with control has exactly this name.
    virtual bool IsPackageInControl(const char *package) const;
    // A package shown without controller focus at a priority (105 for loading screens).
    virtual void PushNoControlPackage(const char *package, int priority, int argument);
    virtual void PopNoControlPackage(const char *package);
    // A message to a package (null target: the package itself); a null
    // package name sends it to every active package.
    virtual void QueuePackageMessage(unsigned int messageHash, const char *package, void *target);
    // With a package name, to that package (nothing when no package has the
    // name); without, to every active package from the bottom up, each as
    // its own sender, with mask 0.
    void QueueMessage(unsigned int messageHash, const char *package, const FEMsgTarget &target,
                      unsigned int mask);

    // Error screens (controller or disc): the first one pauses the game's
    // systems, the pop that leaves none resumes them.
    void PushErrorPackage(const char *package, int joyport, int argument);
    virtual void PopErrorPackage();
    bool IsErrorState() const;
    void PauseAllSystems(const char *package);
    void ResumeAllSystems(bool flush);
    bool bWasPaused = false;

    // Pad input follows the packages with control: on while any is up.
    void PrepareToEnterAnyPackage(const char *package);
    void PrepareToEnterInGamePackage(const char *package);
    void PrepareToExitAnyPackage();
    void PrepareToExitInGamePackage() {}

    // A push or a switch: pad input on, the screen's argument, the
    // controlling player's mask.
    void QueuePackageEntry(const char *package, int argument, bool switching);

    // The lowest active package below the overlays' priority, or null.
    FEPackage *FindPackageAtBase() const;

    // Ports and control masks: bit n is port n; 4 and "no port" are every port (255).
    static int MapControlMaskToJoyport(unsigned int mask);
    static unsigned int MapJoyportToControlMask(int port);
    static unsigned int MapCurrControllingPlayerJoyportToControlMask();
    // Updates the interface engine once with the pass's wall-clock time.
    virtual void Service();
    // Engine ticks (1/1200 s) for a pass; the fraction left carries to the
    // next pass, so short passes neither run slow nor stop the engine.
    int TicksForSeconds(float seconds);
    // Draws the engine's packages.
    void Render();
    void DrawForeground() { Render(); }
    // Lets the engine finish its queued messages and package commands.
    virtual void ServiceFengOnly();
    // Takes a package out of the engine.
    virtual void UnloadPackage(FEPackage *package);
    // Drops the drawing data cached for a package's objects.
    virtual void HackClearCache(FEPackage *package);
    // Has every object of every loaded package fetch its text and image
    // again (after a language change or a bundle unload).
    virtual void MakeLoadedPackagesDirty();
    // The package of that name (without regard to case): the package
    // manager's, else the engine's active one, else its idle one; or null.
    FEPackage *FindPackage(const char *package) const;

    // The interface-package engine the game runs (null before start-up).
    FEngine *mpEngine = nullptr;
    double mTickRemainder = 0.0;
};
