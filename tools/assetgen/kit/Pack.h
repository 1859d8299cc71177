#pragma once
// The output pack: every generated file goes through here, by its path relative to the pack root.
// A file is rewritten only when its bytes change, so timestamps of unchanged files stay put and
// the game's own build steps do not rerun. Thread safe.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tools/assetgen/kit/Image.h"
#include "tools/assetgen/kit/Layout.h"

namespace assetgen {

struct Size {
    int width = 0, height = 0;
};

class Pack {
  public:
    explicit Pack(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }

    // Each returns after the file is on disk. A path may be written once per run; relative paths
    // only, with '/' separators and no "..".
    Size writePng(const std::string& relPath, const Image& image);
    void writeLayout(const std::string& relPath, const layout::Json& document);
    void writeFile(const std::string& relPath, const std::vector<uint8_t>& bytes);
    void writeFile(const std::string& relPath, std::string_view bytes);

    // Size of a picture written earlier in this run (throws naming the path if there is none).
    // Pictures of the shared art are written before the scenes run; within one scene, write the
    // picture before the layout that asks for its size.
    Size pictureSize(const std::string& relPath) const;
    bool has(const std::string& relPath) const;

    std::vector<std::string> written() const;  // sorted
    size_t changedFiles() const;
    uint64_t totalBytes() const;

    // Writes the manifest (the sorted list of files) and, when asked, deletes the files that the
    // previous manifest listed and this run did not write, so renamed outputs leave no stale copy.
    void finish(bool removeStale);

    static constexpr const char* kManifest = "assetgen-manifest.txt";

  private:
    void put(const std::string& relPath, const uint8_t* data, size_t size);

    std::filesystem::path root_;
    mutable std::mutex mu_;
    std::map<std::string, uint64_t> files_;  // path -> size in bytes
    std::map<std::string, Size> pictures_;
    size_t changed_ = 0;
};

}  // namespace assetgen
