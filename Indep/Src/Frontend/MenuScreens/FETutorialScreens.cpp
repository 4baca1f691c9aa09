/*
 * Fills the text labels of the three tutorial screens from localised strings. The intro and try
 * screens take ready hashes, while the closing screen builds its label names from the tutorial and
 * page numbers and redraws the body on each page change.
 */
#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/FETutorialIntro.hpp"
#include "Frontend/MenuScreens/FETutorialPost.hpp"
#include "Frontend/MenuScreens/FETutorialTry.hpp"

namespace {

void Show(const char *package, const char *object, unsigned label) {
    // The text goes in as an argument, so braces inside it are not read as placeholders.
    FE::String::Printf(package, FEHashUpper(object), "{0:s}", Localize::GetLocalizedString(label));
}

} // namespace

void FETutorialIntro::SetupText(unsigned titleHash, unsigned textHash, unsigned bodyHash) {
    Show(GetPackageName(), "HEADER", titleHash);
    Show(GetPackageName(), "PRE", textHash);
    Show(GetPackageName(), "PRE_BODY", bodyHash);
}

void FETutorialTry::SetupText(unsigned first, unsigned second) {
    Show(GetPackageName(), "POST2", first);
    Show(GetPackageName(), "POST", second);
}

void FETutorialPost::SetupText(eTutorials tutorial) {
    mTutorial = tutorial;
    mPage = 0;
    Show(GetPackageName(), "HEADER", FE::String::HashString("TUTORIAL_END_%d", static_cast<int>(tutorial)));
    ShowPage();
}

void FETutorialPost::ShowPage() {
    // Pages count from 0 but labels from 1: tutorial 2 on page 0 shows "TUTORIAL_END_2_PAGE_1".
    Show(GetPackageName(), "BODY",
         FE::String::HashString("TUTORIAL_END_%d_PAGE_%d", static_cast<int>(mTutorial), mPage + 1));
}

void FETutorialPost::ScrollLeft() {
    if (mPage == 0) {
        FESound::PlayId(22);
        return;
    }
    --mPage;
    ShowPage();
    FESound::PlayId(7);
}

void FETutorialPost::ScrollRight() {
    // With three pages mPage stays within 0 to 2; at 2 only the sound plays.
    if (mPage + 1 >= kNumPages) {
        FESound::PlayId(23);
        return;
    }
    ++mPage;
    ShowPage();
    FESound::PlayId(8);
}
