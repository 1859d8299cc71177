/*
 * Keeps named whole numbers in memory and saves them to one JSON file that several processes may
 * share. The constructor loads the file; setInt and raiseInt then change values_ and mark the key
 * in dirty_, and getInt answers from memory alone. flush takes the lock, reads the file again,
 * lays the dirty keys over it, writes a temporary file and renames it over the old one. A file
 * with broken content is moved aside; one that cannot be read sets refused_, and flush saves
 * nothing while that is set.
 */
#include "engine/services/Store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "engine/services/Log.h"

namespace mt {

namespace fs = std::filesystem;

namespace {

// Deeper values are not a store of ours, and writing them back would recurse as deep.
constexpr int kMaxDepth = 64;
// A lock held longer than this by another process fails the save rather than freezing the game.
constexpr auto kLockWait = std::chrono::seconds(2);

std::string errnoText() {
    return std::strerror(errno);
}

std::string folderOf(const std::string& path) {
    fs::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

// Nesting depth outside strings, stopping as soon as it passes the limit.
bool nestedTooDeep(const std::string& text) {
    // Runs on the raw text, ahead of the JSON parser. 64 open brackets pass and the 65th stops the
    // scan.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so the quote in \" does not end the string and
                // brackets after it are still ignored.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

bool asInt(const nlohmann::json& v, int& out) {
    // Unsigned values come first because the library counts them as integers too:
    // 18446744073709551615 read as int64_t would become -1 and pass the range test below.
    // Fractions such as 3.0 match neither branch and are refused.
    if (v.is_number_unsigned()) {
        auto n = v.get<uint64_t>();
        if (n > static_cast<uint64_t>(INT32_MAX)) return false;
        out = static_cast<int>(n);
        return true;
    }
    if (v.is_number_integer()) {
        auto n = v.get<int64_t>();
        if (n < INT32_MIN || n > INT32_MAX) return false;
        out = static_cast<int>(n);
        return true;
    }
    return false;
}

// An exclusive advisory lock on "<store>.lock", released when this goes out of scope.
class FileLock {
  public:
    explicit FileLock(const std::string& storePath) {
        // The lock sits on a file of its own because flush replaces the store by rename; a lock on
        // the store would stay with the old file while others locked the new one.
        std::string lockPath = storePath + ".lock";
        fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            fault_ = "cannot open the lock file " + lockPath + ": " + errnoText();
            return;
        }
        auto until = std::chrono::steady_clock::now() + kLockWait;
        // Polls every 5 ms instead of blocking, so the wait can end at the deadline. Only "held by
        // another" and "interrupted" are worth another try.
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) ||
                std::chrono::steady_clock::now() > until) {
                fault_ = errno == EWOULDBLOCK ? "another process holds " + lockPath
                                              : "cannot lock " + lockPath + ": " + errnoText();
                ::close(fd_);
                // Makes held() false and keeps the destructor from closing the descriptor a second
                // time.
                fd_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }
    const std::string& fault() const { return fault_; }

  private:
    int fd_ = -1;
    std::string fault_;
};

// Temporary files of saves that never finished (a crash, a kill); only a lock holder writes
// them, so with the lock held every one left is stale.
void removeStaleTemps(const std::string& path) {
    fs::path p(path);
    // For a store named store.json the prefix is "store.json.tmp-", which leaves store.json.lock
    // and store.json.broken-1 alone.
    std::string prefix = p.filename().string() + ".tmp-";
    std::error_code ec;
    for (fs::directory_iterator it(folderOf(path), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0) ::unlink(it->path().c_str());
    }
}

}  // namespace

int StoreIo::create(const std::string& path) {
    // O_EXCL makes a taken name fail with EEXIST, which flush answers by trying another name.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}
bool StoreIo::write(int fd, const char* data, size_t size) {
    // One write call may take only part of the data, so the loop goes on from where it stopped; a
    // signal before any byte was written just repeats the call.
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
bool StoreIo::sync(int fd) {
    return ::fsync(fd) == 0;
}
bool StoreIo::close(int fd) {
    return ::close(fd) == 0;
}
bool StoreIo::rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}
bool StoreIo::renameNoReplace(const std::string& from, const std::string& to) {
#ifdef __EMSCRIPTEN__
    // The browser's in-memory file system has neither the flag nor hard links, and no other
    // process: a look before the rename cannot be raced.
    if (::access(to.c_str(), F_OK) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
#else
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only "flag not supported" leads to the fallback. Other errors, EEXIST above all, go back to
    // moveAside through errno.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the flag: a hard link never replaces either.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    // Until this succeeds the file has both names, so its content is reachable at every moment.
    return ::unlink(from.c_str()) == 0;
#endif
}
// Syncing the folder makes the rename itself last through a power loss. It is best effort: the new
// file is already in place, so a failure is not reported.
void StoreIo::syncDirectory(const std::string& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string Store::defaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    // A variable that is set but empty counts as unset. With only HOME=/home/u the base is
    // /home/u/.local/share; with neither it is ./.local/share.
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.local/share";
    }
    return base + "/melodytrain/store.json";
}

Store::Store(std::string path, Log* log, std::shared_ptr<StoreIo> io)
    : path_(std::move(path)), log_(log), io_(io ? std::move(io) : std::make_shared<StoreIo>()) {
    // An empty path gives a store that lives in memory only; flush then returns true without
    // touching the disk.
    if (path_.empty()) return;
    std::error_code ec;
    // Without a folder there is no file yet and nothing to lock.
    if (!fs::exists(folderOf(path_), ec)) return;
    FileLock lock(path_);
    nlohmann::json doc;
    loadInto(doc, values_, true);
}

void Store::logLine(const std::string& s) const {
    if (log_) {
        log_->line(s);
    } else {
        std::fprintf(stderr, "%s\n", s.c_str());
    }
}

Store::Read Store::readFile(std::string& text, std::string& why) const {
    // Non-blocking, so that a FIFO at the path cannot hold the game at open.
    int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Only a file that does not exist may be treated as a fresh start. Any other error could
        // hide saved results, so it is a refusal and the file is not replaced.
        if (errno == ENOENT) return Read::Missing;
        why = "cannot be opened (" + errnoText() + ")";
        return Read::Refused;
    }
    struct stat st {};
    Read r = Read::Text;
    // Examines the opened descriptor, not the path, so the answers hold for the very file that is
    // read below.
    if (::fstat(fd, &st) != 0) {
        why = "cannot be examined (" + errnoText() + ")";
        r = Read::Refused;
    } else if (S_ISDIR(st.st_mode)) {
        why = "is a folder, not a file";
        r = Read::Refused;
    } else if (!S_ISREG(st.st_mode)) {
        why = "is not a regular file (a FIFO, device or socket)";
        r = Read::Refused;
    } else if (static_cast<uint64_t>(st.st_size) > kMaxFileSize) {
        why = "is larger than 1 MiB";
        r = Read::Refused;
    } else {
        text.clear();
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            // An interrupted read has delivered nothing and is simply repeated.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                why = "cannot be read (" + errnoText() + ")";
                r = Read::Refused;
                break;
            }
            if (n == 0) break;
            text.append(buf, static_cast<size_t>(n));
            // It may grow while we read.
            if (text.size() > kMaxFileSize) {
                why = "is larger than 1 MiB";
                r = Read::Refused;
                break;
            }
        }
    }
    ::close(fd);
    return r;
}

