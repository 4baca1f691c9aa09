#pragma once
// The platform's vectorised scenery culler: VU0 computes four instances'
// pixel sizes at a time from the sections' four-instance records while the
// main processor turns the previous group's sizes into draw infos.

#include "World/VectorizedCulling.hpp"

class eVectorizedCulling : public IVectorizedCulling {
public:
    // The platform keeps no pool of pixel sizes.
    void InitVisibleInfoPool() override {}
    void DeInitVisibleInfoPool() override {}
    eVectorizedVisibliltyInfo *AllocVisibleInfo(unsigned int count) override {
        (void)count;
        return nullptr;
    }
    bool IsViewFiltered(SceneryCullInfo *info) override;
    void CullView(SceneryCullInfo *info) override;
    // Built during CullView.
    void BuildView(SceneryCullInfo *info) override { (void)info; }
};

extern eVectorizedCulling vectorizedCuller;
