// The announcer's lines found in a captured sound.

#include "Support/SpeechHeard.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace SpeechHeard {

namespace {

// A file that cannot be opened gives an empty vector and no error here, so the callers judge by
// the size.
std::vector<uint8_t> Bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian reads that give 0 when they would run past the end, so a bad offset ends as a
// failed check and not as a stray read. It holds a reference: the bytes must outlive it.
struct Reader {
    const std::vector<uint8_t> &b;
    // Subtracting only after `at` is known to be within the file keeps a huge `at` or `n` from
    // wrapping round.
    bool Has(size_t at, size_t n) const { return at <= b.size() && n <= b.size() - at; }
    uint32_t U8(size_t at) const { return Has(at, 1) ? b[at] : 0; }
    uint32_t U16(size_t at) const { return Has(at, 2) ? b[at] | b[at + 1] << 8 : 0; }
    uint32_t U32(size_t at) const { return Has(at, 4) ? U16(at) | U16(at + 2) << 16 : 0; }
};

// The mono 16-bit samples of the stream at `at` (its data chunks up to its
// end chunk).
std::vector<int16_t> StreamSamples(const std::vector<uint8_t> &file, size_t at) {
    const Reader r{file};
    std::vector<int16_t> out;
    // No stream header here means no samples, which EventRecords takes as a failure.
    if (!r.Has(at, 8) || std::memcmp(file.data() + at, "SCHl", 4) != 0)
        return out;
    while (r.Has(at, 8)) {
        const uint32_t size = r.U32(at + 4);
        // The size counts the chunk's own 8-byte head, so anything below 8 is broken, and a size
        // of 0 would keep the loop on the same chunk for ever.
        if (size < 8 || !r.Has(at, size) || std::memcmp(file.data() + at, "SCEl", 4) == 0)
            break;
        if (std::memcmp(file.data() + at, "SCDl", 4) == 0 && size >= 16) {
            const uint32_t frames = r.U32(at + 8), offset = r.U32(at + 12);
            const size_t from = at + 16 + offset;
            // A chunk whose samples would run past its own end is passed over whole. With offset
            // 0, 100 frames need a size of at least 216.
            if (from + 2 * static_cast<size_t>(frames) <= at + size) {
                const size_t n = out.size();
                out.resize(n + frames);
                std::memcpy(out.data() + n, file.data() + from, 2 * static_cast<size_t>(frames));
            }
        }
        at += size;
    }
    return out;
}

// Samples at 22,050 Hz as the capture holds them: at the output's 48,000 Hz
// between neighbours, stepped as the sound processor steps them (its pitch
// in 1/4096 of a sample, cut down: a little slower than the stream's rate,
// which tells over a line of a second or more), then four frames averaged
// into one.
std::vector<float> AtCaptureRate(const std::vector<int16_t> &x) {
    // The integer division does the cutting down: 90,316,800 / 48,000 is 1881.6 and becomes 1881,
    // a step of about 0.45923 where the exact one is 0.459375. Over one second that shifts the
    // line by some 15 output samples.
    const double step = static_cast<double>((22050 << 12) / 48000) / 4096.0;
    std::vector<double> at48;
    for (size_t i = 0;; ++i) {
        const double t = static_cast<double>(i) * step;
        const size_t k = static_cast<size_t>(t);
        // Each value needs a right-hand neighbour, so the last sample only closes the line, and an
        // input of none or one gives nothing.
        if (k + 1 >= x.size())
            break;
        at48.push_back(x[k] + (t - static_cast<double>(k)) * (x[k + 1] - x[k]));
    }
    std::vector<float> out;
    for (size_t i = 0; i + 4 <= at48.size(); i += 4)
        out.push_back(static_cast<float>((at48[i] + at48[i + 1] + at48[i + 2] + at48[i + 3]) / 4.0));
    return out;
}

} // namespace

