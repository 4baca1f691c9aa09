// The announcer heard in a run of the whole game on the sample disc, with
// the audio options' effects, car and music at 0 as a player sets them
// through the pad: the career's race day circuit opens with its intro
// scene, the demo driver wins it and the hub greets the player back. The
// run's captured sound holds each line the sound log says started, from
// where it says it started: the intro's pair during the scene (the
// countdown, an interrupt, cutting the second line), the countdown, the
// winner line after the finish and the hub's greeting in the order asked.

#include "InputReplay/HubCircuitRunCapture.hpp"
#include "InputReplay/RunSupport.hpp"

#include "Support/SpeechHeard.hpp"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace RunSupport;

std::string SpeechFiles() {
    return BuildDir() + "/SOUND/SPEECH";
}

// A line of the log as it played: its event, the values it was scheduled
// with, where the capture holds its start, and, when an interrupt cut it,
// for how long it played and where the cut lies in the capture.
struct Played {
    std::string Event;
    std::vector<long> Values;
    double Start = -1.0;
    size_t LogIndex = 0;
    bool Cut = false;
    double PlayedFor = 0.0, CutAt = -1.0;
};

std::string EventOf(const std::string &line) {
    const size_t from = std::strlen("Sound: speech event ");
    return line.substr(from, line.find(' ', from) - from);
}

std::vector<Played> PlayedLines(const std::vector<std::string> &sound) {
    std::vector<Played> out;
    std::map<std::string, std::vector<long>> values;
    for (size_t i = 0; i < sound.size(); ++i) {
        const std::string &l = sound[i];
        if (l.rfind("Sound: speech event ", 0) != 0)
            continue;
        const std::string event = EventOf(l);
        if (l.find(" scheduled: 0 ") != std::string::npos) {
            std::istringstream words(l.substr(l.find(", values") + std::strlen(", values")));
            values[event].clear();
            for (long v; words >> v;)
                values[event].push_back(v);
        } else if (l.find(" playback start: ") != std::string::npos) {
            out.push_back({event, values[event], SpeechHeard::CapturedAt(l), i});
        } else if (const size_t cut = l.find(" cut after "); cut != std::string::npos) {
            for (auto p = out.rbegin(); p != out.rend(); ++p)
                if (p->Event == event) {
                    p->Cut = true;
                    p->PlayedFor = std::atof(l.c_str() + cut + std::strlen(" cut after ")) / 1000.0;
                    break;
                }
        }
    }
    // A cut line stops where the line that cut it starts.
    for (size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i].Cut)
            out[i].CutAt = out[i + 1].Start;
    return out;
}

// The first `seconds` of a record (all of it when 0), from `from` seconds on.
SpeechHeard::Record Part(const SpeechHeard::Record &r, double from, double seconds) {
    SpeechHeard::Record p = r;
    const size_t a = std::min(r.Samples.size(), static_cast<size_t>(from * 22050));
    const size_t b = seconds > 0.0 ? std::min(r.Samples.size(), a + static_cast<size_t>(seconds * 22050))
                                   : r.Samples.size();
    p.Samples.assign(r.Samples.begin() + static_cast<long>(a), r.Samples.begin() + static_cast<long>(b));
    return p;
}

class SpeechRunHeard {
public:
    explicit SpeechRunHeard(const SpeechHeard::Capture &sound) : mSound(sound) {}
    const std::vector<SpeechHeard::Record> &Records(const std::string &event) {
        if (!mRecords.count(event)) {
            std::string error;
            mRecords[event] = SpeechHeard::EventRecords(SpeechFiles(), event, error);
        }
        return mRecords[event];
    }
    // The records the line may have said (its value's, else its bank's).
    std::vector<const SpeechHeard::Record *> Candidates(const Played &p) {
        return SpeechHeard::LineRecords(Records(p.Event), SpeechHeard::ValueField(SpeechFiles(), p.Event),
                                        p.Values);
    }
    // The best of its records in the capture from its logged start (a cut
    // line's up to the cut), and which record that was.
    SpeechHeard::Match Heard(const Played &p, const SpeechHeard::Record **said = nullptr) {
        SpeechHeard::Match best;
        for (const SpeechHeard::Record *r : Candidates(p)) {
            const SpeechHeard::Record part = Part(*r, 0.0, p.Cut ? p.PlayedFor - 0.1 : 0.0);
            if (const SpeechHeard::Match m = SpeechHeard::Best(mSound, p.Start, part);
                m.Correlation > best.Correlation) {
                best = m;
                if (said)
                    *said = r;
            }
        }
        return best;
    }

private:
    const SpeechHeard::Capture &mSound;
    std::map<std::string, std::vector<SpeechHeard::Record>> mRecords;
};

