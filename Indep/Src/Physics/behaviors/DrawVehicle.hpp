#pragma once
// The drawing behaviours of traffic, cinematic, pursuit and race cars. Each
// makes its car a model and a renderable, opens the car's render
// connection, and fills the render packet every drawn frame from the car's
// interfaces. They also own the pieces that break off the car and the named
// looping effects played on it.

#include <cstddef>
#include <map>
#include <vector>

#include "Generated/AttribSys/smackable.hpp"
#include "Interfaces/SimModels/IModel.hpp"
#include "Interfaces/SimModels/ISceneryModel.hpp"
#include "Interfaces/Simables/IRenderable.hpp"
#include "Nokra/bList.hpp"
#include "Physics/Behavior.hpp"
#include "Sim/common/SimAttachable.hpp"
#include "Sim/common/SimEffect.hpp"
#include "Sim/common/SimModel.hpp"
#include "World/RenderConn.hpp"

class IChassis;
class IDamageable;
class IDamageableVehicle;
class IEngine;
class IEngineDamage;
class INISCarControl;
class IRBVehicle;
class ISpikeable;
class ITransmission;
class IWheelDamage;
class SmackableTrigger;

// Pieces of all cars alive at once.
extern int Vehicle_Part_Count;

class DrawVehicle : public VehicleBehavior, public IRenderable, public IModel, public IAttachable {
public:
    // At most this many pieces of all cars at once.
    static constexpr int kMaxParts = 49;

    // A named looping effect on the car: the models' own kind.
    using Effect = Sim::Model::Effect;

    // A piece that has come off the car: a child model with its own
    // fragment render connection and a trigger for others to hit.
    class Part : public Sim::Model, public ITriggerableModel {
    public:
        Part(IModel *parent, WUID vehicleID, const CollisionGeometry::Bounds *geometry,
             const Attrib::Collection *attributes, UCrc32 name);
        ~Part() override;

        void OnProcessFrame(float dT) override;
        void GetTransform(UMath::Matrix4 &matrix) const override;
        const Attrib::Collection *GetAttributes() const override { return mAttributes.GetConstCollection(); }
        void HideModel() override;
        void ShowModel() override;
        void PlaceTrigger(const UMath::Matrix4 &matrix, bool enable) override;

        SmackableTrigger *GetTrigger() const { return mTrigger; }
        bool IsOffScreenTimerRunning() const { return mOffScreenTask; }
        float GetOffScreenTime() const { return mOffScreenTime; }

    protected:
        void OnBeginSimulation() override;
        bool OnDraw(Sim::Packet *packet) override;
        void OnEndDraw() override;

    private:
        void OpenFragment();
        void RemoveTrigger();
        float KillOffScreen() const;

        SmackableTrigger *mTrigger;
        Attrib::Gen::smackable mAttributes;
        bool mOffScreenTask;
        float mOffScreenTime;
        WUID mVehicleID;
    };

    DrawVehicle(const BehaviorParams &bp, unsigned int numInterfaces);
    ~DrawVehicle() override;

    // The key of the MODEL of the car's attributes.
    virtual UCrc32 GetName() const;
    // The model made it into the model table.
    bool IsListed() const;

    // IModel
    void OnProcessFrame(float) override {}
    UCrc32 GetPartName() const override { return UCrc32::kNull; }
    WUID GetWorldID() const override;
    void SetCausality(HCAUSE cause, float time) override {
        mCausality = cause;
        mCausalityTime = time;
    }
    HCAUSE GetCausality() const override { return mCausality; }
    float GetCausalityTime() const override { return mCausalityTime; }
    EventSequencer::IEngine *GetEventSequencer() const override;
    ISimable *GetSimable() const override { return GetIOwner(); }
    bool IsHidden() const override;
    void HideModel() override;
    void ShowModel() override;
    void GetLinearVelocity(UMath::Vector3 &v) const override;
    void GetAngularVelocity(UMath::Vector3 &v) const override;
    void GetTransform(UMath::Matrix4 &matrix) const override;
    const CollisionGeometry::Bounds *GetCollisionGeometry() const override { return mGeometry; }
    const Attrib::Collection *GetAttributes() const override;
    void EnumerateChildren(IModel::Enumerator *enumerator) const override;
    IModel *GetChildModel(UCrc32 name) const override;
    IModel *GetRootModel() const override { return const_cast<DrawVehicle *>(this); }
    bool IsRootModel() const override { return true; }
    IModel *GetParentModel() const override { return nullptr; }
    IModel *SpawnModel(UCrc32 name, UCrc32 collisionName, UCrc32 attributes) override;
    void ReleaseModel() override;
    void ReleaseChildModels() override;
    void PlayEffect(UCrc32 id, const Attrib::Collection *effect, const UMath::Vector3 &position,
                    const UMath::Vector3 &magnitude, bool tracking) override;
    void StopEffect(UCrc32 id) override;
    void StopEffects() override;

