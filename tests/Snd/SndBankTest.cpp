// The tag stream, the timbre reader and the public sample description;
// sample banks added, checked, played and removed.

#include "SndTestSupport.hpp"

#include "tools/lib/SoundBankWriter.hpp"
#include "tools/lib/SoundSynth.hpp"

#include <cstring>

namespace {

using SoundBank::BankWriter;
using SoundBank::Patch;
using SoundBank::Timbre;

// Builds a bank whose patch 0 plays a 2800-frame tone from sound RAM. 2800 frames fill exactly 100
// ADPCM blocks of 28, so no block is left part full. Each extra timbre is a copy that refers to
// the same sample: it adds a voice when the patch is played, but no sample data. keymax goes in as
// a raw 0x04 tag, and a value under 60 shuts out the default play key.
std::vector<uint8_t> ToneBank(int rate = 48000, int extraTimbres = 0, int keymax = 127) {
    BankWriter w;
    const std::vector<int16_t> pcm = SoundSynth::Tone(1000, rate, 2800, 10000);
    const int s = w.AddSample(SoundBank::PART_SPU, SoundBank::EncodeAdpcm(pcm));
    Timbre t = SoundBank::SpuTimbre(s, 2800, rate, false);
    t.values = {{0x04, keymax}};
    Patch p{{t}};
    for (int i = 0; i < extraTimbres; ++i)
        p.timbres.push_back(t);
    w.SetPatch(0, p);
    return w.Build();
}

// A tag is a type byte, a length byte and a big-endian value, sign-extended from the top bit of
// its own width: 0x80 0x00 0x00 in three bytes gives -8388608. The padding byte 0xFC has no length
// byte, and 0xFF ends the stream.
TEST(SndTags, IntegersAreBigEndianAndSignExtended) {
    const struct {
        std::vector<uint8_t> bytes;
        int type;
        int32_t value;
        uint32_t size;
    } cases[] = {
        {{0x0E, 1, 0x80, 0xFF}, 0x0E, -128, 1},
        {{0x10, 2, 0x80, 0x00, 0xFF}, 0x10, -32768, 2},
        {{0x85, 3, 0x80, 0x00, 0x00, 0xFF}, 0x85, -8388608, 3},
        {{0x85, 4, 0x80, 0x00, 0x00, 0x00, 0xFF}, 0x85, static_cast<int32_t>(0x80000000u), 4},
        {{0x85, 0, 0xFF}, 0x85, 0, 0},
        {{0xFC, 0xFC, 0x0C, 1, 0x40, 0xFF}, 0x0C, 64, 1}, // padding first
    };
    for (const auto &c : cases) {
        // The integer starts at 12345 so that the zero-length tag is seen to write 0 and not just
        // leave the field alone.
        SNDTAGINFO info{c.bytes.data(), 0, 12345, nullptr, 0};
        ASSERT_EQ(SNDI_gettag(&info), 1);
        EXPECT_EQ(info.tagtype, c.type);
        EXPECT_EQ(info.tagval, c.value);
        EXPECT_EQ(info.tagsize, c.size);
        EXPECT_EQ(SNDI_gettag(&info), 0);
        // The end byte is not consumed: after the call that returns 0, the pointer still rests on
        // the 0xFF.
        EXPECT_EQ(*info.ptag, 0xFF);
    }
    // A value longer than four bytes is skipped whole and leaves the integer.
    std::vector<uint8_t> longer = {0x14, 0xFF, 0, 0, 0x01, 0x2C};
    longer.resize(longer.size() + 300, 7);
    longer.push_back(0xFF);
    // A length byte of 0xFF means that the real length follows in four big-endian bytes, here
    // 0x0000012C = 300. The value therefore starts at offset 6 and the next tag at offset 306.
    SNDTAGINFO info{longer.data(), 0, 99, nullptr, 0};
    ASSERT_EQ(SNDI_gettag(&info), 1);
    EXPECT_EQ(info.tagsize, 300u);
    EXPECT_EQ(info.tagval, 99);
    EXPECT_EQ(info.ptag, longer.data() + 6 + 300);
    EXPECT_EQ(SNDI_getb(longer.data() + 2, 4), 300);
}

TEST(SndTags, AnEmptyTimbreHasEveryDefault) {
    const uint8_t stream[] = {0xFF};
    const uint8_t *at = stream;
    SNDIPATCHHEADER h;
    EXPECT_EQ(SNDI_parsetimbre(&at, &h), 0);
    EXPECT_EQ(at, stream);
    for (const SNDTAGDEFAULT &d : sndtagdefaults) {
        if (d.tag == SNDTAG_VELMAX) {
            EXPECT_EQ(h.velmax, d.value);
        }
    }
    EXPECT_EQ(h.velmin, 0);
    EXPECT_EQ(h.keymax, 127);
    EXPECT_EQ(h.basekey, 60);
    EXPECT_EQ(h.releaseenvelope, -1);
    EXPECT_EQ(h.numenvelopes, 1);
    EXPECT_EQ(h.pan, 64);
    EXPECT_EQ(h.vol, 127);
    EXPECT_EQ(h.initialenvvol, 127);
    EXPECT_EQ(h.panmult, 1);
    EXPECT_EQ(h.numchan, 1);
    EXPECT_EQ(h.samplerate, 22050);
    EXPECT_EQ(h.sustainstart, -1);
    EXPECT_EQ(h.sustainend, -1);
    EXPECT_EQ(h.rendermode, 8);
    EXPECT_EQ(h.samplerep, 5);
    // Compared by address: a timbre without an envelope tag points at one shared default, so
    // writing through penvelope would change it for other such timbres too.
    EXPECT_EQ(h.penvelope, &snddefaultenvelope);
    EXPECT_EQ(h.penvelope->duration, 2147483647);
    EXPECT_EQ(h.pvoltable, nullptr);
    EXPECT_EQ(h.paudioramaddr, nullptr);
    EXPECT_EQ(h.numuserdata, 0);
}

TEST(SndTags, TimbresFollowEachOther) {
    const uint8_t stream[] = {0x0E, 1, 100, 0xFE, 0xFC, 0x0E, 1, 50, 0x07, 1, 48, 0xFF};
    const uint8_t *at = stream;
    SNDIPATCHHEADER h;
    // 0xFE separates timbres. The first call reads four bytes and returns 1 because another timbre
    // follows, leaving the pointer just past the separator; the second call ends at 0xFF and
    // returns 0.
    EXPECT_EQ(SNDI_parsetimbre(&at, &h), 1);
    EXPECT_EQ(h.vol, 100);
    EXPECT_EQ(at, stream + 4);
    EXPECT_EQ(SNDI_parsetimbre(&at, &h), 0);
    EXPECT_EQ(h.vol, 50);
    EXPECT_EQ(h.basekey, 48);
    // ptimbre records where parsing began, which is the padding byte and not the first real tag
    // after it.
    EXPECT_EQ(h.ptimbre, stream + 4);
}

TEST(SndTags, StreamHeadersHaveTheirOwnDefaults) {
    // After "GSTR" the tags start at byte 8, so the 1, 0, 0, 0 is not read as tags; in a "PT"
    // patch they start at byte 4. The identifier also picks the defaults, which is why rate,
    // representation and render mode come out as 48000, 10 and 4 although the stream sets only the
    // channel count.
    const uint8_t gstr[] = {'G', 'S', 'T', 'R', 1, 0, 0, 0, 0x82, 1, 2, 0xFF};
    SNDSAMPLEFORMAT f;
    SNDSAMPLEATTR a;
    SNDSAMPLEDESC d;
    unsigned char isgen = 0;
    SNDI_patchtohdr(nullptr, reinterpret_cast<TAGGEDPATCH *>(const_cast<uint8_t *>(gstr)), &f, &a, &d,
                    &isgen);
    EXPECT_EQ(isgen, 1);
    EXPECT_EQ(f.samplerate, 48000);
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.samplerep, 10);
    EXPECT_EQ(a.rendermode, 4);
    EXPECT_EQ(a.platformver, 3);
    // Any other identifier reads as "PT".
    const uint8_t other[] = {'X', 'Y', 0, 0, 0x84, 2, 0x5D, 0xC0, 0xFF};
    SNDI_patchtohdr(nullptr, reinterpret_cast<TAGGEDPATCH *>(const_cast<uint8_t *>(other)), &f, &a, &d,
                    &isgen);
    EXPECT_EQ(isgen, 0);
    // 0x5DC0 is 24000 and comes from the tag. Representation 5 and render mode 8 are the same
    // defaults an empty timbre gets.
    EXPECT_EQ(f.samplerate, 24000);
    EXPECT_EQ(f.samplerep, 5);
    EXPECT_EQ(a.rendermode, 8);
    EXPECT_EQ(a.vol, 127);
    SNDPLAYOPTS o;
    SNDplaysetdef(&o);
    EXPECT_EQ(o.keynum, 60);
    EXPECT_EQ(o.pitchmult, 4096);
    EXPECT_EQ(o.lowpasscutoff, 65535);
}

