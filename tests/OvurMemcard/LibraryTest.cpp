// The library's upper layer: checksum and framing, patterns, translations,
// the message filter, and requests through the facade on a host card.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CardLayerFixture.hpp"
#include "Host/memcard/sceMc.hpp"
#include "ovurmemcard/source/lib/cmn/MemcardInterface.hpp"
#include "ovurmemcard/source/lib/cmn/OvurmcTaskManager.hpp"
#include "ovurmemcard/source/lib/cmn/OvurmcUtils.hpp"
#include "ovurmemcard/source/lib/ps2/MemcardInterfaceImpl.hpp"

namespace {

using namespace OvurmcIface;
using OvurmcUtils::Crc32;
using OvurmcUtils::Wildcard;

TEST(LibraryChecksum, KnownAnswersAndShortBlocks) {
    EXPECT_EQ(Crc32("123456789", 9), 0x74527081u);
    // Exactly four bytes never reach the table: they load the register complemented and are
    // complemented back, so the result is the bytes themselves read big-endian, 'a' 0x61 to 'd'
    // 0x64.
    EXPECT_EQ(Crc32("abcd", 4), 0x61626364u);
    // Fewer than four bytes cannot fill the register, so the answer is 0; a null pointer gives 0
    // too, whatever length comes with it.
    EXPECT_EQ(Crc32("abc", 3), 0u);
    EXPECT_EQ(Crc32(nullptr, 10), 0u);
}

// The checksum taken a byte at a time, as the card's files define it.
uint32_t ByteWiseCrc32(const uint8_t *p, int length) {
    // This guard must come before the preload below, which reads p[0] to p[3] unconditionally.
    if (length < 4)
        return 0;
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i) {
        // Each entry is the effect of pushing one top byte out of the register, high bit first,
        // with polynomial 0x04C11DB7.
        uint32_t r = i << 24;
        for (int k = 0; k < 8; ++k)
            r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        table[i] = r;
    }
    // The first four bytes are the starting value, inverted, in place of a fixed constant.
    uint32_t r = ~(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
    // New bytes enter at the low end while the byte leaving the top picks the table entry. No zero
    // bytes are pushed in after the last one, so the usual CRC-32 routine, which combines the
    // incoming byte with the top byte, gives other values.
    for (int i = 4; i < length; ++i)
        r = ((r << 8) | p[i]) ^ table[r >> 24];
    return ~r;
}

TEST(LibraryChecksum, EightBytesAtATimeAgreeWithByteStepsAtEveryLengthAndOffset) {
    std::vector<uint8_t> bytes(5000);
    uint32_t seed = 0x2545F491u;
    for (uint8_t &b : bytes) {
        // A linear congruential generator that wraps at 32 bits. The top byte is taken because the
        // low bits of such a generator repeat after short periods. The fixed seed gives the same
        // data on every run.
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    // Eight offsets cover the possible alignments against an eight-byte step, and lengths 0 to 40
    // cover the under-four case, exactly four, and several full steps with each possible
    // remainder.
    for (int offset = 0; offset < 8; ++offset)
        for (int length = 0; length <= 40; ++length)
            EXPECT_EQ(Crc32(bytes.data() + offset, length), ByteWiseCrc32(bytes.data() + offset, length))
                << offset << " " << length;
    // 4999 is 4 bytes of preload, 624 steps of eight and 3 bytes left over, so a long run also has
    // to finish with a tail.
    EXPECT_EQ(Crc32(bytes.data(), 4999), ByteWiseCrc32(bytes.data(), 4999));
    std::vector<uint8_t> ones(4096, 0xFF);
    EXPECT_EQ(Crc32(ones.data(), 4096), ByteWiseCrc32(ones.data(), 4096));
}

// The file size word counts the framing too: 28 + 64 + 10240 = 10332. The words are rebuilt from
// single bytes with shifts, so the check does not depend on the host's byte order.
TEST(LibraryFraming, HeaderIsSevenLittleEndianWords) {
    std::vector<uint8_t> header(64, 0x41), body(10240, 0x5A);
    FileHeader h;
    h.Build(header.data(), 64, body.data(), 10240);
    uint8_t bytes[FileHeader::kSize];
    h.Store(bytes);
    auto word = [&](int i) {
        return uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16 |
               uint32_t(bytes[4 * i + 3]) << 24;
    };
    EXPECT_EQ(std::memcmp(bytes, "20CM", 4), 0);
    EXPECT_EQ(word(1), 10332u);
    EXPECT_EQ(word(2), 64u);
    EXPECT_EQ(word(3), 10240u);
    EXPECT_EQ(word(4), Crc32(header.data(), 64));
    EXPECT_EQ(word(5), Crc32(body.data(), 10240));
    // The last word signs the 24 bytes before it, so it has to be computed after the other six are
    // final.
    EXPECT_EQ(word(6), Crc32(bytes, 24));
    FileHeader back;
    back.Fetch(bytes);
    EXPECT_TRUE(back.IsSound(10332));
}

// The intact file is 28 + 0 + 100 = 128 bytes, the length given to IsSound throughout. The cases
// are refused against that figure: a size word raised by 1 claims 129, and a header size raised by
// 8 adds up to 136.
TEST(LibraryFraming, VerdictRefusesEachDamage) {
    std::vector<uint8_t> body(100, 7);
    FileHeader good;
    good.Build(nullptr, 0, body.data(), 100);
    struct Case {
        const char *what;
        int word;
        uint32_t delta;
        // When true, the header signature is recomputed after the damage, so the refusal must come
        // from the damaged field itself and not from a stale checksum. The signature case leaves
        // it false, since signing again would repair the damage.
        bool resign;
    } cases[] = {
        {"size word + 1", 1, 1, true},
        {"version word", 0, 1, true},
        {"header signature", 6, 1, false},
        {"header size over the file", 2, 8, true},
        {"body size over the file", 3, 0x1000, true},
    };
    for (const Case &c : cases) {
        FileHeader h = good;
        // The pointers follow the stored word order, so a case's word number is also its position
        // in the file, at byte 4 * word.
        uint32_t *w[] = {
            &h.mFileHeaderVersion,   &h.mFileSize,          &h.mUserHeaderSize,     &h.mUserBodySize,
            &h.mUserHeaderSignature, &h.mUserBodySignature, &h.mFileHeaderSignature};
        *w[c.word] += c.delta;
        if (c.resign)
            h.mFileHeaderSignature = h.SelfSignature();
        EXPECT_FALSE(h.IsSound(128)) << c.what;
    }
    EXPECT_TRUE(good.IsSound(128));
}

// The combining signs apply to whole sub-patterns. With A*^*y, Ax matches only the left side and
// Cy only the right, so both pass; Ay matches both sides and fails. A star also accepts an empty
// run, as A against A* shows, while ? needs a character.
TEST(LibraryPatterns, WildcardTable) {
    struct Case {
        const char *name, *pattern;
        bool match;
    } cases[] = {
        {"A", "A*", true},     {"AMarlo", "A*", true}, {"a", "A*", false},     {"C01", "C##", true},
        {"C1", "C##", false},  {"A1", "A*|C*", true},  {"C7", "A*|C*", true},  {"B", "A*|C*", false},
        {"Ax", "A*^*y", true}, {"Cy", "A*^*y", true},  {"Ay", "A*^*y", false}, {"AB", "A?", true},
        {"A", "A?", false},    {"A", "!A", false},     {"A", "A~B", false},    {"Ab", "A*&*b", true},
    };
    for (const Case &c : cases) {
        // The matcher gets a writable copy because it may alter the pattern while it works; a
        // string literal must not be written to. The second check holds it to restoring the text
        // before it returns.
        char pattern[32];
        std::snprintf(pattern, sizeof(pattern), "%s", c.pattern);
        EXPECT_EQ(Wildcard(c.name, pattern), c.match) << c.name << " ~ " << c.pattern;
        EXPECT_STREQ(pattern, c.pattern) << "the pattern is put back";
    }
}

TEST(LibraryTranslations, StatusCardIdsAndTimes) {
    using I = MemcardInterfaceImpl;
    EXPECT_EQ(I::_TranslateCardStatus(Ovurmc::STATUS_CARD_FULL), STATUS_INSUFFICIENT_SPACE);
    EXPECT_EQ(I::_TranslateCardStatus(Ovurmc::STATUS_ACCESS_DENIED), STATUS_WRONG_DEVICE);
    EXPECT_EQ(I::_TranslateCardStatus(Ovurmc::STATUS_CARD_UNFORMATTED), STATUS_CARD_UNFORMATTED);
    EXPECT_EQ(I::_TranslateCardStatus(Ovurmc::STATUS_FILE_CORRUPTED), STATUS_ENTRY_CORRUPTED);
    // Numbers without a translation must end as the unknown value and not pass through as if they
    // were valid codes.
    EXPECT_EQ(I::_TranslateCardStatus(static_cast<Ovurmc::CardStatus>(99)), STATUS_UNKNOWN);
    EXPECT_EQ(I::_TranslateTaskResult(static_cast<TaskResult>(9)), RESULT_UNKNOWN);

    // The facade's names count ports and slots from 1, the lower layer from 0, so PORT2_SLOT3
    // becomes port 1, slot 2. A third port has no counterpart below and falls back to port 0, slot
    // 0.
    auto id = I::_ChangeToOvurmcCardId(PORT2_SLOT3);
    EXPECT_EQ(id.port, 1);
    EXPECT_EQ(id.slot, 2);
    id = I::_ChangeToOvurmcCardId(PORT3_SLOT1);
    EXPECT_EQ(id.port, 0);
    EXPECT_EQ(id.slot, 0);
    EXPECT_EQ(I::_ChangeToOvurmcIfaceCardId(Ovurmc::CardID{1, 2}), PORT2_SLOT3);

    // Seconds count from the start of 2000. For noon on 29 February 2004: 1461 days for four
    // years, plus 31 and 28, makes 1520 days, or 131328000 seconds, and twelve hours add 43200.
    // The rows around the ends of February catch a leap day that is missed or counted too early.
    struct Time {
        Ovurmc::DateTime t;
        uint32_t seconds;
    } times[] = {
        {{2000, 1, 1, 0, 0, 0}, 0u},         {{2004, 2, 29, 12, 0, 0}, 131371200u},
        {{2004, 3, 1, 0, 0, 0}, 131414400u}, {{2007, 11, 1, 9, 30, 5}, 247224605u},
        {{2008, 3, 1, 0, 0, 0}, 257644800u},
    };
    for (const Time &t : times)
        EXPECT_EQ(I::_ChangeFileTime(t.t), t.seconds) << t.t.year << "-" << int(t.t.month);

    // The slash separates directory from file and wildcards are copied untouched. Without a slash
    // the whole text is the file name and the directory is empty.
    char dir[32], file[32];
    I::_SplitPath("BASLUS-21065*/C*", dir, file);
    EXPECT_STREQ(dir, "BASLUS-21065*");
    EXPECT_STREQ(file, "C*");
    I::_SplitPath("NOSEPARATOR", dir, file);
    EXPECT_STREQ(dir, "");
    EXPECT_STREQ(file, "NOSEPARATOR");
}

// The game's side: every callback written down, questions answered with
// option 1 unless the test says otherwise.
struct Recorder : IGameInterface {
    void ShowMessage(const char16_t *text, unsigned n, const char16_t *const *) override {
        log.push_back("show " + CardLayerTest::Narrow(text).substr(0, 3));
        // Only a message with options needs an answer. The flag defers it, so that MessageDone is
        // called by the frame loop after Update has returned and not from inside this callback.
        if (n)
            pendingAnswer = true;
    }
    void ClearMessage() override {}
    void BootupCheckDone(CardStatus s, BootupCheckResults r) override {
        log.push_back("bootup " + std::to_string(s) + (r.mEntryFound ? " found" : " none"));
        done = true;
    }
    void SaveCheckDone(TaskResult r, CardStatus s) override { End("savecheck", r, s); }
    void SaveDone(const char *name) override { End(std::string("saved ") + name); }
    TaskStatus LoadReady(const char *name, unsigned hs, unsigned bs, char *&header, char *&body) override {
        log.push_back("ready " + std::string(name) + " " + std::to_string(hs) + " " + std::to_string(bs));
        // Both sizes must equal the buffers the test prepared, otherwise the load is cancelled. A
        // test therefore sizes wantHeader and wantBody before it calls Load and leaves them alone
        // until the load ends, because the library is handed pointers into them.
        if (hs != wantHeader.size() || bs != wantBody.size())
            return TASK_CANCEL;
        header = hs ? reinterpret_cast<char *>(wantHeader.data()) : nullptr;
        body = reinterpret_cast<char *>(wantBody.data());
        return TASK_CONTINUE;
    }
    DataStatus CheckLoadedData(const char *) override { return DATA_OK; }
    void LoadDone(const char *name) override { End(std::string("loaded ") + name); }
    void DeleteDone(const char *name) override { End(std::string("deleted ") + name); }
    void ClearEntries() override { log.push_back("clear"); }
    // An entry found is one step of a search and does not set done; FindEntriesDone ends it.
    void FoundEntry(const EntryInfo *e) override {
        log.push_back(std::string("found ") + e->mName + " " + std::to_string(e->mStatus) + " " +
                      std::to_string(e->mUserDataSize));
    }
    void FindEntriesDone(CardStatus s) override { End("finddone " + std::to_string(s)); }
    void Retry(CardStatus s) override { End("retry " + std::to_string(s)); }
    void Failed(TaskResult r, CardStatus s) override { End("failed", r, s); }
    void CardChecked(const CardInfo *c) override { End("checked " + std::to_string(c->mStatus)); }
    void SetAutosaveDone(TaskResult r, CardStatus s, AutosaveState a) override {
        End("autosave " + std::to_string(a), r, s);
    }
    void CardRemoved() override { End("removed"); }
    void SetMonitorDone(CardStatus s, MonitorState m) override {
        End("monitor " + std::to_string(m), RESULT_SUCCESS, s);
    }
    // A change of card is noted in the log but does not count as the end of a request.
    void CardChanged(CardStatus s) override { log.push_back("changed " + std::to_string(s)); }
    void CardChanged(TaskResult r, CardStatus s) override {
        log.push_back("changed " + std::to_string(r) + " " + std::to_string(s));
    }
    // A plain success logs just the text; otherwise the result and status numbers follow, so
    // result 1 with status 9 reads "failed 1 9". The tests compare these lines literally.
    void End(const std::string &what, TaskResult r = RESULT_SUCCESS, CardStatus s = STATUS_OK) {
        log.push_back(r == RESULT_SUCCESS && s == STATUS_OK
                          ? what
                          : what + " " + std::to_string(r) + " " + std::to_string(s));
        done = true;
    }
    std::vector<std::string> log;
    bool done = false, pendingAnswer = false;
    std::vector<uint8_t> wantHeader, wantBody;
};

class Library : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be an array and not
        // a pointer to a literal.
        char name[] = "/tmp/tw-library-XXXXXX";
        const char *d = mkdtemp(name);
        ASSERT_NE(d, nullptr);
        dir = d;
        char problem[256];
        // The directory is set before the card is mounted, so the card's files land in this test's
        // own folder.
        ASSERT_TRUE(Host::Memcard::SetSaveDirectory(dir.c_str(), problem, sizeof(problem))) << problem;
        Host::Memcard::Mount();
        sys.mAllocator = &alloc;
        sys.mGetStrCallback = &CardLayerTest::Text;
        GameInfo info(u"Torqueway", "BASLUS-21065", true, false);
        lib = MemcardInterface::CreateInstance(&sys, &game, &info);
        ASSERT_NE(lib, nullptr);
        lib->SetMessage(MESSAGE_HIDE, ID_ALLMESSAGES);
        iconSys.assign(964, 0);
        std::memcpy(iconSys.data(), "PS2D", 4);
        // Nine bytes take in the terminating zero of the icon name, which must agree with
        // mStaticIconFilename below.
        std::memcpy(iconSys.data() + 260, "view.ico", 9);
        icon.assign(100, 0x11);
        // saveInfo keeps bare pointers into these vectors, so they must not be resized once it is
        // filled in.
        saveInfo.mPs2Info.mIconSysData = reinterpret_cast<char *>(iconSys.data());
        saveInfo.mPs2Info.mIconSysDataSize = static_cast<uint32_t>(iconSys.size());
        saveInfo.mPs2Info.mStaticIconData = reinterpret_cast<char *>(icon.data());
        saveInfo.mPs2Info.mStaticIconDataSize = static_cast<uint32_t>(icon.size());
        saveInfo.mPs2Info.mStaticIconFilename = "view.ico";
    }
    void TearDown() override {
        MemcardInterface::DestroyInstance();
        // The lower layer's interface is reference counted; references still held after the
        // instance is gone are dropped here. This has to precede the allocation count below, or
        // its blocks would show up as leaks.
        while (Ovurmc::gInterface)
            Ovurmc::gInterface->Release();
        EXPECT_EQ(alloc.live, 0) << "every library block is returned";
        Host::Memcard::Reset();
        // rmdir removes only an empty directory, so the card files go first. Files that were never
        // created make remove fail, which is harmless here.
        for (const char *f : {"card1", "card1.tmp", "card2", "card2.tmp"})
            std::remove((dir + "/" + f).c_str());
        rmdir(dir.c_str());
    }
    // Frames until a request ends (bounded).
    bool Run(int frames = 2000) {
        // An earlier request's end must not satisfy this wait. It also means that a request
        // completing inside its own call cannot be waited for with Run, since its done flag is
        // erased here.
        game.done = false;
        for (int i = 0; i < frames; ++i) {
            lib->Update(1000);
            if (game.pendingAnswer) {
                game.pendingAnswer = false;
                lib->MessageDone(CHOICE_OPTION1);
            }
            // The callback alone is not enough: it can arrive while the task is still winding up,
            // so the next request waits until no task is active.
            if (game.done && !lib->GetImpl()->HasActiveTask())
                return true;
        }
        return false;
    }
    // The caller's vectors must live until Run returns. A failed assertion leaves only this
    // helper, not the test, so callers that depend on the save check Last as well.
    void SaveBytes(const char *entry, std::vector<uint8_t> &header, std::vector<uint8_t> &body) {
        saveInfo.mHeaderSize = static_cast<uint32_t>(header.size());
        saveInfo.mBodySize = static_cast<uint32_t>(body.size());
        lib->Save(entry, reinterpret_cast<const char *>(header.data()),
                  reinterpret_cast<const char *>(body.data()), &saveInfo, nullptr);
        ASSERT_TRUE(Run());
    }
    std::string Last() const { return game.log.empty() ? "" : game.log.back(); }

