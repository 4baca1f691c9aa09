// The vehicle mechanic interfaces: their names in an owner's list and the
// answers they give for a behaviour that does not replace them.

#include "Interfaces/Simables/IDamagePhysics.hpp"
#include "Interfaces/Simables/IDamageable.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/IEngineDamage.hpp"
#include "Interfaces/Simables/IInductable.hpp"
#include "Interfaces/Simables/ISpikeable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Interfaces/Simables/IWheelDamage.hpp"
#include "Support/GameFakes.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

// A gearbox in third gear with a drive torque, about to shift up.
class Gearbox : public Fakes::Transmission {
public:
    // The constructor only hands the owner to the base and sets the inherited shift potential;
    // being a base member, it has to be assigned in the body and not in the initializer list.
    explicit Gearbox(UCOM::Object *owner) : Fakes::Transmission(owner) { mPotential = SHIFT_POTENTIAL_UP; }
    GearID GetGear() const override { return G_THIRD; }
    float GetDriveTorque() const override { return 400.0f; }
};

// Supplies fixed engine answers so that an IEngine can be created. Traction control and engine
// temperature are deliberately not overridden: the last test reads IEngine's own answers through
// this class, and an override added here would be tested in their place.
class Motor : public IEngine {
public:
    // Passing the owner to IEngine is all it takes to be listed: the body is empty, yet Find on
    // the owner returns the new engine.
    explicit Motor(UCOM::Object *owner) : IEngine(owner) {}
    Rpm GetRPM() const override { return 3000.0f; }
    Rpm GetEngineBogRPM() const override { return 0.0f; }
    Rpm GetRedline() const override { return 7000.0f; }
    Rpm GetMaxRPM() const override { return 7500.0f; }
    Rpm GetMinRPM() const override { return 900.0f; }
    Rpm GetPeakTorqueRPM() const override { return 4500.0f; }
    Rpm GetPerfectShiftMinRPM(GearID) const override { return 0.0f; }
    Rpm GetPerfectShiftMaxRPM(GearID) const override { return 0.0f; }
    float GetTorqueRatio() const override { return 0.0f; }
    void MatchSpeed(float) override {}
    float GetNOSCapacity() const override { return 0.0f; }
    bool IsNOSEngaged() const override { return false; }
    float GetNOSPressure() const override { return 0.0f; }
    Lbs GetNOSFlowRate() const override { return 0.0f; }
    float GetNOSBoost() const override { return 1.0f; }
    bool HasNOS() const override { return false; }
    void ChargeNOS() override {}
    int GetNOSNumStages() const override { return 0; }
    void SetAttributes(Attrib::Gen::pvehicle &) override {}
    Hp GetMaxHorsePower() const override { return 0.0f; }
    Hp GetMinHorsePower() const override { return 0.0f; }
    Hp GetHorsePower() const override { return 0.0f; }
    float GetThrottle() const override { return 0.0f; }
};

TEST(VehicleInterfaces, NamesInTheOwnersList) {
    // Building a std::string makes each check compare the characters of the name, not the address
    // of a literal.
    EXPECT_EQ(std::string(IEngine::_IIDName()), "IEngine");
    EXPECT_EQ(std::string(ITransmission::_IIDName()), "ITransmission");
    EXPECT_EQ(std::string(ITiptronic::_IIDName()), "ITiptronic");
    EXPECT_EQ(std::string(IRaceEngine::_IIDName()), "IRaceEngine");
    EXPECT_EQ(std::string(IEngineDamage::_IIDName()), "IEngineDamage");
    EXPECT_EQ(std::string(IInductable::_IIDName()), "IInductable");
    EXPECT_EQ(std::string(IDamageable::_IIDName()), "IDamageable");
    EXPECT_EQ(std::string(IDamageableVehicle::_IIDName()), "IDamageableVehicle");
    EXPECT_EQ(std::string(ISpikeable::_IIDName()), "ISpikeable");
    EXPECT_EQ(std::string(IWheelDamage::_IIDName()), "IWheelDamage");
    EXPECT_EQ(std::string(IDamagePhysics::_IIDName()), "IDamagePhysics");

    // The owner is declared before its behaviours, so it is destroyed after them and is still
    // alive when they leave its list.
    UCOM::Object car;
    Gearbox gearbox(&car);
    EXPECT_EQ(car.Find<ITransmission>(), &gearbox);
    EXPECT_EQ(car.Find<IEngine>(), nullptr) << "every interface may be absent";
    {
        // The inner block bounds the engine's life. Its destructor runs at the closing brace, so
        // the lookup after the block must go back to null while the owner lives on.
        Motor engine(&car);
        EXPECT_EQ(car.Find<IEngine>(), &engine);
    }
    EXPECT_EQ(car.Find<IEngine>(), nullptr) << "a replaced behaviour leaves the list";
}

TEST(VehicleInterfaces, AnswersOfBehavioursThatDoNotReplaceThem) {
    UCOM::Object car;
    Gearbox gearbox(&car);
    Motor engine(&car);
    // Calls go through the interface types, so the checks cover what a caller holding only an
    // ITransmission or IEngine gets.
    const ITransmission &t = gearbox;
    IEngine &e = engine;
    EXPECT_EQ(t.GetTorqueSplit(), 0.0f);
    EXPECT_EQ(t.GetEngineBrakingTorque(), 0.0f);
    EXPECT_FALSE(e.IsTractionControlOn());
    EXPECT_EQ(e.GetTractionControlLevel(), 0);
    // The level reads 0 before and after this call. Setting a nonzero 3 shows that the default
    // setter drops the value; setting 0 would prove nothing.
    e.SetTractionControlLevel(3);
    EXPECT_EQ(e.GetTractionControlLevel(), 0);
    EXPECT_EQ(e.GetEngineTemperature(), 0.0f);
}

} // namespace
