// The console card layer over the host's cards: its core, the operations
// and their tasks, and the required flows, driven by a test acting as the
// layer's user.
#include "CardLayerFixture.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "Host/display/Display.hpp"

using namespace CardLayerTest;

namespace {

// A directory with files written straight through the host.
void MakeDirectory(const char *name, const std::vector<std::pair<std::string, size_t>> &files) {
    // An ASSERT returns from this helper only, so after a failure here the calling test runs on.
    // Each host call is completed through HostCall before the next one is started.
    ASSERT_EQ(HostCall(sceMcMkdir(0, 0, name)), 0) << name;
    for (const auto &[file, size] : files) {
        const std::string path = std::string("/") + name + "/" + file;
        const int h = HostCall(sceMcOpen(0, 0, path.c_str(), SCE_WRONLY | SCE_CREAT));
        ASSERT_GE(h, 0) << path;
        std::vector<uint8_t> bytes(size, 7);
        // A file of no bytes is made by the open alone, and the write is left out.
        if (size) {
            ASSERT_EQ(HostCall(sceMcWrite(h, bytes.data(), static_cast<int>(size))), static_cast<int>(size));
        }
        ASSERT_EQ(HostCall(sceMcClose(h)), 0);
    }
}

void Remove(const char *path) {
    ASSERT_EQ(HostCall(sceMcDelete(0, 0, path)), 0) << path;
}

} // namespace

// ---- The core: positions, labels, result conversion, creation ----

TEST_F(CardLayer, CardPositionsFollowTheAllowedSetWithoutAMultitap) {
    // The port field serves here as a set of allowed positions, combined with OR, rather than as a
    // port number.
    layer->mTaskTrcStartGame.mInfo.checkCardID.port = OvurmcIface::PORT1_SLOT1 | OvurmcIface::PORT2_SLOT1;
    // A position outside the set, to show that passing true makes the search start afresh instead
    // of going on from c. With false it continues from the last answer: port 0, then port 1, then
    // no more.
    CardID c{9, 9};
    ASSERT_TRUE(layer->GetNextCardId(c, true));
    EXPECT_EQ(c.port, 0);
    EXPECT_EQ(c.slot, 0);
    ASSERT_TRUE(layer->GetNextCardId(c, false));
    EXPECT_EQ(c.port, 1);
    EXPECT_EQ(c.slot, 0);
    EXPECT_FALSE(layer->GetNextCardId(c, false));
    // Slots behind no multi-tap are never offered.
    layer->mTaskTrcStartGame.mInfo.checkCardID.port = OvurmcIface::PORT1_SLOT2 | OvurmcIface::PORT2_SLOT3;
    EXPECT_FALSE(layer->GetNextCardId(c, true));

    // Ports count from 0 inside the layer and from 1 in its texts, so port 1 reads "2". Text gives
    // "None" for id 36, and that word must not turn up as a prefix.
    EXPECT_STREQ(layer->PortStrAscii({1, 0}), "2");
    EXPECT_EQ(Narrow(layer->PortStr({1, 0}, true)), "2") << "the prefix \"None\" is left out";
    EXPECT_EQ(Narrow(layer->GetCardName({0, 0})), "Memory card (8MB) in slot 1");
}

TEST_F(CardLayer, ConsoleResultsBecomeStatusesByCommand) {
    // Open and write results are stored in whichever descriptor is current, so one has to be set
    // before results are fed in by hand.
    Ps2FileDescriptor &d = layer->mFileDescriptors[0];
    layer->mCurrentFileDescriptor = &d;
    // The same negative number means different things to different commands, so the command has to
    // be part of the lookup: -5 is STATUS_NO_CARD after a write but STATUS_ACCESS_DENIED after a
    // flush.
    struct Case {
        int cmd, r, mode;
        CardStatus want;
    } cases[] = {
        {sceMcFuncNoCardInfo, 5, 0, STATUS_OK},
        {sceMcFuncNoCardInfo, -1, 0, STATUS_CARD_CHANGED},
        {sceMcFuncNoCardInfo, -2, 0, STATUS_CARD_UNFORMATTED},
        {sceMcFuncNoCardInfo, -9, 0, STATUS_FAILED},
        {sceMcFuncNoCardInfo, -12, 0, STATUS_NO_CARD},
        {sceMcFuncNoOpen, -5, 0x200 | 3, STATUS_ENTRY_ALREADY_EXISTS},
        {sceMcFuncNoOpen, -5, 3, STATUS_ACCESS_DENIED},
        {sceMcFuncNoOpen, -4, 1, STATUS_FILE_NOT_FOUND},
        {sceMcFuncNoOpen, -6, 1, STATUS_NO_CARD},
        {sceMcFuncNoOpen, -7, 1, STATUS_TOO_MANY_OPENED_FILES},
        {sceMcFuncNoClose, -4, 0, STATUS_FILE_NOT_OPENED},
        {sceMcFuncNoRead, -3, 0, STATUS_FILE_CORRUPTED},
        {sceMcFuncNoWrite, -3, 0, STATUS_INSUFFICIENT_SPACE},
        {sceMcFuncNoWrite, -5, 0, STATUS_NO_CARD},
        {sceMcFuncNoFlush, -5, 0, STATUS_ACCESS_DENIED},
        {sceMcFuncNoMkdir, -4, 0, STATUS_ENTRY_ALREADY_EXISTS},
        {sceMcFuncNoMkdir, -3, 0, STATUS_INSUFFICIENT_SPACE},
        {sceMcFuncNoGetDir, -4, 0, STATUS_ENTRY_NOT_FOUND},
        {sceMcFuncNoDelete, -6, 0, STATUS_DIRECTORY_NOT_EMPTY},
    };
    for (const Case &c : cases) {
        // For -5 from an open, the mode decides: 0x200 | 3 has the create bit and gives
        // STATUS_ENTRY_ALREADY_EXISTS, while plain 3 gives STATUS_ACCESS_DENIED.
        d.mSceFileMode = c.mode;
        // A leftover count, so that a failed listing is seen to set it to 0 rather than leave it
        // alone.
        layer->mNumFilesFound = 77;
        layer->SceResultToStatus(c.cmd, c.r);
        EXPECT_EQ(layer->mCardStatus, c.want) << "command " << c.cmd << " result " << c.r;
        if (c.cmd == sceMcFuncNoGetDir) {
            EXPECT_EQ(layer->mNumFilesFound, 0);
        }
    }
    // Successful results carry a value: a handle from the open, a byte count from the write. The
    // seek's -4 further down is an error and must not end up stored as a position.
    layer->SceResultToStatus(sceMcFuncNoOpen, 2);
    EXPECT_TRUE(d.mOpen);
    EXPECT_EQ(d.mSceFileHandle, 2);
    layer->SceResultToStatus(sceMcFuncNoWrite, 300);
    EXPECT_EQ(d.mBytesWritten, 300);
    layer->SceResultToStatus(sceMcFuncNoSeek, -4);
    EXPECT_EQ(d.mSeekPosition, 0u);
}

