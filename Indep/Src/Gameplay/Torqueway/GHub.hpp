#pragma once
// Race days (hubs) of the career.

class GHub {
public:
    // The hub the career is in, or null.
    static inline GHub *sCurrentHub = nullptr;
    virtual ~GHub() {}
    virtual void OnEnterHubSelect() {}
};