bool Store::moveAside(const std::string& fault, bool atLoad) {
    // A new name every time: earlier broken files stay as they are.
    for (int i = 1; i < INT32_MAX; ++i) {
        std::string aside = path_ + ".broken-" + std::to_string(i);
        if (io_->renameNoReplace(path_, aside)) {
            movedAside_ = aside;
            logLine("store " + path_ + ": " + fault + "; moved aside to " + aside +
                    (atLoad ? ", starting with no results" : ", saving into a new file"));
            return true;
        }
        // A taken name is the one error that a higher number can cure.
        if (errno != EEXIST) break;
    }
    // Setting refused_ makes later flushes stop early, so the broken file is not overwritten.
    refused_ = "the broken file could not be moved aside (" + errnoText() + ")";
    logLine("store " + path_ + ": " + fault + "; could not move it aside, " +
            (atLoad ? "starting with no results and not writing" : "not writing"));
    return false;
}

// Fills doc with the whole JSON object and values with its usable integers. A missing file, or a
// broken one moved aside, gives an empty doc and true, with values untouched; false means the file
// must not be written. With atLoad the log texts change and ignored entries are listed.
bool Store::loadInto(nlohmann::json& doc, std::map<std::string, int>& values, bool atLoad) {
    std::string text, why;
    switch (readFile(text, why)) {
        case Read::Missing:
            doc = nlohmann::json::object();
            return true;
        case Read::Refused:
            refused_ = "the file " + why;
            logLine("store " + path_ + ": " + why +
                    "; not read and not replaced, results will not be saved");
            return false;
        case Read::Text:
            break;
    }
    std::string fault;
    std::vector<std::string> ignored;
    std::map<std::string, int> parsed;
    if (!parse(text, parsed, fault, &ignored, &doc)) {
        if (!moveAside(fault, atLoad)) return false;
        doc = nlohmann::json::object();
        return true;
    }
    values = std::move(parsed);
    if (atLoad && !ignored.empty()) {
        std::string names;
        // Names at most three entries: for five ignored keys the text is "a", "b", "c", ...
        for (size_t i = 0; i < ignored.size() && i < 3; ++i)
            names += (i ? ", \"" : "\"") + ignored[i] + "\"";
        if (ignored.size() > 3) names += ", ...";
        logLine("store " + path_ + ": " + std::to_string(ignored.size()) +
                " value(s) that are not whole numbers in range kept as they are and not used (" +
                names + ")");
    }
    return true;
}