TEST_F(CardLayer, OneObjectIsSharedAndReleasedAtTheLastReference) {
    SystemInterface sys;
    sys.mAllocator = &alloc;
    sys.mGetStrCallback = &Text;
    // With an object already there, creation hands out the same one and adds a reference, making
    // two. The first Release therefore returns 1 and leaves gInterface set; the second returns 0
    // and clears it.
    Interface *again = Interface::CreateInstance(sys);
    EXPECT_EQ(again, layer);
    EXPECT_EQ(layer->Release(), 1);
    EXPECT_EQ(gInterface, layer);
    EXPECT_EQ(layer->Release(), 0);
    EXPECT_EQ(gInterface, nullptr);
    // The old pointer is dead by now. layer has to be set again because TearDown and the fixture's
    // helpers go through it.
    layer = static_cast<PS2Interface *>(Interface::CreateInstance(sys));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(gInterface, layer) << "a new object after the last release";
    EXPECT_EQ(mutex.refs, 1) << "the layer's own mutex went with the old object";
}

// ---- Messages and the exchange ----

TEST_F(CardLayer, OptionWordsUnpackLowestByteFirst) {
    PS2Message m;
    m._SetMsgOptions(OPTIONS_NONE);
    EXPECT_EQ(m.info.trc.mNumOptions, 0u);
    // Id 4 sits in the lowest byte of this constant and so becomes the first option, with 3 after
    // it. Option texts are fetched with nothing for %1 and %2, which leaves "T4 |".
    m._SetMsgOptions(OPTIONS_4_3);
    ASSERT_EQ(m.info.trc.mNumOptions, 2u);
    EXPECT_EQ(m.info.trc.mOptions[0].mMsgId, 4u);
    EXPECT_EQ(m.info.trc.mOptions[1].mMsgId, 3u);
    EXPECT_EQ(Narrow(m.info.trc.mOptions[0].mMsg), "T4 |");
    m._SetMsgOptions(OPTIONS_3_4);
    EXPECT_EQ(m.info.trc.mOptions[0].mMsgId, 3u);
}

TEST_F(CardLayer, AMessageComesOutOnceAndNothingWithoutATask) {
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(layer->GetMessage(10), nullptr);
    layer->SendMessage(UMSG_SHOW_CARD_CHECKING_MSG, 0);
    layer->CardExists({0, 0});
    ASSERT_TRUE(Run(LMSG_CARD_EXISTS_DONE));
    EXPECT_EQ(last.status, STATUS_OK);
    EXPECT_EQ(layer->GetMessage(10), nullptr);
    EXPECT_FALSE(layer->IsBusy());
    EXPECT_EQ(mutex.depth, 0) << "every lock was released";

    // A reply sent before the question is lost when it is shown.
    layer->SendMessage(UMSG_OPTION1, 0);
    layer->TrcGetCardInfo({1, 0});
    const Message *m = nullptr;
    // Stepped by hand, because Run would answer the question as soon as it came.
    for (int i = 0; i < 10 && !m; ++i)
        m = layer->GetMessage(elapsed);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->info.trc.mMsgId, 7u);
    // Silence over five updates shows that the early reply was dropped; had it been kept, the
    // check would have gone on by itself.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(layer->GetMessage(elapsed), nullptr) << "the card check waits for the user";
    // The same reply, sent after the question was shown, now counts.
    layer->SendMessage(UMSG_OPTION1, 0);
    ASSERT_TRUE(Run(LMSG_TRC_GETCARDINFO_DONE));
    EXPECT_EQ(last.status, STATUS_NO_CARD);
}

TEST_F(CardLayer, TheCheckingNoticeIsShownUnlessTheUserSuppressesIt) {
    layer->TrcCardExists({0, 0});
    ASSERT_TRUE(Run(LMSG_TRC_CARDEXISTS_DONE));
    ASSERT_TRUE(Saw(6));
    // Port 0 is the first argument and reads as 1; there is no second argument, so nothing follows
    // the bar.
    EXPECT_EQ(Find(6)->words, "T6 1|");
    seen.clear();
    // Sent ahead of the task, this message makes the task leave out text 6.
    layer->SendMessage(UMSG_SHOW_CARD_CHECKING_MSG, 0);
    layer->TrcCardExists({0, 0});
    ASSERT_TRUE(Run(LMSG_TRC_CARDEXISTS_DONE));
    EXPECT_FALSE(Saw(6));
    EXPECT_EQ(last.result, RESULT_SUCCESS);
}

TEST_F(CardLayer, NamesTooLongForTheCardAreRefusedNotCut) {
    // A name on the card has a field of 32 bytes with its terminator, so 31 characters fit and 32
    // are one too many.
    const std::string longName(32, 'N');
    layer->CreateDirectory({0, 0}, longName.c_str());
    ASSERT_TRUE(Run(LMSG_CREATE_DIRECTORY_DONE));
    EXPECT_EQ(last.result, RESULT_FAILED);
    EXPECT_EQ(last.status, STATUS_ACCESS_DENIED);
    EXPECT_TRUE(HostListing("*").empty()) << "no directory under a cut name";

    // The fixture's 40-byte buffer holds all 32 characters, so the refusal has to come from the
    // layer and not from a name already cut on the way in.
    SaveFixture f(longName.c_str(), "DATA", 100, 1);
    ASSERT_TRUE(Save(f));
    EXPECT_EQ(last.result, RESULT_FAILED);
    EXPECT_TRUE(HostListing("*").empty());

    // A card name that does not fit its buffer is left empty.
    Locale::SetLocaleGetStrCallback([](int id) { return Text(id == 35 ? 99 : id); });
    EXPECT_EQ(Narrow(layer->GetCardName({0, 0})), "");
}

// ---- Basic tasks ----

