#pragma once
// The drawing of a simulated object (answered by its draw behaviour).

#include "Sim/common/SimHandles.hpp"
#include "UCOM/UCOM.hpp"

class IModel;

class IRenderable : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IRenderable)

    explicit IRenderable(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IRenderable() override {}

    // The models are loaded.
    virtual bool IsRenderable() const = 0;
    virtual bool InView() const = 0;
    // The handle of the model drawn, or null.
    virtual HMODEL GetModelHandle() const = 0;
    virtual IModel *GetModel() = 0;
    virtual const IModel *GetModel() const = 0;
    // Metres from the nearest view; 0 when not known.
    virtual float DistanceToView() const = 0;
};
