/*
 * Builds a small sample disc in memory as a map from file names to bytes, and turns it into a disc
 * image or a folder. MakeFiles assembles the contents from tagged chunk bundles, module bundles,
 * vault packs and language files. DiscLayout then keeps the JYX files loose and packs the others
 * into archives with a directory and a name list. Its result can go to IsoImageOf or
 * WriteDirectory. A pack or language writer that fails is reported on stderr and the build goes
 * on, so a finished map does not prove that those contents are complete.
 */
#include "tools/lib/StartupDisc.hpp"

#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/DiscArchiveWriter.hpp"
#include "tools/lib/IsoImage.hpp"
#include "tools/lib/LanguageWriter.hpp"
#include "tools/lib/StreamingPackWriter.hpp"
#include "tools/lib/LZWriter.hpp"
#include "tools/lib/VaultPackWriter.hpp"

#include <cstdio>
#include <cstring>
#include <map>
#include <sys/stat.h>

namespace StartupDisc {

namespace {
// Stores little-endian over existing bytes, so the vector must already reach `at + 4`.
void Put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + static_cast<size_t>(i)] = static_cast<uint8_t>(x >> (8 * i));
}

// Makes the folder before each slash and leaves the last component alone: "a/b/c.bin" makes "a"
// and "a/b". Starting at 1 skips the slash of an absolute path. The mkdir results are not looked
// at, since a folder that exists fails too; a folder that is really absent shows when
// WriteDirectory opens its file.
bool MakeDirectories(const std::string &path) {
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '/') {
            std::string d = path.substr(0, i);
            mkdir(d.c_str(), 0755);
        }
    }
    return true;
}

} // namespace

// Appends one chunk: 8 bytes of id and size, padding, a 128-byte module header, then the image.
// For "SIO2MAN.IRX" in an empty bundle the image is 6 + 11 + 1 + 32 = 50 bytes, the header lands
// at 128 and the end at 320, so the stored size is 312. "PADMAN.IRX" after it starts at 320 with
// its header at 384. Offsets count from the start of the bundle, so the bundle itself must be
// loaded aligned for them to hold in memory.
void AddModule(std::vector<uint8_t> &bundle, const std::string &filename, const std::string &args) {
    std::vector<uint8_t> image(6 + filename.size() + 1 + 32, 0);
    // Six bytes take in the string's terminating zero; the file name follows it and is ended by
    // the zero fill.
    std::memcpy(image.data(), "TWIRX", 6);
    std::memcpy(image.data() + 6, filename.c_str(), filename.size());
    size_t start = bundle.size();
    // Header at the first 128-byte boundary of the payload.
    size_t payload = start + 8;
    size_t header = (payload + 127) / 128 * 128;
    // Whole 16-byte units keep the next chunk aligned.
    size_t end = (header + 128 + image.size() + 15) / 16 * 16;
    // Must come before the writes below, which need the room. The zero fill also supplies the
    // padding and the ends of the strings.
    bundle.resize(end, 0);
    Put32(bundle, start, 0x10001);
    Put32(bundle, start + 4, static_cast<uint32_t>(end - payload));
    Put32(bundle, header, static_cast<uint32_t>(image.size()));
    // The length counts the terminating zero, so empty arguments are stored as 1.
    Put32(bundle, header + 4, static_cast<uint32_t>(args.size() + 1));
    // The name is cut at 23 characters and the arguments at 95, which leaves a zero at the end of
    // their fields (8 to 31 and 32 to 127).
    std::memcpy(bundle.data() + header + 8, filename.c_str(), filename.size() < 23 ? filename.size() : 23);
    std::memcpy(bundle.data() + header + 32, args.c_str(), args.size() < 95 ? args.size() : 95);
    std::memcpy(bundle.data() + header + 128, image.data(), image.size());
}

