/*
 * Keeps six object pointers together, stored as they are passed in, without a lookup. It has no
 * destructor of its own, so destroying the slider leaves the objects alone.
 */
#pragma once
// The six score objects of the post-race rewards screen's hub bar.

class FEObject;

class FEHubScoreSlider {
public:
    FEHubScoreSlider(FEObject *winBar, FEObject *dominateBar, FEObject *scoreBacking, FEObject *curScoreData,
                     FEObject *winData, FEObject *dominateData)
        : mpWinBar(winBar), mpDominateBar(dominateBar), mpScoreBacking(scoreBacking),
          mpCurScoreData(curScoreData), mpWinData(winData), mpDominateData(dominateData) {}

    FEObject *mpWinBar;
    FEObject *mpDominateBar;
    FEObject *mpScoreBacking;
    FEObject *mpCurScoreData;
    FEObject *mpWinData;
    FEObject *mpDominateData;
};