TEST_F(CardLayer, FileOperationsReportTheirResults) {
    layer->CreateDirectory({0, 0}, "BASIC");
    ASSERT_TRUE(Run(LMSG_CREATE_DIRECTORY_DONE));
    EXPECT_EQ(last.result, RESULT_SUCCESS);

    char dirName[] = "BASIC", fileName[] = "F";
    DirectoryInfo d{};
    d.directoryName = dirName;
    FileInfo info{fileName, 0, &d};
    layer->OpenFile({0, 0}, info, static_cast<FileOpenMode>(FOM_CREATE | FOM_READ_WRITE));
    ASSERT_TRUE(Run(LMSG_OPEN_FILE_DONE));
    ASSERT_EQ(last.result, RESULT_SUCCESS);
    ASSERT_NE(fd, nullptr);
    // Kept in a variable of its own, because fd is overwritten by the next open.
    OpenFileDescriptor *file = fd;
    std::vector<uint8_t> bytes(1500, 0x5A);
    // The call only starts the write, which is finished by the updates in Run, so the buffer has
    // to stay alive until LMSG_WRITE_DONE.
    layer->Write(file, bytes.data(), 1500);
    ASSERT_TRUE(Run(LMSG_WRITE_DONE));
    EXPECT_EQ(last.result, RESULT_SUCCESS);
    layer->Flush(file);
    ASSERT_TRUE(Run(LMSG_FLUSH_DONE));
    EXPECT_EQ(last.result, RESULT_SUCCESS);
    layer->Seek(file, 0, SF_SET);
    ASSERT_TRUE(Run(LMSG_SEEK_DONE));
    layer->CloseFile(file);
    ASSERT_TRUE(Run(LMSG_CLOSE_FILE_DONE));
    EXPECT_EQ(HostListing("/BASIC/F")["F"], 1500u);

    // A write that moves fewer bytes than asked fails.
    layer->OpenFile({0, 0}, info, FOM_READ);
    ASSERT_TRUE(Run(LMSG_OPEN_FILE_DONE));
    file = fd;
    // A short count must come out as a failed task with STATUS_RANGE_ERROR, not as a success with
    // less data. The setting stays in force until it is switched off, which is done before the
    // close.
    Host::Memcard::SetShortTransfers(0, true);
    std::vector<uint8_t> back(1500);
    layer->Read(file, back.data(), 1500);
    ASSERT_TRUE(Run(LMSG_READ_DONE));
    EXPECT_EQ(last.result, RESULT_FAILED);
    EXPECT_EQ(last.status, STATUS_RANGE_ERROR);
    Host::Memcard::SetShortTransfers(0, false);
    layer->CloseFile(file);
    ASSERT_TRUE(Run(LMSG_CLOSE_FILE_DONE));

    // A find over "." and ".." alone finds nothing.
    layer->FindFile({0, 0}, "BASIC", ".*");
    ASSERT_TRUE(Run(LMSG_FIND_FILE_DONE));
    EXPECT_EQ(last.status, STATUS_ENTRY_NOT_FOUND);
    // Found entries arrive as LMSG_FILE_INFO messages ahead of the final one, so counting those
    // shows that neither dot entry was reported.
    int infos = 0;
    for (const Seen &s : seen)
        infos += s.kind == LMSG_FILE_INFO;
    EXPECT_EQ(infos, 0);

    // With no file name the directory itself is deleted.
    layer->DeleteFile({0, 0}, "BASIC", "F");
    ASSERT_TRUE(Run(LMSG_DELETE_FILE_DONE));
    EXPECT_EQ(last.result, RESULT_SUCCESS);
    layer->DeleteFile({0, 0}, "BASIC", "");
    ASSERT_TRUE(Run(LMSG_DELETE_DIRECTORY_DONE));
    EXPECT_EQ(last.result, RESULT_SUCCESS);
    EXPECT_TRUE(HostListing("*").empty());
}

TEST_F(CardLayer, AFourthOpenFileIsRefused) {
    MakeDirectory("OPEN", {{"A", 1}, {"B", 1}, {"C", 1}, {"D", 1}});
    char dirName[] = "OPEN";
    DirectoryInfo d{};
    d.directoryName = dirName;
    char names[4][2] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i) {
        FileInfo info{names[i], 0, &d};
        layer->OpenFile({0, 0}, info, FOM_READ);
        ASSERT_TRUE(Run(LMSG_OPEN_FILE_DONE));
        // The opens with i at 0, 1 and 2 succeed and keep their descriptors, as nothing is closed
        // in between. The one with i at 3 is refused, and the loop below checks that the refusal
        // disturbed none of the others.
        if (i < 3) {
            EXPECT_EQ(last.result, RESULT_SUCCESS) << i;
        } else {
            EXPECT_EQ(last.result, RESULT_FAILED);
            EXPECT_EQ(last.status, STATUS_TOO_MANY_OPENED_FILES);
        }
    }
    for (Ps2FileDescriptor &f : layer->mFileDescriptors)
        EXPECT_TRUE(f.mOpen) << "the three open files stay open";
}

TEST_F(CardLayer, CardChecksTellCardStates) {
    struct Case {
        const char *what;
        CardID card;
        std::function<void()> prepare;
        CardStatus want;
    } cases[] = {
        {"a card", {0, 0}, [] {}, STATUS_OK},
        {"an empty slot", {1, 0}, [] {}, STATUS_NO_CARD},
        {"a slot behind no multi-tap", {0, 2}, [] {}, STATUS_NO_CARD},
        {"unformatted", {0, 0}, [] { Host::Memcard::SetUnformatted(0); }, STATUS_CARD_UNFORMATTED},
    };
    for (const Case &c : cases) {
        // Each case starts from a card mounted anew, before its own preparation is applied.
        Host::Memcard::Mount();
        c.prepare();
        layer->CardExists(c.card);
        ASSERT_TRUE(Run(LMSG_CARD_EXISTS_DONE)) << c.what;
        // Finding no card is an answer and not a failure: the task succeeds, and the state of the
        // card is in the status alone.
        EXPECT_EQ(last.result, RESULT_SUCCESS) << c.what;
        EXPECT_EQ(last.status, c.want) << c.what;
    }
}

// ---- Internal tasks ----

