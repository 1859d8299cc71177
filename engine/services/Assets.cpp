#include "engine/services/Assets.h"

#include <filesystem>
#include <fstream>

namespace mt {

void Assets::setRoot(std::string r) {
    std::lock_guard<std::mutex> lock(mutex_);
    root_ = std::move(r);
    sizes_.clear();
    missing_.clear();
    present_.clear();
}

std::string Assets::fullPath(const std::string& path) const {
    if (root_.empty() || (!path.empty() && path[0] == '/')) return path;
    return root_ + "/" + path;
}

bool Assets::exists(const std::string& path) const {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(fullPath(path), ec);
}

bool Assets::check(const std::string& path, const char* kind) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (present_.count(path)) return true;
    }
    if (exists(path)) {
        std::lock_guard<std::mutex> lock(mutex_);
        present_.insert(path);
        return true;
    }
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        first = missing_.insert(path).second;
    }
    if (first) {
        if (logger_) logger_(std::string("missing ") + kind + " \"" + path + "\" in " + root_);
        if (missingObserver_) missingObserver_(path, kind);
    }
    return false;
}

std::optional<Size> Assets::pictureSize(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = sizes_.find(path);
        if (it != sizes_.end()) return it->second;
    }
    std::optional<Size> s;
    if (check(path, "picture")) {
        s = readPngSize(fullPath(path));
        if (!s && logger_) logger_("picture \"" + path + "\" is not a readable PNG");
    }
    std::lock_guard<std::mutex> lock(mutex_);
    sizes_[path] = s;
    return s;
}

std::optional<Size> readPngSize(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char h[24];
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return std::nullopt;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (int i = 0; i < 8; ++i)
        if (h[i] != sig[i]) return std::nullopt;
    auto be32 = [&](int o) {
        return (uint32_t(h[o]) << 24) | (uint32_t(h[o + 1]) << 16) | (uint32_t(h[o + 2]) << 8) |
               uint32_t(h[o + 3]);
    };
    uint32_t w = be32(16), hh = be32(20);
    if (w == 0 || hh == 0 || w > 65535 || hh > 65535) return std::nullopt;
    return Size(static_cast<float>(w), static_cast<float>(hh));
}

}  // namespace mt
