/*
 * Resolves a collision, then reports it to the cause behind it. The response needs only the first
 * object to exist; the report needs two.
 */
#include "generated/Events/ECollision.hpp"

#include "Interfaces/Simables/ICause.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Sim/common/SimCollision.hpp"

void ECollision::OnProcess() {
    ISimable *a = FindSimable(fInfo.objA);
    if (!a)
        return;
    bool objects = fInfo.type == Sim::Collision::OBJECT;
    ISimable *b = objects ? FindSimable(fInfo.objB) : nullptr;
    Sim::Collision::Respond(fInfo);
    if (!objects || !b)
        return;
    HCAUSE causeA = a->GetCausality(), causeB = b->GetCausality();
    bool byA = causeA != HCAUSE{};
    // Only a collision with exactly one cause is answered for.
    if (byA == (causeB != HCAUSE{}))
        return;
    // The subject carries the cause: if only b has one, b is the subject and a the victim.
    ISimable *subject = byA ? a : b;
    ISimable *victim = byA ? b : a;
    if (ICause *cause = FindCause(byA ? causeA : causeB))
        cause->OnCausedCollision(fInfo, subject, victim);
}
