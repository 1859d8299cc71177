/*
 * Turns a line of text into samples by running espeak-ng as a child process. The speak function
 * makes a temporary directory, has the program write a WAV file there, waits for it, then parses,
 * resamples, trims and levels the result. Any failure yields an empty optional. A shared atomic
 * flag remembers whether the program could be started, so that later calls from any job can give
 * up at once.
 */
#include "tools/assetgen/audio/Speech.h"
#include "tools/assetgen/kit/Language.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to the child so that it inherits our
// environment.
extern char** environ;

namespace assetgen::audio {

namespace {

// Only 0 stops further attempts. A failed line with another cause leaves the flag as it was, so
// the next line is still tried.
std::atomic<int> g_available{-1};  // -1 unknown, 0 no, 1 yes

// The top byte is widened first, since shifting a value of 128 or more by 24 would overflow int.
uint32_t le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

// Reads a 16-bit PCM mono WAV file as floats with its sample rate.
bool readWav(const std::filesystem::path& file, std::vector<float>& out, int& rate) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // memcmp returns nonzero on a difference. A file that could not be opened reads as empty and
    // fails the size test.
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) || std::memcmp(d.data() + 8, "WAVE", 4))
        return false;
    int channels = 0, bits = 0;
    rate = 0;
    for (size_t p = 12; p + 8 <= d.size();) {
        uint32_t len = le32(&d[p + 4]);
        const uint8_t* body = &d[p + 8];
        size_t avail = d.size() - (p + 8);
        if (!std::memcmp(&d[p], "fmt ", 4) && len >= 16 && avail >= 16) {
            channels = le16(body + 2);
            rate = int(le32(body + 4));
            bits = le16(body + 14);
        } else if (!std::memcmp(&d[p], "data", 4)) {
            // The format chunk must come before the data, otherwise these are still zero and the
            // file is refused.
            if (channels < 1 || bits != 16 || rate <= 0) return false;
            // espeak-ng streams to the file and may leave the length at its maximum.
            size_t n = std::min<size_t>(len, avail) / 2 / size_t(channels);
            out.resize(n);
            // Takes the first channel of each frame. Dividing by 32768 maps -32768 to -1 and 32767
            // to just under 1.
            for (size_t i = 0; i < n; ++i)
                out[i] = float(int16_t(le16(body + i * 2 * size_t(channels)))) / 32768.0f;
            return true;
        }
        p += 8 + len + (len & 1);
    }
    return false;
}

class TempDir {
  public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/assetgen-speech-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        // mkdtemp rewrites the X characters in place, which is why it gets a writable, terminated
        // copy. An empty path marks failure.
        if (mkdtemp(buf.data())) path_ = buf.data();
    }
    ~TempDir() {
        if (!path_.empty()) {
            std::error_code ec;
            // The error code overload keeps a failed removal from throwing out of the destructor.
            std::filesystem::remove_all(path_, ec);
        }
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace

std::optional<Samples> speak(const std::string& text, const Voice& voice) {
    if (g_available.load() == 0) return std::nullopt;
    TempDir dir;  // private (mode 0700), so no one else can swap the file under us
    if (dir.path().empty()) return std::nullopt;
    std::string wav = (dir.path() / "line.wav").string();
    std::string pitch = std::to_string(voice.pitch), speed = std::to_string(voice.speed);
    std::vector<std::string> args = {"espeak-ng", "-v",  speechVoice(), "-p", pitch,
                                     "-s",        speed, "-w",    wav,           tr(text)};
    std::vector<char*> argv;
    // These pointers refer to the strings in args, which must stay unchanged until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "espeak-ng", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // posix_spawnp returns the error number itself instead of setting errno.
    if (rc != 0) {
        g_available = 0;
        return std::nullopt;
    }
    int status = 0;
    // A signal can interrupt the wait before the child ends, so it is repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // The program can also be missing when spawn reports it only through the child's exit.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 127) g_available = 0;
        return std::nullopt;
    }
    std::vector<float> pcm;
    int rate = 0;
    if (!readWav(wav, pcm, rate) || pcm.empty()) return std::nullopt;
    g_available = 1;
    Samples out = resample(pcm, rate);
    // Trim the silence espeak-ng leaves around the line, keeping a short breath.
    size_t first = 0, last = out.size();
    while (first < out.size() && std::fabs(out[first]) < 0.01f) ++first;
    while (last > first && std::fabs(out[last - 1]) < 0.01f) --last;
    // Keeps 0.03 s before the first loud sample and 0.09 s after the last, where a word dies away
    // more slowly.
    size_t keep = toSamples(0.03);
    first = first > keep ? first - keep : 0;
    last = std::min(out.size(), last + keep * 3);
    out = Samples(out.begin() + long(first), out.begin() + long(last));
    normalize(out, 0.8f);
    fadeIn(out, 0.005);
    fadeOut(out, 0.02);
    return out;
}

bool speechAvailable() {
    return g_available.load() == 1;
}

}  // namespace assetgen::audio