// gtest skips a test's body when an ASSERT fails in SetUp but still runs TearDown, so Stop is also
// called after a Start that failed.
class SndBank : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SndTest::Start(), 0); }
    void TearDown() override { SndTest::Stop(); }
};

TEST_F(SndBank, ChannelDirectionsFoldDownForStereo) {
    ASSERT_EQ(Snd::gFoldDownTarget, Snd::FOLDDOWNTARGET_STEREO);
    const uint8_t two[] = {0x82, 1, 2, 0x9C, 2, 0x10, 0x00, 0x9D, 2, 0x20, 0x00, 0xFF};
    const uint8_t *at = two;
    SNDIPATCHHEADER h;
    SNDI_parsetimbre(&at, &h);
    // The tags ask for 0x1000 and 0x2000, but with two channels on a stereo target both directions
    // are replaced from row 1 of the table. The single-channel timbre below keeps the direction
    // its tag gives.
    EXPECT_EQ(h.azimuth[0], sndgs.srcchancfg3d[1][0]);
    EXPECT_EQ(h.azimuth[1], sndgs.srcchancfg3d[1][1]);
    const uint8_t one[] = {0x9C, 2, 0x10, 0x00, 0xFF};
    at = one;
    SNDI_parsetimbre(&at, &h);
    EXPECT_EQ(h.azimuth[0], 0x1000);
}

