/*
 * Decides which engine sounds the computer and cop cars use, and which of those cars are heard.
 * ResolveCarBanks works on cars not yet connected: it settles on a few engines, records Start to
 * Finish pairs in FinalMapping and switches each car to its Finish engine. Once cars are
 * connected, UpdateParams attaches the nearest to free states and detaches the others. DestroyCar
 * gives an engine up, and ResetCarBanks forgets all choices. The choices are static, so the
 * managers derived from this class share them.
 */
#include "QivXSound/States/Managers/CSTATEMGR_CarState.hpp"

#include "Animation/NIS.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/AttribSys/engineaudio.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndCamera.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/SndUtilities.hpp"
#include "QivXSound/SoundConn.hpp"
#include "QivXSound/States/QivXCar.hpp"

#include <cmath>

bool CSTATEMGR_CarState::CopsCanBeInGame = false;
UTL::FixedVector<EngineMappingPair, CSTATEMGR_CarState::kMaxMappings> CSTATEMGR_CarState::FinalMapping;
UTL::FixedVector<uint32_t, CSTATEMGR_CarState::kMaxEngines> CSTATEMGR_CarState::FinalEngines;
UTL::FixedVector<uint32_t, CSTATEMGR_CarState::kMaxEngines> CSTATEMGR_CarState::FinalCopV8Engines;
UTL::FixedVector<EngToCarStruct, CSTATEMGR_CarState::kMaxMappings> CSTATEMGR_CarState::EngineToCarMapping;
const uint32_t CSTATEMGR_CarState::V8CopEngines[4] = {0xF6A7F776u, 0x6F1563C2u, 0xEFF995DDu, 0x7A947AB6u};

