#pragma once
// Road networks written by the writers into a flat world's map data and
// loaded through the world's chunk loaders, then started as the simulation
// starts them; a race status and race parameters holding markers; a car
// whose body a navigator's owner reports.

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Gameplay/GMarker.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Support/GameFakes.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Support/RaceSupport.hpp"
#include "Support/WorldSupport.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"

// A straight road (segment 0, road 0) into a fork of two decision segments
// (1 to the left, 2 to the right), each leading to a drive segment of its
// own road (3 of road 1, 4 of road 2); `leftFlags` are added to the left
// branch's two segments. One lane each way, 4 m wide, 2 m right of the centre
// line in its own direction.
inline std::string ForkRoads(const std::string &leftFlags = "") {
    return "rprofile 1  1 4 2  1 4 2\n"
           "rnode 0 0 0 0\nrnode 0 0 100 0\nrnode -5 0 108 0\nrnode 5 0 108 0\nrnode -60 0 160 0\nrnode 60 0 "
           "160 0\n"
           "rroad speech 11\nrroad speech 12\nrroad speech 13\n"
           "rsegment 0 1 road 0\n"
           "rsegment 1 2 road 1 decision " +
           leftFlags +
           "\n"
           "rsegment 1 3 road 2 decision\n"
           "rsegment 2 4 road 1 " +
           leftFlags +
           "\n"
           "rsegment 3 5 road 2\n";
}

// Two straights of `straight` metres along x = 0 and x = -100 (segments 0
// and 2), centred on z = 0, joined by two half-circle bends of radius 50.
inline std::string OvalRoads(float straight) {
    std::ostringstream o;
    const float h = straight * 0.5f;
    o << "rprofile 1  1 4 2  1 4 2\n"
      << "rnode 0 0 " << -h << " 0\nrnode 0 0 " << h << " 0\nrnode -100 0 " << h << " 0\nrnode -100 0 " << -h
      << " 0\n"
      << "rroad\n"
      << "rsegment 0 1 road 0\n"
      << "rsegment 1 2 road 0 curve 0 0 66.6667 0 0 66.6667\n"
      << "rsegment 2 3 road 0\n"
      << "rsegment 3 0 road 0 curve 0 0 -66.6667 0 0 -66.6667\n";
    return o.str();
}

// The 100 m oval: bends about (-50, 50) and (-50, -50).
inline const char *OvalRoads() {
    static const std::string roads = OvalRoads(100.0f);
    return roads.c_str();
}

// The oval's centre line at arc length s from (0, 0, -straight/2) facing +z
// (OvalRoads of that straight).
inline UMath::Vector3 OvalCentre(float s, float straight = 100.0f) {
    const float pi = 3.14159265f, half = pi * 50.0f, lap = 2.0f * (straight + half), h = straight * 0.5f;
    s = std::fmod(s, lap);
    if (s < straight)
        return UMath::Vector3(0.0f, 0.0f, -h + s);
    if (s < straight + half) {
        const float a = (s - straight) / 50.0f;
        return UMath::Vector3(-50.0f + 50.0f * std::cos(a), 0.0f, h + 50.0f * std::sin(a));
    }
    if (s < 2.0f * straight + half)
        return UMath::Vector3(-100.0f, 0.0f, h - (s - straight - half));
    const float a = pi + (s - 2.0f * straight - half) / 50.0f;
    return UMath::Vector3(-50.0f + 50.0f * std::cos(a), 0.0f, -h + 50.0f * std::sin(a));
}

// The way the centre line runs at arc length s, a unit vector.
inline UMath::Vector3 OvalHeading(float s, float straight = 100.0f) {
    const float pi = 3.14159265f, half = pi * 50.0f, lap = 2.0f * (straight + half);
    s = std::fmod(s, lap);
    if (s < straight)
        return UMath::Vector3(0.0f, 0.0f, 1.0f);
    if (s < straight + half) {
        const float a = (s - straight) / 50.0f;
        return UMath::Vector3(-std::sin(a), 0.0f, std::cos(a));
    }
    if (s < 2.0f * straight + half)
        return UMath::Vector3(0.0f, 0.0f, -1.0f);
    const float a = pi + (s - 2.0f * straight - half) / 50.0f;
    return UMath::Vector3(-std::sin(a), 0.0f, std::cos(a));
}