TEST_F(SndBank, BanksWithoutDevicePartsStayInMainMemory) {
    BankWriter w;
    Timbre t;
    t.rendermode = 4;
    t.samplerep = 8;
    t.totalframes = 100;
    // Every sample byte is 1, so the byte read back through the resolved address below shows
    // whether that address lands in the sample data.
    t.sample[0] = w.AddSample(SoundBank::PART_MAIN, std::vector<uint8_t>(200, 1));
    w.SetPatch(0, Patch{{t}});
    SndTest::ArenaBank bank(w.Build());
    EXPECT_EQ(bank.bank->spusize, 0);
    int handle = -1;
    // A bank with no sound-RAM part is added with result 8, one with such a part with 7. Failures
    // are negative, so success cannot be tested for as zero.
    EXPECT_EQ(SNDbankadd(&handle, bank.bank), 8);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(sndgs.banklist[0].pspuram, 0u);
    EXPECT_EQ(snddrv.mm.nummallocs, 0);
    SNDSAMPLEFORMAT f;
    SNDSAMPLEATTR a;
    SNDSAMPLEDESC d;
    ASSERT_EQ(SNDBANK_patchinfo(handle, 0, &f, &a, &d), 0);
    // Main-memory samples are found from the bank's address.
    const uint8_t *sample = reinterpret_cast<const uint8_t *>(d.psamples[0]);
    EXPECT_GT(sample, reinterpret_cast<const uint8_t *>(bank.bank));
    EXPECT_EQ(*sample, 1);
    // -8 answers both a patch number the bank lacks and a handle whose bank has been removed.
    // Removing handle -1, the value a handle has here before any add, counts as success.
    EXPECT_EQ(SNDBANK_patchinfo(handle, 1, &f, &a, &d), -8);
    EXPECT_EQ(SNDbankremove(handle), 0);
    EXPECT_EQ(SNDbankremove(handle), -8);
    EXPECT_EQ(SNDbankremove(-1), 0);
}