namespace {

using Engines = UTL::FixedVector<uint32_t, CSTATEMGR_CarState::kMaxEngines>;

float DistSq(const bVector3 &a, const bVector3 &b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

bool IsOtherCar(const QivX_CarState *car) {
    return car && (car->mContext == Sound::CONTEXT_AIRACER || car->mContext == Sound::CONTEXT_COP);
}

const Attrib::Gen::engineaudio Engine(uint32_t key) {
    return Attrib::Gen::engineaudio(
        Attrib::FindCollectionWithDefault(Attrib::Gen::engineaudio::ClassKey(), key), 0);
}

eENGINE_GROUP GroupOf(uint32_t key) {
    return static_cast<eENGINE_GROUP>(Engine(key).EngType());
}

bool Contains(const Engines &list, uint32_t key) {
    for (uint32_t k : list)
        if (k == key)
            return true;
    return false;
}

void RemoveAt(Engines &list, unsigned int i) {
    list.erase(list.begin() + i);
}

bool RemoveFirst(Engines &list, uint32_t key) {
    for (unsigned int i = 0; i < list.size(); ++i)
        if (list[i] == key) {
            RemoveAt(list, i);
            return true;
        }
    return false;
}

// Insertion sort: equal entries keep their order.
template <class T, class Less> void InsertionSort(T *first, unsigned int n, Less less) {
    for (unsigned int i = 1; i < n; ++i) {
        T value = first[i];
        unsigned int j = i;
        for (; j > 0 && less(value, first[j - 1]); --j)
            first[j] = first[j - 1];
        first[j] = value;
    }
}

// Without a race, or without its parameters, cops count as allowed.
bool CopsAllowed() {
    if (!GRaceStatus::Exists())
        return true;
    const GRaceParameters *parms = GRaceStatus::Get().GetRaceParameters();
    return !parms || parms->GetCopsEnabled() || parms->GetScriptedCopsInRace();
}

// The chosen engine of the group, else one drawn from the chosen.
uint32_t FoldTarget(uint32_t engine) {
    const int group = GroupOf(engine);
    for (uint32_t k : CSTATEMGR_CarState::FinalEngines)
        if (GroupOf(k) == group)
            return k;
    return CSTATEMGR_CarState::FinalEngines[static_cast<unsigned int>(
        QivXSound::Random(static_cast<int>(CSTATEMGR_CarState::FinalEngines.size())))];
}

// Loads an engine as asked; with the chosen engines full it is played with
// the nearest chosen one instead.
void Keep(uint32_t engine) {
    if (CSTATEMGR_CarState::FinalEngines.full()) {
        const uint32_t target = FoldTarget(engine);
        bPrintf("AUD: engine 0x%08X refused: %d engines are chosen; played with 0x%08X\n", engine,
                CSTATEMGR_CarState::kMaxEngines, target);
        CSTATEMGR_CarState::AddMapping(engine, target);
        return;
    }
    CSTATEMGR_CarState::FinalEngines.push_back(engine);
    // The engine is also mapped to itself, because ResolveCarBanks notes a car in
    // EngineToCarMapping only through a mapping; without it DestroyCar would not count that car as
    // a user.
    CSTATEMGR_CarState::AddMapping(engine, engine);
}

// Waiting and chosen engines together may number three at most: two waiting and one chosen pass,
// three and one do not.
bool WithinBudget(const Engines &list) {
    return list.size() + CSTATEMGR_CarState::FinalEngines.size() < 4;
}

// Pairs engines of one group, the lower onto the higher; true when the
// budget then holds.
bool Pair(Engines &list) {
    // Each round moves one engine to the chosen ones and drops its partner. With A, B, C, D
    // waiting, none chosen, and B and D of one group, D is mapped to B, B is kept, and A and C
    // still wait: 2 + 1 fits, so the result is true.
    for (;;) {
        bool paired = false;
        for (int i = static_cast<int>(list.size()) - 1; i >= 1 && !paired; --i)
            for (int j = i - 1; j >= 0; --j) {
                if (GroupOf(list[static_cast<unsigned int>(i)]) !=
                    GroupOf(list[static_cast<unsigned int>(j)]))
                    continue;
                const uint32_t lower = list[static_cast<unsigned int>(i)];
                const uint32_t higher = list[static_cast<unsigned int>(j)];
                CSTATEMGR_CarState::AddMapping(lower, higher);
                // i is above j, so erasing i first leaves j's index valid.
                RemoveAt(list, static_cast<unsigned int>(i));
                RemoveAt(list, static_cast<unsigned int>(j));
                Keep(higher);
                paired = true;
                break;
            }
        if (!paired)
            return false;
        if (WithinBudget(list))
            return true;
    }
}

} // namespace

// Greater-than puts the farthest car first: squared distances 100, 2500, 900 sort to 2500, 900,
// 100, and UpdateParams finds the nearest at the end.
bool CSTATEMGR_CarState::CarStateObjPair::sort_by_dist(const CarStateObjPair &a, const CarStateObjPair &b) {
    const bVector3 &cam = SndCamera::m_CurCamPos[0];
    return DistSq(*a.carState->GetPosition(), cam) > DistSq(*b.carState->GetPosition(), cam);
}

bool sort_engine_priority(unsigned int a, unsigned int b) {
    return Engine(a).Priority() > Engine(b).Priority();
}

CSTATEMGR_CarState::CSTATEMGR_CarState() {
    CopsCanBeInGame = true;
}

void CSTATEMGR_CarState::UpdateParams(float dt) {
    CarStateObjPair pairs[CarSoundConn::kMaxConnections];
    unsigned int n = 0;
    const INIS *nis = INIS::mInstance;
    const bool nisAudio = nis && nis->IsPlaying() && nis->UseNISAudio();
    for (CarSoundConn *c : CarSoundConn::GetList()) {
        // Cops and computer cars are both gathered whatever this manager's own context, so the
        // limit of three covers the two kinds together, while obj is looked up in this manager's
        // pool alone.
        QivX_CarState *car = c->GetState();
        if (!c->IsConnected() || !IsOtherCar(car) || (!car->mSimUpdating && !nisAudio) ||
            n >= CarSoundConn::kMaxConnections)
            continue;
        CSTATE_Base *obj = nullptr;
        for (CSTATE_Base *s = m_pHeadStateObj; s && !obj; s = s->m_pNextState)
            if (s->bIsAttached && s->m_pCar == car)
                obj = s;
        pairs[n++] = {car, obj};
    }
    InsertionSort(pairs, n, &CarStateObjPair::sort_by_dist);
    for (unsigned int i = 0; i < n; ++i) {
        QivX_CarState *car = pairs[i].carState;
        CSTATE_Base *obj = pairs[i].carObj;
        int player = 0;
        GetClosestPlayerCar(*car->GetPosition(), true, player);
        const float d = DistSq(*car->GetPosition(), SndCamera::m_CurCamPos[player & 1]);
        const bool inRange = d < m_fConnectDistanceSqrd;
        // Only the last three may play: with n = 5, entries 0 and 1 are out. The casts matter, as
        // with n = 2 an unsigned n - 3 would wrap and reject both cars. Farther cars come first,
        // so their states are free again before nearer cars ask for one.
        if (static_cast<int>(i) < static_cast<int>(n) - 3 || !inRange) {
            if (obj) {
                SndLog("car %u detaches at %.1f m", car->mWorldID, static_cast<double>(std::sqrt(d)));
                obj->Detach();
            }
        } else if (!obj && car->mContext == m_CarContext) {
            if (CSTATE_Base *s = GetFreeState(car)) {
                SndLog("car %u attaches at %.1f m", car->mWorldID, static_cast<double>(std::sqrt(d)));
                s->Attach(car);
            }
        }
    }
    // Runs last so that states attached above get their first update in the same call.
    CSTATEMGR_Base::UpdateParams(dt);
}

void CSTATEMGR_CarState::ResetCarBanks() {
    FinalMapping.clear();
    FinalEngines.clear();
    FinalCopV8Engines.clear();
    EngineToCarMapping.clear();
}

// An identical pair is dropped, but one Start may gain several Finish keys; ResolveCarBanks uses
// the earliest added.
void CSTATEMGR_CarState::AddMapping(unsigned int start, unsigned int finish) {
    for (const EngineMappingPair &m : FinalMapping)
        if (m.Start == start && m.Finish == finish)
            return;
    if (FinalMapping.full()) {
        bPrintf("AUD: engine mapping 0x%08X -> 0x%08X refused: %d mappings are made\n", start, finish,
                kMaxMappings);
        return;
    }
    FinalMapping.push_back({start, finish});
}

void CSTATEMGR_CarState::ResolveCarBanks() {
    const bool cops = CopsAllowed();
    Engines list;
    for (CarSoundConn *c : CarSoundConn::GetList()) {
        const QivX_CarState *car = c->GetState();
        if (c->IsConnected() || !IsOtherCar(car))
            continue;
        const uint32_t key =
            QivX_CarState::KeyOf(reinterpret_cast<const Attrib::Instance *>(car->mEngineInfo));
        if (!Contains(FinalEngines, key) && !Contains(list, key))
            list.push_back(key);
    }
    if (list.empty())
        return;
    const unsigned int total = list.size() + FinalEngines.size();
    // Under the limit the engines are kept as they are: up to three without cops, up to two with
    // them, which leaves room for a cop engine.
    if (!(cops ? total < 3 : total < 4)) {
        InsertionSort(list.begin(), list.size(), &sort_engine_priority);
        // The cop engine counts against the budget. With three waiting and none chosen, drawing
        // one of the three leaves 2 + 1, which fits; drawing another makes 3 + 1, and engines must
        // be merged.
        if (cops && FinalCopV8Engines.empty()) {
            const uint32_t cop = V8CopEngines[QivXSound::Random(4)];
            Keep(cop);
            FinalCopV8Engines.push_back(cop);
            RemoveFirst(list, cop);
        }
        // Folding starts only when pairing was not enough, and goes from the back, lowest priority
        // first. With one chosen and four waiting, two are folded, leaving 2 + 1.
        if (!WithinBudget(list) && !Pair(list))
            while (!list.empty()) {
                const uint32_t e = list.back();
                AddMapping(e, FoldTarget(e));
                list.pop_back();
                if (WithinBudget(list))
                    break;
            }
    }
    while (!list.empty()) {
        Keep(list.front());
        RemoveAt(list, 0);
    }
    for (CarSoundConn *c : CarSoundConn::GetList()) {
        QivX_CarState *car = c->GetState();
        if (c->IsConnected() || !IsOtherCar(car) || !car->mEngineInfo)
            continue;
        const uint32_t key =
            QivX_CarState::KeyOf(reinterpret_cast<const Attrib::Instance *>(car->mEngineInfo));
        for (const EngineMappingPair &m : FinalMapping) {
            if (m.Start != key)
                continue;
            car->mEngineInfo->ChangeWithDefault(m.Finish);
            if (EngineToCarMapping.full())
                bPrintf("AUD: car %u: engine 0x%08X not noted: %d cars are noted\n", car->mWorldID, m.Finish,
                        kMaxMappings);
            else
                EngineToCarMapping.push_back({m.Finish, car});
            // The first match ends the search: key was read before the change, so going on could
            // switch the car again and note it twice.
            break;
        }
    }
}

void CSTATEMGR_CarState::DestroyCar(QivX_CarState *car) {
    if (!IsOtherCar(car))
        return;
    const uint32_t key = QivX_CarState::KeyOf(reinterpret_cast<const Attrib::Instance *>(car->mEngineInfo));
    bool others = false;
    // Runs backwards so that an erase does not shift entries still to be visited. The same pass
    // learns whether another noted car uses this engine.
    for (unsigned int i = EngineToCarMapping.size(); i-- > 0;) {
        if (EngineToCarMapping[i].pCar == car)
            EngineToCarMapping.erase(EngineToCarMapping.begin() + i);
        else if (EngineToCarMapping[i].EngineKey == key)
            others = true;
    }
    // The drawn cop engine stays chosen even with no car on it, as cops may still turn up.
    if (CopsCanBeInGame && !FinalCopV8Engines.empty() && FinalCopV8Engines[0] == key)
        return;
    if (others)
        return;
    RemoveFirst(FinalEngines, key);
    RemoveFirst(FinalCopV8Engines, key);
    // Pairs leading to the dropped engine go too, or a later car could be switched to an engine
    // that is no longer chosen.
    FinalMapping.erase_if([key](const EngineMappingPair &m) { return m.Finish == key; });
}
