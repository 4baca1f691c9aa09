/*
 * Turns a folder's .vaults descriptions into archive packs and joins the assembled handler scripts
 * to them. Each description is read and stripped of its script lines before any pack is written,
 * because a script line in one file needs the full list of handlers. Bytecode travels as hex text
 * in a table keyed "gameplay <collection>", which the vault writer gets along with every
 * description. A last check compares the handlers with the collections and shared scripts gathered
 * on the way, so it has to follow the loop over the files.
 */
#include "tools/mkdisc/VaultPacks.hpp"

#include "tools/lib/LZWriter.hpp"
#include "tools/lib/VaultPackWriter.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// High nibble first, two digits a byte with no separator: the byte 0x1F gives "1F".
std::string Hex(const std::vector<uint8_t> &bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        s.push_back(kDigits[b >> 4]);
        s.push_back(kDigits[b & 15]);
    }
    return s;
}

// Names of the gameplay collections a description file defines.
void GameplayCollections(const std::string &text, std::set<std::string> &names) {
    // Names are added to what the set already holds, so one set can gather the collections of
    // several descriptions.
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string statement, cls, name;
        if (words >> statement >> cls >> name && statement == "collection" && cls == "gameplay")
            names.insert(name);
    }
}

// Takes the "script <name>" lines out of a description (each left as an
// empty line, so that the writer's line numbers still hold): the gameplay
// collection they stand in runs the handler script <name>.luas, which
// other handlers may run too. False with a message for a line outside a
// gameplay collection or naming no script.
bool TakeSharedScripts(std::string &text, std::map<std::string, std::string> &shared, std::string &error) {
    std::istringstream in(text);
    std::string out, collection;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // The comment is cut for parsing alone; the line copied to the output keeps it.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string first, second, third;
        words >> first >> second >> third;
        if (first == "collection") {
            // A collection of another class empties the name, so a script line below it is refused
            // instead of going to the gameplay collection before it.
            collection = second == "gameplay" ? third : std::string();
        } else if (first == "script") {
            std::string rest;
            if (collection.empty() || second.empty() || (words >> rest)) {
                error = "line " + std::to_string(number) +
                        ": \"script <name>\" belongs in a gameplay collection and names one script";
                return false;
            }
            shared[collection] = second;
            line.clear();
        }
        out += line;
        out += '\n';
    }
    // Replaced on success alone; after an error the caller's text is as it was.
    text = out;
    return true;
}

} // namespace

// Packs are appended, and some may already be there when a later file fails. A missing folder
// gives no files and succeeds if there are no handlers; with handlers, the final check fails.
bool BuildVaultPacks(const fs::path &folder, std::vector<SampleVaultPack> &packs,
                     const std::vector<luasm::HandlerChunk> &handlers) {
    std::set<std::string> defined;
    std::vector<fs::path> files;
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        for (const fs::directory_entry &e : fs::directory_iterator(folder, ec))
            if (e.is_regular_file() && e.path().extension() == ".vaults")
                files.push_back(e.path());
    // Directory iteration has no set order; sorting keeps the pack order the same from run to run.
    std::sort(files.begin(), files.end());
    // The descriptions first, for the handlers that run a shared script.
    std::vector<std::string> texts;
    // Collection to script name, across all files: if two lines name the same collection, the
    // later one holds.
    std::map<std::string, std::string> shared;
    for (const fs::path &f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // An empty file sets the fail bit on the string stream, not on the file stream, so it
        // passes here as an empty description.
        if (!in) {
            fprintf(stderr, "mkdisc: cannot read %s\n", f.c_str());
            return false;
        }
        std::string error;
        texts.push_back(text.str());
        if (!TakeSharedScripts(texts.back(), shared, error)) {
            fprintf(stderr, "mkdisc: %s: %s\n", f.c_str(), error.c_str());
            return false;
        }
    }
    VaultExtraValues extra;
    std::set<std::string> scripts;
    for (const luasm::HandlerChunk &h : handlers)
        extra["gameplay " + h.name].push_back({"bytecode", Hex(h.bytecode)});
    for (const auto &[collection, script] : shared) {
        const std::string &name = script; // clang 14 lambdas capture no structured binding
        // Falling out of this chain means failure, with the reason in error; the branch that
        // succeeds continues with the next collection.
        const auto found = std::find_if(handlers.begin(), handlers.end(),
                                        [&](const luasm::HandlerChunk &h) { return h.name == name; });
        std::string error;
        luasm::HandlerChunk chunk;
        if (found == handlers.end()) {
            error = "no script " + std::string(luasm::kHandlerScripts) + "/" + script + ".luas";
        } else if (extra.count("gameplay " + collection)) {
            error = "it has a script of its own";
        } else if (luasm::ShareHandler(*found, collection, chunk, error)) {
            extra["gameplay " + collection].push_back({"bytecode", Hex(chunk.bytecode)});
            scripts.insert(script);
            continue;
        }
        fprintf(stderr, "mkdisc: the handler %s runs %s: %s\n", collection.c_str(), script.c_str(),
                error.c_str());
        return false;
    }
    // texts and files run in step: the reading loop added one text per file or returned.
    for (size_t i = 0; i < files.size(); ++i) {
        const fs::path &f = files[i];
        SampleVaultPack pack;
        // FE_ATTRIB.vaults becomes "GLOBAL\FE_ATTRIB.BIN"; the backslash form is also the key by
        // which bundles look up a pack.
        pack.mPath = "GLOBAL\\" + f.stem().string() + ".BIN";
        std::string error;
        GameplayCollections(texts[i], defined);
        if (!WriteVaultPackFromFile(texts[i], pack.mBytes, error, &extra)) {
            fprintf(stderr, "mkdisc: %s: %s\n", f.c_str(), error.c_str());
            return false;
        }
        // The game reads the gameplay pack whole from its compressed copy.
        if (f.stem() == "GAMEPLAY") {
            // Made before the plain pack is moved into the list, since the move gives its bytes
            // away.
            SampleVaultPack compressed;
            compressed.mPath = "GLOBAL\\" + f.stem().string() + ".LZC";
            compressed.mBytes = LZWriteBlock(pack.mBytes);
            packs.push_back(std::move(compressed));
        }
        packs.push_back(std::move(pack));
    }
    // A script is a handler's own or one that handlers share.
    for (const luasm::HandlerChunk &h : handlers)
        if (!defined.count(h.name) && !scripts.count(h.name)) {
            // Such a script would have been assembled but stored in no vault, so a misspelt
            // handler name stops the build here.
            fprintf(stderr, "mkdisc: %s/%s.luas: no vault description has the handler %s\n",
                    luasm::kHandlerScripts, h.name.c_str(), h.name.c_str());
            return false;
        }
    return true;
}