TEST_F(SndBank, SoundRamBanksAreCopiedAndResolved) {
    SndTest::ArenaBank bank(ToneBank());
    int handle = -1;
    ASSERT_EQ(SNDbankadd(&handle, bank.bank), 7);
    const uint32_t block = sndgs.banklist[handle].pspuram;
    EXPECT_EQ(block, 321u * 64);
    // The samples arrived in sound RAM.
    const uint8_t *image = reinterpret_cast<const uint8_t *>(bank.bank);
    const uint8_t *ram = Host::Iop::SoundDriverProcessor().Ram();
    // In this image the sound-RAM part comes straight after the header, so hdrsize is also its
    // offset.
    EXPECT_EQ(std::memcmp(ram + block, image + bank.bank->hdrsize, static_cast<size_t>(bank.bank->spusize)),
              0);
    SNDSAMPLEFORMAT f;
    SNDSAMPLEATTR a;
    SNDSAMPLEDESC d;
    ASSERT_EQ(SNDBANK_patchinfo(handle, 0, &f, &a, &d), 0);
    // The bank's one sample lies at the start of its part, so its resolved address is the block's
    // own address.
    EXPECT_EQ(d.psamples[0], block);
    EXPECT_EQ(f.samplerate, 48000);
    EXPECT_EQ(d.totalframes, 2800u);
    // Removing frees the sound RAM.
    EXPECT_EQ(SNDbankremove(handle), 0);
    EXPECT_EQ(snddrv.mm.nummallocs, 0);
}

TEST_F(SndBank, PlayingSetsTheHardwarePitchAndVoices) {
    SndTest::ArenaBank bank(ToneBank(44100));
    int handle = -1;
    ASSERT_EQ(SNDbankadd(&handle, bank.bank), 7);
    SNDPLAYOPTS o;
    SNDplaysetdef(&o);
    const int voice = SNDBANK_play(handle, 0, &o);
    ASSERT_GE(voice, 0);
    const int v = SNDVOICEI_get(voice);
    ASSERT_GE(v, 0);
    SNDSYS_entercritical();
    // A pitch of 4096 stands for 48000 Hz: 44100 * 4096 / 48000 = 3763.2, cut to 3763.
    EXPECT_EQ(snddrv.peetoiop->sv[v].pitch, 3763);
    EXPECT_NE(snddrv.peetoiop->sv[v].startaddr, 0u);
    // The low 23 bits of startaddr hold the address. The bits above them differ between two starts
    // of the same sample, so comparisons of addresses must mask them off.
    EXPECT_EQ(snddrv.peetoiop->sv[v].startaddr & 0x7FFFFF, sndgs.banklist[handle].pspuram);
    SNDSYS_leavecritical();
    EXPECT_EQ(SNDpitchmult(voice, 8 * 4096), v);
    // Eight times 3763 would be 30104, so the pitch is held at 16383.
    EXPECT_EQ(snddrv.peetoiop->sv[v].pitch, 16383);
    // A second start at the same address is a new start.
    const uint32_t first = snddrv.peetoiop->sv[v].startaddr;
    SNDstop(voice);
    const int again = SNDBANK_play(handle, 0, &o);
    ASSERT_GE(again, 0);
    const int w = SNDVOICEI_get(again);
    EXPECT_NE(snddrv.peetoiop->sv[w].startaddr, first);
    EXPECT_EQ(snddrv.peetoiop->sv[w].startaddr & 0x7FFFFF, first & 0x7FFFFF);
    EXPECT_EQ(SNDPLATFORM_filteradd(w, nullptr), -7);
}