TEST_F(CardLayer, StartGameAsksForACardWhenNoneFits) {
    StartGameInfo info{};
    SaveFixture f("BOOT", "BOOT", 10000, 1);
    info.fileInfo = f.info;
    // This figure comes back as the second argument of texts 10 and 11.
    info.totalBlocksNeeded = 30;
    info.checkCardID.port = OvurmcIface::PORT1_SLOT1 | OvurmcIface::PORT2_SLOT1;
    info.checkAllSlots = true;

    // Port 0 full, port 1 empty: not enough space, on port 0.
    Host::Memcard::SetFull(0, true);
    // For text 11, option 2 gives up and option 1 checks the cards again.
    replies[11] = UMSG_OPTION2;
    layer->TrcStartGame(info);
    ASSERT_TRUE(Run(LMSG_TRC_STARTGAME_DONE));
    const Seen *q = Find(11);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->words, "T11 1|30");
    // Id 4 is the first option here and id 3 the second.
    EXPECT_EQ(q->options, 0x304u);
    EXPECT_EQ(last.result, RESULT_CANCELLED);

    // Retrying checks both ports again, and a freed card is then used.
    seen.clear();
    replies[11] = UMSG_OPTION1;
    // Space appears while the question stands, so the retry that option 1 asks for finds a card
    // that fits.
    beforeReply[11] = [] { Host::Memcard::SetFull(0, false); };
    layer->TrcStartGame(info);
    ASSERT_TRUE(Run(LMSG_TRC_STARTGAME_DONE));
    EXPECT_EQ(last.result, RESULT_SUCCESS);
    EXPECT_EQ(last.status, STATUS_OK);
    // With checkAllSlots set, the second round does not stop at port 0 although that card now
    // fits. Both ports are checked in both rounds, which gives 2 + 2 = 4 notices.
    int checks = 0;
    for (const Seen &s : seen)
        checks += s.kind == LMSG_TRC && s.text == 6;
    EXPECT_EQ(checks, 4) << "two positions, checked twice";

    // No card at all: text 10 for the first position.
    seen.clear();
    beforeReply.clear();
    Host::Memcard::Eject(0);
    replies[10] = UMSG_OPTION2;
    layer->TrcStartGame(info);
    ASSERT_TRUE(Run(LMSG_TRC_STARTGAME_DONE));
    ASSERT_NE(Find(10), nullptr);
    EXPECT_EQ(Find(10)->words, "T10 1|30");
    // When nothing fits, the flow settles on the first allowed position, the same one its question
    // names.
    EXPECT_EQ(layer->mTaskStartGameCommon.mCardID.port, 0);

    // An unformatted card is usable.
    seen.clear();
    Host::Memcard::Insert(0);
    Host::Memcard::SetUnformatted(0);
    layer->TrcStartGame(info);
    ASSERT_TRUE(Run(LMSG_TRC_STARTGAME_DONE));
    EXPECT_EQ(last.result, RESULT_SUCCESS);
    EXPECT_EQ(last.status, STATUS_OK);
}

TEST_F(CardLayer, TheSpaceCheckCountsAnExistingSaveAndTheWriterSkipsEmptyData) {
    MakeDirectory("SPACE", {{"icon.sys", 964}, {"SPACE", 10240}});
    SaveFixture f("SPACE", "SPACE", 10240, 1);
    replies[19] = UMSG_OPTION2;
    // SAVETASK_CHECK ends with LMSG_TRC_SAVECHECK_DONE, not with the message a full save ends
    // with. The 20 is the number of blocks wanted.
    layer->TrcSaveFile({0, 0}, f.info, SAVETASK_CHECK, 20, 0);
    ASSERT_TRUE(Run(LMSG_TRC_SAVECHECK_DONE));
    // In blocks of 1024 bytes, the 964-byte icon.sys takes 1 and the 10240-byte file takes 10. The
    // remaining 4 of the 15 are not file contents.
    EXPECT_EQ(layer->mTaskCheckSpace.mExistingFileBlockSize, 15u);
    EXPECT_TRUE(layer->mTaskCheckSpace.mFileExists);
    EXPECT_TRUE(Saw(19)) << "an existing save asks before it is written over";
    EXPECT_EQ(last.result, RESULT_SUCCESS);
    EXPECT_EQ(alloc.live, liveAtStart) << "the entry table went back";

    const uint64_t before = Host::Memcard::BytesCommitted();
    // Starts the flow's inner writer directly, with null data and size 0. The loop after it
    // watches IsBusy instead of waiting for a message kind, and gives the writer three updates at
    // most.
    layer->StartSaveFile({0, 0}, "SPACE", "X", nullptr, 0);
    for (int i = 0; i < 3 && layer->IsBusy(); ++i)
        layer->GetMessage(1);
    EXPECT_FALSE(layer->IsBusy());
    EXPECT_EQ(layer->mTaskSaveFile.mTaskResult, RESULT_SUCCESS);
    EXPECT_EQ(Host::Memcard::BytesCommitted(), before) << "nothing written";
}

TEST_F(CardLayer, SaveCheckReportsSpaceAndUnformattedCards) {
    SaveFixture f("CHECK", "DATA", 100, 1);
    replies[21] = UMSG_OPTION1;
    Host::Memcard::SetFull(0, true);
    // The 40 given here is the number text 21 quotes after the slot.
    layer->TrcSaveFile({0, 0}, f.info, SAVETASK_CHECK, 40, 0);
    ASSERT_TRUE(Run(LMSG_TRC_SAVECHECK_DONE));
    ASSERT_NE(Find(21), nullptr);
    EXPECT_EQ(Find(21)->words, "T21 1|40");
    EXPECT_EQ(last.result, RESULT_CANCELLED);
    EXPECT_EQ(last.status, STATUS_INSUFFICIENT_SPACE);

    seen.clear();
    Host::Memcard::SetFull(0, false);
    // An unformatted card passes the check, with its state in the status, so the caller can tell
    // that it still needs formatting.
    Host::Memcard::SetUnformatted(0);
    layer->TrcSaveFile({0, 0}, f.info, SAVETASK_CHECK, 40, 0);
    ASSERT_TRUE(Run(LMSG_TRC_SAVECHECK_DONE));
    EXPECT_EQ(last.result, RESULT_SUCCESS);
    EXPECT_EQ(last.status, STATUS_CARD_UNFORMATTED);
}

// ---- The save flow ----

