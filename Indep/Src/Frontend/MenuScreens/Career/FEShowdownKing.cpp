/*
 * Copies a king's hub data onto the package in one call: picture and texts first, then a pair of
 * show and fade scripts chosen by the king's type, then the race names.
 */
#include "Frontend/MenuScreens/Career/FEShowdownKing.hpp"

#include "Database/DAL/DALHubCommands.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"

using namespace DALHubCommands;

void FEShowdownKing::Init(const GetKingHubData &king) {
    FE::Image::SetTextureHash(PackageFilename, kBackground, king.mBackgroundTexture);
    FE::String::SetLanguageHash(PackageFilename, kHelp, king.mHelpTextHash);
    FE::String::SetLanguageHash(PackageFilename, kTitle, king.mTitleTextHash);
    auto show = [this](unsigned int object, const char *script) {
        FE::Object::SetScript(PackageFilename, object, FEHashUpper(script), true);
    };
    switch (king.mKingType) {
    case kKing_Showdown:
        show(0xD76AD261u, "SHOW");
        show(0xD76AD262u, "FADE");
        break;
    case kKing_Showdown_Stage2:
        show(0xD76AD261u, "FADE");
        show(0xD76AD262u, "SHOW");
        break;
    case kKing_Drift:
    case kKing_Drag:
    case kKing_Speed:
    case kKing_Grip:
        show(0x009DD331u, "SHOW");
        show(0xD76AD262u, "FADE");
        break;
    // An unlisted type keeps the picture, title and help text set above but gets no scripts and no
    // race names.
    default:
        return;
    }
    // The array bound is tested as well as the race count, so a count above kKingHub_MaxRaces
    // cannot read past the slots.
    for (int i = 0; i < king.mNumRaces && i < kKingHub_MaxRaces; ++i)
        FE::String::SetLanguageHash(PackageFilename, king.mHubRaceData[i].fengStringHash,
                                    static_cast<unsigned int>(king.mHubRaceData[i].trackNameHash));
}
