/*
 * Builds a pack of vaults in memory: a 16-byte header, a table of 20-byte entries, a string block
 * of names, then the data images, with offsets counted from the start of the pack. Text input is
 * first split into one description per vault, each is turned into a pair of images by WriteVault,
 * and the pairs are then sorted and laid out together. Failures come back as false with a message,
 * and the output vector is assigned only once every description has been converted.
 */
#include "tools/lib/VaultPackWriter.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <sstream>

namespace {

// Overwrites four bytes in the machine's own byte order; the vector must already reach at + 4,
// since nothing grows here.
void PutU32(std::vector<uint8_t> &v, size_t at, uint32_t value) {
    std::memcpy(&v[at], &value, 4);
}

void AlignTo(std::vector<uint8_t> &v, size_t a) {
    while (v.size() % a)
        v.push_back(0);
}

// Drops ".vlt" only at the very end: "a.vlt" gives "a", while "a.vlt.b" stays whole.
std::string EntryName(const VaultImages &images) {
    std::string name = images.mVaultName;
    const size_t dot = name.rfind(".vlt");
    if (dot != std::string::npos && dot + 4 == name.size())
        name.resize(dot);
    return name;
}

} // namespace

std::vector<uint8_t> WriteVaultPack(const std::vector<VaultImages> &unsorted) {
    std::vector<VaultImages> vaults = unsorted;
    // Sorted by the stored name, without its suffix; vaults with equal names keep their input
    // order.
    std::stable_sort(vaults.begin(), vaults.end(),
                     [](const VaultImages &a, const VaultImages &b) { return EntryName(a) < EntryName(b); });
    const uint32_t n = static_cast<uint32_t>(vaults.size());
    // The entry table is reserved now and filled in later, because the data offsets are known only
    // once the images are appended. With two vaults the strings start at 16 + 40 = 56.
    std::vector<uint8_t> out(16 + 20 * size_t(n), 0);
    PutU32(out, 0, kVaultPackMagic);
    PutU32(out, 4, n);
    const size_t strings = out.size();
    std::vector<uint32_t> nameOffsets;
    for (const VaultImages &v : vaults) {
        // Relative to the string block, unlike the image offsets, which count from the start of
        // the pack.
        nameOffsets.push_back(static_cast<uint32_t>(out.size() - strings));
        const std::string name = EntryName(v);
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
    }
    PutU32(out, 8, static_cast<uint32_t>(strings));
    PutU32(out, 12, static_cast<uint32_t>(out.size() - strings));
    for (uint32_t i = 0; i < n; ++i) {
        const VaultImages &v = vaults[i];
        AlignTo(out, 64);
        const size_t bin = out.size();
        out.insert(out.end(), v.mBin.begin(), v.mBin.end());
        AlignTo(out, 64);
        const size_t vlt = out.size();
        out.insert(out.end(), v.mVault.begin(), v.mVault.end());
        const size_t e = 16 + 20 * size_t(i);
        PutU32(out, e + 0, nameOffsets[i]);
        PutU32(out, e + 4, static_cast<uint32_t>(v.mBin.size()));
        PutU32(out, e + 8, static_cast<uint32_t>(v.mVault.size()));
        PutU32(out, e + 12, static_cast<uint32_t>(bin));
        PutU32(out, e + 16, static_cast<uint32_t>(vlt));
    }
    AlignTo(out, 64);
    return out;
}

bool WriteVaultPack(const std::vector<std::string> &descriptions, std::vector<uint8_t> &out,
                    std::string &error, const VaultExtraValues *extra) {
    std::vector<VaultImages> vaults;
    for (size_t i = 0; i < descriptions.size(); ++i) {
        VaultImages images;
        std::string why;
        // An exception from here passes through to the caller; only the overload that takes a
        // file's text catches it.
        if (!WriteVault(descriptions[i], images, why, extra)) {
            error = "vault description " + std::to_string(i + 1) + ": " + why;
            return false;
        }
        vaults.push_back(std::move(images));
    }
    out = WriteVaultPack(vaults);
    return true;
}

namespace {

// Splits a file into its vault descriptions, each behind the shared lines
// in front of the first "vault" line. Each keeps its place in the file
// (blank lines between), so the writer's line numbers are the file's.
std::vector<std::string> SplitDescriptions(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line, shared;
    int number = 0, sharedLines = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "vault")
            out.push_back(shared + std::string(static_cast<size_t>(number - 1 - sharedLines), '\n'));
        if (!out.empty()) {
            out.back() += line + "\n";
        } else {
            shared += line + "\n";
            ++sharedLines;
        }
    }
    return out;
}

} // namespace

bool WriteVaultPackFromFile(const std::string &text, std::vector<uint8_t> &out, std::string &error,
                            const VaultExtraValues *extra) {
    const std::vector<std::string> descriptions = SplitDescriptions(text);
    if (descriptions.empty()) {
        error = "no \"vault\" line";
        return false;
    }
    // The writer's number parsing throws on words that are not numbers.
    try {
        return WriteVaultPack(descriptions, out, error, extra);
    } catch (const std::exception &e) {
        error = std::string("a value is not a number (") + e.what() + ")";
        return false;
    }
}
