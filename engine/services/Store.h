#pragma once
// Integers by key, kept in a JSON object in one file that several game processes may share.
// A flush takes a lock beside the file, re-reads it, merges this process's writes into it and
// replaces it through a fresh temporary file, so a crash leaves either the old or the new contents
// and two games never lose each other's results. Keys this store does not understand (other
// types, later versions' settings) are kept as they are.
//
// Owns: the values read and written, and its file I/O steps.
// Callbacks: the observer must not write to the store.
// Threads: main thread only.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <vector>

namespace mt {

class Log;

// The file steps of a flush, replaceable so that tests can fail any one of them.
class StoreIo {
  public:
    virtual ~StoreIo() = default;
    // A new file that did not exist before, never reached through a symlink: a descriptor or -1.
    virtual int create(const std::string& path);
    virtual bool write(int fd, const char* data, size_t size);
    virtual bool sync(int fd);
    virtual bool close(int fd);
    virtual bool rename(const std::string& from, const std::string& to);
    // Like rename, but fails (errno EEXIST) instead of replacing an existing `to`.
    virtual bool renameNoReplace(const std::string& from, const std::string& to);
    virtual void syncDirectory(const std::string& dir);
};

class Store {
  public:
    // Files larger than this are not read (and not replaced).
    static constexpr size_t kMaxFileSize = 1 << 20;

    // An empty path keeps everything in memory (flush then does nothing).
    explicit Store(std::string path = {}, Log* log = nullptr,
                   std::shared_ptr<StoreIo> io = nullptr);
    using Observer = std::function<void(const char* op, const std::string& key, int value)>;
    void setObserver(Observer o) { observer_ = std::move(o); }
    int getInt(const std::string& key, int defaultValue = 0) const;
    // This value is saved as it is, whatever another process saved under the key meanwhile.
    void setInt(const std::string& key, int value);
    // For values that only ever go up (best results): the file keeps the larger of this value
    // and whatever another process saved under the key.
    void raiseInt(const std::string& key, int value);
    // True when the values are safely on disk.
    bool flush();
    const std::string& path() const { return path_; }
    const std::map<std::string, int>& values() const { return values_; }
    // Where an unreadable file was moved, empty if none was.
    const std::string& movedAside() const { return movedAside_; }
    // Why the file is neither read nor written (not a regular file, too large, ...); empty if it
    // is.
    const std::string& refused() const { return refused_; }
    // Reads a store file's text; on failure returns false with the fault in words. Values that are
    // not whole numbers in the int range are left out of `out` and named in `ignored`; `doc`, if
    // given, receives the whole object as read.
    static bool parse(const std::string& text, std::map<std::string, int>& out, std::string& fault,
                      std::vector<std::string>* ignored = nullptr, nlohmann::json* doc = nullptr);
    // Default location: $XDG_DATA_HOME/melodytrain/store.json, else ~/.local/share/melodytrain/.
    static std::string defaultPath();

  private:
    enum class Read { Missing, Text, Refused };
    Read readFile(std::string& text, std::string& why) const;
    // Reads and parses the file; a file that does not parse is moved aside. False when the file
    // must not be replaced (refused_ then says why). `atLoad`: at start-up, not before a save.
    bool loadInto(nlohmann::json& doc, std::map<std::string, int>& values, bool atLoad);
    bool moveAside(const std::string& fault, bool atLoad);
    void logLine(const std::string& s) const;
    std::string path_;
    Log* log_;
    std::shared_ptr<StoreIo> io_;
    std::map<std::string, int> values_;
    // Keys written since the last save, and which of them only go up.
    std::set<std::string> dirty_;
    std::set<std::string> raiseOnly_;
    std::string movedAside_;
    std::string refused_;
    Observer observer_;
};

}  // namespace mt