// Chunk ids alternate by position: the first tag goes in a stub chunk, the second in a colour cube
// chunk, the third in a stub again. The payload is the tag's characters with no terminating zero.
std::vector<uint8_t> TaggedBundle(const std::vector<std::string> &tags) {
    ChunkWriter w;
    for (size_t i = 0; i < tags.size(); ++i) {
        uint32_t id = i % 2 ? kColourCubeChunk : kStubChunk;
        w.AddChunk(id, tags[i].data(), tags[i].size());
    }
    return w.Bytes();
}

namespace {

// Copies the value in the host's byte order, unlike Put32. Callers spell out T because it sets how
// many bytes are written, and the record must have room for them.
template <class T> void Put(std::vector<uint8_t> &record, size_t at, T value) {
    std::memcpy(record.data() + at, &value, sizeof value);
}

} // namespace

// Writes one 408-byte record for each pair of track number and layout name, in the order given.
// Several numbers may share a layout and then get the same map values. A layout with no entry in
// `maps` keeps zeros in those fields.
void AddTrackInfoChunk(ChunkWriter &w, const std::vector<std::pair<int, std::string>> &tracks,
                       const std::map<std::string, trackgen::TrackMap> &maps) {
    w.AlignPayload(16);
    w.BeginChunk(0x34201);
    for (const auto &t : tracks) {
        std::vector<uint8_t> record(408, 0);
        // snprintf limits the text to 63 characters here and 31 below, and ends it with a zero in
        // either case.
        std::snprintf(reinterpret_cast<char *>(record.data()), 64, "Track %d", t.first);
        std::snprintf(reinterpret_cast<char *>(record.data()) + 128, 32, "%s", t.second.c_str());
        record[268] = 1;
        // The number is stored in 16 signed bits, so it must stay at or below 32767.
        Put<int16_t>(record, 274, static_cast<int16_t>(t.first));
        if (const auto m = maps.find(t.second); m != maps.end()) {
            const trackgen::TrackMap &map = m->second;
            Put<uint32_t>(record, 288, map.Length);
            Put<float>(record, 308, map.UpperLeft[0]);
            Put<float>(record, 312, map.UpperLeft[1]);
            Put<float>(record, 316, map.WidthMetres);
            Put<uint16_t>(record, 320, map.Rotation);
            Put<uint16_t>(record, 322, map.StartLineAngle);
            Put<uint16_t>(record, 324, map.FinishLineAngle);
            Put<float>(record, 328, map.ZoomFactor);
        }
        w.Write(record.data(), record.size());
    }
    w.EndChunk();
}

// The leading "../../" is part of the file's name. DiscLayout passes it to the archive as it
// stands, but WriteDirectory refuses a map that holds it, so the map from MakeFiles has to go
// through DiscLayout before it is written to a folder.
const char *const kBuildVersionScript = "../../World/Global/Pipeline/BuildVersion.moo";

