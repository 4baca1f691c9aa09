// Builds the sample disc from data/: a directory with the disc's layout
// (<build>/disc) and an ISO 9660 image of it (<build>/disc.iso, by xorriso);
// each bundle also as <build>/bundles/<disc path>.
//
//   mkdisc <data folder> <build folder>
//
// data/archive/**, the bundles described in data/bundles/**.txt (chunks,
// containers, fillers, collision bounds and the collision worlds of
// data/world) and the
// vault packs described in data/GLOBAL/*.vaults go into the disc archive
// (JYX\ZDIR.BIN, JYX\NAMES.HOO, JYX\DISC0.ARC), and so do the sample banks
// that data/sound/**.txt describe (each also as <build>/SOUND/<path>); bundles take texture packs
// and solid lists from data/render; data/disc/** and data/README.TXT are
// stored on the disc as they are. The texts of data/languages/<LANGUAGE>_<PART>.txt
// become LANGUAGES\<LANGUAGE>_<PART>.BIN. Scripts (data/**/*.luas)
// are assembled into <build>/scripts; one that the machine's loader refuses
// fails the build. Those in data/gameplay/scripts are message handlers, each
// named by its handler's collection: wrapped so that running the chunk defines
// the handler's global function, and stored in the handler's vault as its
// "bytecode" (one compressed block).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/lib/LightWriter.hpp"
#include "tools/lib/SceneryWriter.hpp"
#include "tools/lib/BoundsWriter.hpp"
#include "tools/lib/CarGen.hpp"
#include "tools/lib/CarInfoWriter.hpp"
#include "tools/lib/PropWriter.hpp"
#include "tools/lib/RaceLineWriter.hpp"
#include "tools/lib/TrackGen.hpp"
#include "tools/lib/TrackWriter.hpp"
#include "Nokra/bStringHash.hpp"
#include "tools/lib/VinylDataWriter.hpp"
#include "tools/lib/FxWriter.hpp"
#include "tools/lib/SlivraWriter.hpp"
#include "tools/lib/SoundBankWriter.hpp"
#include "tools/lib/StitchWriter.hpp"
#include "tools/lib/MusicProjectWriter.hpp"
#include "tools/lib/SoundStreamWriter.hpp"
#include "tools/lib/ModuleBankWriter.hpp"
#include "tools/lib/MovieWriter.hpp"
#include "tools/lib/Vp6KeyFrameWriter.hpp"
#include "tools/lib/SubtitleWriter.hpp"
#include "tools/lib/AnimBankSource.hpp"
#include "tools/lib/AnimSceneWriter.hpp"
#include "tools/lib/RuriImageWriter.hpp"
#include "tools/lib/SpeechDataWriter.hpp"
#include "tools/lib/SpeechVoice.hpp"
#include "tools/spchgen/SpeechEventTable.hpp"
#include "tools/lib/MixMapWriter.hpp"
#include "tools/sndgen/SoundModuleTable.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/FngWriter.hpp"
#include "tools/lib/IceTakeWriter.hpp"
#include "tools/lib/SequenceDescription.hpp"
#include "eventsys/EventSequenceLoader.hpp"
#include "tools/lib/LanguageWriter.hpp"
#include "tools/lib/LocaleWriter.hpp"
#include "tools/lib/LuaRun.hpp"
#include "tools/lib/StartupDisc.hpp"
#include "tools/lib/WorldWriter.hpp"
#include "tools/mkdisc/FontData.hpp"
#include "tools/mkdisc/RenderData.hpp"
#include "tools/mkdisc/VaultPacks.hpp"
#include "Misc/AttribAsset.hpp"

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string s) {
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool ReadFile(const fs::path &p, std::vector<uint8_t> &out) {
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteFile(const fs::path &p, const std::vector<uint8_t> &data) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

bool ReadTextLines(const fs::path &p, std::vector<std::string> &out) {
    std::ifstream in(p);
    out.clear();
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return in.eof() && !in.bad();
}

std::vector<fs::path> FilesBelow(const fs::path &root) {
    std::vector<fs::path> files;
    if (fs::is_directory(root))
        for (const fs::directory_entry &e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file())
                files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The lines of a block up to its closing word; false when the file ends first.
bool ReadBlock(std::istream &in, const char *end_word, int &number, std::vector<std::string> &lines) {
    std::string line;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string word;
        if ((words >> word) && word == end_word)
            return true;
        lines.push_back(line);
    }
    return false;
}

// Compiles a bundle description; false with a message naming the line.
// "texturepack" and "solidlist" name render data under <data>/render;
// "fevault" puts a vault pack in the bundle as the front-end vault;
// "raceline" a racing-line description under <data>/racelines, whose line
// files go into `archive`. A description whose first word is "like" names
// another description in its folder and is built from it under its own
// region name (a region's other lighting: the same sections, its own files);
// its further lines "instead <file> <file>" swap a file that description
// names for another (the sunset sky's solid list for the midday one).
// The maps of the regions generated so far, for the track table in GLOBALB.
std::map<std::string, trackgen::TrackMap> gTrackMaps;
// The vault packs by disc path ("GLOBAL\\FE_ATTRIB.BIN"), built before the
// bundles: a bundle may carry the front-end vault ("fevault").
std::map<std::string, std::vector<uint8_t>> gVaultPacks;
// Where animation sources are compiled ("animbank" and "skeleton" lines).
fs::path gAnimationWork;

bool CompileBundle(const fs::path &source, const fs::path &data, std::vector<uint8_t> &out,
                   std::map<std::string, std::vector<uint8_t>> &archive, const std::string &regionName = {},
                   std::map<std::string, std::pair<std::string, bool>> *instead = nullptr) {
    std::ifstream in(source);
    if (!in) {
        fprintf(stderr, "mkdisc: cannot read %s\n", source.c_str());
        return false;
    }
    const std::string ownRegion = regionName.empty() ? source.stem().stem().string() : regionName;
    {
        std::string first;
        if ((in >> first) && first == "like") {
            std::string other;
            if (!(in >> other) || !regionName.empty()) {
                fprintf(stderr,
                        "mkdisc: %s:1: \"like\" takes one description that is not itself a \"like\"\n",
                        source.c_str());
                return false;
            }
            // File -> (its replacement, met).
            std::map<std::string, std::pair<std::string, bool>> swaps;
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                std::istringstream words(line);
                std::string op, from, to, more;
                if (!(words >> op) || op[0] == '#')
                    continue;
                if (op != "instead" || !(words >> from >> to) || (words >> more) || swaps.count(from)) {
                    fprintf(stderr, "mkdisc: %s:%d: cannot read \"%s\"\n", source.c_str(), number,
                            line.c_str());
                    return false;
                }
                swaps[from] = {to, false};
            }
            if (!CompileBundle(source.parent_path() / other, data, out, archive, ownRegion, &swaps))
                return false;
            // Each swap must have met its file, or the variant would silently keep the original's.
            for (const auto &swap : swaps)
                if (!swap.second.second) {
                    fprintf(stderr, "mkdisc: %s: %s names no file \"%s\"\n", source.c_str(), other.c_str(),
                            swap.first.c_str());
                    return false;
                }
            return true;
        }
        in.clear();
        in.seekg(0);
    }
    ChunkWriter w;
    std::string line;
    int number = 0;
    bool groupsWritten = false;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string op;
        if (!(words >> op) || op[0] == '#')
            continue;
        if (op == "bounds") {
            // A bounds chunk: its description runs to "endbounds".
            const int first = number + 1;
            std::vector<std::string> lines;
            const bool closed = ReadBlock(in, "endbounds", number, lines);
            std::vector<BoundsCollection> collections;
            std::string error;
            if (!closed)
                error = "\"bounds\" is not closed with \"endbounds\"";
            if (error.empty() && ReadBoundsDescription(lines, first, collections, error))
                WriteBoundsChunk(w, collections, nullptr, error);
            if (!error.empty()) {
                fprintf(stderr, "mkdisc: %s: %s\n", source.c_str(), error.c_str());
                return false;
            }
            continue;
        }
        if (op == "props") {
            // A section's props: its override table and its spawner pack, to "endprops".
            const int first = number + 1;
            std::vector<std::string> lines;
            const bool closed = ReadBlock(in, "endprops", number, lines);
            PropsDescription props;
            std::string error;
            if (!closed)
                error = "\"props\" is not closed with \"endprops\"";
            if (error.empty() && ReadPropsDescription(lines, first, props, error)) {
                WriteSceneryOverrideChunk(w, props.Overrides);
                w.AlignChunk(16);
                WriteSpawnerPackChunk(w, props.Section, props.Spawners);
            }
            if (!error.empty()) {
                fprintf(stderr, "mkdisc: %s: %s\n", source.c_str(), error.c_str());
                return false;
            }
            continue;
        }
        if (op == "scenery") {
            // A section's scenery, to "endscenery".
            const int first = number + 1;
            std::vector<std::string> lines;
            const bool closed = ReadBlock(in, "endscenery", number, lines);
            ScenerySectionSource scenery;
            std::string error;
            if (!closed)
                error = "\"scenery\" is not closed with \"endscenery\"";
            if (error.empty() && ReadSceneryDescription(lines, first, scenery, error)) {
                w.AlignChunk(16);
                WriteScenerySection(w, scenery);
            }
            if (!error.empty()) {
                fprintf(stderr, "mkdisc: %s: %s\n", source.c_str(), error.c_str());
                return false;
            }
            continue;
        }
        if (op == "lights") {
            // A section's light pack and light materials, to "endlights".
            const int first = number + 1;
            std::vector<std::string> lines;
            const bool closed = ReadBlock(in, "endlights", number, lines);
            LightsDescription lights;
            std::string error;
            if (!closed)
                error = "\"lights\" is not closed with \"endlights\"";
            if (error.empty() && ReadLightsDescription(lines, first, lights, error)) {
                for (const auto &m : lights.Materials) {
                    w.AlignChunk(16);
                    WriteLightMaterial(w, m.first, m.second);
                }
                if (!lights.Pack.Lights.empty()) {
                    w.AlignChunk(16);
                    WriteLightPack(w, lights.Pack);
                }
                if (!lights.Flares.empty()) {
                    w.AlignChunk(16);
                    WriteLightFlarePack(w, lights.Pack.Section, lights.Flares);
                }
            }
            if (!error.empty()) {
                fprintf(stderr, "mkdisc: %s: %s\n", source.c_str(), error.c_str());
                return false;
            }
            continue;
        }
        std::string arg;
        words >> arg;
        if (instead) {
            const auto swap = instead->find(arg);
            if (swap != instead->end()) {
                arg = swap->second.first;
                swap->second.second = true;
            }
        }
        char *end = nullptr;
        unsigned long value = std::strtoul(arg.c_str(), &end, 0);
        bool numberOk = !arg.empty() && end && *end == 0 && value <= 0xFFFFFFFFul;
        if (op == "begin" && numberOk) {
            w.BeginChunk(static_cast<uint32_t>(value));
        } else if (op == "end" && w.Depth() > 0) {
            w.EndChunk();
        } else if (op == "align" && numberOk && value > 0 && value <= 4096) {
            w.AlignChunk(value);
        } else if (op == "scenerygroup" && !arg.empty() && w.Depth() == 0 && groupsWritten) {
            // A second chunk would replace the first as the region loads.
            fprintf(stderr, "mkdisc: %s:%d: the region's scenery groups go on lines that follow each other\n",
                    source.c_str(), number);
            return false;
        } else if (op == "scenerygroup" && !arg.empty() && w.Depth() == 0) {
            groupsWritten = true;
            // Scenery groups, one a line: a name, a number in the enabled
            // table, "barrier" and "drivethrough" when the group is one,
            // then the override records of its instances. A region has one
            // groups chunk, so the lines that follow each other make one.
            std::vector<SceneryGroupSource> groups;
            for (;;) {
                SceneryGroupSource group;
                group.Name = arg;
                long groupNumber = 0;
                std::vector<uint16_t> records;
                bool ok = static_cast<bool>(words >> groupNumber) && groupNumber > 0 && groupNumber < 4096;
                std::string word;
                while (ok && (words >> word)) {
                    if (word == "barrier" && records.empty())
                        group.Barrier = true;
                    else if (word == "drivethrough" && records.empty())
                        group.DriveThrough = true;
                    else {
                        char *end = nullptr;
                        const long record = std::strtol(word.c_str(), &end, 10);
                        ok = end && *end == '\0' && record >= 0 && record <= 0xFFFF;
                        records.push_back(static_cast<uint16_t>(record));
                    }
                }
                if (!ok || records.empty()) {
                    fprintf(stderr,
                            "mkdisc: %s:%d: a scenery group wants a number (1-4095), \"barrier\" or "
                            "\"drivethrough\" if it is one, and its override records\n",
                            source.c_str(), number);
                    return false;
                }
                group.GroupNumber = static_cast<int>(groupNumber);
                group.Overrides = records;
                groups.push_back(group);
                // The next line joins when it is another group.
                const std::streampos next = in.tellg();
                std::string following;
                if (!std::getline(in, following)) {
                    in.clear();
                    in.seekg(next);
                    break;
                }
                std::istringstream ahead(following);
                std::string aheadOp;
                if (!(ahead >> aheadOp) || aheadOp != "scenerygroup" || !(ahead >> arg)) {
                    in.seekg(next);
                    break;
                }
                ++number;
                words.swap(ahead);
            }
            w.AlignChunk(16);
            WriteSceneryGroups(w, groups);
        } else if (op == "sun" && !arg.empty() && w.Depth() == 0) {
            w.AlignChunk(16);
            std::string error;
            if (!AddSun(w, data / "render" / arg, error)) {
                fprintf(stderr, "mkdisc: %s:%d: %s\n", source.c_str(), number, error.c_str());
                return false;
            }
        } else if (op == "weather" && !arg.empty() && w.Depth() == 0) {
            w.AlignChunk(16);
            std::string error;
            if (!AddWeather(w, data / "render" / arg, error)) {
                fprintf(stderr, "mkdisc: %s:%d: %s\n", source.c_str(), number, error.c_str());
                return false;
            }
        } else if (op == "fevault" && !arg.empty() && w.Depth() == 0) {
            // The front-end vault in the bundle: loading it makes the vault.
            const auto pack = gVaultPacks.find(arg);
            if (pack == gVaultPacks.end()) {
                fprintf(stderr, "mkdisc: %s:%d: no vault pack %s\n", source.c_str(), number, arg.c_str());
                return false;
            }
            // Read in place: the pack starts on its 16-byte boundary.
            w.AlignPayload(16);
            w.AddChunk(ATTRIB_FE_VAULT_CHUNK_ID, pack->second);
        } else if ((op == "texturepack" || op == "solidlist") && !arg.empty() && w.Depth() == 0) {
            // Records used in place start on 16-byte boundaries.
            w.AlignChunk(16);
            std::string error;
            const fs::path file = data / "render" / arg;
            if (!(op == "texturepack" ? AddTexturePack(w, file, error) : AddSolidList(w, file, error))) {
                fprintf(stderr, "mkdisc: %s:%d: %s\n", source.c_str(), number, error.c_str());
                return false;
            }
        } else if ((op == "world" || op == "track") && !arg.empty() && w.Depth() == 0) {
            // "world": the track's collision world (map data, its island and the packs);
            // "track": a track description, its data chunks and the world it names.
            auto lines = [](const fs::path &file, std::vector<std::string> &out) {
                std::ifstream desc(file);
                for (std::string l; std::getline(desc, l);)
                    out.push_back(l);
                return desc.eof();
            };
            std::string worldFile = arg, error;
            trackw::TrackDescription track;
            if (op == "track") {
                std::vector<std::string> text;
                if (!lines(data / "tracks" / arg, text) ||
                    !trackw::ReadTrackDescription(text, 1, track, error)) {
                    fprintf(stderr, "mkdisc: %s:%d: %s: %s\n", source.c_str(), number, arg.c_str(),
                            error.empty() ? "cannot read" : error.c_str());
                    return false;
                }
                worldFile = track.World;
            }
            // A generated region's collision world is the generator's; its world
            // file gives only the road network.
            RoadNetworkDescription roads;
            if (op == "track" && track.Generate.Enabled) {
                std::vector<std::string> text;
                if (!worldFile.empty() && (!lines(data / "world" / worldFile, text) ||
                                           !trackgen::ReadRoadLines(text, roads, error))) {
                    fprintf(stderr, "mkdisc: %s:%d: %s: %s\n", source.c_str(), number, worldFile.c_str(),
                            error.empty() ? "cannot read" : error.c_str());
                    return false;
                }
            } else if (!worldFile.empty()) {
                std::vector<std::string> text;
                WorldDescription world;
                if (!lines(data / "world" / worldFile, text) ||
                    !ReadWorldDescription(text, 1, world, error) || !WriteWorldChunks(w, world, error)) {
                    fprintf(stderr, "mkdisc: %s:%d: %s: %s\n", source.c_str(), number, worldFile.c_str(),
                            error.empty() ? "cannot read" : error.c_str());
                    return false;
                }
            }
            if (op == "track") {
                w.AlignChunk(16);
                if (!track.Generate.Enabled) {
                    trackw::WriteTrackChunks(w, track);
                    continue;
                }
                // The region's streamed sections: their table here, their data in
                // TRACKS/STREAM<region>.BUN, their places beside it.
                const std::string &region = ownRegion;
                trackgen::Region generated;
                if (!trackgen::GenerateRegion(region, track, generated, error,
                                              worldFile.empty() ? nullptr : &roads) ||
                    !trackgen::WriteRegionWorld(w, generated, error)) {
                    fprintf(stderr, "mkdisc: %s:%d: %s: %s\n", source.c_str(), number, arg.c_str(),
                            error.c_str());
                    return false;
                }
                w.AlignChunk(16);
                trackw::TrackDescription rest = track;
                rest.Visible = {};
                rest.Markers.insert(rest.Markers.end(), generated.Markers.begin(), generated.Markers.end());
                rest.Zones.insert(rest.Zones.end(), generated.Zones.begin(), generated.Zones.end());
                trackw::WriteTrackChunks(w, rest);
                trackgen::WriteRegionChunks(w, generated);
                gTrackMaps[region] = trackgen::MapOf(track);
                archive[trackgen::StreamFileName(region)] = generated.Stream;
                const std::string places = trackgen::PlacesText(generated);
                archive[trackgen::PlacesFileName(region)] =
                    std::vector<uint8_t>(places.begin(), places.end());
            }
        } else if (op == "stream" && !arg.empty() && w.Depth() == 0) {
            // A region without streamed sections: an empty table and an empty stream file.
            w.AlignChunk(16);
            trackw::WriteSections(w, {});
            archive[trackgen::StreamFileName(arg)] = {};
        } else if (op == "font" && !arg.empty() && w.Depth() == 0) {
            // A font chunk from its description in data/fonts/.
            std::string error;
            const FontBuild *font = BuildFont(data, arg, error);
            if (!font) {
                fprintf(stderr, "mkdisc: %s:%d: %s\n", source.c_str(), number, error.c_str());
                return false;
            }
            w.AlignChunk(16);
            fontw::AddFontChunk(w, font->Raster.Font);
        } else if (op == "package" && !arg.empty() && w.Depth() == 0) {
            // An interface package from its description in data/frontend/.
            std::string mode;
            words >> mode;
            if (!mode.empty() && mode != "lz") {
                fprintf(stderr, "mkdisc: %s:%d: \"package\" takes a file and \"lz\"\n", source.c_str(),
                        number);
                return false;
            }
            const fs::path file = data / "frontend" / arg;
            std::ifstream desc(file);
            std::vector<std::string> lines;
            for (std::string l; std::getline(desc, l);)
                lines.push_back(l);
            fng::Package pkg;
            std::vector<uint8_t> bytes;
            std::string error;
            if (!desc.eof()) {
                fprintf(stderr, "mkdisc: %s:%d: cannot read %s\n", source.c_str(), number, file.c_str());
                return false;
            }
            if (!fng::ReadPackageDescription(lines, 1, pkg, error) ||
                !fng::WritePackageChunk(pkg, mode == "lz", bytes, error)) {
                fprintf(stderr, "mkdisc: %s: %s\n", file.c_str(), error.c_str());
                return false;
            }
            w.AlignChunk(16);
            w.Write(bytes.data(), bytes.size());
        } else if (op == "stitches" && !arg.empty() && w.Depth() == 0) {
            // The stitched samples from their description in data/sound/stitches/.
            const fs::path file = data / "sound" / "stitches" / arg;
            std::ifstream desc(file);
            std::vector<std::string> lines;
            for (std::string l; std::getline(desc, l);)
                lines.push_back(l);
            std::vector<StitchWriter::Stitch> stitches;
            std::string error;
            if (!desc.eof()) {
                fprintf(stderr, "mkdisc: %s:%d: cannot read %s\n", source.c_str(), number, file.c_str());
                return false;
            }
            if (!StitchWriter::ReadDescription(lines, stitches, error)) {
                fprintf(stderr, "mkdisc: %s: %s\n", file.c_str(), error.c_str());
                return false;
            }
            w.AlignChunk(16);
            StitchWriter::WriteChunk(w, stitches);
        } else if (op == "cameras" && !arg.empty() && w.Depth() == 0) {
            // The shot engine's camera takes from their description in data/cameras/.
            const fs::path file = data / "cameras" / arg;
            std::ifstream desc(file);
            std::vector<std::string> lines;
            for (std::string l; std::getline(desc, l);)
                lines.push_back(l);
            std::vector<icetake::CameraSet> sets;
            std::string error;
            if (!desc.eof()) {
                fprintf(stderr, "mkdisc: %s:%d: cannot read %s\n", source.c_str(), number, file.c_str());
                return false;
            }
            if (!icetake::ReadCameraDescription(lines, 1, sets, error) ||
                !icetake::WriteCameraChunk(w, sets, error)) {
                fprintf(stderr, "mkdisc: %s: %s\n", file.c_str(), error.c_str());
                return false;
            }
        } else if (op == "raceline" && !arg.empty() && w.Depth() == 0) {
            // The table of the track's racing lines, and their files.
            const fs::path file = data / "racelines" / arg;
            std::ifstream desc(file);
            std::vector<std::string> lines;
            for (std::string l; std::getline(desc, l);)
                lines.push_back(l);
            raceline::Description d;
            std::string error;
            if (!desc.eof() || !raceline::ReadDescription(lines, 1, d, error)) {
                fprintf(stderr, "mkdisc: %s: %s\n", file.c_str(),
                        error.empty() ? "cannot read" : error.c_str());
                return false;
            }
            raceline::AddRaceLineChunk(w, d.lines);
            for (const raceline::Line &l : d.lines)
                archive[raceline::RaceLinePath(d.region, l)] = raceline::RaceLineFile(l);
        } else if ((op == "vinylmetadata" || op == "skinregions") && !arg.empty() && w.Depth() == 0) {
            // Tables read in place start on 16-byte boundaries.
            std::ifstream file(data / "vinyls" / arg);
            std::stringstream text;
            text << file.rdbuf();
            std::string error;
            std::vector<VinylSystem::VinylMetadata> metadata;
            SkinRegionTables regions;
            if (!file || !(op == "vinylmetadata" ? ParseVinylMetadataText(text.str(), &metadata, &error)
                                                 : ParseSkinRegionText(text.str(), &regions, &error))) {
                fprintf(stderr, "mkdisc: %s:%d: %s: %s\n", source.c_str(), number, arg.c_str(),
                        error.empty() ? "cannot read" : error.c_str());
                return false;
            }
            if (op == "vinylmetadata")
                WriteVinylMetadataChunk(w, metadata);
            else
                WriteSkinRegionChunk(w, regions);
        } else if ((op == "animbank" || op == "skeleton") && !arg.empty() && w.Depth() == 0) {
            // A bank or skeleton image from its C source in data/animation/,
            // linked in place from the payload's 16-byte boundary.
            std::vector<uint8_t> image;
            std::string error;
            if (!AnimBankSource::Build((data / "animation" / arg).string(), gAnimationWork.string(), image,
                                       error)) {
                fprintf(stderr, "mkdisc: %s:%d: %s\n", source.c_str(), number, error.c_str());
                return false;
            }
            w.AlignPayload(16);
            w.AddChunk(op == "animbank" ? 0x00E34010u : 0x00E34009u, image);
        } else if ((op == "worldanim" || op == "animscene" || op == "animdirectory") && !arg.empty() &&
                   w.Depth() == 0) {
            // World animations, a scene container or the scene directory from
            // their descriptions in data/animation/.
            const fs::path file = data / "animation" / arg;
            std::ifstream desc(file);
            std::vector<std::string> lines;
            for (std::string l; std::getline(desc, l);)
                lines.push_back(l);
            std::string error;
            bool ok = desc.eof();
            if (ok && op == "worldanim") {
                WorldAnimSectionSource section;
                ok = ReadWorldAnimDescription(lines, 1, section, error);
                if (ok) {
                    w.AlignChunk(16);
                    WriteWorldAnimSection(w, section);
                }
            } else if (ok && op == "animscene") {
                AnimSceneSource scene;
                ok = ReadAnimSceneDescription(lines, scene, error);
                if (ok)
                    WriteAnimSceneContainer(w, scene);
            } else if (ok) {
                std::vector<AnimDirectoryScene> scenes;
                ok = ReadAnimDirectoryDescription(lines, scenes, error);
                if (ok)
                    WriteAnimDirectory(w, scenes);
            }
            if (!ok) {
                fprintf(stderr, "mkdisc: %s: %s\n", file.c_str(),
                        error.empty() ? "cannot read" : error.c_str());
                return false;
            }
        } else if (op == "eventseq" && !arg.empty() && w.Depth() == 0) {
            // An event track from its description in data/animation/: the
            // sequencer's image after its 16-byte header, on a 16-byte boundary.
            const fs::path file = data / "animation" / arg;
            std::ifstream desc(file);
            std::vector<std::string> lines;
            for (std::string l; std::getline(desc, l);)
                lines.push_back(l);
            std::vector<uint8_t> image;
            std::string error;
            if (!desc.eof() || !WriteSequenceDescription(lines, image, error)) {
                fprintf(stderr, "mkdisc: %s: %s\n", file.c_str(),
                        error.empty() ? "cannot read" : error.c_str());
                return false;
            }
            w.BeginChunk(BCHUNK_EVENT_SEQUENCE);
            w.AlignData(16);
            w.WriteU32(static_cast<uint32_t>(image.size()));
            w.WriteU32(0);
            w.WriteU32(0);
            w.WriteU32(0);
            w.Write(image.data(), image.size());
            w.EndChunk();
        } else if (op == "chunk" && numberOk) {
            std::string text;
            std::getline(words >> std::ws, text);
            w.AddChunk(static_cast<uint32_t>(value), text.data(), text.size());
        } else {
            fprintf(stderr, "mkdisc: %s:%d: cannot read \"%s\"\n", source.c_str(), number, line.c_str());
            return false;
        }
    }
    if (w.Depth() != 0) {
        fprintf(stderr, "mkdisc: %s: a chunk is not closed with \"end\"\n", source.c_str());
        return false;
    }
    out = w.Bytes();
    return true;
}