TEST_F(CardLayer, ANewSaveWritesItsFilesWithIconSysLast) {
    // The directory's name and the file's name differ, and that difference is what makes the save
    // write the 8-byte marker checked below.
    SaveFixture f("BATW-00001", "PROFILE", 10268, 0x42);
    ASSERT_TRUE(Save(f));
    EXPECT_EQ(last.result, RESULT_SUCCESS);
    EXPECT_EQ(last.status, STATUS_OK);
    EXPECT_TRUE(Saw(24)) << "the saving notice";
    EXPECT_TRUE(Saw(26)) << "the saved question";
    EXPECT_FALSE(Saw(23)) << "nothing to write over";
    auto files = HostListing("/BATW-00001/*");
    EXPECT_EQ(files["icon.sys"], 964u);
    EXPECT_EQ(files["view.ico"], 100u);
    EXPECT_EQ(files["BATW-00001"], 8u) << "the marker file, since the names differ";
    EXPECT_EQ(files["PROFILE"], 10268u);

    // The free space matches the block calculator's figure for the save.
    int type = 0, freeSpace = 0, format = 0;
    ASSERT_EQ(HostCall(sceMcGetInfo(0, 0, &type, &freeSpace, &format)), 0);
    // On a card that holds this one save, capacity less free space is what the save takes up,
    // directory and marker included. The calculator has to arrive at the same number, or a save
    // judged to fit could run out of room.
    EXPECT_EQ(Host::Memcard::kFormattedCapacity - static_cast<uint32_t>(freeSpace),
              layer->mBlockCalculator.CalculateBlockSize({0, 0}, f.info));

    // Stopped after its data file, a new save has no icon.sys: it lists
    // as damaged and does not load.
    SaveFixture g("BATW-00002", "BATW-00002", 3000, 0x43);
    seen.clear();
    writeData = &g.data;
    layer->TrcSaveFile({0, 0}, g.info, SAVETASK_SAVE, 0, 0);
    bool completeSent = false;
    // Stepped by hand so that the flow can be stopped right after the data is acknowledged: Answer
    // sends UMSG_WRITE_COMPLETE on the same pass that sets completeSent.
    for (int i = 0; i < 400 && !completeSent; ++i) {
        const Message *m = layer->GetMessage(elapsed);
        if (!m)
            continue;
        Record(*m);
        Answer(*m);
        completeSent = m->mMsg == LMSG_WRITE_DONE;
    }
    ASSERT_TRUE(completeSent);
    layer->GetMessage(elapsed); // the data file closes
    EXPECT_EQ(layer->mTaskTrcSaveFile.mState, TS_SAVE_ICON_SYS);
    // Dropping the task here leaves the card as an interrupted save would, with the data file
    // whole and icon.sys not yet there. Because icon.sys is written last, its absence marks a new
    // save that was never finished.
    layer->ClearTask();
    files = HostListing("/BATW-00002/*");
    EXPECT_EQ(files.count("icon.sys"), 0u);
    EXPECT_EQ(files["BATW-00002"], 3000u);
    // Load returns true because the flow ends; the damage shows in the status and in text 16.
    ASSERT_TRUE(Load(g));
    EXPECT_EQ(last.status, STATUS_FILE_CORRUPTED);
    EXPECT_TRUE(Saw(16));
}

// With no screen a notice is not held on it: the save takes the same steps
// in the same order, shows the same messages and writes the same files,
// without waiting seconds of game time behind its notices.
TEST_F(CardLayer, WithNoScreenASaveIsNotHeldBehindItsNotices) {
    struct Outcome {
        std::vector<std::tuple<int, uint32_t, unsigned, int, int>> messages;
        int steps = 0;
        std::map<std::string, uint32_t> files;
        std::vector<uint8_t> read;
    };
    elapsed = 16; // a field's milliseconds, as the game hands them over
    // Runs one save and one load in the given mode and returns all that the two runs are compared
    // by. The messages are copied before the load, because Load clears seen, and the load comes
    // before the screen setting is put back, so it runs in the same mode.
    auto save = [&](bool headless, const char *dirName) {
        Host::Display::SetHeadless(headless);
        SaveFixture f(dirName, "CAREER", 12000, 0x5A);
        // Neighbouring bytes differ: 3, 10, 17 and so on, wrapping at 256. A piece shifted by a
        // few bytes would show, which a constant fill would hide.
        for (size_t i = 0; i < f.data.size(); ++i)
            f.data[i] = static_cast<uint8_t>(i * 7 + 3);
        Outcome o;
        seen.clear();
        writeData = &f.data;
        layer->TrcSaveFile({0, 0}, f.info, SAVETASK_SAVE, 0, 0);
        bool done = false;
        // A loop of its own in place of Run, to count the updates and to allow more of them: one
        // notice of three seconds takes about 188 updates of 16 ms.
        for (; o.steps < 2000 && !done; ++o.steps) {
            const Message *m = layer->GetMessage(elapsed);
            if (!m)
                continue;
            Record(*m);
            done = m->mMsg == LMSG_TRC_SAVEFILE_DONE && !layer->IsBusy();
            if (!done)
                Answer(*m);
        }
        EXPECT_TRUE(done) << (headless ? "headless" : "with a screen");
        EXPECT_EQ(last.result, RESULT_SUCCESS);
        for (const Seen &s : seen)
            o.messages.emplace_back(s.kind, s.text, s.options, s.result, s.status);
        // The marker bears the directory's name, which differs between the two runs, so it is
        // stored under a common key and the maps can be compared.
        for (const auto &[name, size] : HostListing((std::string("/") + dirName + "/*").c_str()))
            o.files[name == dirName ? "<marker>" : name] = size;
        EXPECT_TRUE(Load(f));
        o.read = readData;
        EXPECT_EQ(o.read, f.data);
        Host::Display::SetHeadless(false);
        return o;
    };
    // Separate directories keep the second run from finding the first one's save, which would add
    // the question about writing over it and make the message lists differ.
    const Outcome shown = save(false, "BATW-00001");
    const Outcome unseen = save(true, "BATW-00002");
    EXPECT_TRUE(std::any_of(unseen.messages.begin(), unseen.messages.end(), [](const auto &m) {
        return std::get<0>(m) == LMSG_TRC && std::get<1>(m) == 24u;
    })) << "the saving notice is still shown";
    EXPECT_EQ(unseen.messages, shown.messages) << "the same messages in the same order";
    EXPECT_EQ(unseen.files, shown.files);
    EXPECT_EQ(unseen.read, shown.read);
    // On a screen the saving notice holds three seconds of fields and each
    // card call takes an update; with none, an update brings a message.
    EXPECT_GT(shown.steps, 3000 / elapsed);
    // The lower bound above is 3000 / 16 = 187 in whole numbers. With no screen, the updates may
    // exceed the messages by one at most, so hardly an update may pass without bringing one.
    EXPECT_LE(unseen.steps, static_cast<int>(unseen.messages.size()) + 1);
}