// Shared by AddGameplayPack and DatabasePack, so an edit here changes the class in both packs. The
// five fields with a layout offset fill the 28 bytes: two 4-byte pointers at 0 and 4, the 12-byte
// position at 8, the bool at 20 and the float at 24. Adding another means raising the layout size
// too. The lines with '#' are inside the string and reach the vault writer. The text ends with a
// newline, so what callers append starts on its own line.
const char *const kGameplayClassText = R"(
type char* 4 text
type bool 1 u8
type float 4 f32
type int 4 i32
type short 2 u16
type unsigned_char 1 u8
type UMath::Vector3 12 f32 f32 f32
type GCollectionKey 4 hash
type GMapRegionInfo 12 text u16 u16 u16 u16
type unsigned_int 4 u32
type Attrib::Blob 8 blob
class gameplay layout 28
field Name char* layout 0
field CollectionName char* layout 4
field Position UMath::Vector3 layout 8
field Template bool layout 20
field Rotation float layout 24
field Children GCollectionKey array
field AutoStart bool
field TemplateBinding unsigned_char
field DebugActivity bool
field FreeRoamOnly bool
field Persistent bool
field templateref GCollectionKey
field stateref GCollectionKey
field handler_owner GCollectionKey
field TargetActivity GCollectionKey
field FireOnExit bool
field racestart GCollectionKey
field racefinish GCollectionKey
field Checkpoint GCollectionKey array
field Shortcuts GCollectionKey array
field MapRegion GMapRegionInfo array
field message_id unsigned_int
field bytecode Attrib::Blob
field FilterBlocks Attrib::Blob array
field FilterModePassAll bool
field ContainsActivityTriggers bool
field gameplayvault char*
field EventID char*
field NumLaps int
field RivalBestTime float
field TrackRecord float
field NumHeats int
field CashValue float
field LocalizationTag int
field TrackLength float
field TrackRegion int
field Variant int
field HandicapMode int
field PlayerCarType char*
field TrackLayout GCollectionKey
field TrackRecordHolder char*
field AvailableQR bool
field AvailableOnline bool
field InitiallyUnlocked bool
field TestOnlyHub bool
field CEOnly bool
field IsDLC bool
field HubWonThreshold int
field HubDominateThreshold int
field HubRecordThreshold int
field DDayRace bool
field BossRace bool
field PursuitRace bool
field IsLoopingRace bool
field RankPlayersByPoints bool
field RankPlayersByDistance bool
field CopsInRace bool
field ScriptedCopsInRace bool
field NeverInQuickRace bool
field ChallengeSeriesRace bool
field CollectorsEditionRace bool
field TutorialRace bool
field RaceWarsRace bool
field UsePresetRide bool
field IsPracticeMode bool
field IsSlotcarRace bool
field TimeLimit float
field NoPostRaceScreen bool
field InitialPlayerSpeed float
field RollingStart bool
field KnockoutsPerLap int
field CatchUp bool
field CatchUpSkill char*
field CatchUpSpread char*
field CatchUpIntegral float
field CatchUpDerivative float
field CheckpointsVisible bool
field TrafficPattern char*
field TrafficLevel int
field StartTime float
field ForcePlayerAtGridPosition unsigned_int
field WheelsAllowedOffTrack unsigned_int
field PointsPerSecond float
field IsPinkSlipRace bool
field HeadsupStart bool
field PerformanceMatchOverrideMaxPercent unsigned_int
field PerformanceMatchOverrideMinPercent unsigned_int
field EventStyle int
field RaceBehaviour int
field TutorialMovie char*
field TargetTime float
field DifficultyLevel int
field RivalAppearanceChance int
field Opponents GCollectionKey array
field BarrierExemptions GCollectionKey array
field EnableSelectionSet char* array
field SectorSelectionSet char* array
field Barriers short array
field BarriersExtra char* array
field BinIndex int
field races GCollectionKey array
field ForceHeatLevel int
field Dimensions UMath::Vector3
field Radius float
field Width float
field OneShot bool
field ParticleEffect char*
field FlareSpacing float
field CarType char*
field RacerName char*
field ForcePreload bool
field PresetRide char* array
field OpponentType int
field DifficultyFilterFrom int
field DifficultyFilterTo int
field HDonly int
# a race's opponents per heat (known by key)
field 0xF0FEB148 int
# the final race against a race day's king (known by key)
field 0x22B910A8 bool
# milestones and speed traps, known by key: a goal's type name and value,
# a trap's camera marker and speed (km/h), and a trap shown in free roam
field 0x704F72E8 char*
field 0x8445AF47 float
field 0x52DC742C GCollectionKey
field 0xC3710777 float
field 0x1BB16F14 bool
# race days and tiers
field hub_id char*
field DebugName char*
field HubType int
field TrackType int
field Track GCollectionKey
field CareerMapLocation int
field WinThreshold int
field DominateThreshold int
field RecordThreshold int
field Races GCollectionKey array
field Events GCollectionKey array
field ShowdownSequenceHub bool
field ChallengeHub bool
field ShowDownHub bool
field OrgBody GCollectionKey
field Organization int
field SunAndSky GCollectionKey array
field ExitWhenDominated bool
field UnlockOnlyOnDominate bool
field UnlockHubs GCollectionKey array
field RespawnMarker GCollectionKey
field RecordHolder GCollectionKey
field Hubs GCollectionKey array
field UnlocksTier GCollectionKey
# race days known by key: the cash for
# winning and for dominating, a challenge's backup mode and car
field 0x964EAFBE int
field 0x2DF84207 int
field 0xE9467937 int
field 0x6762B873 char*
# a challenge's car for each mode (the backup car by backup mode too)
field GripCar char*
field DriftCar char*
field DragCar char*
field SpeedCar char*
# rewards: the marker a reward gives, its cash, part and car, and the
# unlock of a customisation reward
field RewardMarkerType char*
field CashReward float
field PartID int
field BBFECarHandle int
field UpgradePartID char*
field UpgradeLevel int
field UpgradeTier int
field UpgradePartNameHash int
# reward chances, known by key: a tier's free-car and free-total-repair
# chances; the four part-level chances after a domination, then after a
# win (a race day's -1 takes its tier's)
field 0xBAFADF61 int
field 0xD40E01C0 int
field 0x3C0C67DB int
field 0xD6DCC662 int
field 0xAEC58E39 int
field 0xCFF31925 int
field 0xBC3BBD22 int
field 0x5E7B4CCB int
field 0xFE43A8A3 int
field 0xCF226FD0 int
field HubOnlySelectionSet char* array
)";