Capture ReadCapture(const std::string &wav) {
    const std::vector<uint8_t> bytes = Bytes(wav);
    // The first 44 bytes, a plain WAV header's length, are skipped unread. A file no longer than
    // that gives an empty capture.
    std::vector<int16_t> stereo(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    if (!stereo.empty())
        std::memcpy(stereo.data(), bytes.data() + 44, 2 * stereo.size());
    return FromStereo(stereo);
}

Capture FromStereo(const std::vector<int16_t> &stereo) {
    Capture out;
    // Eight values are four stereo frames. Dividing by 4 averages the frames but adds the two
    // channels: eight values of 1000 give 2000. The doubled level does not matter to Best, which
    // divides the level out. An incomplete last group is dropped.
    for (size_t at = 0; at + 8 <= stereo.size(); at += 8) {
        float sum = 0.0f;
        for (size_t k = 0; k < 8; ++k)
            sum += stereo[at + k];
        out.push_back(sum / 4.0f);
    }
    return out;
}

// Only the offset and samples are filled in; Samples stays empty when no stream starts there.
Record RecordAt(const std::vector<uint8_t> &speech, size_t offset) {
    Record r;
    r.Offset = offset;
    r.Samples = StreamSamples(speech, offset);
    return r;
}

namespace {

// Where an event's first phrase lies in the event database (its first
// sentence's), or 0 with the problem.
size_t FirstPhrase(const std::vector<uint8_t> &evt, const std::string &folder, const std::string &event,
                   std::string &error) {
    const Reader e{evt};
    if (evt.size() < 24) {
        error = folder + "/GAMESPCH.EVT is missing or short";
        return 0;
    }
    // The event's place by its name in the database's binding table.
    const uint32_t events = e.U16(16), binding = e.U32(4);
    // The names follow the table of 32-byte entries, and each entry's first word is its name's
    // offset from there.
    const size_t names = binding + 32 * static_cast<size_t>(events);
    int place = -1;
    for (uint32_t i = 0; i < events && place < 0; ++i) {
        const size_t at = names + e.U32(binding + 32 * i);
        // Comparing the closing zero byte as well keeps a name from matching a longer one that
        // begins with it.
        if (e.Has(at, event.size() + 1) && std::memcmp(evt.data() + at, event.c_str(), event.size() + 1) == 0)
            place = static_cast<int>(i);
    }
    if (place < 0) {
        error = "no event " + event + " in " + folder + "/GAMESPCH.EVT";
        return 0;
    }
    // Offsets here count 4-byte units, so a stored 100 means byte 400. The sentence's offset is
    // relative to the event, the phrase's to the sentence.
    const size_t at = 4 * static_cast<size_t>(e.U16(24 + 2 * static_cast<size_t>(place)));
    const size_t sentence = at + 4 * static_cast<size_t>(e.U16(at + 12));
    const size_t phrase = sentence + 4 * static_cast<size_t>(e.U8(sentence + 8));
    if (e.U8(at + 6) == 0 || (e.U8(sentence + 2) >> 2) == 0 || !e.Has(phrase, 8)) {
        error = event + " has no phrase in " + folder + "/GAMESPCH.EVT";
        return 0;
    }
    return phrase;
}

} // namespace

// The parameter word's low byte less 2: a 3 gives field 1. The result is -1 when there is no such
// filter, and also when the database or event is not found, the error text being dropped.
// LineRecords takes -1 as "every record may be said".
int ValueField(const std::string &folder, const std::string &event) {
    const std::vector<uint8_t> evt = Bytes(folder + "/GAMESPCH.EVT");
    const Reader e{evt};
    std::string error;
    const size_t phrase = FirstPhrase(evt, folder, event, error);
    // A filter's parameter word: the event's fields follow its id and speaker.
    return phrase && e.U8(phrase + 4) > 0 && e.U8(phrase + 12) >= 2 ? static_cast<int>(e.U8(phrase + 12)) - 2
                                                                    : -1;
}

std::vector<Record> EventRecords(const std::string &folder, const std::string &event, std::string &error) {
    const std::vector<uint8_t> evt = Bytes(folder + "/GAMESPCH.EVT"), idx = Bytes(folder + "/GAMESPCH.IDX"),
                               big = Bytes(folder + "/GAMESPCH.BIG");
    const Reader e{evt}, x{idx};
    std::vector<Record> out;
    const size_t phrase = FirstPhrase(evt, folder, event, error);
    if (!phrase)
        return out;
    if (idx.size() < 88 || big.empty()) {
        error = "the speech files in " + folder + " are missing or short";
        return out;
    }
    const uint32_t bank = e.U16(phrase);
    // The bank's header in the clump index, and where its samples lie.
    const uint32_t items = x.U32(84);
    for (uint32_t i = 0; i < items && x.Has(88 + 16 * static_cast<size_t>(i), 16); ++i) {
        const size_t item = 88 + 16 * static_cast<size_t>(i);
        const size_t header = x.U32(item + 8), data = x.U32(item + 12);
        // The first header with the phrase's bank number settles the result; later items are not
        // looked at.
        if (!x.Has(header, 16) || x.U16(header) != bank)
            continue;
        const uint32_t parms = x.U8(header + 2) & 0x7F, samples = x.U8(header + 3);
        // Sample offsets count in units of 256 bytes or a multiple: a stored 0 gives 256, a 1
        // gives 512.
        const size_t unit = (x.U8(header + 9) + 1u) * 256u;
        for (uint32_t s = 0; s < samples; ++s) {
            const size_t h = header + 16 + s * (2 + parms);
            if (!x.Has(h, 2 + parms))
                break;
            Record r;
            // This offset is stored high byte first, unlike the Reader's other numbers: bytes 01
            // 02 are 258 units, or 66,048 bytes at a unit of 256.
            r.Offset = data + (x.U8(h) << 8 | x.U8(h + 1)) * unit;
            // The index holds a bit number and the record the bit's value, so 5 becomes 32. A
            // sample without parameters gets -1.
            r.Value = parms > 0 && x.U8(h + 2) < 32 ? 1L << x.U8(h + 2) : -1;
            r.Samples = StreamSamples(big, r.Offset);
            // One unreadable sample discards the whole list, so a caller never compares against
            // part of an event's lines.
            if (r.Samples.empty()) {
                error = event + "'s sample " + std::to_string(s + 1) + " at " + std::to_string(r.Offset) +
                        " is no stream in " + folder + "/GAMESPCH.BIG";
                return {};
            }
            out.push_back(std::move(r));
        }
        return out;
    }
    error = "no bank " + std::to_string(bank) + " of " + event + " in " + folder + "/GAMESPCH.IDX";
    return out;
}

// The first match wins. The pointer leads into `records`, which must stay alive and unchanged
// while it is used.
const Record *ForValue(const std::vector<Record> &records, long value) {
    for (const Record &r : records)
        if (r.Value == value)
            return &r;
    return nullptr;
}

// A negative field lets every record through; otherwise only the one recorded for that field's
// value. A field beyond `values`, or a value without a record, gives an empty list.
std::vector<const Record *> LineRecords(const std::vector<Record> &records, int field,
                                        const std::vector<long> &values) {
    std::vector<const Record *> out;
    if (field < 0) {
        for (const Record &r : records)
            out.push_back(&r);
    } else if (static_cast<size_t>(field) < values.size()) {
        if (const Record *r = ForValue(records, values[static_cast<size_t>(field)]))
            out.push_back(r);
    }
    return out;
}

// The same search two seconds earlier gives a measure of how well these records match where the
// line is not expected. Before is the best over all records there, not necessarily that of the
// record in Said.
Heard HeardAt(const Capture &capture, double start, const std::vector<const Record *> &records,
              double window) {
    Heard h;
    for (const Record *r : records) {
        if (const Match m = Best(capture, start, *r, window); m.Correlation > h.At.Correlation) {
            h.At = m;
            h.Said = r;
        }
        if (const Match m = Best(capture, start - 2.0, *r, window); m.Correlation > h.Before.Correlation)
            h.Before = m;
    }
    return h;
}

// Slides the record along the capture within the window and keeps the place of highest normalised
// correlation. Loudness cancels out, so a quiet copy scores like a loud one.
Match Best(const Capture &capture, double start, const Record &record, double window) {
    const std::vector<float> said = AtCaptureRate(record.Samples);
    const std::vector<double> line(said.begin(), said.end());
    double ll = 0.0;
    for (double v : line)
        ll += v * v;
    Match best;
    const long centre = std::lround(start * kRate), reach = std::lround(window * kRate);
    const long n = static_cast<long>(line.size());
    const long from = std::max(0L, centre - reach);
    // The last start at which the whole line still fits; it is negative when the line is longer
    // than the capture, and the search then ends below.
    const long to = std::min(centre + reach, static_cast<long>(capture.size()) - n);
    // An empty or silent line has no energy to divide by.
    if (ll <= 0.0 || from > to)
        return best;
    std::vector<double> heard(static_cast<size_t>(to - from + n));
    for (size_t i = 0; i < heard.size(); ++i)
        heard[i] = capture[static_cast<size_t>(from) + i];
    // The capture's energy over the line's length, slid along.
    double xx = 0.0;
    for (long i = 0; i < n; ++i)
        xx += heard[static_cast<size_t>(i)] * heard[static_cast<size_t>(i)];
    for (long at = 0;; ++at) {
        double xs = 0.0;
        for (long i = 0; i < n; ++i)
            xs += heard[static_cast<size_t>(at + i)] * line[static_cast<size_t>(i)];
        const double c = xx > 0.0 ? xs / std::sqrt(xx * ll) : 0.0;
        // The offset is in seconds from the expected start, negative when the line came early.
        if (c > best.Correlation)
            best = {c, static_cast<double>(from + at - centre) / kRate};
        // Leaving before the slide matters: at the last start, `at + n` is one past the end of
        // `heard`.
        if (from + at == to)
            break;
        const double out = heard[static_cast<size_t>(at)], in = heard[static_cast<size_t>(at + n)];
        // Rounding in the running sum could take it just below zero, and the square root would
        // then give no number.
        xx = std::max(0.0, xx - out * out + in * in);
    }
    return best;
}

// Gives -1 when the line lacks the phrase; "captured sound at 12.5" gives 12.5.
double CapturedAt(const std::string &logLine) {
    const size_t at = logLine.find("captured sound at ");
    return at == std::string::npos ? -1.0
                                   : std::atof(logLine.c_str() + at + std::strlen("captured sound at "));
}

} // namespace SpeechHeard