// A module bank description: "source FILE.c", "system NAME" and
// "sfxbank DESCRIPTION" (a sample bank description), paths below data/sound.
bool MakeModuleBank(const std::vector<std::string> &lines, const fs::path &sound, const fs::path &build,
                    const fs::path &headers, std::vector<uint8_t> &out, std::string &error) {
    std::string source, system, sfx;
    for (const std::string &line : lines) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string key, value;
        if (!(words >> key))
            continue;
        if (!(words >> value) || (key != "source" && key != "system" && key != "sfxbank")) {
            error = "\"" + line + "\" is not a module bank line";
            return false;
        }
        (key == "source" ? source : key == "system" ? system : sfx) = value;
    }
    if (source.empty() || system.empty()) {
        error = "a module bank needs a source and a system";
        return false;
    }
    std::vector<uint8_t> bank;
    if (!sfx.empty()) {
        std::ifstream in(sound / sfx);
        std::vector<std::string> bankLines;
        for (std::string l; std::getline(in, l);)
            bankLines.push_back(l);
        if (!in.eof() || !SoundBank::CompileBankDescription(bankLines, bank, error)) {
            error = (sound / sfx).string() + ": " + (error.empty() ? "cannot be read" : error);
            return false;
        }
    }
    const fs::path object = build / "modules.o";
    std::vector<uint8_t> elf;
    if (!ModuleBank::Compile((sound / source).string(), object.string(), error, headers.string()))
        return false;
    const bool read = ReadFile(object, elf);
    fs::remove(object);
    return read && ModuleBank::Build(elf, (sound / source).string(), system, bank, out, error);
}