// Puts a template collection for each kind in front of `more`, which is vault text that continues
// after the last "Template 1" line. The pack is stored twice, plain and compressed. Calling it
// again on the same map replaces both entries, so they stay in step.
void AddGameplayPack(Files &files, const std::string &more) {
    std::string core = std::string(kGameplayClassText) + "vault gpcore\nversion 1\ndatabase no\n";
    for (const char *kind :
         {"activity", "messagehandler", "state", "character", "trigger", "marker", "track_layout"})
        core += std::string("collection gameplay ") + kind + "\nTemplate 1\n";
    core += more;
    std::vector<uint8_t> pack;
    std::string error;
    // After a failure whatever `pack` holds is still stored; the message on stderr is the one sign
    // of it.
    if (!WriteVaultPackFromFile(core, pack, error))
        std::fprintf(stderr, "StartupDisc: the gameplay pack cannot be written: %s\n", error.c_str());
    files["GLOBAL/GAMEPLAY.BIN"] = pack;
    files["GLOBAL/GAMEPLAY.LZC"] = LZWriteBlock(pack.data(), static_cast<int>(pack.size()));
}

// The attribute database: the vault "db" with the basic value types and the gameplay class.
std::vector<uint8_t> DatabasePack() {
    // Uses the class text with no collections after it. A failure is reported in the same way as
    // in AddGameplayPack.
    std::vector<uint8_t> pack;
    std::string error;
    if (!WriteVaultPack({std::string("vault db\nversion 1\n") + kGameplayClassText}, pack, error))
        std::fprintf(stderr, "StartupDisc: the database pack cannot be written: %s\n", error.c_str());
    return pack;
}

