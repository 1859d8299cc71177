/*
 * Writes generated bytes under one root directory and remembers what this run wrote. The public
 * writers turn their input into bytes and hand them to put(), which checks the path, registers it,
 * compares it with the file on disk and replaces that file only when the bytes differ. One mutex
 * guards the records of paths, pictures and changes but not the disk work, so workers can write
 * different files at once. finish() has to come last, since it takes the registered paths as the
 * whole output of the run.
 */
#include "tools/assetgen/kit/Pack.h"

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace assetgen {

namespace fs = std::filesystem;

namespace {

void checkRelPath(const std::string& p) {
    bool bad = p.empty() || p.front() == '/' || p.back() == '/' ||
               p.find('\\') != std::string::npos || p.find("//") != std::string::npos;
    std::istringstream parts(p);
    // Tests whole components only: 'a/../b' is refused, while 'a..b/c' passes.
    for (std::string part; !bad && std::getline(parts, part, '/');)
        bad = part == "." || part == "..";
    if (bad) throw std::invalid_argument("pack: not a relative pack path: '" + p + "'");
}

bool sameContent(const fs::path& file, const uint8_t* data, size_t size) {
    std::error_code ec;
    auto existing = fs::file_size(file, ec);
    // A size mismatch settles it without reading the file. A missing file sets ec and counts as
    // different, so the caller writes it.
    if (ec || existing != size) return false;
    std::ifstream in(file, std::ios::binary);
    std::vector<char> buf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return buf.size() == size && std::equal(buf.begin(), buf.end(), data,
                                            [](char a, uint8_t b) { return uint8_t(a) == b; });
}

}  // namespace

Pack::Pack(fs::path root) : root_(std::move(root)) {
    std::error_code ec;
    fs::create_directories(root_, ec);
    if (ec) throw std::runtime_error("pack: cannot create " + root_.string() + ": " + ec.message());
}

void Pack::put(const std::string& rel, const uint8_t* data, size_t size) {
    checkRelPath(rel);
    {
        std::lock_guard lock(mu_);
        // Registering before the disk work claims the path, so a second writer of the same path
        // fails here without touching the target or its .tmp file. The size is kept even when the
        // file turns out unchanged, so totalBytes() covers the whole run.
        if (!files_.emplace(rel, size).second)
            throw std::logic_error("pack: " + rel + " is written twice in one run");
    }
    fs::path target = root_ / rel;
    if (sameContent(target, data, size)) return;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) throw std::runtime_error("pack: cannot create " + target.parent_path().string());
    // Write beside the target and rename, so an interrupted run never leaves half a file.
    fs::path tmp = target;
    tmp += ".tmp";
    {
        // The block closes the stream, flushing what it still buffers, before the rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out) throw std::runtime_error("pack: cannot write " + tmp.string());
    }
    fs::rename(tmp, target, ec);
    if (ec)
        throw std::runtime_error("pack: cannot rename onto " + target.string() + ": " +
                                 ec.message());
    std::lock_guard lock(mu_);
    ++changed_;
}

Size Pack::writePng(const std::string& rel, const Image& image) {
    auto bytes = image.encodePng();
    Size s{image.width(), image.height()};
    {
        // put() locks mu_ itself and std::mutex is not recursive, so this lock has to end before
        // that call.
        std::lock_guard lock(mu_);
        pictures_[rel] = s;
    }
    put(rel, bytes.data(), bytes.size());
    return s;
}

void Pack::writeLayout(const std::string& rel, const layout::Json& document) {
    std::string text = layout::serialize(document);
    put(rel, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void Pack::writeFile(const std::string& rel, const std::vector<uint8_t>& bytes) {
    put(rel, bytes.data(), bytes.size());
}

void Pack::writeFile(const std::string& rel, std::string_view bytes) {
    put(rel, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

Size Pack::pictureSize(const std::string& rel) const {
    std::lock_guard lock(mu_);
    auto it = pictures_.find(rel);
    if (it == pictures_.end())
        throw std::logic_error("pack: size of " + rel + " asked before the picture was written");
    return it->second;
}

bool Pack::has(const std::string& rel) const {
    std::lock_guard lock(mu_);
    return files_.count(rel) > 0;
}

std::vector<std::string> Pack::written() const {
    std::lock_guard lock(mu_);
    std::vector<std::string> out;
    for (const auto& [p, s] : files_) out.push_back(p);
    return out;
}

size_t Pack::changedFiles() const {
    std::lock_guard lock(mu_);
    return changed_;
}

uint64_t Pack::totalBytes() const {
    std::lock_guard lock(mu_);
    uint64_t t = 0;
    for (const auto& [p, s] : files_) t += s;
    return t;
}

void Pack::finish(bool removeStale) {
    fs::path manifest = root_ / kManifest;
    std::set<std::string> now;
    for (auto& p : written()) now.insert(p);
    // The old manifest has to be read before it is overwritten below. If it lists a and b and this
    // run wrote b and c, a is deleted and the new manifest holds b and c. Without removeStale, a
    // stays on disk and all three are listed.
    if (removeStale) {
        std::ifstream in(manifest);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || now.count(line)) continue;
            try {
                checkRelPath(line);
            } catch (const std::invalid_argument&) {
                continue;  // never delete outside the pack, whatever the old manifest says
            }
            std::error_code ec;
            fs::remove(root_ / line, ec);
        }
    }
    std::string text;
    for (const auto& p : now) text += p + "\n";
    if (!removeStale) {
        // A partial run keeps the entries of the parts it did not generate.
        std::ifstream in(manifest);
        std::set<std::string> all = now;
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) all.insert(line);
        text.clear();
        for (const auto& p : all) text += p + "\n";
    }
    // Bypasses put(), so the manifest is neither listed in itself nor counted as a changed file.
    if (!sameContent(manifest, reinterpret_cast<const uint8_t*>(text.data()), text.size())) {
        std::ofstream out(manifest, std::ios::binary | std::ios::trunc);
        out << text;
    }
}

}  // namespace assetgen
