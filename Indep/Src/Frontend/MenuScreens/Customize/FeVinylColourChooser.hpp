#pragma once
// The vinyl colour chooser: the colour chooser over the body paint hues
// whose kind toggle steps through the colour areas of the edited layer;
// each move colours the area and previews the layer.

#include "Frontend/MenuScreens/Customize/FeColourChooser.hpp"

class VinylSelectablePart;

class FeVinylColourChooser : public FeColourChooser {
public:
    static inline FeVinylColourChooser *sInstance = nullptr;

    explicit FeVinylColourChooser(ScreenConstructorData *data);
    ~FeVinylColourChooser() override;

    void SetupForLayer(VinylSelectablePart *part, bool decal);
    void OnCategoryChanged() override;
    void UpdatePreviewColour() override;

    int mCurrentArea = 0;
    int mNumAreas = 0;
    int mOldArea = 0;
    VinylSelectablePart *mCurrentPart = nullptr;

private:
    // The selected area's colour, or the vinyl's default for it.
    void SetupArea();
};
