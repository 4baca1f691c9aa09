// The notification banner's cycling icons: one kind goes by its bit, the
// empty kind clears them all, and dismissing with no banner up does nothing.

#include "FEng/FEPackage.hpp"
#include "Frontend/MenuScreens/Ingame/FeChyron.hpp"

#include <gtest/gtest.h>

namespace {

TEST(FeChyronIconTest, AKindRemovesItsOwnBitAndNoneRemovesEvery) {
    FEPackage pkg;
    ScreenConstructorData data;
    data.pPackage = &pkg;
    FeChyron chyron(&data);
    struct Case {
        int before;
        eChyronType removed;
        int after;
    };
    for (const Case c : {Case{CHYRON_GAME | CHYRON_REWARD, CHYRON_REWARD, CHYRON_GAME},
                         Case{CHYRON_GAME, CHYRON_CHAT, CHYRON_GAME},
                         Case{CHYRON_MESSAGE | CHYRON_CONNECTING, CHYRON_NONE, 0}}) {
        chyron.mIcons = c.before;
        chyron.RemoveCyclingIcon(c.removed);
        EXPECT_EQ(chyron.mIcons, c.after) << c.before << " " << c.removed;
    }
    chyron.mIcons = CHYRON_REWARD;
    FeChyron::DismissIcon(CHYRON_NONE); // no banner screen is up
    EXPECT_EQ(chyron.mIcons, CHYRON_REWARD);
}

} // namespace