    // IAttachable
    bool Attach(UCOM::IUnknown *other) override { return mAttachments && mAttachments->Attach(other); }
    bool Detach(UCOM::IUnknown *other) override { return mAttachments && mAttachments->Detach(other); }
    bool IsAttached(const UCOM::IUnknown *other) const override {
        return mAttachments && mAttachments->IsAttached(other);
    }
    void OnAttached(IAttachable *) override {}
    void OnDetached(IAttachable *) override {}
    const Sim::Attachments *GetAttachments() const override { return mAttachments; }

    // IRenderable
    HMODEL GetModelHandle() const override { return GetInstanceHandle(); }
    IModel *GetModel() override { return this; }
    const IModel *GetModel() const override { return this; }

    std::size_t NumEffects() const { return static_cast<std::size_t>(mEffects.CountElements()); }

protected:
    Effect *FindEffect(UCrc32 id);
    // The pieces of this car still listed, in the order they came off.
    std::vector<IModel *> Children() const;
    // Refuses the behaviour (null) when its model could not be listed.
    template <class T> static Behavior *Listed(T *behavior);

    const CollisionGeometry::Bounds *mGeometry;
    Sim::Attachments *mAttachments;
    bTList<Sim::Effect> mEffects;
    HCAUSE mCausality;
    float mCausalityTime;
};

class DrawCar : public DrawVehicle {
public:
    DrawCar(const BehaviorParams &bp, CarRenderUsage usage);
    ~DrawCar() override;

    // Behavior
    void Reset() override {}
    void OnBehaviorChange(const UCrc32 &mechanic) override;

    // The car's render service: nothing is sent while the car is hidden.
    bool OnService(HSIMSERVICE service, Sim::Packet *packet) override;
    virtual void OnService(RenderConn::Pkt_Car_Service &packet);

    // IModel
    bool IsHidden() const override;
    void HideModel() override;
    void ShowModel() override;
    bool InView() const override { return mInView; }
    float DistanceToView() const override { return mDistanceToView; }
    void ReleaseModel() override;
    void ReleaseChildModels() override;
    void HidePart(const UCrc32 &part) override;
    void ShowPart(const UCrc32 &part) override;
    bool IsPartVisible(const UCrc32 &part) const override {
        return mParts.find(part.GetValue()) == mParts.end();
    }

    // IRenderable
    bool IsRenderable() const override;

    HSIMSERVICE GetRenderService() const { return mRenderService; }
    CarRenderUsage GetUsage() const { return mUsage; }

protected:
    // The angle a front wheel is drawn at, in radians.
    float DrawnSteering(unsigned int wheel) const;

    HSIMSERVICE mRenderService;
    IChassis *mChassis;
    IDamageable *mDamage;
    IDamageableVehicle *mVehicleDamage;
    IRBVehicle *mRBVehicle;
    INISCarControl *mNIS;
    ISpikeable *mSpikeDamage;
    IWheelDamage *mWheelDamage;
    std::map<uint32_t, int> mParts;
    bool mInView;
    float mDistanceToView;
    bool mHidden;

private:
    void OpenRenderService();
    void FillLights(RenderConn::Pkt_Car_Service &packet) const;
    void FillWheels(RenderConn::Pkt_Car_Service &packet) const;

    CarRenderUsage mUsage;
};

class DrawTraffic : public DrawCar {
public:
    explicit DrawTraffic(const BehaviorParams &bp) : DrawCar(bp, CarRenderUsage_AITraffic) {}
    // The factory function of "DrawTraffic".
    static Behavior *Construct(const BehaviorParams &bp);
};

class DrawPerformanceCar : public DrawCar {
public:
    DrawPerformanceCar(const BehaviorParams &bp, CarRenderUsage usage);

    using DrawCar::OnService;
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    void OnService(RenderConn::Pkt_Car_Service &packet) override;

protected:
    ITransmission *mTransmission;
    IEngine *mEngine;
};

class DrawNISCar : public DrawPerformanceCar {
public:
    explicit DrawNISCar(const BehaviorParams &bp) : DrawPerformanceCar(bp, carRenderUsage_NISCar) {}
    // The factory function of "DrawNISCar".
    static Behavior *Construct(const BehaviorParams &bp);
};

class DrawCopCar : public DrawPerformanceCar {
public:
    explicit DrawCopCar(const BehaviorParams &bp) : DrawPerformanceCar(bp, CarRenderUsage_AICop) {}
    // The factory function of "DrawCopCar".
    static Behavior *Construct(const BehaviorParams &bp);
};

class DrawRaceCar : public DrawPerformanceCar {
public:
    DrawRaceCar(const BehaviorParams &bp, CarRenderUsage usage);
    // The factory function of "DrawRaceCar": none without a vehicle.
    static Behavior *Construct(const BehaviorParams &bp);

    using DrawPerformanceCar::OnService;
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    void OnService(RenderConn::Pkt_Car_Service &packet) override;

private:
    void FillOverheadString(RenderConn::Pkt_Car_Service &packet) const;

    IEngineDamage *mEngineDamage;
};
