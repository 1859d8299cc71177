/*
 * Starts other programs through posix_spawnp, either left running or waited for with their
 * standard output collected. Both ways search PATH, pass on this process's environment and give
 * the child /dev/null as standard input.
 */
#include "desktop/Process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace mt::desktop {

namespace {
// The pointers borrow argv's strings, so argv must outlive the result; the null marks the end:
// {"ls", "-l"} gives three entries.
std::vector<char*> cArgs(const std::vector<std::string>& argv) {
    std::vector<char*> v;
    for (const std::string& a : argv) v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    return v;
}
}  // namespace

bool spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char*> args = cArgs(argv);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return false;
    // Reaped in the background so no finished child lingers.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    // The program was started; its exit status is dropped.
    return true;
}

bool runCapture(const std::vector<std::string>& argv, std::string& out) {
    out.clear();
    if (argv.empty() || argv[0].empty()) return false;
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<char*> args = cArgs(argv);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addclose(&fa, fds[1]);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // While the parent holds a write end, read() below would never reach end of file.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    char buf[4096];
    ssize_t n;
    // Reads on past the cap so the child does not block on a full pipe; out can reach 1048575 +
    // 4096 bytes.
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        if (out.size() < (1u << 20)) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return false;
    // Death by signal counts as failure, but out keeps what was read.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace mt::desktop
