#include "engine/services/Store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/services/Log.h"

namespace mt {

namespace fs = std::filesystem;

int StoreIo::open(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}
bool StoreIo::write(int fd, const char* data, size_t size) {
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
    load();
}

void Store::logLine(const std::string& s) const {
    if (log_) {
        log_->line(s);
    } else {
        std::fprintf(stderr, "%s\n", s.c_str());
    }
}

void Store::load() {
    if (path_.empty()) return;
    std::error_code ec;
    if (!fs::exists(path_, ec)) return;
    std::ifstream in(path_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string fault;
    std::map<std::string, int> parsed;
    if (!in.good() && !in.eof()) {
        fault = "cannot be read";
    } else {
        parse(ss.str(), parsed, fault);
    }
    if (fault.empty()) {
        values_ = std::move(parsed);
        return;
    }
    // Keep the broken file for inspection, under a name nothing else uses.
    std::string aside;
    for (int i = 1; i < 10000; ++i) {
        aside = path_ + ".broken-" + std::to_string(i);
        if (!fs::exists(aside, ec)) break;
    }
    if (io_->rename(path_, aside)) {
        movedAside_ = aside;
        logLine("store " + path_ + ": " + fault + "; moved aside to " + aside +
                ", starting with no results");
    } else {
        logLine("store " + path_ + ": " + fault +
                "; could not move it aside, starting with no results and not writing");
        path_.clear();
    }
}

bool Store::parse(const std::string& text, std::map<std::string, int>& out, std::string& fault) {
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
        if (!v.is_number_integer()) {
            fault = "value of \"" + k + "\" is not an integer";
            return false;
        }
        auto n = v.get<long long>();
        if (n < INT32_MIN || n > INT32_MAX) {
            fault = "value of \"" + k + "\" is out of range";
            return false;
        }
        out[k] = static_cast<int>(n);
    }
    return true;
}

int Store::getInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    int v = it == values_.end() ? defaultValue : it->second;
    if (observer_) observer_("get", key, v);
    return v;
}

void Store::setInt(const std::string& key, int value) {
    values_[key] = value;
    if (observer_) observer_("set", key, value);
}

bool Store::flush() {
    if (observer_) observer_("flush", "", 0);
    if (path_.empty()) return true;
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (auto& [k, v] : values_) j[k] = v;
    std::string text = j.dump(2) + "\n";
    fs::path p(path_);
    std::error_code ec;
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    std::string tmp = path_ + ".tmp";
    int fd = io_->open(tmp);
    if (fd < 0) {
        logLine("store " + path_ + ": cannot create " + tmp + "; results not saved");
        return false;
    }
    bool ok = io_->write(fd, text.data(), text.size());
    const char* step = "write";
    if (ok) {
        ok = io_->sync(fd);
        step = "sync";
    }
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
        logLine("store " + path_ + ": " + step + " failed; the previous file is kept");
        return false;
    }
    io_->syncDirectory(p.has_parent_path() ? p.parent_path().string() : std::string("."));
    return true;
}

}  // namespace mt