// On failure fault says why and doc is left alone. Entries that are not integers in range do not
// fail the parse: they are listed in ignored and stay in doc, so flush writes them back.
bool Store::parse(const std::string& text, std::map<std::string, int>& out, std::string& fault,
                  std::vector<std::string>* ignored, nlohmann::json* doc) {
    if (nestedTooDeep(text)) {
        fault = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    // The false turns exceptions off; bad input comes back as a discarded value instead.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        fault = text.empty() ? "empty file" : "not valid JSON";
        return false;
    }
    if (!j.is_object()) {
        fault = "not a JSON object";
        return false;
    }
    for (auto& [k, v] : j.items()) {
        int n = 0;
        if (asInt(v, n)) {
            out[k] = n;
        } else if (ignored) {
            ignored->push_back(k);
        }
    }
    // Moved only after the loop, because k and v refer into j.
    if (doc) *doc = std::move(j);
    return true;
}

int Store::getInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    // A default is returned without being stored, and the observer sees it like a stored value.
    int v = it == values_.end() ? defaultValue : it->second;
    if (observer_) observer_("get", key, v);
    return v;
}

void Store::setInt(const std::string& key, int value) {
    values_[key] = value;
    dirty_.insert(key);
    // A plain set overrides an earlier raise, so flush writes this value even when the file holds
    // a larger one.
    raiseOnly_.erase(key);
    if (observer_) observer_("set", key, value);
}

void Store::raiseInt(const std::string& key, int value) {
    auto it = values_.find(key);
    // Never lowers the value in memory: with 40 held, raising to 30 keeps 40, though the observer
    // below is told 30.
    if (it == values_.end() || it->second < value) values_[key] = value;
    // Marked even when nothing changed here, since flush must still compare with what the file
    // holds by then.
    dirty_.insert(key);
    raiseOnly_.insert(key);
    if (observer_) observer_("set", key, value);
}

bool Store::flush() {
    if (observer_) observer_("flush", "", 0);
    if (path_.empty()) return true;
    if (!refused_.empty()) {
        logLine("store " + path_ + ": results not saved: " + refused_);
        return false;
    }
    std::error_code ec;
    // The error is not checked here: if the folder is still absent, the lock file cannot be opened
    // and the save ends there with a log line.
    fs::create_directories(folderOf(path_), ec);
    // Held until flush returns, so no other process using this lock can save between the read, the
    // merge and the rename.
    FileLock lock(path_);
    if (!lock.held()) {
        logLine("store " + path_ + ": " + lock.fault() + "; results not saved");
        return false;
    }
    // What other processes saved since we read the file, merged with what we wrote.
    nlohmann::json doc;
    std::map<std::string, int> disk;
    if (!loadInto(doc, disk, false)) {
        logLine("store " + path_ + ": results not saved");
        return false;
    }
    for (const std::string& key : dirty_) {
        int mine = values_[key];
        auto d = disk.find(key);
        // For a raised key the larger value wins: 50 here and 70 on disk writes 70. For a key that
        // was set, 50 is written.
        if (raiseOnly_.count(key) && d != disk.end() && d->second > mine) mine = d->second;
        // Only dirty keys are touched, so other processes' keys and entries that are not integers
        // go back as they were read.
        doc[key] = mine;
        disk[key] = mine;
    }
    // With the replace handler, invalid UTF-8 in a string becomes a replacement character; the
    // default handler would throw.
    std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (text.size() > kMaxFileSize) {
        // It would not be read back.
        logLine("store " + path_ + ": the file would be larger than 1 MiB; results not saved");
        return false;
    }

    static std::mt19937_64 rng(std::random_device{}());
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // Made beside the store, because a rename is atomic only within one file system. Process
        // id and random number make a clash unlikely, and a clash is tried again up to 16 times.
        tmp = path_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(rng());
        fd = io_->create(tmp);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        logLine("store " + path_ + ": cannot create " + tmp + " (" + errnoText() +
                "); results not saved");
        return false;
    }
    bool ok = io_->write(fd, text.data(), text.size());
    const char* step = "write";
    if (ok) {
        // Must come before the rename: otherwise a crash could leave the store's name on a file
        // whose data never reached the disk.
        ok = io_->sync(fd);
        step = "sync";
    }
    // Closed even after a failed step so the descriptor does not leak. A close error counts only
    // when the earlier steps succeeded, so step names the first failure.
    bool closed = io_->close(fd);
    if (ok && !closed) {
        ok = false;
        step = "close";
    }
    if (ok) {
        ok = io_->rename(tmp, path_);
        step = "rename";
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        // The dirty keys are still marked at this point, so a later flush tries them again.
        logLine("store " + path_ + ": " + step + " failed; the previous file is kept");
        return false;
    }
    io_->syncDirectory(folderOf(path_));
    // By now this save's own temporary file carries the store's name, so it is not among those
    // removed.
    removeStaleTemps(path_);
    // Memory takes over the merged result, so getInt also sees what other processes saved.
    values_ = std::move(disk);
    dirty_.clear();
    raiseOnly_.clear();
    return true;
}

}  // namespace mt
