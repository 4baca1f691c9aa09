// racestats: runs the sample disc's circuit races headless with three
// computer cars (the demo driver in the player's car) and counts what
// happened in each: wall hits, finishers, totalled cars and other results,
// and whether the race came to its results at all. With --replay each race
// is captured and replayed, and the replay must give the same results with
// every frame's checksums matching. Run by hand:
//   build/release/racestats [--jobs N] [--replay] [--torqueway PATH] [--disc PATH]

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

struct Config {
    std::string Race;
    int Laps = 1;
    int Difficulty = 1;
    std::string Car;
    std::string Opponents; // the computer cars' cars, blank-separated; empty: the race's own
    int Frames = 0;
};

struct Outcome {
    bool Ran = false;
    int Results = 0, Finishers = 0, Totalled = 0, Others = 0;
    int WallHits = 0, CarHits = 0;
    float First = 0.0f, Last = 0.0f; // finishing times of the first and last finishers
    std::vector<std::string> Lines;  // the results as printed
    bool Replayed = false;           // replayed to the same results, every checksum matching
};

// "key=value" of an event line, as text.
std::string Field(const std::string &line, const char *key) {
    const std::string k = std::string(" ") + key + "=";
    const size_t at = line.find(k);
    if (at == std::string::npos)
        return {};
    const size_t from = at + k.size();
    size_t to = from;
    if (to < line.size() && line[to] == '(')
        to = line.find(')', to);
    else
        to = line.find(' ', to);
    return line.substr(from,
                       to == std::string::npos ? std::string::npos : to - from + (line[from] == '(' ? 1 : 0));
}

// The length of a "(x,y,z)" field.
float Length(const std::string &v) {
    float x = 0, y = 0, z = 0;
    if (std::sscanf(v.c_str(), "(%f,%f,%f)", &x, &y, &z) != 3)
        return 0.0f;
    return std::sqrt(x * x + y * y + z * z);
}

// One run of the game; `capture` records it into that directory, `replay`
// replays the log there instead.
Outcome Run(const std::string &game, const std::string &disc, const Config &c, const std::string &capture,
            const std::string &replay) {
    std::string command =
        "'" + game + "' --headless --IsSoundEnabled 0 --EnableDepthIntoAlpha 0 --log-events";
    if (!replay.empty()) {
        command += " --replay '" + replay + "'";
    } else {
        char switches[512];
        std::snprintf(
            switches, sizeof switches,
            " --SkipFE 1 --SkipFERaceID %s --SkipFENumAICars 3 --AIControlPlayerCar 1 --SkipFENumLaps %d "
            "--SkipFEDifficulty %d --SkipFEPlayerCar %s --frames %d",
            c.Race.c_str(), c.Laps, c.Difficulty, c.Car.c_str(), c.Frames);
        command += switches;
        if (!c.Opponents.empty())
            command += " --SkipFEAICars '" + c.Opponents + "'";
        if (!capture.empty())
            command += " --capture '" + capture + "'";
    }
    if (!disc.empty())
        command += " --disc '" + disc + "'";
    command += " 2>&1";
    Outcome o;
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return o;
    // A hit is a contact of a car that had none in the half second before.
    constexpr int kQuietTicks = 30;
    constexpr float kHitSpeed = 2.0f;
    std::map<std::string, long> lastWall, lastCar;
    long tick = 0;
    char buffer[4096];
    std::string line;
    while (std::fgets(buffer, sizeof buffer, p)) {
        line = buffer;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (line.rfind("Event: ESimTick", 0) == 0) {
            ++tick;
            continue;
        }
        if (line.rfind("Event: ECollision ", 0) == 0) {
            const std::string type = Field(line, "fInfo.type");
            const std::string car = Field(line, "fInfo.objA");
            if (Length(Field(line, "fInfo.closingVel")) < kHitSpeed)
                continue;
            std::map<std::string, long> &last = type == "2" ? lastWall : lastCar;
            const auto it = last.find(car);
            if (it == last.end() || tick - it->second > kQuietTicks)
                ++(type == "2" ? o.WallHits : o.CarHits);
            last[car] = tick;
            continue;
        }
        if (line.rfind("GRaceStatus: result ", 0) == 0) {
            ++o.Results;
            o.Lines.push_back(line.substr(std::strlen("GRaceStatus: ")));
            float t = 0.0f;
            const size_t comma = line.rfind(", ");
            if (comma != std::string::npos)
                t = std::strtof(line.c_str() + comma + 2, nullptr);
            if (line.find("crossed the finish") != std::string::npos) {
                ++o.Finishers;
                if (o.First == 0.0f || t < o.First)
                    o.First = t;
                if (t > o.Last)
                    o.Last = t;
            } else if (line.find("totalled") != std::string::npos) {
                ++o.Totalled;
            } else {
                ++o.Others;
            }
        }
    }
    o.Ran = pclose(p) == 0;
    return o;
}

} // namespace

