/*
 * Decides whether a path named by the game leads to a file inside the asset folder, and reads
 * picture sizes from PNG headers. pictureSize goes through check, which goes through refusal and
 * exists. The results are kept in present_, missing_ and sizes_, so a path costs disk work once
 * and is reported once until setRoot clears all three. The lock is held only around those sets,
 * not during file access or callbacks.
 */
#include "engine/services/Assets.h"

#include <filesystem>
#include <fstream>

namespace mt {

namespace fs = std::filesystem;

namespace {

// Refusals visible in the path's text alone.
const char* textRefusal(const std::string& path) {
    if (path.empty()) return "an empty path";
    if (path[0] == '/') return "an absolute path";
    // Compares whole steps, so "a/../b" is refused but "a..b" passes. The <= lets the last step be
    // tested as well.
    for (size_t b = 0; b <= path.size();) {
        size_t e = path.find('/', b);
        if (e == std::string::npos) e = path.size();
        if (path.compare(b, e - b, "..") == 0) return "a \"..\" step";
        b = e + 1;
    }
    if (path.find('\0') != std::string::npos) return "a NUL byte";
    return nullptr;
}

// An empty root stands for the working folder. On failure the result is empty, and refusal then
// rejects every path that resolves to a file.
std::string canonicalOf(const std::string& root) {
    std::error_code ec;
    fs::path c = fs::canonical(root.empty() ? "." : root, ec);
    return ec ? std::string() : c.string();
}

}  // namespace

// root_ is declared before canonicalRoot_, so it is already set when canonicalOf reads it.
Assets::Assets(std::string root) : root_(std::move(root)), canonicalRoot_(canonicalOf(root_)) {}

void Assets::setRoot(std::string r) {
    std::lock_guard<std::mutex> lock(mutex_);
    root_ = std::move(r);
    canonicalRoot_ = canonicalOf(root_);
    sizes_.clear();
    missing_.clear();
    present_.clear();
}

std::string Assets::fullPath(const std::string& path) const {
    if (textRefusal(path)) return {};
    if (root_.empty()) return path;
    return root_ + "/" + path;
}

std::string Assets::refusal(const std::string& path) const {
    if (const char* why = textRefusal(path)) return why;
    // A symlink may point anywhere; what counts is where the file really is.
    std::error_code ec;
    fs::path real = fs::canonical(fullPath(path), ec);
    if (ec) return {};  // not there at all: missing, not refused
    const std::string& r = canonicalRoot_;
    const std::string s = real.string();
    // The character after the root must be a slash: with root "/data/pack", "/data/pack2/a.png"
    // shares the first 10 characters but has '2' next, so it is outside. A root of "/" already
    // ends in its slash.
    bool inside = !r.empty() && s.size() > r.size() && s.compare(0, r.size(), r) == 0 &&
                  (r.back() == '/' || s[r.size()] == '/');
    return inside ? std::string() : "a symlink leading out of the pack";
}

bool Assets::exists(const std::string& path) const {
    std::error_code ec;
    return refusal(path).empty() && fs::is_regular_file(fullPath(path), ec);
}

bool Assets::check(const std::string& path, const char* kind) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (present_.count(path)) return true;
    }
    std::string refused = refusal(path);
    if (refused.empty() && exists(path)) {
        std::lock_guard<std::mutex> lock(mutex_);
        present_.insert(path);
        return true;
    }
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // insert tells whether the path is new, so when two threads miss the same file only one of
        // them reports it.
        first = missing_.insert(path).second;
    }
    // Runs after the lock is released: the mutex is not recursive, and a callback that asks about
    // another asset would otherwise deadlock.
    if (first) {
        if (logger_) {
            if (refused.empty()) {
                logger_(std::string("missing ") + kind + " \"" + path + "\" in " + root_);
            } else {
                logger_(std::string("refused ") + kind + " \"" + path + "\" (" + refused +
                        "): asset paths may not leave the pack " + root_);
            }
        }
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
        if (!s) {
            if (logger_) logger_("picture \"" + path + "\" is not a readable PNG");
        } else if (s->width > kMaxPictureSide || s->height > kMaxPictureSide ||
                   static_cast<uint64_t>(s->width) * static_cast<uint64_t>(s->height) >
                       kMaxPicturePixels) {
            // The product is taken in 64 bits. 8192 x 8192 is exactly 64 << 20 = 67108864 pixels,
            // so a picture at both limits still passes.
            if (logger_)
                logger_("picture \"" + path + "\" is " + std::to_string(int(s->width)) + " x " +
                        std::to_string(int(s->height)) +
                        " pixels, over the limit of 8192 x 8192; " + "not loaded");
            s.reset();
        }
    }
    // Failures are cached too, as an empty optional, so a bad picture is not opened and logged
    // again on each request.
    std::lock_guard<std::mutex> lock(mutex_);
    sizes_[path] = s;
    return s;
}

std::optional<Size> readPngSize(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    // A PNG starts with an 8-byte signature, then the IHDR chunk's length and type (4 bytes each),
    // then width at offset 16 and height at 20.
    unsigned char h[24];
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return std::nullopt;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (int i = 0; i < 8; ++i)
        if (h[i] != sig[i]) return std::nullopt;
    // PNG numbers are big-endian: bytes 00 00 02 80 give 2 * 256 + 128 = 640. Widening before the
    // shift keeps a high first byte out of an int's sign bit.
    auto be32 = [&](int o) {
        return (uint32_t(h[o]) << 24) | (uint32_t(h[o + 1]) << 16) | (uint32_t(h[o + 2]) << 8) |
               uint32_t(h[o + 3]);
    };
    uint32_t w = be32(16), hh = be32(20);
    if (w == 0 || hh == 0 || w > 0x7fffffffu || hh > 0x7fffffffu) return std::nullopt;
    return Size(static_cast<float>(w), static_cast<float>(hh));
}

}  // namespace mt
