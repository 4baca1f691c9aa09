/*
 * Fills the two global maps from the attribute database and answers look-ups on them and on two
 * fixed tables indexed by enum value. Init empties both maps, then LoadRanges walks the
 * collections of class performance_stats and LoadTiers reads one named performance_tiers
 * collection per blueprint. The look-ups load nothing themselves, so until Init has run
 * GetPerformanceRange answers {0, 0}.
 */
#include "Physics/PerformanceTables.hpp"

#include "AttribSys/AttribSys.hpp"
#include "Generated/AttribSys/performance_stats.hpp"
#include "Generated/AttribSys/performance_tiers.hpp"

std::map<BluePrintType, PerformanceRangeTable> ThePerformanceRangeMap;
std::map<BluePrintType, std::map<unsigned int, float>> global_GroupDefinitionPerMode;

namespace Physics {

// Entries are placed by position while the enum takes its explicit values, so the .inc must list
// the types in ascending order without gaps for the index to match the type.
const eDirectionOfPerformance DirectionOfPerformance[NUMBER_PERFORMANCE] = {
#define PERFORMANCE_TYPE(value, name, text, direction) direction,
#include "Physics/PerformanceTypes.inc"
#undef PERFORMANCE_TYPE
};

namespace {

const char *const kPerformanceTypeNames[NUMBER_PERFORMANCE] = {
#define PERFORMANCE_TYPE(value, name, text, direction) text,
#include "Physics/PerformanceTypes.inc"
#undef PERFORMANCE_TYPE
};

struct BluePrintInfo {
    ePerformanceType headline;
    const char *tiers; // collection of class performance_tiers
};

const BluePrintInfo kBluePrints[BLUEPRINT_NUM] = {
    {PERFORMANCE_COMPLEX_GRIP, "grip"},
    {PERFORMANCE_COMPLEX_DRIFT, "drift"},
    {PERFORMANCE_COMPLEX_DRAG, "drag"},
    {PERFORMANCE_COMPLEX_SPEED_CHALLENGE, "speed_challenge"},
};

// Without a database or the class the map stays empty, which readers see as {0, 0} ranges.
void LoadRanges() {
    const Attrib::Class *cls =
        Attrib::Database::sThis ? Attrib::Database::Get().GetClass(Attrib::Gen::performance_stats::ClassKey())
                                : nullptr;
    if (!cls)
        return;
    for (Attrib::Key key = cls->GetFirstCollection(); key; key = cls->GetNextCollection(key)) {
        const Attrib::Gen::performance_stats stats(cls->GetCollection(key));
        const BluePrintType blueprint = static_cast<BluePrintType>(stats.blueprint());
        PerformanceRangeTable &ranges = ThePerformanceRangeMap[blueprint];
        const unsigned int n = stats.Num_performanceRanges();
        for (unsigned int i = 0; i < n; ++i) {
            const PerformanceStatsRange &r = stats.performanceRanges(i);
            // Assignment, not insertion: if a blueprint and type occur twice, the later range
            // replaces the earlier.
            ranges[static_cast<ePerformanceType>(r.mPerformanceType)] = PerformanceRange{r.mMin, r.mMax};
        }
    }
}

void LoadTiers() {
    for (int b = BLUEPRINT_FIRST; b <= BLUEPRINT_LAST; ++b) {
        const Attrib::Gen::performance_tiers tiers(Attrib::StringToKey(kBluePrints[b].tiers));
        std::map<unsigned int, float> &bounds = global_GroupDefinitionPerMode[static_cast<BluePrintType>(b)];
        bounds[0] = tiers.TierBoundaries(0);
        bounds[1] = tiers.TierBoundaries(1);
    }
}

} // namespace

const char *GetNameForPerformanceType(ePerformanceType type) {
    // Checked before indexing, as the table has exactly NUMBER_PERFORMANCE entries: 46 is the last
    // valid type, 47 answers "UNKNOWN".
    if (type < PERFORMANCE_START || type > PERFORMANCE_LAST)
        return "UNKNOWN";
    return kPerformanceTypeNames[type];
}

namespace Info {

void Init() {
    // A second database (a test, a tool) starts from empty tables.
    ThePerformanceRangeMap.clear();
    global_GroupDefinitionPerMode.clear();
    LoadRanges();
    LoadTiers();
}

ePerformanceType GetPerformanceTypeAssociatedWithBluePrintType(BluePrintType type) {
    if (type < BLUEPRINT_FIRST || type > BLUEPRINT_LAST)
        return PERFORMANCE_COMPLEX_GRIP;
    return kBluePrints[type].headline;
}

PerformanceRange GetPerformanceRange(BluePrintType blueprint, ePerformanceType type) {
    // Uses find, since operator[] would add an empty entry to the global map for each unknown
    // blueprint asked about.
    const auto b = ThePerformanceRangeMap.find(blueprint);
    if (b == ThePerformanceRangeMap.end())
        return PerformanceRange{0.0f, 0.0f};
    const auto r = b->second.find(type);
    return r == b->second.end() ? PerformanceRange{0.0f, 0.0f} : r->second;
}

} // namespace Info

} // namespace Physics
