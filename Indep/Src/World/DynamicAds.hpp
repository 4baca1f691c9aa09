#pragma once
// The in-game advertising hook; this system's only service does nothing.

class DynamicAds {
public:
    enum Platform { ADS_XENON = 0, ADS_PC = 1 };

    virtual void Startup(Platform platform, const char *title) = 0;
    virtual void Shutdown() = 0;
    virtual bool IsRunning() = 0;
    virtual void Tick() = 0;
    virtual void EnterZone(const char *zone) = 0;
    virtual ~DynamicAds() = default;

    // Makes the do-nothing service the instance (start-up).
    static void Create();
    static DynamicAds *mInstance;
};

class NullObjectAds : public DynamicAds {
public:
    void Startup(Platform, const char *) override {}
    void Shutdown() override {}
    bool IsRunning() override { return false; }
    void Tick() override {}
    void EnterZone(const char *) override {}
};