namespace {
// Each language's files with the formats and a tag text per file
// (LABEL_TAG), and the font pack, with no fonts yet.
void AddLanguageFiles(Files &f) {
    // Source texts are keyed by language and part, such as "ENGLISH_GLOBAL": three parts for two
    // languages make six. The names of the finished files come from the language writer, not from
    // these keys.
    std::map<std::string, std::string> sources;
    for (const char *language : {"ENGLISH", "RUSSIAN"}) {
        const std::string name = language;
        sources[name + "_GLOBAL"] = "DEBUG_UNLOCALIZED = " + name +
                                    "_GLOBAL-DEFAULT\n"
                                    "LABEL_TAG = " +
                                    name +
                                    "_GLOBAL-1\n"
                                    "ID_COMMON_NUMBER = XXX,XXX.XX\n"
                                    "ID_COMMON_CURRENCY = $XXX,XXX.XX\n"
                                    "ID_COMMON_DATE_FORMAT_EUROPE = dd/MM/yyyy\n"
                                    "ID_COMMON_TIME_FORMAT = hh:mm:ss.ff\n";
        sources[name + "_FRONTEND"] = "LABEL_TAG_FRONTEND = " + name + "_FRONTEND-1\n";
        sources[name + "_INGAME"] = "LABEL_TAG_INGAME = " + name + "_INGAME-1\n";
    }
    std::map<std::string, std::vector<uint8_t>> languages;
    std::string error;
    if (!LanguageWriter::MakeLanguageFiles(sources, languages, error))
        std::fprintf(stderr, "StartupDisc: the language files cannot be written: %s\n", error.c_str());
    for (auto &[name, bytes] : languages)
        f[name] = std::move(bytes);
    TexturePackSource fonts;
    fonts.Name = "LANGUAGETEXTURES";
    // The pack is given its path with backslashes, while the map key below uses a forward slash.
    // They name the same file, so a rename must change both.
    fonts.Filename = "LANGUAGES\\LANGUAGETEXTURES.BIN";
    std::vector<uint8_t> pack;
    if (!WriteStreamingTexturePack(fonts, {}, pack, nullptr, &error))
        std::fprintf(stderr, "StartupDisc: the font pack cannot be written: %s\n", error.c_str());
    f["LANGUAGES/LANGUAGETEXTURES.BIN"] = pack;
}

// Ignores case and takes either slash: "jyx\\a" matches. "JYX/" alone does not, because more than
// four characters are needed; that test comes first and keeps the indexing in range.
bool InJyxFolder(const std::string &name) {
    return name.size() > 4 && (name[0] == 'J' || name[0] == 'j') && (name[1] == 'Y' || name[1] == 'y') &&
           (name[2] == 'X' || name[2] == 'x') && (name[3] == '/' || name[3] == '\\');
}

} // namespace

// `carInfoChunks` must already be whole chunks with their headers, since they are appended as raw
// bytes. `maps` is looked up by layout name, here "L6R_A" and "L6R_FE"; a layout it lacks leaves
// its map fields at zero.
Files MakeFiles(const std::vector<uint8_t> &carInfoChunks,
                const std::map<std::string, trackgen::TrackMap> &maps) {
    Files f;
    f["JYX/IOPRP280.IMG"] = std::vector<uint8_t>(2048, 0);
    std::vector<uint8_t> a, b;
    // Modules stand in a bundle in the order of these calls.
    AddModule(a, "SIO2MAN.IRX", "");
    AddModule(a, "PADMAN.IRX", "");
    AddModule(b, "LIBSD.IRX", "");
    AddModule(b, "MCMAN.IRX", "");
    AddModule(b, "MCSERV.IRX", "");
    AddModule(b, "SNDDRV.IRX", "");
    f["JYX/IRX281A.BUN"] = a;
    f["JYX/IRX281B.BUN"] = b;
    f["GLOBAL/GLOBALA.BUN"] = TaggedBundle({"GLOBALA-1", "GLOBALA-2"});
    f["GLOBAL/UNIQUEBOOTTEXTURES.BIN"] = TaggedBundle({"BOOTTEX-1"});
    ChunkWriter gb;
    // The 9 is the length of the tag without its terminating zero and has to change along with the
    // text.
    gb.AddChunk(kStubChunk, "GLOBALB-1", 9);
    // 7000 is the harbour district's number as its race days load it
    // (region 6000 + 1000); 6000 is the direct race's.
    AddTrackInfoChunk(gb, {{6000, "L6R_A"}, {6001, "L6R_A"}, {6500, "L6R_FE"}, {7000, "L6R_A"}}, maps);
    // The car chunks are used in place: they start on the 16-byte boundary
    // they were written for.
    gb.AlignChunk(16);
    gb.Write(carInfoChunks.data(), carInfoChunks.size());
    // Compression takes the finished bytes as one block, so it has to follow the last write to
    // `gb`.
    std::vector<uint8_t> globalb = gb.Bytes();
    f["GLOBAL/GLOBALB.LZC"] = LZWriteBlock(globalb.data(), static_cast<int>(globalb.size()));
    f["GLOBAL/GLOBALMEMORYFILE.BIN"] = std::vector<uint8_t>(64, 0);
    f["GLOBAL/INGAMEMEMORYFILE.BIN"] = std::vector<uint8_t>(64, 0);
    f["FRONTEND/FRONTB1.BUN"] = TaggedBundle({"FRONTB1-1", "FRONTB1-2"});
    f["FRONTEND/FRONTB2.BUN"] = TaggedBundle({"FRONTB2-1"});
    f["TRACKS/L6R_FE.BUN"] = TaggedBundle({"L6R_FE-1", "L6R_FE-2"});
    f["GLOBAL/INGAMEA.BUN"] = TaggedBundle({"INGAMEA-1", "INGAMEA-2"});
    std::vector<uint8_t> ingameb = TaggedBundle({"INGAMEB-1", "INGAMEB-2"});
    f["GLOBAL/INGAMEB.LZC"] = LZWriteBlock(ingameb.data(), static_cast<int>(ingameb.size()));
    f["TRACKS/L6R_A.BUN"] = TaggedBundle({"L6R_A-1", "L6R_A-2", "L6R_A-3"});
    f["GLOBAL/ATTRIBUTES.BIN"] = DatabasePack();
    AddGameplayPack(f);
    AddLanguageFiles(f);
    const std::string version = "// What this disc was built from.\n"
                                "ChangelistNumber: 1\n"
                                "Machine: \"mkdisc\"\n"
                                "ChangelistName: \"Torqueway sample disc\"\n"
                                "BuildVersionName: \"Release\"\n"
                                "BuildVersionFullName: \"Torqueway sample disc\"\n";
    f[kBuildVersionScript] = std::vector<uint8_t>(version.begin(), version.end());
    return f;
}

