#pragma once
// The asset folder. Every path the game names is relative to it; a path that is not there is
// reported once (log line and, headless, a `missing` trace event) and the caller goes on without
// it.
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
    using MissingObserver = std::function<void(const std::string& path, const std::string& kind)>;
    explicit Assets(std::string root = {}) : root_(std::move(root)) {}
    const std::string& root() const { return root_; }
    void setRoot(std::string r);
    std::string fullPath(const std::string& path) const;
    // True when the file exists; otherwise reports it (once per path) and returns false.
    // `kind` is "picture", "sound", "layout" or "video".
    bool check(const std::string& path, const char* kind);
    bool exists(const std::string& path) const;
    // Size in pixels of a PNG picture, read from its header; cached. Reports a missing picture.
    std::optional<Size> pictureSize(const std::string& path);
    void setMissingObserver(MissingObserver o) { missingObserver_ = std::move(o); }
    const std::set<std::string>& missing() const { return missing_; }
    void setLogger(std::function<void(const std::string&)> f) { logger_ = std::move(f); }

  private:
    std::string root_;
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