TEST_F(CardLayer, SavingOverASaveAsksAndReplacesEachFile) {
    SaveFixture f("OVER", "OVER", 5000, 1);
    ASSERT_TRUE(Save(f));
    ASSERT_EQ(last.result, RESULT_SUCCESS);
    // Smaller than the save it replaces, so a tail left over from the old 5000 bytes would show in
    // the size.
    SaveFixture g("OVER", "OVER", 3000, 2);
    replies[23] = UMSG_OPTION2;
    ASSERT_TRUE(Save(g));
    EXPECT_TRUE(Saw(23));
    EXPECT_EQ(last.result, RESULT_SUCCESS) << "no mkdir of a directory that is there";
    auto files = HostListing("/OVER/*");
    EXPECT_EQ(files["OVER"], 3000u);
    EXPECT_EQ(files.size(), 5u) << ". .. icon.sys view.ico OVER";
    ASSERT_TRUE(Load(g));
    EXPECT_EQ(last.result, RESULT_SUCCESS);
    EXPECT_EQ(readData, g.data);

    // Declining keeps the old save.
    SaveFixture h("OVER", "OVER", 4000, 3);
    // Option 1 is the refusal for text 23. A refused save still runs to its end, so Save returns
    // true and the result tells the difference.
    replies[23] = UMSG_OPTION1;
    ASSERT_TRUE(Save(h));
    EXPECT_EQ(last.result, RESULT_CANCELLED);
    EXPECT_EQ(HostListing("/OVER/*")["OVER"], 3000u);
}

TEST_F(CardLayer, AnUnformattedCardIsFormattedAfterTwoConfirmations) {
    Host::Memcard::SetUnformatted(0);
    replies[22] = UMSG_OPTION2;
    replies[27] = UMSG_OPTION2;
    SaveFixture f("FMT", "FMT", 2000, 1);
    ASSERT_TRUE(Save(f));
    std::vector<uint32_t> texts;
    for (const Seen &s : seen)
        if (s.kind == LMSG_TRC)
            texts.push_back(s.text);
    // The limit keeps the end iterator inside the list when fewer than six texts were shown; the
    // shorter list then fails the comparison.
    const std::vector<uint32_t> start(texts.begin(), texts.begin() + std::min<size_t>(texts.size(), 6));
    // Text 6 comes first and again at the end because the flow goes back to its card check after
    // formatting, instead of carrying on with what it knew of the card before.
    EXPECT_EQ(start, (std::vector<uint32_t>{6, 22, 27, 28, 30, 6})) << "format, then start again";
    EXPECT_EQ(last.result, RESULT_SUCCESS);
    EXPECT_EQ(HostListing("/FMT/*")["FMT"], 2000u);

    // Declining the format ends the save without touching the card.
    seen.clear();
    // The first half left the card formatted, so it has to be marked unformatted again for the
    // refusal to be asked for.
    Host::Memcard::SetUnformatted(0);
    replies[22] = UMSG_OPTION1;
    ASSERT_TRUE(Save(f));
    EXPECT_EQ(last.result, RESULT_CANCELLED);
    EXPECT_FALSE(Saw(28));
}

TEST_F(CardLayer, AFullCardAndAFullDirectoryStopTheSave) {
    Host::Memcard::SetFull(0, true);
    replies[21] = UMSG_OPTION2;
    SaveFixture f("FULL", "FULL", 2000, 1);
    ASSERT_TRUE(Save(f));
    ASSERT_NE(Find(21), nullptr);
    EXPECT_EQ(Find(21)->options, 0x304u);
    EXPECT_EQ(last.result, RESULT_CANCELLED);
    EXPECT_EQ(last.status, STATUS_INSUFFICIENT_SPACE);
    Host::Memcard::SetFull(0, false);

    // The file-limit check counts the directory's entries less "." and "..".
    std::vector<std::pair<std::string, size_t>> many;
    // Fills the directory exactly to the limit, so the check has to refuse at equality, before the
    // save adds any file of its own.
    for (int i = 0; i < MAX_FILES_PER_DIRECTORY; ++i)
        many.push_back({"F" + std::to_string(i), 1});
    MakeDirectory("MANY", many);
    SaveFixture g("MANY", "MANY", 100, 1);
    seen.clear();
    writeData = &g.data;
    layer->mGameTitle = u"Torqueway";
    layer->TrcSaveFile({0, 0}, g.info, SAVETASK_SAVE, 0, 0);
    // Straight to the count: an existing directory is otherwise asked about.
    layer->mTaskTrcSaveFile.mState = TS_CHECK_MAX_FILES;
    replies[38] = UMSG_OPTION1;
    ASSERT_TRUE(Run(LMSG_TRC_SAVEFILE_DONE));
    ASSERT_NE(Find(38), nullptr);
    EXPECT_EQ(Find(38)->words, "T38 Torqueway|");
    EXPECT_EQ(last.result, RESULT_CANCELLED);
    // The card itself is in order, so the status is STATUS_OK beside the cancelled result.
    EXPECT_EQ(last.status, STATUS_OK);
}