    std::string dir;
    CardLayerTest::CountingAllocator alloc;
    Ovurmc::SystemInterface sys;
    Recorder game;
    MemcardInterface *lib = nullptr;
    std::vector<uint8_t> iconSys, icon;
    SaveInfo saveInfo;
};

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    // A step of 7 alone repeats after 256 bytes; adding i >> 8 shifts each following block by one,
    // so byte 256 is seed + 1 and not seed. Blocks swapped or read twice within 64 KB therefore
    // show up in a comparison.
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return v;
}

TEST_F(Library, ProfileAndCareerSaveFindLoadAndDelete) {
    auto profileHeader = Pattern(64, 1), profileBody = Pattern(10240, 2);
    auto careerHeader = Pattern(28, 3), careerBody = Pattern(460800, 4);
    SaveBytes("AMarlo", profileHeader, profileBody);
    EXPECT_EQ(Last(), "saved AMarlo");
    SaveBytes("C01", careerHeader, careerBody);
    EXPECT_EQ(Last(), "saved C01");

    game.log.clear();
    lib->FindEntries("*", nullptr);
    ASSERT_TRUE(Run());
    // Four lines are the least possible: the clear, two entries and the end.
    ASSERT_GE(game.log.size(), 4u);
    EXPECT_EQ(game.log.front(), "clear");
    EXPECT_EQ(Last(), "finddone 0");
    std::string all;
    for (auto &l : game.log)
        all += l + ";";
    // The reported size is user header plus body without the 28 bytes of framing: 64 + 10240 =
    // 10304, and 28 + 460800 = 460828 for the other entry.
    EXPECT_NE(all.find("found AMarlo 0 10304"), std::string::npos) << all;
    EXPECT_NE(all.find("found C01 0 460828"), std::string::npos) << all;

    for (auto [entry, header, body] : {std::tuple{"C01", &careerHeader, &careerBody},
                                       std::tuple{"AMarlo", &profileHeader, &profileBody}}) {
        game.log.clear();
        // Zeroed buffers of the right size let LoadReady accept the load and ensure that matching
        // contents came from the card.
        game.wantHeader.assign(header->size(), 0);
        game.wantBody.assign(body->size(), 0);
        lib->Load(entry, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(Run());
        EXPECT_EQ(Last(), std::string("loaded ") + entry);
        EXPECT_EQ(game.wantHeader, *header);
        EXPECT_EQ(game.wantBody, *body);
    }

    game.log.clear();
    lib->Delete("C01", nullptr);
    ASSERT_TRUE(Run());
    EXPECT_EQ(Last(), "deleted C01");
    // The sizes are right for the deleted entry, so the failure can only come from its absence and
    // not from a size mismatch in LoadReady.
    game.wantHeader.assign(28, 0);
    game.wantBody.assign(460800, 0);
    lib->Load("C01", nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(Run());
    EXPECT_EQ(Last(), "failed 1 9");
}

TEST_F(Library, DamagedDataFilesLoadAsCorrupted) {
    auto header = Pattern(28, 5), body = Pattern(4096, 6);
    FileHeader h;
    h.Build(header.data(), 28, body.data(), 4096);
    uint8_t hb[FileHeader::kSize];
    h.Store(hb);
    // A complete file is put together by hand: framing at 0 to 27, user header at 28 to 55 and
    // body from 56, 4152 bytes in all.
    std::vector<uint8_t> good(hb, hb + 28);
    good.insert(good.end(), header.begin(), header.end());
    good.insert(good.end(), body.begin(), body.end());
    struct Damage {
        // Offsets 16 and 20 are words 4 and 5, the two user checksums, and 8 is word 2, the user
        // header size. Offset 40 lies in the user header and 2000 in the body. The cut to 3000
        // ends inside the body; its offset is never used.
        const char *what;
        size_t offset; // 0: none
        size_t cutTo;  // 0: whole
    } damages[] = {
        {"file signature", 0, 0},   {"header checksum", 16, 0}, {"body checksum", 20, 0},
        {"record count", 8, 0},     {"header bytes", 40, 0},    {"body bytes", 2000, 0},
        {"cut short", 99999, 3000},
    };
    TitleInfo raw;
    // The raw format stores the bytes as given, without framing them again, so the damage reaches
    // the card. The load below passes no title and so expects framing.
    raw.Init(TITLE_DEFAULT, "", NAME_ENTRY, FORMAT_RAW);
    for (const Damage &d : damages) {
        std::vector<uint8_t> file = good;
        if (d.cutTo)
            file.resize(d.cutTo);
        else if (d.offset == 0)
            file[0] ^= 0xFF;
        else
            file[d.offset] ^= 0x01;
        saveInfo.mHeaderSize = 0;
        saveInfo.mBodySize = static_cast<uint32_t>(file.size());
        lib->Save("C02", nullptr, reinterpret_cast<const char *>(file.data()), &saveInfo, &raw);
        ASSERT_TRUE(Run()) << d.what;
        ASSERT_EQ(Last(), "saved C02") << d.what;
        game.wantHeader.assign(28, 0xEE);
        game.wantBody.assign(4096, 0xEE);
        lib->Load("C02", nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(Run()) << d.what;
        EXPECT_EQ(Last(), "failed 1 8") << d.what;
    }
}

TEST_F(Library, CardPulledMidLoadFailsTheLoad) {
    auto header = Pattern(28, 1), body = Pattern(460800, 2);
    SaveBytes("C03", header, body);
    game.wantHeader.assign(28, 0);
    game.wantBody.assign(460800, 0);
    lib->Load("C03", nullptr, nullptr, nullptr, nullptr, nullptr);
    bool pulled = false;
    game.done = false;
    // Run cannot be used here, because the card has to be pulled between two updates at a chosen
    // stage. The end condition is the same as in Run.
    for (int i = 0; i < 2000 && !(game.done && !lib->GetImpl()->HasActiveTask()); ++i) {
        lib->Update(1000);
        if (game.pendingAnswer) {
            game.pendingAnswer = false;
            lib->MessageDone(CHOICE_OPTION1);
        }
        // The subtask is looked at after Update returns, so the read must still be going on at
        // that point; hence the large body.
        if (!pulled && lib->GetImpl()->mActiveSubtask == SUBTASK_READ_USER_BODY) {
            Host::Memcard::Eject(0);
            pulled = true;
        }
    }
    // Without this, a load that never reached the body read would not have tested a removal at
    // all.
    ASSERT_TRUE(pulled);
    // Only the start of the line is compared; the status number is left open.
    EXPECT_EQ(Last().rfind("failed 1", 0), 0u) << Last();
}

TEST_F(Library, AutosaveOffCompletesAtOnceAndRemovalIsReported) {
    lib->SetAutosave(AUTOSAVE_DISABLE, 0, nullptr, nullptr, CARD_UNKNOWN);
    // Turning autosave off finishes inside the call, so the log is checked without running a
    // frame.
    EXPECT_EQ(Last(), "autosave 0");
    lib->SetAutosave(AUTOSAVE_ENABLE, 0, nullptr, nullptr, CARD_UNKNOWN);
    ASSERT_TRUE(Run());
    EXPECT_EQ(Last(), "autosave 1");
    Host::Memcard::Eject(0);
    // No request is pending here: the frames are run until the removal callback arrives, which
    // must also switch autosave off.
    ASSERT_TRUE(Run(50));
    EXPECT_EQ(Last(), "removed");
    EXPECT_FALSE(lib->GetImpl()->mAutosaveEnabled);
}

TEST_F(Library, AutosaveAnswersTheOverwriteOnlyOnTheCardItSavedTo) {
    auto header = Pattern(28, 1), body = Pattern(1000, 2);
    lib->SetMessage(MESSAGE_SHOW, ID_ALLMESSAGES);
    // The complement hides the other categories again, leaving only the save question visible.
    lib->SetMessage(MESSAGE_HIDE, ~uint32_t(ID_SAVE_READY));
    // The first save asks whether to save; the second (autosave on, same
    // card and entry) writes over it without asking.
    lib->SetAutosave(AUTOSAVE_ENABLE, 0, nullptr, nullptr, CARD_UNKNOWN);
    ASSERT_TRUE(Run());
    auto countAsks = [&] {
        int n = 0;
        for (auto &l : game.log)
            n += l == "show T23" || l == "show T19";
        return n;
    };
    game.log.clear();
    lib->MessageDone(CHOICE_NONE);
    SaveBytes("C04", header, body);
    ASSERT_EQ(Last(), "saved C04");
    game.log.clear();
    SaveBytes("C04", header, body);
    EXPECT_EQ(Last(), "saved C04");
    EXPECT_EQ(countAsks(), 0);

    // Another card (a new serial) with a save of that name: the player is asked.
    Host::Memcard::Eject(0);
    Host::Memcard::Insert(0);
    // Autosave is enabled before this save too, so the question has to come from the changed card
    // and not from autosave being off.
    lib->SetAutosave(AUTOSAVE_ENABLE, 0, nullptr, nullptr, CARD_UNKNOWN);
    ASSERT_TRUE(Run());
    game.log.clear();
    SaveBytes("C04", header, body);
    EXPECT_GE(countAsks(), 1);
}

TEST_F(Library, ASecondRequestWaitsOrFailsButIsNeverLost) {
    auto header = Pattern(28, 1), body = Pattern(2000, 2);
    saveInfo.mHeaderSize = 28;
    saveInfo.mBodySize = 2000;
    // Save is called directly because the other requests must arrive while it is unfinished;
    // SaveBytes would run it to the end.
    lib->Save("C05", reinterpret_cast<const char *>(header.data()),
              reinterpret_cast<const char *>(body.data()), &saveInfo, nullptr);
    lib->Update(1000);
    // A check while the save runs is answered at once.
    lib->CheckCard(CARD_UNKNOWN);
    EXPECT_EQ(game.log.back().rfind("checked", 0), 0u);
    // A boot check does not cut the save.
    lib->BootupCheck(nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(Last(), "failed 1 7");
    EXPECT_EQ(lib->GetImpl()->GetTaskManager()->GetMainTask(), TASK_SAVE);
    // The refused boot check has already set done; Run clears it and waits for the save itself.
    ASSERT_TRUE(Run());
    EXPECT_EQ(Last(), "saved C05");
}

TEST_F(Library, AMultipleDeleteSkipsAMissingEntry) {
    auto header = Pattern(28, 1), body = Pattern(500, 2);
    SaveBytes("C11", header, body);
    SaveBytes("C13", header, body);
    struct Case {
        std::vector<const char *> names;
        const char *notice, *end;
    } cases[] = {
        {{"C11", "C12", "C13"}, "show T34", "deleted C13"},
        // The failure notice is a hidden category here: answered for the
        // player, and the request still ends.
        {{"C21", "C22"}, nullptr, "failed 1 9"},
    };
    for (const Case &c : cases) {
        game.log.clear();
        // The end of a multiple delete shows its categories again.
        lib->SetMessage(MESSAGE_HIDE, ID_ALLMESSAGES);
        // The name array belongs to the case table, which outlives the run, so the pointers stay
        // valid while the task works through them.
        lib->GetImpl()->GetTaskManager()->Delete(static_cast<unsigned>(c.names.size()),
                                                 const_cast<const char **>(c.names.data()), nullptr);
        ASSERT_TRUE(Run()) << c.end;
        EXPECT_EQ(Last(), c.end);
        bool noticed = false;
        // Where a notice is expected only that exact line counts; where none is expected, any
        // shown message does.
        for (auto &l : game.log)
            noticed = noticed || (c.notice && l == c.notice) || (!c.notice && l.rfind("show", 0) == 0);
        EXPECT_EQ(noticed, c.notice != nullptr) << (c.notice ? c.notice : "no notice");
    }
    game.wantHeader.assign(28, 0);
    game.wantBody.assign(500, 0);
    // Loading both entries proves that the one before the gap and the one after it were deleted.
    for (const char *gone : {"C11", "C13"}) {
        lib->Load(gone, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(Run());
        EXPECT_EQ(Last(), "failed 1 9") << gone;
    }
}

TEST(LibraryFilter, MonitorHidesRepeatedNoCardNotices) {
    CardLayerTest::CountingAllocator alloc;
    Ovurmc::SetMemAllocator(&alloc);
    TaskManager tm(nullptr, nullptr);
    tm.mMainTask = TASK_MONITOR;
    Ovurmc::PS2Message m;
    // A result of 0 lets the message through; otherwise it is the category under which it is
    // hidden.
    auto filter = [&](uint32_t id) {
        m.Clear();
        m.mMsg = Ovurmc::LMSG_TRC;
        m.info.trc.mMsgId = id;
        return tm.FilterGuidelinesMessage(&m);
    };
    EXPECT_EQ(filter(7), 0u);
    EXPECT_EQ(filter(7), uint32_t(ID_NOCARD));
    // An unrelated message passes but does not reset the memory of the no-card notice, so the next
    // 7 is still hidden.
    EXPECT_EQ(filter(40), 0u);
    EXPECT_EQ(filter(7), uint32_t(ID_NOCARD));
    EXPECT_EQ(filter(6), 0u);
    EXPECT_EQ(filter(6), uint32_t(ID_CHECKINGFORCARD));
    tm.mMainTask = TASK_BOOTUPCHECK;
    tm.mCheckingMsgShown = false;
    EXPECT_EQ(filter(6), 0u) << "shown while the check itself runs";
    tm.mCurTask = 2;
    EXPECT_EQ(filter(6), uint32_t(ID_CHECKINGFORCARD)) << "hidden during the automatic loads";
    tm.mMainTask = TASK_SAVE;
    // Outside monitoring the repeat rule does not apply: the same notice passes during a save.
    EXPECT_EQ(filter(7), 0u);
}

} // namespace