bool HaveXorriso() {
    return std::system("command -v xorriso > /dev/null 2>&1") == 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: mkdisc <data folder> <build folder>\n");
        return 2;
    }
    const fs::path data = argv[1];
    const fs::path build = argv[2];
    const fs::path disc = build / "disc";
    // Without xorriso there is no image to make: say so before any work.
    if (!HaveXorriso()) {
        fprintf(stderr, "mkdisc: xorriso is not installed (Debian package xorriso); %s not made\n",
                (build / "disc.iso").c_str());
        return 1;
    }
    // The announcer's lines are said by espeak-ng.
    if (!SpeechVoice::Available()) {
        fprintf(
            stderr,
            "mkdisc: %s is not installed (Debian package espeak-ng; setup.sh installs it): the announcer's "
            "lines cannot be said; %s not made\n",
            SpeechVoice::kProgram, (build / "disc.iso").c_str());
        return 1;
    }
    const std::string espeakVersion = SpeechVoice::Version();
    std::error_code ec;
    fs::remove_all(disc, ec);
    fs::create_directories(disc);

    gAnimationWork = build / "animation";
    std::string scriptError;
    std::vector<luasm::HandlerChunk> handlers;
    const int scripts =
        luasm::AssembleScripts(data.string(), (build / "scripts").string(), scriptError, &handlers);
    if (scripts < 0) {
        fprintf(stderr, "mkdisc: %s\n", scriptError.c_str());
        return 1;
    }

    std::vector<uint8_t> bytes;
    for (const fs::path &f : FilesBelow(data / "disc")) {
        if (!ReadFile(f, bytes) ||
            !WriteFile(disc / Upper(fs::relative(f, data / "disc").generic_string()), bytes)) {
            fprintf(stderr, "mkdisc: cannot copy %s\n", f.c_str());
            return 1;
        }
    }
    if (ReadFile(data / "README.TXT", bytes))
        WriteFile(disc / "README.TXT", bytes);

    // Every game file by its disc path ('/' between directories, upper case);
    // the disc layout then puts all but the JYX folder into the archive.
    StartupDisc::Files files;
    // Files given as they are (damaged ones for tests among them) win over
    // what is compiled or generated at the same path.
    StartupDisc::Files archive;
    int described = 0;
    for (const fs::path &f : FilesBelow(data / "archive")) {
        if (!ReadFile(f, bytes)) {
            fprintf(stderr, "mkdisc: cannot read %s\n", f.c_str());
            return 1;
        }
        archive[Upper(fs::relative(f, data / "archive").generic_string())] = bytes;
        ++described;
    }
    files = archive;
    std::vector<SampleVaultPack> packs;
    if (!BuildVaultPacks(data / "GLOBAL", packs, handlers))
        return 1;
    for (const SampleVaultPack &p : packs)
        gVaultPacks[p.mPath] = p.mBytes;
    for (const fs::path &f : FilesBelow(data / "bundles")) {
        if (f.extension() != ".txt")
            continue;
        if (!CompileBundle(f, data, bytes, files))
            return 1;
        fs::path target = f;
        target.replace_extension();
        const std::string name = Upper(fs::relative(target, data / "bundles").generic_string());
        files[name] = bytes;
        // Also as a file of its own, for tools that show one bundle.
        WriteFile(build / "bundles" / name, bytes);
        ++described;
    }
    // The vinyls: one piece each of data/vinyls/*.txt (by name, "orb.txt" is
    // the vinyl ORB), each on a 2,048-byte boundary and a multiple of 2,048
    // bytes long. A file under data/archive/ takes the place of the whole.
    {
        std::vector<uint8_t> vinyls;
        for (const fs::path &f : FilesBelow(data / "vinyls")) {
            if (f.extension() != ".txt" || f.parent_path() != data / "vinyls")
                continue;
            VinylSource source;
            std::string error;
            if (!ReadVinylFile(f.string(), &source, &error)) {
                fprintf(stderr, "mkdisc: %s: %s\n", f.c_str(), error.c_str());
                return 1;
            }
            VinylChunkOptions options;
            options.NameHash = bStringHash(Upper(f.stem().string()).c_str());
            ChunkWriter w;
            WriteVinylChunk(w, source, options);
            // Padded with a filler chunk, so a piece read alone is whole chunks.
            w.AlignChunk(2048);
            std::vector<uint8_t> piece = w.Bytes();
            piece.resize((piece.size() + 2047) / 2048 * 2048);
            vinyls.insert(vinyls.end(), piece.begin(), piece.end());
        }
        if (!vinyls.empty() && !archive.count("CARS/VINYLS/VINYLS.BIN"))
            files["CARS/VINYLS/VINYLS.BIN"] = vinyls;
    }
    // The regions' streams beside their bundles, for tools that show a section.
    for (const auto &[name, contents] : files)
        if (name.rfind("TRACKS/STREAM", 0) == 0)
            WriteFile(build / "bundles" / name, contents);
    // Music projects: data/sound/music/NAME.txt is the image SOUND/RWDATA/NAME.MAP
    // and its stream SOUND/RWDATA/NAME.MUS; NAME.mus.txt describes the sound
    // bank of the sub-bank file SOUND/RWDATA/NAME.MUS.
    for (const fs::path &f : FilesBelow(data / "sound" / "music")) {
        if (f.extension() != ".txt")
            continue;
        std::ifstream in(f);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::string error;
        const std::string stem = Upper(f.stem().stem().string());
        const bool subbank = f.stem().extension() == ".mus";
        std::vector<uint8_t> image, stream;
        if (subbank) {
            std::vector<uint8_t> bank;
            if (!in.eof() || !SoundBank::CompileBankDescription(lines, bank, error)) {
                fprintf(stderr, "mkdisc: %s: %s\n", f.c_str(),
                        error.empty() ? "cannot be read" : error.c_str());
                return 1;
            }
            if (!archive.count("SOUND/RWDATA/" + stem + ".MUS"))
                files["SOUND/RWDATA/" + stem + ".MUS"] = MusicProject::SubBankFile(bank, 0);
        } else {
            if (!in.eof() || !MusicProject::CompileDescription(lines, image, stream, error)) {
                fprintf(stderr, "mkdisc: %s: %s\n", f.c_str(),
                        error.empty() ? "cannot be read" : error.c_str());
                return 1;
            }
            for (const auto &[name, bytes] :
                 {std::pair{stem + ".MAP", &image}, std::pair{stem + ".MUS", &stream}})
                if (!archive.count("SOUND/RWDATA/" + name))
                    files["SOUND/RWDATA/" + name] = *bytes;
            WriteFile(build / "SOUND" / "RWDATA" / (stem + ".MAP"), image);
            WriteFile(build / "SOUND" / "RWDATA" / (stem + ".MUS"), stream);
        }
        ++described;
    }
    // The announcer's speech: data/speech/NAME.txt makes the game speech files
    // SOUND/SPEECH/NAME.EVT (event database), .IDX (clump index and bank
    // headers), .CSI (speech interface image), .BIG (the samples) and .TXT
    // (each sample's line, for the sound log).
    {
        SpeechEventTable::Table speechTable;
        std::string error;
        bool tableRead = false;
        const fs::path spokenLines = data / "sound" / "speech" / "lines.txt";
        // Said lines are kept by content; builds elsewhere (the tests' own
        // discs) may share one folder of them.
        const char *sharedCache = std::getenv("TW_SPEECH_CACHE");
        const std::string speechCache =
            sharedCache && *sharedCache ? std::string(sharedCache) : (build / "speech-lines").string();
        SpeechVoice::Lines spoken;
        for (const fs::path &f : FilesBelow(data / "speech")) {
            if (f.extension() != ".txt")
                continue;
            if (!tableRead && !SpeechEventTable::Read(TW_SPEECH_EVENT_TABLE, speechTable, error)) {
                fprintf(stderr, "mkdisc: %s\n", error.c_str());
                return 1;
            }
            tableRead = true;
            std::ifstream in(f);
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            SpeechData::SpeechFiles speech;
            if (!in.eof()) {
                fprintf(stderr, "mkdisc: %s: cannot be read\n", f.c_str());
                return 1;
            }
            // Each sample is its line of the lines file, said aloud.
            std::vector<std::string> said;
            if (!ReadTextLines(spokenLines, said) || !SpeechVoice::ReadLines(said, spoken, error)) {
                fprintf(stderr, "mkdisc: %s: %s\n", spokenLines.c_str(),
                        error.empty() ? "cannot be read" : error.c_str());
                return 1;
            }
            std::map<std::string, size_t> used;
            std::vector<std::string> texts; // each sample's, in the order said
            const SpeechData::Voice voice = [&](const std::string &event, long value, int nth,
                                                std::vector<int16_t> &pcm, std::string &problem) {
                const std::string key = SpeechVoice::Key(event, value);
                const auto it = spoken.find(key);
                if (it == spoken.end() || nth >= static_cast<int>(it->second.size())) {
                    problem = "no line for " + key +
                              (nth > 0 ? " (its " + std::to_string(nth + 1) + ". sample)" : "") + " in " +
                              spokenLines.string();
                    return false;
                }
                used[key] = std::max(used[key], static_cast<size_t>(nth) + 1);
                texts.push_back(it->second[static_cast<size_t>(nth)]);
                return SpeechVoice::Speak(it->second[static_cast<size_t>(nth)], speechCache, espeakVersion,
                                          pcm, problem);
            };
            if (!SpeechData::CompileSpeech(lines, speechTable, speech, error, voice)) {
                fprintf(stderr, "mkdisc: %s: %s\n", f.c_str(),
                        error.empty() ? "cannot be read" : error.c_str());
                return 1;
            }
            for (const auto &[key, texts] : spoken)
                if (used[key] != texts.size()) {
                    fprintf(stderr, "mkdisc: %s: %s has %zu line(s), its bank in %s %zu\n",
                            spokenLines.c_str(), key.c_str(), texts.size(), f.c_str(), used[key]);
                    return 1;
                }
            // The lines' texts by where their samples lie, for the sound log.
            std::string byOffset;
            for (size_t i = 0; i < texts.size() && i < speech.sampleOffsets.size(); ++i)
                byOffset += std::to_string(speech.sampleOffsets[i]) + " " + texts[i] + "\n";
            std::vector<uint8_t> lineTexts(byOffset.begin(), byOffset.end());
            const std::string stem = "SOUND/SPEECH/" + Upper(f.stem().string());
            for (const auto &[ext, bytes] :
                 {std::pair{".EVT", &speech.events}, std::pair{".IDX", &speech.index},
                  std::pair{".CSI", &speech.ruri}, std::pair{".BIG", &speech.speech},
                  std::pair{".TXT", &lineTexts}}) {
                files[stem + ext] = *bytes;
                // Beside the disc too, for the tests that damage a copy.
                WriteFile(build / (stem + ext), *bytes);
            }
            ++described;
        }
    }
    // Sample banks and effect descriptions: data/sound/<disc path>.txt.
    // The modules' header of the member data the game sends each class
    // (SoundModuleClasses.h), from the table the game's wrappers come from.
    const fs::path moduleHeaders = build / "modules";
    std::vector<SoundModuleTable::Class> moduleClasses;
    {
        std::vector<SoundModuleTable::Class> &classes = moduleClasses;
        std::string error;
        fs::create_directories(moduleHeaders);
        if (!SoundModuleTable::Read(TW_SOUND_MODULE_TABLE, classes, error) ||
            !SoundModuleTable::WriteIfChanged((moduleHeaders / "SoundModuleClasses.h").string(),
                                              SoundModuleTable::CHeader(classes))) {
            fprintf(stderr, "mkdisc: %s\n",
                    error.empty() ? "the modules' header cannot be written" : error.c_str());
            return 1;
        }
    }
    for (const fs::path &f : FilesBelow(data / "sound")) {
        // Music is the music project's; stitches go into a bundle; the
        // speech lines are said into the speech file.
        if (f.extension() != ".txt" || f.parent_path() == data / "sound" / "music" ||
            f.parent_path() == data / "sound" / "stitches" || f.parent_path() == data / "sound" / "speech")
            continue;
        // Mix maps: data/sound/mixmaps/NAME.txt becomes SOUND\MixMaps\NAME.mxb.
        if (f.parent_path() == data / "sound" / "mixmaps") {
            std::ifstream in(f);
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            std::string error;
            if (!in.eof() || !MixMap::Compile(lines, bytes, error)) {
                fprintf(stderr, "mkdisc: %s: %s\n", f.c_str(),
                        error.empty() ? "cannot be read" : error.c_str());
                return 1;
            }
            const std::string name = Upper("SOUND/MixMaps/" + f.stem().string() + ".mxb");
            files[name] = bytes;
            WriteFile(build / name, bytes);
            ++described;
            continue;
        }
        // NAME.nis.txt: a cut-scene stream, NAME.STR, and its offset file, NAME.OFS, beside it.
        if (f.stem().extension() == ".nis") {
            std::ifstream in(f);
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            std::string error;
            std::vector<uint8_t> offsets;
            if (!in.eof() || !SoundStream::CompileNISStreamDescription(lines, bytes, offsets, error)) {
                fprintf(stderr, "mkdisc: %s: %s\n", f.c_str(),
                        error.empty() ? "cannot be read" : error.c_str());
                return 1;
            }
            fs::path target = f;
            target.replace_extension();
            const std::string base =
                Upper(("sound" / fs::relative(target, data / "sound")).replace_extension().generic_string());
            files[base + ".STR"] = bytes;
            WriteFile(build / (base + ".STR"), bytes);
            files[base + ".OFS"] = offsets;
            WriteFile(build / (base + ".OFS"), offsets);
            ++described;
            continue;
        }
        std::ifstream in(f);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::string error;
        // NAME.fx.txt describes an effect, NAME.stream.txt a sound stream,
        // NAME.ruri.txt an interface image (with the class table's classes of
        // its system), NAME.modbank.txt a module bank, NAME.slv.txt a granular
        // engine recording (Engine/SLV/),
        // any other a sample bank.
        const std::string kind = f.stem().extension().string();
        const bool fx = kind == ".fx", stream = kind == ".stream", ruri = kind == ".ruri",
                   modbank = kind == ".modbank", slv = kind == ".slv";
        if (!in.eof() ||
            !(fx        ? Fx::CompileDescription(lines, bytes, error)
              : stream  ? SoundStream::CompileStreamDescription(lines, bytes, error)
              : ruri    ? RuriImage::CompileDescription(SoundModuleTable::WithClasses(lines, moduleClasses),
                                                        bytes, error)
              : modbank ? MakeModuleBank(lines, data / "sound", build, moduleHeaders, bytes, error)
              : slv     ? SlivraWriter::CompileDescription(lines, bytes, error)
                        : SoundBank::CompileBankDescription(lines, bytes, error))) {
            fprintf(stderr, "mkdisc: %s: %s\n", f.c_str(), error.empty() ? "cannot be read" : error.c_str());
            return 1;
        }
        fs::path target = f;
        target.replace_extension();
        // NAME.EXT.kind.txt keeps its own extension (the banks a phase
        // names, "FX_SCRAPE.abk"); NAME.kind.txt takes the kind's.
        if (stream || ruri || modbank) {
            target.replace_extension();
            if (!target.has_extension())
                target.replace_extension(stream ? ".STR" : ruri ? ".RRI" : ".DMB");
        }
        const std::string name = Upper(("sound" / fs::relative(target, data / "sound")).generic_string());
        files[name] = bytes;
        // Also as a file of its own, for the sound player.
        WriteFile(build / name, bytes);
        ++described;
    }
    // Streaming packs: data/streaming/<disc path>.textures or .solids.
    for (const fs::path &f : FilesBelow(data / "streaming")) {
        if (f.extension() != ".textures" && f.extension() != ".solids")
            continue;
        std::string error;
        if (!MakeStreamingPack(f, data / "render", bytes, error)) {
            fprintf(stderr, "mkdisc: %s\n", error.c_str());
            return 1;
        }
        fs::path target = f;
        target.replace_extension();
        files[Upper(fs::relative(target, data / "streaming").generic_string())] = bytes;
        ++described;
    }
    // Language files: data/languages/<LANGUAGE>_<PART>.txt.
    std::map<std::string, std::string> texts;
    for (const fs::path &f : FilesBelow(data / "languages")) {
        if (f.extension() != ".txt")
            continue;
        if (!ReadFile(f, bytes)) {
            fprintf(stderr, "mkdisc: cannot read %s\n", f.c_str());
            return 1;
        }
        texts[Upper(f.stem().string())] = std::string(bytes.begin(), bytes.end());
    }
    std::map<std::string, std::vector<uint8_t>> languageFiles;
    std::string languageError;
    if (!LanguageWriter::MakeLanguageFiles(texts, languageFiles, languageError)) {
        fprintf(stderr, "mkdisc: data/languages: %s\n", languageError.c_str());
        return 1;
    }
    for (auto &[name, contents] : languageFiles) {
        files[name] = std::move(contents);
        ++described;
    }
    // Memory-card files: data/memcard/<NAME>.txt string tables (keyed) as
    // MEMCARD/<NAME>.LOC, any other file there as it is.
    for (const fs::path &f : FilesBelow(data / "memcard")) {
        if (!ReadFile(f, bytes)) {
            fprintf(stderr, "mkdisc: cannot read %s\n", f.c_str());
            return 1;
        }
        fs::path target = "memcard" / fs::relative(f, data / "memcard");
        if (f.extension() == ".txt") {
            std::vector<LocaleWriter::Text> table;
            std::string error;
            if (!LocaleWriter::Compile(std::string(bytes.begin(), bytes.end()), table, error)) {
                fprintf(stderr, "mkdisc: %s: %s\n", f.c_str(), error.c_str());
                return 1;
            }
            bytes = LocaleWriter::Write(table, true);
            target.replace_extension(".loc");
        }
        files[Upper(target.generic_string())] = bytes;
        ++described;
    }
    // Movies: data/movies/<NAME>.txt, as MOVIES/<NAME>_<LANGUAGE>_PAL.MPC for
    // each language of the disc (the pictures and the tone are the same).
    for (const fs::path &f : FilesBelow(data / "movies")) {
        if (f.extension() != ".txt")
            continue;
        std::ifstream in(f);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        MovieWriter::Options options;
        std::string error;
        if (!MovieWriter::ParseDescription(lines, options, error) ||
            !MovieWriter::Write(options, bytes, error)) {
            fprintf(stderr, "mkdisc: %s: %s\n", f.c_str(), error.c_str());
            return 1;
        }
        for (const char *language : {"ENGLISH", "RUSSIAN"}) {
            files[Upper("MOVIES/" + f.stem().string() + "_" + language + "_pal.mpc")] = bytes;
            ++described;
        }
    }
    // Subtitles: data/subtitles/<NAME>[_<LANGUAGE>].txt as SUBTITLES/<same>.SUB.
    for (const fs::path &f : FilesBelow(data / "subtitles")) {
        if (f.extension() != ".txt")
            continue;
        std::ifstream in(f);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::vector<SubtitleWriter::Entry> entries;
        std::string error;
        if (!SubtitleWriter::ParseDescription(lines, entries, error)) {
            fprintf(stderr, "mkdisc: %s: %s\n", f.c_str(), error.c_str());
            return 1;
        }
        files[Upper("SUBTITLES/" + f.stem().string() + ".SUB")] = SubtitleWriter::Write(entries);
        ++described;
    }
    // Credits: data/credits/<NAME>.txt (UTF-8) as CREDITS/<NAME>.TXT in UTF-16 with its mark.
    for (const fs::path &f : FilesBelow(data / "credits")) {
        if (f.extension() != ".txt")
            continue;
        if (!ReadFile(f, bytes)) {
            fprintf(stderr, "mkdisc: cannot read %s\n", f.c_str());
            return 1;
        }
        std::u16string text;
        if (!LanguageWriter::FromUtf8(std::string(bytes.begin(), bytes.end()), text)) {
            fprintf(stderr, "mkdisc: %s: not UTF-8 text\n", f.c_str());
            return 1;
        }
        files[Upper("CREDITS/" + f.stem().string() + ".TXT")] = LanguageWriter::Utf16File(text, false, true);
        ++described;
    }
    for (SampleVaultPack &p : packs) {
        std::string name = Upper(p.mPath);
        std::replace(name.begin(), name.end(), '\\', '/');
        files[name] = std::move(p.mBytes);
        ++described;
    }
    // Start-up files that data/ does not describe (module bundles, the track
    // table, compressed bundles, the build version script).
    int generated = 0;
    // The cars: data/cars/<NAME>.txt, into the global bundle.
    std::vector<std::pair<std::string, std::string>> cars;
    for (const fs::path &f : FilesBelow(data / "cars")) {
        if (f.extension() != ".txt")
            continue;
        if (!ReadFile(f, bytes)) {
            fprintf(stderr, "mkdisc: cannot read %s\n", f.c_str());
            return 1;
        }
        cars.emplace_back(f.stem().string(), std::string(bytes.begin(), bytes.end()));
    }
    std::vector<uint8_t> carInfo;
    std::string carError;
    if (!CarInfoWriter::CompileCars(cars, carInfo, carError)) {
        fprintf(stderr, "mkdisc: data/cars: %s\n", carError.c_str());
        return 1;
    }
    // Their generated models and textures, and the shared car packs.
    std::vector<CarInfoWriter::CarDescription> carDescriptions;
    for (const auto &[name, text] : cars)
        if (!CarInfoWriter::ReadCar(name, text, carDescriptions.emplace_back(), carError)) {
            fprintf(stderr, "mkdisc: data/cars: %s\n", carError.c_str());
            return 1;
        }
    std::map<std::string, std::vector<uint8_t>> carFiles;
    if (!CarGen::MakeCarFiles(carDescriptions, carFiles, carError)) {
        fprintf(stderr, "mkdisc: data/cars: %s\n", carError.c_str());
        return 1;
    }
    for (auto &[name, contents] : carFiles) {
        files[name] = std::move(contents);
        ++described;
    }
    for (const auto &[name, contents] : StartupDisc::MakeFiles(carInfo, gTrackMaps)) {
        if (files.count(Upper(name)) || fs::exists(disc / Upper(name)))
            continue;
        files[Upper(name)] = contents;
        ++generated;
    }
    for (const auto &[name, contents] : archive)
        files[name] = contents;
    const StartupDisc::Files layout = StartupDisc::DiscLayout(std::move(files));
    for (const auto &[name, contents] : layout)
        if (!WriteFile(disc / name, contents)) {
            fprintf(stderr, "mkdisc: cannot write %s\n", name.c_str());
            return 1;
        }
    printf("mkdisc: %d files from data/, %d start-up files and %d scripts, the archive's outside JYX; disc "
           "tree in %s\n",
           described, generated, scripts, disc.c_str());

    const fs::path iso = build / "disc.iso";
    const fs::path part = build / "disc.iso.part";
    fs::remove(part, ec);
    std::string command = "xorriso -outdev '" + part.string() + "' -blank as_needed -map '" + disc.string() +
                          "' / > '" + (build / "disc.iso.log").string() + "' 2>&1";
    if (std::system(command.c_str()) != 0) {
        fprintf(stderr, "mkdisc: xorriso failed; see %s\n", (build / "disc.iso.log").c_str());
        return 1;
    }
    fs::rename(part, iso, ec);
    if (ec) {
        fprintf(stderr, "mkdisc: cannot make %s: %s\n", iso.c_str(), ec.message().c_str());
        return 1;
    }
    printf("mkdisc: %s\n", iso.c_str());
    return 0;
}