// Takes the map by value: a caller that moves its map in avoids a second copy of the contents.
// Names in the JYX folder keep their spelling in the layout, and the others can be reached through
// the archive's directory.
Files DiscLayout(Files files) {
    Files layout;
    DiscArchiveWriter archive;
    // The files' bytes move on into the layout and the archive: a disc's
    // worth of copies would not fit beside them.
    for (auto &[name, bytes] : files) {
        if (InJyxFolder(name))
            layout[name] = std::move(bytes);
        else
            archive.AddFile(name, std::move(bytes));
    }
    // Drops the emptied entries before the archives are built.
    files.clear();
    // Build comes after the last AddFile and before the directory, names and archives are asked
    // for.
    archive.Build();
    // The generated files are stored after the loose ones, so they replace an input file of
    // exactly the same name.
    layout["JYX/ZDIR.BIN"] = archive.Directory();
    const std::string &names = archive.Names();
    layout["JYX/NAMES.HOO"] = std::vector<uint8_t>(names.begin(), names.end());
    for (int n = 0; n < archive.NumArchives(); ++n)
        layout["JYX/" + archive.ArchiveName(n)] = archive.TakeArchive(n);
    return layout;
}

// The builder is given pointers into `layout`, which stays alive and unchanged until Build
// returns.
std::vector<uint8_t> IsoImageOf(const Files &layout) {
    IsoImage::Builder iso;
    for (const auto &[name, bytes] : layout)
        iso.AddFile(name, bytes.data(), bytes.size());
    return iso.Build();
}

// Stops at the first refused name or failed write and leaves the files written before it in place.
// An existing file of the same name is overwritten.
bool WriteDirectory(const std::string &root, const Files &files) {
    for (const auto &[name, bytes] : files) {
        // The slashes put around the name let one search find a ".." component anywhere: "../x"
        // becomes "/../x/" and "a/.." becomes "/a/../". A name such as "a..b/c" passes.
        if (name.empty() || name[0] == '/' || ("/" + name + "/").find("/../") != std::string::npos)
            return false;
        std::string path = root + "/" + name;
        MakeDirectories(path);
        FILE *out = std::fopen(path.c_str(), "wb");
        if (!out)
            return false;
        bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        // fclose stands first so that the file is closed even after a short write. Its result
        // counts because buffered bytes may fail to reach the disk at that point.
        ok = std::fclose(out) == 0 && ok;
        if (!ok)
            return false;
    }
    return true;
}

} // namespace StartupDisc