// A w x h block of junctions `spacing` apart; neighbours are joined by roads
// of `pieces` straight segments, every segment of a road pointing the same
// way. Road r's segments are `pieces` consecutive ones. Each corner has a
// short dead-end road as well, so that roads meet only at junctions.
inline std::string GridRoads(int w, int h, int pieces, float spacing = 50.0f) {
    std::ostringstream o;
    o << "rprofile 1  1 4 2  1 4 2\n";
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            o << "rnode " << i * spacing << " 0 " << j * spacing << " 0\n";
    int next = w * h;
    std::ostringstream segs, extra;
    int road = 0;
    auto join = [&](int a, int b) {
        const float ax = static_cast<float>(a % w) * spacing, az = static_cast<float>(a / w) * spacing;
        const float bx = static_cast<float>(b % w) * spacing, bz = static_cast<float>(b / w) * spacing;
        int from = a;
        for (int k = 1; k <= pieces; ++k) {
            int to = b;
            if (k < pieces) {
                const float f = static_cast<float>(k) / static_cast<float>(pieces);
                extra << "rnode " << ax + (bx - ax) * f << " 0 " << az + (bz - az) * f << " 0\n";
                to = next++;
            }
            segs << "rsegment " << from << " " << to << " road " << road << "\n";
            from = to;
        }
        ++road;
    };
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            if (i + 1 < w)
                join(j * w + i, j * w + i + 1);
            if (j + 1 < h)
                join(j * w + i, (j + 1) * w + i);
        }
    for (int corner : {0, w - 1, w * (h - 1), w * h - 1}) {
        const float x = static_cast<float>(corner % w) * spacing,
                    z = static_cast<float>(corner / w) * spacing;
        extra << "rnode " << x + (corner % w ? 10.0f : -10.0f) << " 0 " << z + (corner / w ? 10.0f : -10.0f)
              << " 0\n";
        segs << "rsegment " << corner << " " << next++ << " road " << road++ << "\n";
    }
    o << extra.str();
    for (int r = 0; r < road; ++r)
        o << "rroad\n";
    o << segs.str();
    return o.str();
}

// Reads road network lines into a world; false with `error` when one cannot be read.
inline bool AddRoadLines(WorldDescription &world, const std::string &lines, std::string &error) {
    std::istringstream all(lines);
    std::string line;
    for (int n = 1; std::getline(all, line); ++n) {
        std::istringstream in(line);
        std::string op;
        if (!(in >> op) || op[0] == '#')
            continue;
        if (!IsRoadNetworkLine(op) || !ReadRoadNetworkLine(op, in, world.mRoads, error)) {
            error = "road line " + std::to_string(n) + ": " + (error.empty() ? line : error);
            return false;
        }
    }
    RoadNetworkItems items;
    return world.mRoads.Empty() || BuildRoadNetworkItems(world.mRoads, items, error);
}

// A network's description as the road lines a world file would give.
inline std::string RoadLines(const RoadNetworkDescription &net) {
    std::ostringstream o;
    o << "rprofile 1  1 4 2  1 4 2\n";
    for (const RoadNodeDesc &n : net.mNodes)
        o << "rnode " << n.mPos[0] << " " << n.mPos[1] << " " << n.mPos[2] << " 0\n";
    for (const RoadDesc &r : net.mRoads)
        o << "rroad speech " << r.mSpeechId << "\n";
    for (const RoadSegmentDesc &s : net.mSegments) {
        o << "rsegment " << s.mNode[0] << " " << s.mNode[1] << " road " << s.mRoad;
        if (s.mFlags & 0x0040)
            o << " oneway";
        if (s.mFlags & 0x0001)
            o << " decision";
        if (s.mCurved)
            o << " curve " << s.mStartHandle[0] << " " << s.mStartHandle[1] << " " << s.mStartHandle[2] << " "
              << s.mEndHandle[0] << " " << s.mEndHandle[1] << " " << s.mEndHandle[2];
        o << "\n";
    }
    return o.str();
}

class RoadWorld {
public:
    using Damage = std::function<void(RoadNetworkItems &)>;

    // A square world of half size `half` in cells of `edge` metres with the
    // road lines given; `damage` changes the items before they are written.
    explicit RoadWorld(const std::string &roads, const Damage &damage = nullptr, float half = 400.0f,
                       float edge = 20.0f) {
        WRoadNetwork::Shutdown();
        std::ostringstream text;
        const int cells = static_cast<int>(2.0f * half / edge);
        text << "grid " << -half << " " << -half << " " << edge << " " << cells << " " << cells << "\n";
        text << "island 0 0 0 " << cells << " " << cells << "\n" << roads;
        mWorld = WorldFromText(text.str(), mError);
        if (!mError.empty())
            return;
        if (!BuildRoadNetworkItems(mWorld.mRoads, mItems, mError))
            return;
        if (damage)
            damage(mItems);
        // Without roads (and nothing to damage) the map data has no road network.
        const bool roadless = mWorld.mRoads.Empty() && !damage;
        mLoaded = std::make_unique<LoadedWorld>(mWorld, 0, roadless ? nullptr : &mItems);
    }
    ~RoadWorld() {
        WRoadNetwork::Shutdown();
        mLoaded.reset();
    }
    // Starts the network as the simulation does.
    bool Start() {
        WRoadNetwork::Init();
        return WRoadNetwork::IsValid();
    }
    // The loaded map data's bytes (road network included).
    std::vector<uint8_t> MapBytes() const {
        ArenaImage &c = mLoaded->Chunk(0);
        return std::vector<uint8_t>(c.Data(), c.Data() + c.Size());
    }

