#pragma once
// The asset folder. Every path the game names is relative to it; a path that is not there is
// reported once (log line and, headless, a `missing` trace event) and the caller goes on without
// it. Paths come from the pack itself (layouts, node names), so one that would leave the folder
// (absolute, a ".." step, a symlink pointing outside) is reported the same way and never opened.
//
// Owns: the pack's root, the set of missing paths reported and a cache of picture sizes.
// Threads: any; its state is under one lock (the loader thread checks assets too).
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "engine/core/Geometry.h"

namespace mt {

class Assets {
  public:
    // Pictures larger than this are not loaded: decoding them would take gigabytes.
    static constexpr uint32_t kMaxPictureSide = 8192;
    static constexpr uint64_t kMaxPicturePixels = 64ull << 20;

    using MissingObserver = std::function<void(const std::string& path, const std::string& kind)>;
    explicit Assets(std::string root = {});
    const std::string& root() const { return root_; }
    void setRoot(std::string r);
    // The file in the pack; empty for a path that would leave it (nothing opens "").
    std::string fullPath(const std::string& path) const;
    // True when the file exists inside the pack; otherwise reports it (once per path) and
    // returns false. `kind` is "picture", "sound", "layout" or "video".
    bool check(const std::string& path, const char* kind);
    bool exists(const std::string& path) const;
    // Why a path may not be opened (absolute, "..", a symlink out of the pack), empty if it may.
    std::string refusal(const std::string& path) const;
    // Size in pixels of a PNG picture, read from its header; cached. Reports a missing picture,
    // and refuses (nothing) one beyond the size limits above.
    std::optional<Size> pictureSize(const std::string& path);
    void setMissingObserver(MissingObserver o) { missingObserver_ = std::move(o); }
    const std::set<std::string>& missing() const { return missing_; }
    void setLogger(std::function<void(const std::string&)> f) { logger_ = std::move(f); }

  private:
    std::string root_;
    std::string canonicalRoot_;
    std::mutex mutex_;
    std::set<std::string> missing_;
    std::set<std::string> present_;  // checked once; the pack does not change while the game runs
    std::unordered_map<std::string, std::optional<Size>> sizes_;
    MissingObserver missingObserver_;
    std::function<void(const std::string&)> logger_;
};

// Reads width and height from a PNG header; nothing when it is not a PNG.
std::optional<Size> readPngSize(const std::string& file);

}  // namespace mt
