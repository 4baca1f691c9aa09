/*
 * Builds front-end packages in two stages that meet in the Package structure.
 * ReadPackageDescription parses text lines into a Package and turns object names into GUIDs as it
 * goes; WritePackage checks a Package and emits it as nested chunks, and WritePackageChunk wraps
 * that result plain or compressed. Both stages take block sizes and field offsets from one shared
 * type library, so values parsed by field name land where the written block has that field.
 * Numbers, floats and colours all travel as 32-bit words between the stages. Failures return false
 * with a message in error.
 */
#include "tools/lib/FngWriter.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEObjectTables.hpp"
#include "FEng/FEPackageFormat.hpp"
#include "FEng/FEPackageTables.hpp"
#include "FEng/FEResponseCommands.hpp"
#include "FEng/FETypeLib.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/LZWriter.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

namespace fng {

namespace {

constexpr uint32_t kPlainChunk = 0x30203;
constexpr uint32_t kLZChunk = 0x30210;

// Built on the first call and never deleted, so it can still be used while other statics are being
// destroyed.
const FETypeLib &TypeLibrary() {
    static FETypeLib *lib = [] {
        auto *l = new FETypeLib();
        l->Startup();
        return l;
    }();
    return *lib;
}

// Tag lists are built in a byte vector; payloads are padded to words.
class Tags {
public:
    // The size written is the padded one, so five bytes are stored as size 8 with three zeros
    // behind them, and a reader cannot tell padding from payload. The size field has 16 bits,
    // which keeps a padded payload below 65536 bytes.
    void Add(uint16_t id, const void *data, size_t size) {
        size_t padded = (size + 3) & ~size_t(3);
        Put16(id);
        Put16(static_cast<uint16_t>(padded));
        const auto *p = static_cast<const uint8_t *>(data);
        bytes.insert(bytes.end(), p, p + size);
        bytes.resize(bytes.size() + (padded - size), 0);
    }
    void AddU32(uint16_t id, uint32_t v) { Add(id, &v, 4); }
    void AddWords(uint16_t id, const std::vector<uint32_t> &w) { Add(id, w.data(), w.size() * 4); }
    void AddText(uint16_t id, const std::string &s) { Add(id, s.c_str(), s.size() + 1); }
    void AddWide(uint16_t id, const std::string &s) {
        std::vector<uint16_t> w(s.begin(), s.end());
        w.push_back(0);
        Add(id, w.data(), w.size() * 2);
    }
    std::vector<uint8_t> bytes;

private:
    void Put16(uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
};

// Each response opens with its message and command count, and its commands follow in list order.
// Text is written when HasText is set, not when it is non-empty, so an empty text still yields a
// tag with one word of zeros.
void AddResponses(Tags &t, const std::vector<Response> &responses) {
    for (const Response &r : responses) {
        t.AddU32(FETagResponse_Mi, r.MsgID);
        t.AddU32(FETagResponse_MC, static_cast<uint32_t>(r.Commands.size()));
        for (const Command &c : r.Commands) {
            t.AddU32(FETagResponse_Ri, c.ID);
            t.AddU32(FETagResponse_Ru, c.Param);
            if (c.HasText)
                t.AddText(FETagResponse_Rs, c.Text);
            t.AddU32(FETagResponse_Rt, c.Target);
        }
    }
}

// An ID given outright wins over the name's hash; 0 means that none was given.
uint32_t ScriptID(const Script &s) {
    return s.ID ? s.ID : FEHashUpper(s.Name.c_str());
}

} // namespace

// An unknown type has size 0, so WritePackage refuses an object of such a type as soon as it
// carries any data words.
uint32_t TypeDataSize(uint32_t type) {
    const FETypeNode *node = TypeLibrary().FindType(type);
    return node ? node->GetTypeSize() : 0;
}

bool WritePackage(const Package &pkg, std::vector<uint8_t> &out, std::string &error) {
    // All checks run before the first chunk is begun, and out is assigned only at the very end, so
    // a refused package leaves out as it was. The map holds just the objects met so far, which is
    // why a parent listed later than its child is refused.
    std::map<uint32_t, const Object *> byGUID;
    for (const Object &o : pkg.Objects) {
        if (o.GUID == 0 || !byGUID.emplace(o.GUID, &o).second) {
            error = "object \"" + o.Name + "\" has no GUID of its own";
            return false;
        }
        if (o.Parent) {
            auto it = byGUID.find(o.Parent);
            if (it == byGUID.end() || it->second->Type != FE_Group) {
                error = "object \"" + o.Name + "\" names a parent that is no earlier group";
                return false;
            }
        }
        uint32_t size = TypeDataSize(o.Type);
        // Data counts words and the block size counts bytes. A shorter or empty list passes; only
        // an overlong one is refused.
        if (o.Data.size() * 4 > size) {
            error = "object \"" + o.Name + "\" has more data than its type's block";
            return false;
        }
        for (const Script &s : o.Scripts)
            for (const Track &t : s.Tracks) {
                if (t.InterpType == IT_Spline || t.InterpType == IT_MoveToSpline) {
                    error = "script \"" + s.Name + "\" of \"" + o.Name + "\" has a spline track";
                    return false;
                }
                // An animated value is at most four whole words and must end inside the block: 12
                // bytes at word 20 end at byte 92, so the block needs at least 92 bytes.
                if (t.ParamSize > 16 || t.ParamSize % 4 || t.OffsetWords * 4 + t.ParamSize > size) {
                    error = "script \"" + s.Name + "\" of \"" + o.Name +
                            "\" animates a field outside the data block";
                    return false;
                }
                // Keys are written back to back with no size of their own, so each must fill the
                // parameter exactly or the ones behind it would be read from the wrong place.
                for (const Key &k : t.Keys)
                    if (k.Words.size() * 4 != t.ParamSize) {
                        error = "script \"" + s.Name + "\" of \"" + o.Name + "\" has a key of the wrong size";
                        return false;
                    }
            }
    }

    ChunkWriter w;
    // This chunk stays open until the last EndChunk, so everything written in between nests inside
    // it.
    w.BeginChunk(FEChunk_Package);
    // Header.
    {
        // Six fixed words, then two zero-terminated strings, padded to a word at the end. The word
        // at 16 is the first string's length with its zero, which locates the second: for
        // "Main.fng" it is 9 and the second string starts at byte 33. The words at 4 and 20 stay
        // zero.
        std::vector<uint8_t> hd(24, 0);
        auto put = [&](size_t at, uint32_t v) { std::memcpy(hd.data() + at, &v, 4); };
        put(0, pkg.Version);
        put(8, static_cast<uint32_t>(pkg.Resources.size()));
        put(12, static_cast<uint32_t>(pkg.Objects.size()));
        put(16, static_cast<uint32_t>(pkg.Name.size() + 1));
        hd.insert(hd.end(), pkg.Name.begin(), pkg.Name.end());
        hd.push_back(0);
        // A package without a file name of its own repeats its package name here.
        const std::string &file = pkg.File.empty() ? pkg.Name : pkg.File;
        hd.insert(hd.end(), file.begin(), file.end());
        hd.push_back(0);
        hd.resize((hd.size() + 3) & ~size_t(3), 0);
        w.AddChunk(FEChunk_Header, hd);
    }
    if (pkg.WriteTypeSizes) {
        // Pairs of type ID and block size, in the order of the type table.
        std::vector<uint32_t> ts;
        for (const FETypeLibEntry &e : FETypeLibTypes) {
            ts.push_back(e.TypeID);
            ts.push_back(TypeDataSize(e.TypeID));
        }
        w.AddChunk(FEChunk_TypeSizes, ts.data(), ts.size() * 4);
    }
    if (!pkg.Libraries.empty()) {
        // The count comes first, then one offset per library, then the names. Offsets count from
        // the start of the payload: with two libraries the table ends at byte 12, so a first name
        // "A" sits at 12 and the second at 14.
        std::vector<uint8_t> l(4 + 4 * pkg.Libraries.size());
        uint32_t n = static_cast<uint32_t>(pkg.Libraries.size());
        std::memcpy(l.data(), &n, 4);
        for (size_t i = 0; i < pkg.Libraries.size(); ++i) {
            uint32_t off = static_cast<uint32_t>(l.size());
            std::memcpy(l.data() + 4 + 4 * i, &off, 4);
            l.insert(l.end(), pkg.Libraries[i].begin(), pkg.Libraries[i].end());
            l.push_back(0);
        }
        l.resize((l.size() + 3) & ~size_t(3), 0);
        w.AddChunk(FEChunk_LibraryList, l);
    }
    // A package that has libraries gets this chunk even with no references in it, in which case it
    // is empty.
    if (!pkg.Libraries.empty() || !pkg.LibraryRefs.empty()) {
        std::vector<uint32_t> r;
        for (const LibraryRef &ref : pkg.LibraryRefs)
            r.insert(r.end(), {ref.ObjGUID, ref.PackNameHash, ref.LibGUID});
        w.AddChunk(FEChunk_LibraryRefs, r.data(), r.size() * 4);
    }
    // Resources.
    {
        std::vector<uint8_t> names;
        // The requests start with their count, then take six words each. The second of these is
        // the name's offset in the names chunk: after "a.tga" at 0 the next name is at 6. Names
        // are not merged, so resources with the same name each get their own copy.
        std::vector<uint32_t> req{static_cast<uint32_t>(pkg.Resources.size())};
        for (const Resource &r : pkg.Resources) {
            uint32_t off = static_cast<uint32_t>(names.size());
            names.insert(names.end(), r.Name.begin(), r.Name.end());
            names.push_back(0);
            req.insert(req.end(), {r.ID, off, r.Type, r.Flags, 0u, 0u});
        }
        names.resize((names.size() + 3) & ~size_t(3), 0);
        w.BeginChunk(FEChunk_Resources);
        w.AddChunk(FEChunk_ResourceNames, names);
        w.AddChunk(FEChunk_ResourceRequests, req.data(), req.size() * 4);
        w.EndChunk();
    }
    // Objects.
    w.BeginChunk(FEChunk_Objects);
    // Counted ahead of the objects because the chunk that holds the count precedes them; with no
    // buttons the chunk is left out altogether.
    uint32_t buttons = 0;
    for (const Object &o : pkg.Objects)
        buttons += (o.Flags & FF_IsButton) ? 1 : 0;
    if (buttons)
        w.AddChunk(FEChunk_ButtonCount, &buttons, 4);
    for (const Object &o : pkg.Objects) {
        w.BeginChunk(FEChunk_Object);
        Tags t;
        t.AddU32(FETagObject_Ot, o.Type);
        if (!o.Name.empty())
            t.AddText(FETagObject_On, o.Name);
        // A given hash takes precedence, which lets an object keep its hash when its name is
        // unknown. With neither hash nor name the value is 0.
        uint32_t hash = o.NameHash ? o.NameHash : (o.Name.empty() ? 0 : FEHashUpper(o.Name.c_str()));
        t.AddU32(FETagObject_Oh, hash);
        t.AddWords(FETagObject_OP, {o.GUID, hash, o.Flags, o.ResourceIndex});
        // Parent and data tags are left out when there is nothing to say, instead of being written
        // as zeros.
        if (o.Parent)
            t.AddU32(FETagObject_PA, o.Parent);
        if (!o.Data.empty())
            t.AddWords(FETagObject_SA, o.Data);
        // The type's own tags follow the data block in the order in which they were added.
        for (const TypeTag &tag : o.Tags)
            t.Add(tag.ID, tag.Payload.data(), tag.Payload.size());
        w.AddChunk(FEChunk_ObjectData, t.bytes);
        if (!o.Responses.empty()) {
            Tags r;
            AddResponses(r, o.Responses);
            w.AddChunk(FEChunk_MessageResponses, r.bytes);
        }
        for (const Script &s : o.Scripts) {
            Tags st;
            if (!s.Name.empty())
                st.AddText(FETagScript_Sn, s.Name);
            // The track count is stated here, ahead of the tracks, whose tags follow in the same
            // list.
            st.AddWords(FETagScript_Sh, {ScriptID(s), static_cast<uint32_t>(s.Length), s.Flags,
                                         static_cast<uint32_t>(s.Tracks.size())});
            if (s.ChainTo)
                st.AddU32(FETagScript_Sc, s.ChainTo);
            for (const Track &tr : s.Tracks) {
                // Four single bytes and then the length, of which only the low 24 bits are kept,
                // so the eighth byte is zero. A length of 300 gives the bytes 2C 01 00 00.
                uint8_t fi[8] = {tr.ParamType, tr.ParamSize, tr.InterpType, tr.InterpAction};
                uint32_t len = tr.Length & 0xFFFFFF;
                std::memcpy(fi + 4, &len, 4);
                st.Add(FETagScript_FI, fi, 8);
                // Only the two low bytes are passed on; Add pads them back to a word.
                uint32_t off = tr.OffsetWords;
                st.Add(FETagScript_To, &off, 2);
                std::vector<uint32_t> kd;
                // Each key is its time followed by its value words. A 16-byte parameter makes five
                // words a key, so three keys take 60 bytes.
                for (const Key &k : tr.Keys) {
                    kd.push_back(static_cast<uint32_t>(k.Time));
                    kd.insert(kd.end(), k.Words.begin(), k.Words.end());
                }
                if (!kd.empty())
                    st.AddWords(FETagScript_Kd, kd);
            }
            if (!s.Events.empty()) {
                // Three words an event, in the order the events were listed.
                std::vector<uint32_t> ev;
                for (const Event &e : s.Events)
                    ev.insert(ev.end(), {e.EventID, e.Target, e.Time});
                st.AddWords(FETagScript_EV, ev);
            }
            w.AddChunk(FEChunk_Script, st.bytes);
        }
        w.EndChunk();
    }
    w.EndChunk();
    if (!pkg.PackageResponses.empty()) {
        Tags r;
        AddResponses(r, pkg.PackageResponses);
        w.AddChunk(FEChunk_PackageResponses, r.bytes);
    }
    // Target lists: per message, in the order the engine walks the objects
    // (each top-level object, then its group's children), the objects with
    // a response to it, each once.
    {
        // The children lists are filled in package order, and that is the order in which the walk
        // below visits siblings.
        std::vector<const Object *> order;
        std::map<uint32_t, std::vector<const Object *>> children;
        for (const Object &o : pkg.Objects)
            if (o.Parent)
                children[o.Parent].push_back(&o);
        // The lambda receives itself as an argument because it cannot name itself. Looking up an
        // object without children adds an empty entry to the map while an outer call is still
        // looping over another entry's list; std::map keeps references to its values valid when it
        // grows, and the recursion relies on that.
        auto visit = [&](auto &self, const Object *o) -> void {
            order.push_back(o);
            for (const Object *c : children[o->GUID])
                self(self, c);
        };
        for (const Object &o : pkg.Objects)
            if (!o.Parent)
                visit(visit, &o);
        // Keeps messages in the order they are first met, which the map of targets, sorted by ID,
        // would lose.
        std::vector<uint32_t> msgs;
        std::map<uint32_t, std::vector<uint32_t>> targets;
        for (const Object *o : order) {
            // Fresh for each object, so two responses to one message list that object once. If A
            // answers message 5 twice and B once, the entry reads 5, A, B.
            std::set<uint32_t> seen;
            for (const Response &r : o->Responses) {
                if (!seen.insert(r.MsgID).second)
                    continue;
                // Has to come before the indexing below, which creates the entry and would make
                // every message look known.
                if (!targets.count(r.MsgID))
                    msgs.push_back(r.MsgID);
                targets[r.MsgID].push_back(o->GUID);
            }
        }
        if (!msgs.empty()) {
            Tags t;
            t.AddU32(FETagTarget_Tc, static_cast<uint32_t>(msgs.size()));
            for (uint32_t m : msgs) {
                std::vector<uint32_t> words{m};
                words.insert(words.end(), targets[m].begin(), targets[m].end());
                t.AddWords(FETagTarget_Mt, words);
            }
            w.AddChunk(FEChunk_MessageTargets, t.bytes);
        }
    }
    w.EndChunk();
    out = w.Bytes();
    return true;
}

bool WritePackageChunk(const Package &pkg, bool lz, std::vector<uint8_t> &out, std::string &error) {
    std::vector<uint8_t> bytes;
    if (!WritePackage(pkg, bytes, error))
        return false;
    ChunkWriter w;
    if (!lz) {
        w.AddChunk(kPlainChunk, bytes);
    } else {
        // The compressed form starts with the hash of the package name, taken from Name and not
        // from File, and the packed block follows it. The plain form has no such prefix.
        std::vector<uint8_t> payload(4);
        uint32_t hash = FEHashUpper(pkg.Name.c_str());
        std::memcpy(payload.data(), &hash, 4);
        LZBytes block = LZWriteBlock(bytes);
        payload.insert(payload.end(), block.begin(), block.end());
        w.AddChunk(kLZChunk, payload);
    }
    out = w.Bytes();
    return true;
}

// ---- descriptions ----

namespace {

// Words of a line; "quoted text" is one word.
bool SplitWords(const std::string &line, std::vector<std::string> &words) {
    words.clear();
    // Quotes and # have a meaning only where a word starts: a#b is one word, and # inside quotes
    // is kept. There are no escapes, so quoted text cannot contain a quote. Two quotes side by
    // side give an empty word, which still counts as a word.
    size_t i = 0;
    while (i < line.size()) {
        if (isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        if (line[i] == '#')
            break;
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos)
                return false;
            words.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t end = i;
        while (end < line.size() && !isspace(static_cast<unsigned char>(line[end])))
            ++end;
        words.push_back(line.substr(i, end - i));
        i = end;
    }
    return true;
}

// Base 0 takes decimal, 0x and, after a leading zero, octal, so 010 is 8. The range covers both
// signed and unsigned 32-bit values; -1 and 0xFFFFFFFF give the same word. On failure v keeps its
// old value, and the whole string has to be used up for success.
bool Number(const std::string &s, uint32_t &v) {
    if (s.empty())
        return false;
    char *end = nullptr;
    long long x = std::strtoll(s.c_str(), &end, 0);
    if (!end || *end || x < -2147483648LL || x > 0xFFFFFFFFLL)
        return false;
    v = static_cast<uint32_t>(x);
    return true;
}

// Returns the float's bit pattern, not a rounded integer: "1.0" gives 0x3F800000. Callers can then
// store it in the same words as integers.
bool Float(const std::string &s, uint32_t &bits) {
    char *end = nullptr;
    float f = std::strtof(s.c_str(), &end);
    if (s.empty() || !end || *end)
        return false;
    std::memcpy(&bits, &f, 4);
    return true;
}

const std::map<std::string, uint32_t> &TypeNames() {
    static const std::map<std::string, uint32_t> m = [] {
        std::map<std::string, uint32_t> t;
        for (const FETypeLibEntry &e : FETypeLibTypes) {
            std::string n = e.Name;
            // Spaces are removed so that each type name can be written as a single word without
            // quotes.
            n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
            t[n] = e.TypeID;
        }
        return t;
    }();
    return m;
}

const std::map<std::string, uint32_t> &CommandNames() {
    static const std::map<std::string, uint32_t> m = {
        {"SetScript", MR_SetScript},
        {"PostMessageToFEng", MR_PostMessageToFEng},
        {"PostMessageToGame", MR_PostMessageToGame},
        {"PostMessageToSound", MR_PostMessageToSound},
        {"SetActiveButton", MR_SetActiveButton},
        {"SetInputProcessing", MR_SetInputProcessing},
        {"RecordCurrentButton", MR_RecordCurrentButton},
        {"RecallRecordedButton", MR_RecallRecordedButton},
        {"DontNavigate", MR_DontNavigate},
        {"SwitchToPackage", MR_SwitchToPackage},
        {"PushPackageGlobal", MR_PushPackageGlobal},
        {"PushPackageCurrent", MR_PushPackageCurrent},
        {"PopPackage", MR_PopPackage},
        {"PushPackageNone", MR_PushPackageNone},
    };
    return m;
}

const std::map<std::string, uint32_t> &TargetNames() {
    static const std::map<std::string, uint32_t> m = {
        {"all", FETarget_AllPackages},
        {"game", FETarget_Game},
        {"allpackages", FETarget_AllPackageResponses},
        {"package", FETarget_SenderPackage},
        {"targets", FETarget_SenderAndTargets},
        {"sound", FETarget_Sound},
        {"engine", FETarget_Engine},
    };
    return m;
}

// Tries a 0x number, then the table of known names, and hashes whatever is left, so it cannot
// fail. A misspelt name therefore becomes a hash without an error, and a decimal such as 12 is
// hashed as text.
uint32_t MessageID(const std::string &s) {
    uint32_t v;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && Number(s, v))
        return v;
    for (const FEMessageIdName &n : FEMessageIdNames)
        if (s == n.Text)
            return n.Value;
    return FEHashUpper(s.c_str());
}

const std::map<std::string, uint32_t> &FlagNames() {
    static const std::map<std::string, uint32_t> m = {
        {"button", FF_IsButton},           {"dontnavigate", FF_DontNavigate}, {"mouse", FF_MouseObject},
        {"library", FF_UsesLibraryObject}, {"hideinedit", FF_HideInEdit},
    };
    return m;
}

const std::map<std::string, uint32_t> &ResourceTypeNames() {
    static const std::map<std::string, uint32_t> m = {
        {"None", RT_None},           {"Image", RT_Image},           {"Font", RT_Font},
        {"Model", RT_Model},         {"Movie", RT_Movie},           {"Effect", RT_Effect},
        {"AnimImage", RT_AnimImage}, {"MultiImage", RT_MultiImage},
    };
    return m;
}

} // namespace

// Works as a state machine over the lines: obj, script, track and response are set while their
// block is open, and each branch tests them along with the word count. An operation in the wrong
// place or with the wrong number of words matches no branch and ends at the final "cannot read".
// Names resolve only to objects on lines already read, so a reference has to follow the object it
// names. After a failure pkg holds whatever was read up to that point.
bool ReadPackageDescription(const std::vector<std::string> &lines, int firstLine, Package &pkg,
                            std::string &error) {
    pkg = Package();
    std::map<std::string, uint32_t> guids;
    // These point into vectors inside pkg and would dangle if the vector grew. The branches
    // prevent that: an object line needs obj to be null, script and response lines need both
    // script and response to be null, and a track line replaces track right after it adds one.
    Object *obj = nullptr;
    Script *script = nullptr;
    Track *track = nullptr;
    Response *response = nullptr;
    // Starts one too low because each pass counts up first, so the first line is reported as
    // firstLine.
    int number = firstLine - 1;
    auto fail = [&](const std::string &what) {
        error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    std::vector<std::string> w;
    for (const std::string &line : lines) {
        ++number;
        if (!SplitWords(line, w))
            return fail("a quoted text is not closed");
        if (w.empty())
            continue;
        const std::string &op = w[0];
        uint32_t v = 0;
        if (op == "package" && w.size() == 2) {
            pkg.Name = w[1];
        } else if (op == "file" && w.size() == 2) {
            pkg.File = w[1];
        } else if (op == "version" && w.size() == 2 && Number(w[1], v)) {
            pkg.Version = v;
        } else if (op == "notypesizes" && w.size() == 1) {
            pkg.WriteTypeSizes = false;
        } else if (op == "library" && w.size() == 2) {
            pkg.Libraries.push_back(w[1]);
        } else if (op == "libref" && w.size() == 4) {
            // libref <local object> <library package name> <library GUID>
            LibraryRef r;
            auto it = guids.find(w[1]);
            if (!Number(w[3], r.LibGUID))
                return fail("libref needs a library GUID");
            // An object's name is tried first. A 0 here means no match, and then the word itself
            // may be a GUID, which allows references to objects that are not in the description.
            r.ObjGUID = it != guids.end() ? it->second : 0;
            if (!r.ObjGUID && !Number(w[1], r.ObjGUID))
                return fail("libref names no object \"" + w[1] + "\"");
            r.PackNameHash = FEHashUpper(w[2].c_str());
            pkg.LibraryRefs.push_back(r);
        } else if (op == "resource" && w.size() == 5) {
            Resource r;
            auto t = ResourceTypeNames().find(w[2]);
            if (!Number(w[1], r.ID) || t == ResourceTypeNames().end() || !Number(w[3], r.Flags))
                return fail("resource needs: id type flags name");
            r.Type = t->second;
            r.Name = w[4];
            pkg.Resources.push_back(r);
        } else if (op == "object" && w.size() >= 3 && !obj) {
            auto t = TypeNames().find(w[1]);
            // A type missing from the name table can still be given by number.
            if (t == TypeNames().end() && !Number(w[1], v))
                return fail("no object type \"" + w[1] + "\"");
            pkg.Objects.emplace_back();
            obj = &pkg.Objects.back();
            obj->Type = t != TypeNames().end() ? t->second : v;
            obj->Name = w[2];
            // The default GUID is the object's position counted from 1, so the third object gets
            // 3. A guid option replaces it; if that makes two objects share one, WritePackage
            // refuses the package.
            obj->GUID = static_cast<uint32_t>(pkg.Objects.size());
            for (size_t i = 3; i < w.size(); i += 2) {
                if (i + 1 >= w.size())
                    return fail("\"" + w[i] + "\" needs a value");
                const std::string &k = w[i], &val = w[i + 1];
                // Each test includes reading the value, so a known option with a bad value drops
                // to the last branch and is reported there together with its value.
                if (k == "guid" && Number(val, v)) {
                    obj->GUID = v;
                } else if (k == "parent" && guids.count(val)) {
                    obj->Parent = guids[val];
                } else if (k == "resource" && Number(val, v) && v <= 0xFFFF) {
                    obj->ResourceIndex = static_cast<uint16_t>(v);
                } else if (k == "hash" && Number(val, v)) {
                    obj->NameHash = v;
                } else if (k == "flags") {
                    // Names and numbers can be mixed, since every part is ORed in: button|0x100
                    // sets both.
                    std::stringstream fs(val);
                    std::string f;
                    while (std::getline(fs, f, '|')) {
                        auto it = FlagNames().find(f);
                        if (it != FlagNames().end())
                            obj->Flags |= it->second;
                        else if (Number(f, v))
                            obj->Flags |= v;
                        else
                            return fail("no object flag \"" + f + "\"");
                    }
                } else {
                    return fail("cannot read \"" + k + " " + val + "\"");
                }
            }
            // Object names must be unique, the empty name included, because later lines find
            // objects by name alone. The name is entered only after the options are read, so an
            // object cannot name itself as its parent.
            if (guids.count(obj->Name))
                return fail("a second object \"" + obj->Name + "\"");
            guids[obj->Name] = obj->GUID;
        } else if (op == "endobject" && obj && !script && !response) {
            obj = nullptr;
        } else if (op == "data" && obj && !script && w.size() >= 3) {
            const FETypeNode *type = TypeLibrary().FindType(obj->Type);
            const FEFieldNode *field = type ? type->GetField(w[1].c_str()) : nullptr;
            if (!field)
                return fail("type has no field \"" + w[1] + "\"");
            // A field has to be given whole: one of 12 bytes takes exactly three values.
            if ((w.size() - 2) * 4 != field->Size)
                return fail("field \"" + w[1] + "\" takes " + std::to_string(field->Size / 4) + " values");
            // An object with data lines carries its whole block.
            if (obj->Data.empty())
                obj->Data.assign(TypeDataSize(obj->Type) / 4, 0);
            for (size_t i = 2; i < w.size(); ++i) {
                // The field's type decides how the text is read: 1 is stored as the integer 1 in
                // an integer, colour or boolean field and as 0x3F800000 in any other.
                bool ints = field->Type == PT_Int || field->Type == PT_Color || field->Type == PT_Bool;
                if (!(ints ? Number(w[i], v) : Float(w[i], v)))
                    return fail("cannot read value \"" + w[i] + "\"");
                // Field offsets are in bytes and Data is in words, so offset 28 starts at word 7.
                // Fields that no data line names stay zero.
                obj->Data[field->Offset / 4 + (i - 2)] = v;
            }
        } else if (obj && !script && !response &&
                   (op == "imageflags" || op == "format" || op == "leading" || op == "maxwidth" ||
                    op == "buffer" || op == "labelhash") &&
                   w.size() == 2 && Number(w[1], v)) {
            // The last case takes whatever the earlier ones did not match. A new operation in the
            // condition above needs its own case here, or it would be written as a labelhash.
            uint16_t id = op == "imageflags" ? FETagType_If
                          : op == "format"   ? FETagType_Sj
                          : op == "leading"  ? FETagType_Sl
                          : op == "maxwidth" ? FETagType_Sw
                          : op == "buffer"   ? FETagType_Sb
                                             : FETagType_SH;
            TypeTag t;
            t.ID = id;
            t.Payload.resize(4);
            std::memcpy(t.Payload.data(), &v, 4);
            // Tags are appended, never replaced, so a repeated line writes the tag twice.
            obj->Tags.push_back(t);
        } else if (obj && !script && !response && (op == "text" || op == "label") && w.size() == 2) {
            TypeTag t;
            if (op == "text") {
                t.ID = FETagType_St;
                // Each byte becomes one 16-bit unit with a zero high byte, low byte first: "Hi"
                // gives 48 00 69 00 and then the two zero bytes that end it. A label stays in
                // single bytes.
                for (unsigned char c : w[1]) {
                    t.Payload.push_back(c);
                    t.Payload.push_back(0);
                }
                t.Payload.insert(t.Payload.end(), {0, 0});
            } else {
                t.ID = FETagType_SL;
                t.Payload.assign(w[1].begin(), w[1].end());
                t.Payload.push_back(0);
            }
            obj->Tags.push_back(t);
        } else if (op == "script" && obj && !script && !response && w.size() >= 2) {
            obj->Scripts.emplace_back();
            script = &obj->Scripts.back();
            script->Name = w[1];
            // The length and flags have to be on this line, since tracks copy their defaults from
            // the script when they are added. A chain is stored as a hash of the name, with no
            // check that such a script exists.
            for (size_t i = 2; i < w.size(); i += 2) {
                if (i + 1 >= w.size())
                    return fail("\"" + w[i] + "\" needs a value");
                if (w[i] == "length" && Number(w[i + 1], v))
                    script->Length = static_cast<int32_t>(v);
                else if (w[i] == "flags" && Number(w[i + 1], v))
                    script->Flags = v;
                else if (w[i] == "chain")
                    script->ChainTo = FEHashUpper(w[i + 1].c_str());
                else if (w[i] == "id" && Number(w[i + 1], v))
                    script->ID = v; // a script known only by its hash

                else
                    return fail("cannot read \"" + w[i] + " " + w[i + 1] + "\"");
            }
            track = nullptr;
        } else if (op == "endscript" && script) {
            script = nullptr;
            track = nullptr;
        } else if (op == "track" && script && w.size() >= 2) {
            // obj is set whenever script is, because endobject is not accepted while a script is
            // open.
            const FETypeNode *type = TypeLibrary().FindType(obj->Type);
            const FEFieldNode *field = type ? type->GetField(w[1].c_str()) : nullptr;
            if (!field)
                return fail("type has no field \"" + w[1] + "\"");
            script->Tracks.emplace_back();
            track = &script->Tracks.back();
            track->ParamType = static_cast<uint8_t>(field->Type);
            track->ParamSize = static_cast<uint8_t>(field->Size);
            track->OffsetWords = field->Offset / 4;
            // Length and action default to the script's own: with script flags 5 the low two bits
            // give action 1. The options below can override them.
            track->Length = static_cast<uint32_t>(script->Length);
            // The default interpolation is looked up by field type; a type outside 0 to 6 gets 0
            // instead of an index beyond those seven.
            track->InterpType = field->Type >= 0 && field->Type < 7 ? FEKeyInterpDefault[field->Type] : 0;
            track->InterpAction = static_cast<uint8_t>(script->Flags & 3);
            for (size_t i = 2; i < w.size(); i += 2) {
                if (i + 1 >= w.size() || !Number(w[i + 1], v))
                    return fail("\"" + w[i] + "\" needs a number");
                if (w[i] == "interp")
                    track->InterpType = static_cast<uint8_t>(v);
                else if (w[i] == "action")
                    track->InterpAction = static_cast<uint8_t>(v);
                else if (w[i] == "length")
                    track->Length = v;
                else
                    return fail("cannot read \"" + w[i] + "\"");
            }
        } else if (op == "key" && track && w.size() >= 2) {
            Key k;
            if (!Number(w[1], v))
                return fail("a key needs a time");
            k.Time = static_cast<int32_t>(v);
            // Same rule as for data lines, but taken from the type that the track copied from its
            // field.
            bool ints =
                track->ParamType == PT_Int || track->ParamType == PT_Color || track->ParamType == PT_Bool;
            for (size_t i = 2; i < w.size(); ++i) {
                if (!(ints ? Number(w[i], v) : Float(w[i], v)))
                    return fail("cannot read value \"" + w[i] + "\"");
                k.Words.push_back(v);
            }
            // Checked here as well as in WritePackage, so that the message can give the line.
            if (k.Words.size() * 4 != track->ParamSize)
                return fail("a key of this track takes " + std::to_string(track->ParamSize / 4) + " values");
            track->Keys.push_back(k);
        } else if (op == "event" && script && w.size() == 4) {
            Event e;
            e.EventID = MessageID(w[1]);
            auto t = TargetNames().find(w[2]);
            // Reserved target names come first, then objects, then numbers. An object called
            // "game" is therefore out of reach by name and needs its GUID here.
            if (t != TargetNames().end())
                e.Target = t->second;
            else if (guids.count(w[2]))
                e.Target = guids[w[2]];
            else if (!Number(w[2], e.Target))
                return fail("no event target \"" + w[2] + "\"");
            if (!Number(w[3], e.Time))
                return fail("an event needs a time");
            script->Events.push_back(e);
        } else if ((op == "response" || op == "packageresponse") && w.size() == 2 && !script && !response &&
                   (op == "packageresponse" ? !obj : obj != nullptr)) {
            // The condition above admits packageresponse only outside an object and response only
            // inside one, so obj is set whenever it is used here.
            auto &list = op == "packageresponse" ? pkg.PackageResponses : obj->Responses;
            list.emplace_back();
            response = &list.back();
            response->MsgID = MessageID(w[1]);
        } else if (op == "endresponse" && response) {
            response = nullptr;
        } else if (op == "command" && response && w.size() >= 2) {
            Command c;
            auto it = CommandNames().find(w[1]);
            if (it != CommandNames().end())
                c.ID = it->second;
            else if (!Number(w[1], c.ID))
                return fail("no response command \"" + w[1] + "\"");
            for (size_t i = 2; i < w.size(); i += 2) {
                if (i + 1 >= w.size())
                    return fail("\"" + w[i] + "\" needs a value");
                const std::string &k = w[i], &val = w[i + 1];
                if (k == "text") {
                    c.HasText = true;
                    c.Text = val;
                } else if (k == "param" || k == "target") {
                    // Both options share one lookup, but the reserved target names count only for
                    // target. Object names come next, then numbers in any base, and anything else
                    // goes through MessageID. A param may thus be a script's name, stored as its
                    // hash, and a misspelt object name also ends up as a hash, with no error.
                    uint32_t &field = k == "param" ? c.Param : c.Target;
                    auto t = TargetNames().find(val);
                    if (k == "target" && t != TargetNames().end())
                        field = t->second;
                    else if (guids.count(val))
                        field = guids[val];
                    else if (Number(val, v))
                        field = v;
                    else
                        field = MessageID(val);
                } else {
                    return fail("cannot read \"" + k + "\"");
                }
            }
            response->Commands.push_back(c);
        } else {
            return fail("cannot read \"" + line + "\"");
        }
    }
    // The message carries the number of the last line, as the loop has ended. An open track needs
    // no test of its own, because it exists only inside a script.
    if (obj || script || response)
        return fail("the description ends inside an object, script or response");
    if (pkg.Name.empty())
        return fail("there is no \"package\" line");
    return true;
}

} // namespace fng