TEST_F(CardLayer, AShortWriteFailsTheSaveAndIconSysIsNotWritten) {
    SaveFixture f("SHORT", "SHORT", 6000, 1);
    // The writes of the user's data only: the icons before go whole.
    beforeReply.clear();
    seen.clear();
    writeData = &f.data;
    layer->TrcSaveFile({0, 0}, f.info, SAVETASK_SAVE, 0, 0);
    replies[25] = UMSG_OPTION2;
    bool failed = false;
    // Stepped by hand because the host's behaviour has to change between two messages: transfers
    // are short from LMSG_WRITE_READY, before Answer starts the write, until LMSG_WRITE_DONE
    // arrives.
    for (int i = 0; i < 400; ++i) {
        const Message *m = layer->GetMessage(elapsed);
        if (!m)
            continue;
        Record(*m);
        if (m->mMsg == LMSG_WRITE_READY)
            Host::Memcard::SetShortTransfers(0, true);
        if (m->mMsg == LMSG_WRITE_DONE) {
            failed = m->mCardStatus == STATUS_RANGE_ERROR;
            Host::Memcard::SetShortTransfers(0, false);
        }
        if (m->mMsg == LMSG_TRC_SAVEFILE_DONE)
            break;
        Answer(*m);
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(Saw(25)) << "failed after the saving notice";
    EXPECT_EQ(last.result, RESULT_CANCELLED) << "the user's answer to the failure";
    // The data comes before icon.sys, so a failure at the data leaves icon.sys out, and the
    // directory cannot pass for a finished save.
    EXPECT_EQ(HostListing("/SHORT/*").count("icon.sys"), 0u);
}

TEST_F(CardLayer, AShortIconWriteFailsTheSaveAndAnEarlierFailedTransferDoesNot) {
    // The flow's own writer counts every byte too.
    SaveFixture f("ICONS", "ICONS", 2000, 1);
    replies[25] = UMSG_OPTION2;
    // Short from the first write on, which is one of the flow's own and not the user's. The
    // failure is therefore looked for in mTaskSaveFile instead of a LMSG_WRITE_DONE message.
    Host::Memcard::SetShortTransfers(0, true);
    ASSERT_TRUE(Save(f));
    EXPECT_EQ(layer->mTaskSaveFile.mCardStatus, STATUS_RANGE_ERROR);
    EXPECT_TRUE(Saw(25));
    EXPECT_EQ(last.result, RESULT_CANCELLED);
    EXPECT_EQ(HostListing("/ICONS/*").count("ICONS"), 0u) << "the save went no further";
    Host::Memcard::SetShortTransfers(0, false);

    // A failed write and a failed read of the user's, before the flows:
    // the save and the load look only at their own transfers, even when
    // the user starts them some steps after being asked.
    stepsBeforeTransfer = 2;
    replies[23] = UMSG_OPTION2; // over the save cut short
    // With no descriptor the write fails and leaves RESULT_FAILED in the write task. The save
    // below asks for its data and then has to wait two more passes for the transfer to start;
    // taking the old result for the new one during that wait would end the save for nothing.
    layer->Write(nullptr, f.data.data(), 10);
    ASSERT_TRUE(Run(LMSG_WRITE_DONE));
    ASSERT_EQ(layer->mTaskWrite.mTaskResult, RESULT_FAILED);
    ASSERT_TRUE(Save(f));
    EXPECT_EQ(last.result, RESULT_SUCCESS);
    uint8_t bytes[10];
    // The same for the read task, ahead of the load.
    layer->Read(nullptr, bytes, 10);
    ASSERT_TRUE(Run(LMSG_READ_DONE));
    ASSERT_EQ(layer->mTaskRead.mTaskResult, RESULT_FAILED);
    ASSERT_TRUE(Load(f));
    EXPECT_EQ(last.result, RESULT_SUCCESS);
    EXPECT_EQ(readData, f.data);
}

TEST_F(CardLayer, ACardPulledDuringTheSaveIsReported) {
    SaveFixture f("PULL", "PULL", 1000, 1);
    // A save has to be there first, so that the next one asks text 23; the card is pulled while
    // that question stands.
    ASSERT_TRUE(Save(f));
    replies[23] = UMSG_OPTION2;
    beforeReply[23] = [] { Host::Memcard::Eject(0); };
    replies[40] = UMSG_OPTION2;
    ASSERT_TRUE(Save(f));
    ASSERT_NE(Find(40), nullptr);
    // Id 3 comes first and id 4 second, the other way round from texts 11 and 21, so an option
    // number does not mean the same from one question to the next.
    EXPECT_EQ(Find(40)->options, 0x403u);
    EXPECT_EQ(last.result, RESULT_CANCELLED);
    EXPECT_EQ(last.status, STATUS_CARD_REMOVED);
}

// ---- Load, delete, listing ----

TEST_F(CardLayer, ALoadChecksIconSysItsIconsAndTheDataFile) {
    SaveFixture f("LOAD", "DATA", 7000, 9);
    ASSERT_TRUE(Save(f));
    ASSERT_TRUE(Load(f));
    EXPECT_EQ(last.result, RESULT_SUCCESS);
    EXPECT_EQ(readData, f.data);
    EXPECT_TRUE(Saw(15));
    EXPECT_TRUE(Saw(18));

    // The data found wrong by the user.
    dataVerdict = UMSG_DATA_CORRUPT;
    ASSERT_TRUE(Load(f));
    EXPECT_EQ(last.status, STATUS_FILE_CORRUPTED);
    dataVerdict = UMSG_DATA_OK;

    // A save that lacks icon.sys or the icon named in it counts as damaged, since its directory is
    // still there. That differs from the missing save further down, which gives
    // STATUS_FILE_NOT_FOUND and text 14.
    struct Case {
        const char *remove;
        CardStatus want;
        uint32_t text;
    } cases[] = {
        {"/LOAD/view.ico", STATUS_FILE_CORRUPTED, 16},
        {"/LOAD/icon.sys", STATUS_FILE_CORRUPTED, 16},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(Save(f));
        Remove(c.remove);
        ASSERT_TRUE(Load(f)) << c.remove;
        EXPECT_EQ(last.result, RESULT_FAILED) << c.remove;
        EXPECT_EQ(last.status, c.want) << c.remove;
        EXPECT_TRUE(Saw(c.text)) << c.remove;
    }

    // No such save: text 14 with the title and the slot.
    layer->mGameTitle = u"Torqueway";
    // Its directory was never written to the card. The fixture supplies the names to look for and
    // a size for the read buffer.
    SaveFixture none("NONE", "NONE", 10, 0);
    ASSERT_TRUE(Load(none));
    EXPECT_EQ(last.status, STATUS_FILE_NOT_FOUND);
    ASSERT_NE(Find(14), nullptr);
    EXPECT_EQ(Find(14)->words, "T14 Torqueway|1");
}

TEST_F(CardLayer, ADeleteAsksFirst) {
    SaveFixture f("GONE", "GONE", 3000, 1);
    ASSERT_TRUE(Save(f));
    // The pattern takes in every file of the save. The directory goes after them, as it has to be
    // empty before it can be deleted.
    char all[] = "*";
    FileInfo info{all, 0, &f.d};
    replies[31] = UMSG_OPTION1;
    seen.clear();
    layer->TrcDeleteFile({0, 0}, info);
    ASSERT_TRUE(Run(LMSG_TRC_DELETEFILE_DONE));
    EXPECT_EQ(last.result, RESULT_CANCELLED);
    EXPECT_EQ(last.status, STATUS_OK);
    EXPECT_EQ(HostListing("*").count("GONE"), 1u);

    replies[31] = UMSG_OPTION2;
    seen.clear();
    layer->TrcDeleteFile({0, 0}, info);
    ASSERT_TRUE(Run(LMSG_TRC_DELETEFILE_DONE));
    EXPECT_EQ(last.result, RESULT_SUCCESS);
    EXPECT_TRUE(Saw(32));
    EXPECT_TRUE(Saw(34));
    EXPECT_TRUE(HostListing("*").empty()) << "the files, then the directory";

    // The card pulled while the question waits.
    ASSERT_TRUE(Save(f));
    // The answer to text 31 is still option 2 from above, so the deletion goes ahead and meets the
    // missing card.
    beforeReply[31] = [] { Host::Memcard::Eject(0); };
    replies[39] = UMSG_OPTION1;
    seen.clear();
    layer->TrcDeleteFile({0, 0}, info);
    ASSERT_TRUE(Run(LMSG_TRC_DELETEFILE_DONE));
    EXPECT_EQ(last.result, RESULT_FAILED);
    EXPECT_EQ(last.status, STATUS_CARD_REMOVED);
}

TEST_F(CardLayer, ListingsReportEachSaveWithItsBlocks) {
    // A complete save, one without icon.sys, and one that has icon.sys but neither an icon nor any
    // data. The last two are still to be listed with their blocks, under STATUS_FILE_CORRUPTED.
    // The contents of GOOD take 1 + 1 + 3 of its 9 blocks, at 1024 bytes a block.
    MakeDirectory("GOOD", {{"icon.sys", 964}, {"icon.ico", 100}, {"GOOD", 3000}});
    MakeDirectory("NOICON", {{"NOICON", 3000}});
    MakeDirectory("EMPTY", {{"icon.sys", 964}, {"EMPTY", 0}});
    struct Case {
        const char *pattern;
        std::map<std::string, std::pair<int, CardStatus>> want;
        CardStatus done;
    } cases[] = {
        {"*",
         {{"GOOD", {9, STATUS_OK}},
          {"NOICON", {2 + 1 + 3, STATUS_FILE_CORRUPTED}},
          {"EMPTY", {2 + 1 + 1 + 1, STATUS_FILE_CORRUPTED}}},
         STATUS_OK},
        {"GO*", {{"GOOD", {9, STATUS_OK}}}, STATUS_OK},
        {"NOTHING", {}, STATUS_ENTRY_NOT_FOUND},
    };
    for (const Case &c : cases) {
        char pattern[16];
        std::snprintf(pattern, sizeof(pattern), "%s", c.pattern);
        DirectoryInfo d{};
        d.directoryName = pattern;
        FileInfo info{nullptr, 0, &d};
        seen.clear();
        // Keyed by name, so the order in which the card returns its directories does not matter.
        std::map<std::string, std::pair<int, CardStatus>> got;
        layer->TrcListFiles({0, 0}, info, LISTTASK_ENTRIES);
        ASSERT_TRUE(Run(LMSG_TRC_LIST_DONE)) << c.pattern;
        for (const Seen &s : seen)
            if (s.kind == LMSG_FILE_INFO) {
                got[s.words] = {s.size, s.status};
                // For a listed save, the task result field carries a number of bytes, hence the
                // cast. The 3000 is the file named like its directory, without the icons.
                if (s.words == "GOOD") {
                    EXPECT_EQ(static_cast<int>(s.result), 3000) << "the data file's bytes";
                }
            }
        EXPECT_EQ(got, c.want) << c.pattern;
        // A pattern that matches nothing is still a completed listing; STATUS_ENTRY_NOT_FOUND in
        // the status sets it apart.
        EXPECT_EQ(last.result, RESULT_SUCCESS) << c.pattern;
        EXPECT_EQ(last.status, c.done) << c.pattern;
        EXPECT_EQ(alloc.live, liveAtStart) << c.pattern;
    }

    // The file listing names each file "directory/file".
    char pattern[] = "GOOD", files[] = "*.ico";
    DirectoryInfo d{};
    d.directoryName = pattern;
    FileInfo info{files, 0, &d};
    seen.clear();
    layer->TrcListFiles({0, 0}, info, LISTTASK_FILES);
    ASSERT_TRUE(Run(LMSG_TRC_LIST_DONE));
    std::vector<std::string> names;
    for (const Seen &s : seen)
        if (s.kind == LMSG_FILE_INFO)
            names.push_back(s.words);
    EXPECT_EQ(names, (std::vector<std::string>{"GOOD/icon.ico"}));
}

// ---- Crash safety through the save flow ----

TEST_F(CardLayer, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewSave) {
    // Both saves start as generation 0, filled with a single byte value. Each pass of the child's
    // loop fills them with its own value, so a file mixed from two generations gives itself away
    // by bytes that differ.
    SaveFixture profile("BATW-PROFILE", "PROFILE", 10268, 0);
    SaveFixture career("BATW-CAREER", "CAREER01", 460856, 0);
    // The child inherits this answer. Without it every save over an existing one would be declined
    // and nothing on the card would change.
    replies[23] = UMSG_OPTION2;
    ASSERT_TRUE(Save(profile));
    ASSERT_TRUE(Save(career));
    ASSERT_EQ(last.result, RESULT_SUCCESS);
    // The fixed seed repeats the delays, though not the exact point in a save at which each kill
    // lands.
    std::mt19937 rng(117);
    int kills = 0, newer = 0;
    for (int round = 0; round < 200; ++round) {
        // The child works on its own copy of the layer and of all memory but on the same card
        // file, so its saves reach the parent through the folder alone.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves again and again until killed. g starts at 1 in each round and would wrap from
            // 255 to 0, which is a whole generation like any other.
            for (uint8_t g = 1;; ++g) {
                std::fill(profile.data.begin(), profile.data.end(), g);
                std::fill(career.data.begin(), career.data.end(), g);
                // Reached when a flow does not finish. _exit leaves without TearDown, which would
                // delete the folder the parent still uses, and a child that ends this way is not
                // counted in kills, so the test fails at the end.
                if (!Save(profile) || !Save(career))
                    _exit(3);
            }
        }
        // A delay between 0 and 20 ms, so that kills can fall before, during and between the card
        // writes.
        usleep(std::uniform_int_distribution<int>(0, 20000)(rng));
        kill(child, SIGKILL);
        int status = 0;
        // The child has to be gone before the card file is read, and waiting also collects its
        // status for the count.
        waitpid(child, &status, 0);
        kills += WIFSIGNALED(status);
        // What the parent holds in memory dates from before the child's writes, so the card has to
        // be taken from its file again.
        Host::Memcard::Mount(); // the card file as the kill left it
        for (SaveFixture *f : {&profile, &career}) {
            ASSERT_TRUE(Load(*f)) << "round " << round;
            ASSERT_EQ(last.result, RESULT_SUCCESS) << "round " << round << " " << f->dirName;
            // Checked ahead of the content: readData starts as zeros, so bytes that were not read
            // would otherwise look like generation 0.
            ASSERT_EQ(bytesRead, static_cast<int>(f->data.size()));
            // Each save is judged by itself. The profile may be a generation ahead of the career,
            // as the child writes one after the other.
            const uint8_t first = readData[0];
            ASSERT_EQ(std::count(readData.begin(), readData.end(), first), static_cast<long>(readData.size()))
                << "round " << round << ": one generation, never mixed";
            // Nothing puts generation 0 back between rounds, so a save replaced in one round is
            // counted in the following ones too.
            newer += first != 0;
        }
    }
    EXPECT_EQ(kills, 200);
    EXPECT_GT(newer, 0) << "the killed saves did replace old ones";
}
