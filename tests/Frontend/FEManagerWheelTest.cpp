// A player whose port holds a steering wheel drives with the analog
// controls; "every port" counts as the first port and no port as the second.

#include "tests/Input/DeviceFixture.hpp"

#include "Database/FEUserProfile.hpp"
#include "Frontend/FEManager.hpp"
#include "Support/DALSupport.hpp"

#include <gtest/gtest.h>

namespace {

class FEManagerWheel : public DeviceFixture {};

TEST_F(FEManagerWheel, APlayerOnAWheelsPortIsSwitchedToAnalogDriving) {
    Attach(SDL_JOYSTICK_TYPE_WHEEL, 3, 32, 1);
    AttachPad();
    StartInput();
    ASSERT_TRUE(IsJoystickTypeWheel(JOYSTICK_PORT1));
    ASSERT_FALSE(IsJoystickTypeWheel(JOYSTICK_PORT2));
    OptionsSettings &options = DALTest::EnsureOptions().mOptionsSettings;
    const OptionsSettings saved = options;
    struct Case {
        int ports[4];
        bool analog[4];
    };
    for (const Case &c :
         {Case{{4, -1, 0, 1}, {true, false, true, false}}, Case{{1, 0, -1, 4}, {false, true, false, true}}}) {
        FEManager root;
        for (int p = 0; p < 4; ++p) {
            options.ThePlayerSettings[p].DriveWithAnalog = false;
            root.SetPlayersJoystickPort(p, c.ports[p]);
        }
        root.SetWheelControllerConfigValidity();
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(static_cast<bool>(options.ThePlayerSettings[p].DriveWithAnalog), c.analog[p])
                << "player " << p << " on port " << c.ports[p];
    }
    options = saved;
}

} // namespace