TEST_F(SndBank, KeysVelocitiesLocksAndGroups) {
    SndTest::ArenaBank excluded(ToneBank(48000, 0, 40));
    SndTest::ArenaBank two(ToneBank(48000, 1));
    int h1 = -1, h2 = -1;
    ASSERT_EQ(SNDbankadd(&h1, excluded.bank), 7);
    ASSERT_EQ(SNDbankadd(&h2, two.bank), 7);
    SNDPLAYOPTS o;
    SNDplaysetdef(&o);
    SNDPROFVOICES before;
    SNDPROFILE_voices(&before);
    EXPECT_EQ(SNDBANK_play(h1, 0, &o), -9); // key 60 is above the timbre's range
    SNDPROFVOICES after;
    // The refused play took no voice: the count returned now equals the one stored before the
    // attempt.
    EXPECT_EQ(SNDPROFILE_voices(&after), before.currentspu);
    EXPECT_EQ(SNDBANK_play(h1, 5, &o), -8);
    EXPECT_EQ(SNDBANK_play(7, 0, &o), -8);
    // Two timbres: two voice groups sharing one key, the second the master.
    const int handle = SNDBANK_play(h2, 0, &o);
    ASSERT_GE(handle, 0);
    SNDSYS_entercritical();
    int masters = 0, keyed = 0;
    uint8_t key = 0;
    // Counts the voices in use that belong to bank h2. One play starts a voice for each of the two
    // timbres, and the handle it returned is the master's.
    for (int v = 0; v < sndgs.voicestotal; ++v) {
        const CHANPUB &c = sndgs.chan[v];
        if (c.status == 0 || c.bhandle != h2)
            continue;
        ++keyed;
        key = c.patchkey;
        masters += c.ismaster;
        if (c.ismaster) {
            EXPECT_EQ(c.handle, handle);
        }
    }
    SNDSYS_leavecritical();
    EXPECT_EQ(keyed, 2);
    EXPECT_EQ(masters, 1);
    EXPECT_NE(key, 0);
    // Stopping the handle stops the group.
    SNDstop(handle);
    SNDPROFILE_voices(&after);
    EXPECT_EQ(after.currentspu, before.currentspu);
    // A locked slot cannot be played.
    sndgs.banklist[h2].locked = 1;
    // Play and remove both answer -8 for a locked bank, the same code as for an unknown handle, so
    // the caller cannot tell the two cases apart by the result.
    EXPECT_EQ(SNDBANK_play(h2, 0, &o), -8);
    EXPECT_EQ(SNDbankremove(h2), -8);
    sndgs.banklist[h2].locked = 0;
}

TEST_F(SndBank, UserDataClientsHearEachTimbre) {
    // The callback is a lambda without captures, so it can reach this list only because the list
    // is static. A static also survives a repeated run of the test, hence the clear.
    static std::vector<int> heard;
    heard.clear();
    ASSERT_EQ(SNDSYS_adduserdataclient([](SNDUSERDATACBINFO *i) {
                  // Packs the event type and the block's first byte into one number: 109 is type 1
                  // for the block {9}. In the checks below, type 0 comes with adding, 1 with
                  // playing and 2 with removing.
                  heard.push_back(i->type * 100 + static_cast<const uint8_t *>(i->pdata)[0]);
              }),
              0);
    BankWriter w;
    const int s = w.AddSample(SoundBank::PART_SPU, SoundBank::EncodeAdpcm(std::vector<int16_t>(56, 0)));
    Timbre t = SoundBank::SpuTimbre(s, 56, 48000, false);
    t.userdata = {{7}, {9}};
    w.SetPatch(0, Patch{{t}});
    SndTest::ArenaBank bank(w.Build());
    int handle = -1;
    ASSERT_EQ(SNDbankadd(&handle, bank.bank), 7);
    // Resolved, then loaded: each block is told twice, last block first.
    EXPECT_EQ(heard, (std::vector<int>{9, 7, 9, 7}));
    heard.clear();
    SNDPLAYOPTS o;
    SNDplaysetdef(&o);
    ASSERT_GE(SNDBANK_play(handle, 0, &o), 0);
    EXPECT_EQ(heard, (std::vector<int>{109, 107}));
    heard.clear();
    SNDbankremove(handle);
    EXPECT_EQ(heard, (std::vector<int>{209, 207}));
    // Zeroing the count drops the client registered above, so that later tests do not call back
    // into this list.
    sndgs.numuserdataclients = 0;
}