TEST(SpeechRun, AWonCareerRaceIsHeardFromItsIntroToTheHubsGreeting) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureHubHeardRun, disc, "tw-speech-heard");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    ASSERT_EQ(Lines(captured, "test: options "),
              std::vector<std::string>{
                  "test: options effects 0.00, car 0.00, menu music 0.00, race music 0.00, speech 1.00"})
        << Tail(captured);
    EXPECT_EQ(Lines(captured, "test: raced "),
              std::vector<std::string>{"test: raced yes, post-race flows asked 1, reason 3"})
        << Tail(captured);
    // The log's sound lines and the scene's end among them (its cars handed back).
    std::vector<std::string> sound;
    size_t sceneEnd = 0;
    for (const std::string &l : Lines(captured, "")) {
        if (l.rfind("NISActivity: \"IntroSample\" hands car ", 0) == 0 && sceneEnd == 0)
            sceneEnd = sound.size();
        if (l.rfind("Sound: ", 0) == 0)
            sound.push_back(l);
    }
    ASSERT_GT(sceneEnd, 0u) << "the intro scene never ended";
    const auto at = [&](const std::string &prefix) {
        return static_cast<size_t>(
            std::find_if(sound.begin(), sound.end(),
                         [&](const std::string &l) { return l.rfind(prefix, 0) == 0; }) -
            sound.begin());
    };
    const std::vector<Played> played = PlayedLines(sound);
    ASSERT_GE(played.size(), 8u) << ::testing::PrintToString(Lines(captured, "Sound: speech event "));
    const SpeechHeard::Capture heard = SpeechHeard::ReadCapture(capture.Folder.Path + "/speech.wav");
    ASSERT_GT(heard.size(), static_cast<size_t>((played.back().Start + 1.0) * SpeechHeard::kRate))
        << "the capture is too short";
    SpeechRunHeard lines(heard);

    // Every line started is its own record in the sound, within 100 ms of
    // where the log says it starts.
    for (const Played &p : played) {
        ASSERT_GE(p.Start, 0.0) << p.Event << ": no captured time";
        ASSERT_FALSE(lines.Candidates(p).empty()) << p.Event << ": no record for its values";
        const SpeechHeard::Match m = lines.Heard(p);
        EXPECT_GE(m.Correlation, 0.9) << p.Event << " at " << p.Start << " s: best at " << m.Offset << " s";
        EXPECT_LE(std::fabs(m.Offset), 0.1) << p.Event << " at " << p.Start << " s";
        std::printf("heard: %s at %.3f s: %.3f (%+.3f s)%s\n", p.Event.c_str(), p.Start, m.Correlation,
                    m.Offset, p.Cut ? ", cut" : "");
    }
    auto find = [&](auto pred) { return std::find_if(played.begin(), played.end(), pred); };

    // The intro's pair: both lines of one topic start while the scene
    // plays, the first said whole, the second until the countdown cuts it.
    const auto first = find([](const Played &p) { return p.Event.rfind("Pre_", 0) == 0; });
    ASSERT_NE(first, played.end()) << "no pre-race line";
    ASSERT_NE(first + 1, played.end());
    const Played &a = *first, &b = *(first + 1);
    EXPECT_EQ(a.Event.substr(0, a.Event.size() - 2), b.Event.substr(0, b.Event.size() - 2))
        << a.Event << " then " << b.Event << ": one topic";
    EXPECT_NE(a.Event, b.Event);
    EXPECT_LT(a.LogIndex, sceneEnd);
    EXPECT_LT(b.LogIndex, sceneEnd);
    EXPECT_FALSE(a.Cut) << a.Event;
    ASSERT_TRUE(b.Cut) << b.Event << " was not cut";
    // The countdown cut it: it starts there and is heard from its start;
    // the second line's rest is not heard after the cut.
    const Played &countdown = *(first + 2);
    EXPECT_EQ(countdown.Event, "CountDown_");
    EXPECT_GT(countdown.LogIndex, at("Sound: speech observer: race started"));
    EXPECT_DOUBLE_EQ(b.CutAt, countdown.Start);
    const SpeechHeard::Record *said = nullptr;
    const SpeechHeard::Match before = lines.Heard(b, &said);
    ASSERT_NE(said, nullptr);
    ASSERT_GT(said->Samples.size(), static_cast<size_t>((b.PlayedFor + 0.5) * 22050))
        << b.Event << ": the record ends before the cut";
    const SpeechHeard::Record rest = Part(*said, b.PlayedFor, 0.0);
    const SpeechHeard::Match after = SpeechHeard::Best(heard, b.CutAt, rest);
    EXPECT_GE(before.Correlation, 0.9);
    EXPECT_LT(after.Correlation, 0.3) << b.Event << "'s rest is heard after the cut";
    EXPECT_GE(lines.Heard(countdown).Correlation, after.Correlation + 0.6);
    std::printf("heard: the rest of %s after the cut %.3f\n", b.Event.c_str(), after.Correlation);

    // The winner line after the finish.
    const size_t finish = at("Sound: speech observer: post-race flow");
    const auto winner = find([&](const Played &p) { return p.Event == "Pst_Winner"; });
    ASSERT_NE(winner, played.end());
    EXPECT_GT(winner->LogIndex, finish);

    // The hub's greeting from the race: its lines play in the order asked,
    // the closing three last.
    const size_t greeting = at("Sound: announcer: hub greeting from the race");
    ASSERT_LT(greeting, sound.size());
    std::vector<std::string> asked, heardInOrder;
    for (size_t i = greeting; i < sound.size(); ++i)
        if (sound[i].rfind("Sound: speech event Hub_", 0) == 0 &&
            sound[i].find(" scheduled: 0 ") != std::string::npos)
            asked.push_back(EventOf(sound[i]));
    for (const Played &p : played)
        if (p.LogIndex > greeting && p.Event.rfind("Hub_", 0) == 0)
            heardInOrder.push_back(p.Event);
    ASSERT_GE(asked.size(), 4u) << ::testing::PrintToString(asked);
    EXPECT_EQ(std::vector<std::string>(asked.end() - 3, asked.end()),
              (std::vector<std::string>{"Hub_Int_", "Hub_E_", "Hub_Exit_"}));
    EXPECT_EQ(heardInOrder, asked);

    // The program replays the run from its log, capturing its own sound:
    // the same lines start (the same cut among them), each heard there.
    const std::string wav = capture.Folder.Path + "/replay.wav";
    const ProgramRun replay =
        RunProgram(kReplayKill + BuildDir() +
                   "/torqueway --headless --SkipCareerIntro 1 --AIControlPlayerCar 1 --log-sound --replay '" +
                   capture.Folder.Path + "' --save-dir '" + capture.Folder.Path + "/replay-cards' --disc '" +
                   disc + "' --capture-sound '" + wav + "' 2>&1");
    ASSERT_EQ(replay.Status, 0) << Tail(replay.Output);
    const std::vector<Played> again = PlayedLines(Lines(replay.Output, "Sound: "));
    auto events = [](const std::vector<Played> &ps) {
        std::vector<std::string> out;
        for (const Played &p : ps)
            out.push_back(p.Event + (p.Cut ? " cut" : ""));
        return out;
    };
    EXPECT_EQ(events(again), events(played));
    const SpeechHeard::Capture replayed = SpeechHeard::ReadCapture(wav);
    SpeechRunHeard inReplay(replayed);
    for (const Played &p : again) {
        const SpeechHeard::Match m = inReplay.Heard(p);
        EXPECT_GE(m.Correlation, 0.9) << p.Event << " at " << p.Start << " s in the replay";
        EXPECT_LE(std::fabs(m.Offset), 0.1) << p.Event << " at " << p.Start << " s in the replay";
        std::printf("heard in the replay: %s at %.3f s: %.3f\n", p.Event.c_str(), p.Start, m.Correlation);
    }
}

} // namespace
