#pragma once
// Integers by key, kept in a JSON object in one file. Flush writes a temporary file, syncs it and
// renames it over the old one, so a crash leaves either the old or the new contents.
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace mt {

class Log;

// The file steps of a flush, replaceable so that tests can fail any one of them.
class StoreIo {
  public:
    virtual ~StoreIo() = default;
    virtual int open(const std::string& path);  // returns a descriptor or -1
    virtual bool write(int fd, const char* data, size_t size);
    virtual bool sync(int fd);
    virtual bool close(int fd);
    virtual bool rename(const std::string& from, const std::string& to);
    virtual void syncDirectory(const std::string& dir);
};

class Store {
  public:
    // An empty path keeps everything in memory (flush then does nothing).
    explicit Store(std::string path = {}, Log* log = nullptr,
                   std::shared_ptr<StoreIo> io = nullptr);
    using Observer = std::function<void(const char* op, const std::string& key, int value)>;
    void setObserver(Observer o) { observer_ = std::move(o); }
    int getInt(const std::string& key, int defaultValue = 0) const;
    void setInt(const std::string& key, int value);
    // True when the values are safely on disk.
    bool flush();
    const std::string& path() const { return path_; }
    const std::map<std::string, int>& values() const { return values_; }
    // Where an unreadable file was moved, empty if none was.
    const std::string& movedAside() const { return movedAside_; }
    // Reads a store file's text; on failure returns false with the fault in words.
    static bool parse(const std::string& text, std::map<std::string, int>& out, std::string& fault);
    // Default location: $XDG_DATA_HOME/melodytrain/store.json, else ~/.local/share/melodytrain/.
    static std::string defaultPath();

  private:
    void load();
    void logLine(const std::string& s) const;
    std::string path_;
    Log* log_;
    std::shared_ptr<StoreIo> io_;
    std::map<std::string, int> values_;
    std::string movedAside_;
    Observer observer_;
};

}  // namespace mt