int main(int argc, char **argv) {
    std::string self = argv[0];
    const size_t slash = self.rfind('/');
    std::string game = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/torqueway";
    std::string disc;
    int jobs = 1;
    bool replays = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--jobs" && i + 1 < argc)
            jobs = std::atoi(argv[++i]);
        else if (a == "--replay")
            replays = true;
        else if (a == "--torqueway" && i + 1 < argc)
            game = argv[++i];
        else if (a == "--disc" && i + 1 < argc)
            disc = argv[++i];
        else {
            std::fprintf(stderr, "usage: racestats [--jobs N] [--replay] [--torqueway PATH] [--disc PATH]\n");
            return 2;
        }
    }
    if (jobs < 1)
        jobs = 1;
    // Ten laps of the club loop and three of the whole circuit at each
    // difficulty, the player's car of both sample cars against the race's
    // own drivers and against a field of the other car. A direct race's
    // difficulty sets only the drivers' quick-race skill, which the circuit
    // races do not use (their drivers' mistakes and aggression come with
    // the drivers): the cars are what make the races differ.
    std::vector<Config> configs;
    for (const char *car : {"vantor", "kestrel"})
        for (const char *field : {"", "kestrel vantor kestrel", "vantor kestrel vantor"})
            for (int d = 0; d < 3; ++d) {
                if (*field && std::strstr(field, car) == field)
                    continue;
                configs.push_back({"l6r_circuit", 10, d, car, field, 45000});
                configs.push_back({"l6r_full", 3, d, car, field, 45000});
            }
    const std::string scratch = "/tmp/racestats-" + std::to_string(static_cast<long>(getpid()));
    std::vector<Outcome> outcomes(configs.size());
    std::mutex m;
    size_t next = 0;
    auto worker = [&] {
        for (;;) {
            size_t i;
            {
                std::lock_guard<std::mutex> lock(m);
                if (next >= configs.size())
                    return;
                i = next++;
            }
            const std::string dir = replays ? scratch + "/" + std::to_string(i) : std::string();
            outcomes[i] = Run(game, disc, configs[i], dir, "");
            if (replays && outcomes[i].Ran) {
                const Outcome again = Run(game, disc, configs[i], "", dir);
                outcomes[i].Replayed = again.Ran && again.Lines == outcomes[i].Lines;
            }
            std::lock_guard<std::mutex> lock(m);
            const Config &c = configs[i];
            const Outcome &o = outcomes[i];
            std::printf("%-12s %2d laps, difficulty %d, %-8s against %-22s: %s, %d finished, %d totalled, %d "
                        "other, %d wall hit(s), %d car hit(s), times %.1f to %.1f s%s\n",
                        c.Race.c_str(), c.Laps, c.Difficulty, c.Car.c_str(),
                        c.Opponents.empty() ? "the race's own" : c.Opponents.c_str(),
                        o.Results ? "results" : "NO RESULTS", o.Finishers, o.Totalled, o.Others, o.WallHits,
                        o.CarHits, static_cast<double>(o.First), static_cast<double>(o.Last),
                        !replays     ? ""
                        : o.Replayed ? ", replayed the same"
                                     : ", REPLAY DIFFERS");
            for (const std::string &l : o.Lines)
                std::printf("    %s\n", l.c_str());
            std::fflush(stdout);
        }
    };
    std::vector<std::thread> pool;
    for (int j = 0; j < jobs; ++j)
        pool.emplace_back(worker);
    for (std::thread &t : pool)
        t.join();
    int races = 0, ended = 0, finishers = 0, totalled = 0, others = 0, walls = 0, cars = 0, allRunning = 0;
    int replayed = 0;
    for (const Outcome &o : outcomes) {
        ++races;
        replayed += o.Replayed;
        ended += o.Results > 0;
        finishers += o.Finishers;
        totalled += o.Totalled;
        others += o.Others;
        walls += o.WallHits;
        cars += o.CarHits;
        allRunning += o.Results > 0 && o.Totalled == 0 && o.Others == 0;
    }
    std::printf("%d races: %d came to their results (%d with every car running to the end); %d finishers, %d "
                "totalled, %d other results; %d wall hit(s), %d car hit(s)\n",
                races, ended, allRunning, finishers, totalled, others, walls, cars);
    if (replays) {
        std::printf("%d of %d replayed to the same results\n", replayed, races);
        std::system(("rm -rf '" + scratch + "'").c_str());
    }
    return ended == races && (!replays || replayed == races) ? 0 : 1;
}
