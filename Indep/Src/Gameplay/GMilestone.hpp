#pragma once
// Milestones of the career.

class GMilestone {
public:
    explicit GMilestone(int tag) : mLocalizationTag(tag) {}
    int GetLocalizationTag() const { return mLocalizationTag; }

private:
    int mLocalizationTag;
};