// A table tag's offset is its integer value; a value longer than 4 bytes
// leaves the reader's integer as the previous tag's (here the sample address
// slot's, which loading fills after the check), so such a tag is refused.
TEST_F(SndBank, ATableTagWithALongValueIsRefused) {
    BankWriter w;
    const int s = w.AddSample(SoundBank::PART_SPU, SoundBank::EncodeAdpcm(std::vector<int16_t>(56, 0)));
    Timbre t = SoundBank::SpuTimbre(s, 56, 48000, false);
    t.userdata = {{1, 2, 3, 4, 5}};
    w.SetPatch(0, Patch{{t}});
    const std::vector<uint8_t> good = w.Build();
    BANKVER5 header;
    std::memcpy(&header, good.data(), sizeof(header));
    // The first patch's offset is counted from byte 20, the place of its own entry in the header.
    const size_t patch = 20 + static_cast<size_t>(header.patch[0]);
    size_t block = 0;
    // Starts past the four identifier bytes and steps over type, length byte and value. The step
    // does not handle 0xFC padding or the long length form, so the bank must have neither before
    // the tag sought. block keeps the last 0x14 found; 0 can mean "none", since offset 0 lies in
    // the header.
    for (size_t at = patch + 4; at + 1 < static_cast<size_t>(header.hdrsize) && good[at] != 0xFF;
         at += 2u + good[at + 1])
        if (good[at] == 0x14)
            block = at;
    ASSERT_NE(block, 0u);
    ASSERT_EQ(good[block + 1], 5);
    {
        SndTest::ArenaBank bank(good);
        // The unchanged bank has to pass first, or the refusals below could have some other cause.
        // A null text buffer of size 0 is accepted when no message is wanted.
        EXPECT_EQ(SNDBANKI_check(bank.bank, bank.size, nullptr, 0), 0);
    }
    for (uint8_t type : {SNDTAG_PVOLTABLE, SNDTAG_PBENDTABLE, SNDTAG_PENVELOPE, SNDTAG_PLFOVOL, SNDTAG_PLFOPITCH}) {
        std::vector<uint8_t> bytes = good;
        // Only the type byte changes. The length of 5 and the value stay, so the stream still
        // splits into the same tags and the refusal comes from how this type treats a long value.
        bytes[block] = type;
        SndTest::ArenaBank bank(bytes);
        char problem[200] = "";
        // The cast makes a failure print the tag as a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(SNDBANKI_check(bank.bank, bank.size, problem, sizeof(problem)), -7) << int(type);
        char expected[64];
        std::snprintf(expected, sizeof expected, "tag 0x%02X's table offset is 5 bytes long", type);
        EXPECT_NE(std::string(problem).find(expected), std::string::npos) << problem;
        int handle = -1;
        EXPECT_EQ(SNDbankadd(&handle, bank.bank), -7) << int(type);
    }
}

TEST_F(SndBank, AHeaderCopyTakesTheBanksPlace) {
    SndTest::ArenaBank bank(ToneBank());
    int handle = -1;
    ASSERT_EQ(SNDbankadd(&handle, bank.bank), 7);
    const int size = SNDbankheadersize(handle);
    ASSERT_EQ(size, bank.bank->hdrsize);
    void *copy = bMalloc(size, bMemoryAlignmentFlags(64));
    EXPECT_EQ(SNDbankheadercopy(copy, handle), 0);
    // The old image may go: the bank plays from its header copy.
    std::memset(bank.bank, 0xEE, static_cast<size_t>(bank.size));
    SNDPLAYOPTS o;
    SNDplaysetdef(&o);
    EXPECT_GE(SNDBANK_play(handle, 0, &o), 0);
    // Remove the bank before freeing the copy: until then the bank's slot still depends on that
    // memory.
    SNDbankremove(handle);
    bFree(copy);
    EXPECT_EQ(SNDbankheadersize(handle), -8);
}