    WorldDescription mWorld;
    RoadNetworkItems mItems;
    std::unique_ptr<LoadedWorld> mLoaded;
    std::string mError;
};

// A race over gameplay data whose track layout lists the shortcut and
// barrier-exemption markers the test places (a null entry names no marker).
// Build writes the data, starts gameplay and puts each marker where asked.
class MarkerRace {
public:
    struct Place {
        float x, z, dx, dz;
    };
    ~MarkerRace() { Drop(); }
    // A marker at (x, 0, z) facing along (dx, 0, dz).
    const Place *Marker(float x, float z, float dx = 0.0f, float dz = 1.0f) {
        mPlaces.push_back(std::make_unique<Place>(Place{x, z, dx, dz}));
        return mPlaces.back().get();
    }
    const GRaceParameters *Build() {
        Drop();
        EventTest::Start();
        std::string text =
            "collection gameplay marker_race parent race\nTemplate 0\nTrackLayout marker_layout\n"
            "collection gameplay marker_layout parent track_layout\nTemplate 0\n";
        std::string markers;
        auto list = [&](const char *field, const char *prefix, const std::vector<const Place *> &places) {
            if (places.empty())
                return;
            text += field;
            for (size_t i = 0; i < places.size(); ++i) {
                const std::string name = std::string(places[i] ? prefix : "no_marker_") + std::to_string(i);
                text += " " + name;
                if (places[i])
                    markers +=
                        "collection gameplay " + name + " parent marker\nTemplate 0\nTemplateBinding 5\n";
            }
            text += "\n";
        };
        list("Shortcuts", "shortcut_", mShortcuts);
        list("BarrierExemptions", "exemption_", mExemptions);
        mData = std::make_unique<RaceTest::RaceData>(text + markers);
        // Gameplay starts with no race running: a status may still name the
        // race the last build let go.
        GRaceStatus *status = GRaceStatus::fObj;
        GRaceStatus::fObj = nullptr;
        mData->Manager().BeginGameplay();
        GRaceStatus::fObj = status;
        auto place = [](const char *prefix, const std::vector<const Place *> &places) {
            for (size_t i = 0; i < places.size(); ++i)
                if (places[i])
                    if (GMarker *m = FindObject<GMarker>(
                            Attrib::StringToKey((std::string(prefix) + std::to_string(i)).c_str()))) {
                        m->mPosition = UMath::Vector3(places[i]->x, 0.0f, places[i]->z);
                        m->mDirection = UMath::Vector3(places[i]->dx, 0.0f, places[i]->dz);
                    }
        };
        place("shortcut_", mShortcuts);
        place("exemption_", mExemptions);
        return mData->Race("marker_race");
    }
    // The runtime marker of shortcut i (null when it has none).
    GMarker *Shortcut(unsigned int i) const {
        const GRaceParameters *r = mData ? mData->Race("marker_race") : nullptr;
        return r ? r->GetShortcut(i) : nullptr;
    }

    std::vector<const Place *> mShortcuts;
    std::vector<const Place *> mExemptions;

private:
    void Drop() {
        if (mData && mData->Manager().GetInGameplay())
            mData->Manager().EndGameplay();
        mData.reset();
        EventSys::ClearQueues(-1);
    }
    std::vector<std::unique_ptr<Place>> mPlaces;
    std::unique_ptr<RaceTest::RaceData> mData;
};

// The running race's status over parameters (none by default).
// The race status with the markers' race set in mRaceParms.
class MarkerRaceStatus : public GRaceStatus {};

// A car whose driver owns a navigator: its body reports a position.
class RoadCar {
public:
    class AI : public IVehicleAI {
    public:
        explicit AI(UCOM::Object *o) : IVehicleAI(o) {}
        void SetDriverStyle(DriverStyle) override {}
        bool GetForceBrakeLightsOn() const override { return false; }
        float GetShortcutSkill() const override { return mSkill; }
        float mSkill = 0.0f;
    };
    RoadCar() : mObject(4), mSimable(&mObject, mLog), mBody(&mObject, mLog), mAI(&mObject) {
        mSimable.mBody = &mBody;
    }
    void MoveTo(const UMath::Vector3 &p) { mBody.mPosition = p; }

    Fakes::Log mLog;
    UCOM::Object mObject;
    Fakes::Simable mSimable;
    Fakes::Body mBody;
    AI mAI;
};
