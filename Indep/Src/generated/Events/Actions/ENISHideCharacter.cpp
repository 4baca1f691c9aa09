/*
 * Shows or hides a character in the running cinematic: the model name finds the scene entity,
 * whose world model gets the enabled flag. An empty name or failed lookup changes nothing.
 */
#include "generated/Events/ENISHideCharacter.hpp"

#include "Animation/AnimEntity.hpp"
#include "Animation/AnimScene.hpp"
#include "Animation/NIS.hpp"
#include "World/WorldModel.hpp"

void ENISHideCharacter::OnConstruct() {
    if (!fAnimModelName || !fAnimModelName[0] || !INIS::mInstance)
        return;
    CAnimScene *scene = INIS::mInstance->GetAnimScene();
    IAnimEntity *entity = scene ? scene->GetAnimEntityWithModelName(fAnimModelName) : nullptr;
    if (WorldModel *model = entity ? entity->GetWorldModel() : nullptr)
        model->SetEnabledFlag(fAnimShow != 0);
}