TEST_F(SndBank, DamagedBanksAreRefusedNamingThePatch) {
    const std::vector<uint8_t> good = ToneBank();
    BANKVER5 header;
    std::memcpy(&header, good.data(), sizeof(header));
    const size_t patch = 20 + static_cast<size_t>(header.patch[0]); // the patch's "PT"
    // Header numbers are written in the host's byte order, unlike the big-endian tag values.
    // 0xFFFFFF00 read as signed is -256, which would put patch 0 at 20 - 256 = -236, before the
    // bank begins.
    auto put32 = [](std::vector<uint8_t> &b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    // Where a tag's bytes are, found in the good bank.
    auto tag = [&](uint8_t type) {
        // Returns the offset of the first tag of the given type: +1 is its length byte and +2 the
        // first, most significant, value byte. Offsets are looked up in the good bytes, so damage
        // already done to a copy does not shift them.
        for (size_t at = patch + 4; at + 1 < static_cast<size_t>(header.hdrsize); at += 2u + good[at + 1])
            if (good[at] == type)
                return at;
        return size_t(0);
    };
    // Adding trusts the part sizes a bank declares (a loader checks its
    // file's size first), so a bank larger than its image is only checked.
    const struct {
        const char *name;
        std::function<void(std::vector<uint8_t> &)> damage;
        const char *problem;
        bool add;
    } cases[] = {
        {"patch offset past the header", [&](auto &b) { put32(b, 20, 0x7FFFFF00); }, "patch 0", true},
        {"negative patch offset", [&](auto &b) { put32(b, 20, 0xFFFFFF00u); }, "patch 0", true},
        {"too many patches",
         [&](auto &b) {
             // The two bytes make 0x0258, low byte first: a patch count of 600.
             b[6] = 0x58;
             b[7] = 0x02;
         },
         "patches", true},
        {"header larger than the image", [&](auto &b) { put32(b, 8, 0x100000); }, "image", false},
        {"negative part", [&](auto &b) { put32(b, 12, 0xFFFFFFF0u); }, "part sizes", true},
        {"channel count", [&](auto &b) { b[tag(0x82) + 2] = 7; }, "patch 0, timbre 0", true},
        {"samples past their part", [&](auto &b) { b[tag(0x85) + 2] = 0x7F; }, "patch 0, timbre 0", true},
        {"short address slot", [&](auto &b) { b[tag(0x8A) + 1] = 3; }, "patch 0", true},
        {"tag runs past the header", [&](auto &b) { b[tag(0x04) + 1] = 0xFF; }, "patch 0", true},
        {"stream header whose own tags run past the header",
         [&](auto &b) {
             // Read as "PT" from byte 4 it is one user-data tag and the end;
             // read as "GSTR" from byte 8 its tag claims 2 GB.
             const uint8_t bytes[] = {'G',  'S',  'T',  'R',  0x14, 8,    0,   0,
                                      0x14, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF};
             // Read from byte 4, the eight value bytes are 6 to 13 and byte 14 is the end tag, so
             // the stream looks well formed. Only a check that starts where the "GSTR" identifier
             // says, at byte 8, meets the length 0x7FFFFFFF.
             std::memcpy(b.data() + patch, bytes, sizeof(bytes));
         },
         "tag 0x14's value", true},
        {"no end tag",
         [&](auto &b) {
             // Padding now fills the patch up to the header's end, so the check has to stop at
             // hdrsize and cannot wait for a 0xFF.
             std::memset(b.data() + patch + 4, 0xFC, static_cast<size_t>(header.hdrsize) - patch - 4);
         },
         "patch 0", true},
    };
    for (const auto &c : cases) {
        // Each case damages a fresh copy, so one case's damage cannot cause the next one's
        // refusal.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        SndTest::ArenaBank bank(bytes);
        char problem[200] = "";
        EXPECT_EQ(SNDBANKI_check(bank.bank, bank.size, problem, sizeof(problem)), -7) << c.name;
        EXPECT_NE(std::string(problem).find(c.problem), std::string::npos) << c.name << ": " << problem;
        int handle = -1;
        if (c.add) {
            EXPECT_EQ(SNDbankadd(&handle, bank.bank), -7) << c.name;
        }
        // A refused bank must not keep sound RAM, even when the add was tried.
        EXPECT_EQ(snddrv.mm.nummallocs, 0) << c.name;
    }
    SndTest::ArenaBank bank(good);
    // The size check is exact: an image one byte short of what the header declares is refused, and
    // the full size passes.
    EXPECT_EQ(SNDBANKI_check(bank.bank, bank.size - 1, nullptr, 0), -7);
    EXPECT_EQ(SNDBANKI_check(bank.bank, bank.size, nullptr, 0), 0);
}

} // namespace
