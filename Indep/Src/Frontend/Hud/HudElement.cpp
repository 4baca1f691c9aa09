/*
 * Keeps a flat list of interface objects, filled by the register calls, and flips the visibility
 * of the whole list in Toggle. The pointers are borrowed: clearing the list or destroying the
 * element deletes no object.
 */
#include "Frontend/Hud/HudElement.hpp"

#include "FEng/FEGroup.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"

HudElement::HudElement(const char *packageName) : pPackageName(packageName), mIsVisible(true) {
    // Flips the initial true to false while the list is still empty, so no object is touched.
    // Objects registered later keep their own visibility until the next Toggle.
    Toggle();
}

HudElement::~HudElement() = default;

FEObject *HudElement::RegisterObject(FEObject *object) {
    if (object)
        Objects.push_back(object);
    return object;
}

FEGroup *HudElement::RegisterGroup(FEGroup *group) {
    if (!group)
        return group;
    for (FEObject *child = group->GetFirstChild(); child; child = child->GetNext()) {
        if (child->Type == FE_Group)
            RegisterGroup(static_cast<FEGroup *>(child));
        else
            RegisterObject(child);
    }
    return group;
}

void HudElement::ReleaseObjects() {
    Objects.clear();
}

void HudElement::Toggle() {
    mIsVisible = !mIsVisible;
    for (FEObject *object : Objects)
        FE::Object::SetVisibility(object, mIsVisible);
}
