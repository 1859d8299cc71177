#pragma once
// Static host methods looked up by class path, method name and signature, then called with
// arguments. Each backend registers the handlers it can answer.
//
// Owns: the registered handlers, the fallback and the observer.
// Callbacks: a handler must not register or clear handlers.
// Threads: main thread only.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace mt {

struct HostResult {
    bool boolean = false;  // the value of a "()Z" method
    // The host found the method but could not do what it asks: the caller takes the same path
    // as for a failed lookup.
    bool failed = false;
};

class HostBridge {
  public:
    using Handler = std::function<HostResult(const std::vector<std::string>& args)>;
    // Observer of every call (the headless trace); `found` tells whether the lookup succeeded.
    using Observer = std::function<void(const std::string& cls, const std::string& method,
                                        const std::string& sig,
                                        const std::vector<std::string>& args, bool found)>;

    void registerMethod(const std::string& cls, const std::string& method, const std::string& sig,
                        Handler handler);
    void clear() { handlers_.clear(); }
    // Answers every lookup that has no handler of its own (a headless host that says yes to all).
    void setFallback(Handler h) { fallback_ = std::move(h); }
    void setObserver(Observer o) { observer_ = std::move(o); }
    // Looks the method up and calls it. A failed lookup, or a call the host could not make,
    // writes a log line and returns nothing, so the caller can return at once.
    std::optional<HostResult> callStatic(const std::string& cls, const std::string& method,
                                         const std::string& sig,
                                         const std::vector<std::string>& args = {});

  private:
    std::map<std::tuple<std::string, std::string, std::string>, Handler> handlers_;
    Observer observer_;
    Handler fallback_;
};

}  // namespace mt
