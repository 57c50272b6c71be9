// Other programs a test starts: a window server, a tool that plays the user,
// the program under test. Each child's output and errors are kept in files
// of its own, its exit status is waited for with a bound, and a child still
// running when the test ends is killed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/eventually.h"

extern char** environ;

namespace tavik_test {

using namespace std::chrono_literals;

// How long a test waits for another program to end before it gives up.
inline constexpr std::chrono::milliseconds process_patience = 30s;

// What a child gets beside its arguments and environment.
struct SpawnOptions {
    // The child's environment is the one given alone, not this process's
    // with it added.
    bool only_given_environment = false;
    // When set, the child gets descriptor `inherited_fd` as `child_fd`.
    int inherited_fd = -1;
    int child_fd = -1;
    // Where the child starts, when not in this process's folder.
    std::string folder;
};

class ChildProcess {
public:
    // Starts `arguments` (the program found on PATH). `environment` entries
    // "NAME=value" are added to this process's environment, replacing those
    // of the same names. Standard input is empty; standard output and error
    // go to files kept for standard_output() and standard_error().
    explicit ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
                          const SpawnOptions& options = {})
        : output_path_(temporary_file()), error_path_(temporary_file()) {
        std::vector<std::string> variables = options.only_given_environment ? environment : merged(environment);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, output_path_.c_str(), O_WRONLY | O_TRUNC, 0);
        posix_spawn_file_actions_addopen(&actions, 2, error_path_.c_str(), O_WRONLY | O_TRUNC, 0);
        if (options.inherited_fd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, options.inherited_fd, options.child_fd);
        }
        if (!options.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
        std::vector<std::string> words = arguments;
        const std::vector<char*> argv = pointers(words);
        const std::vector<char*> envp = pointers(variables);
        if (argv.size() < 2 || posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // A descriptor that turns readable once the child ends (Linux 5.3);
        // called directly, as the C library's wrapper is not in every version.
        if (pid_ > 0) pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    }

    ~ChildProcess() {
        kill_now();
        if (pidfd_ >= 0) close(pidfd_);
        std::remove(output_path_.c_str());
        std::remove(error_path_.c_str());
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // The wait status once the process has ended within `patience`, else
    // nothing (also when it never started).
    std::optional<int> wait_for_exit(std::chrono::milliseconds patience = process_patience) {
        if (status_ || pid_ <= 0) return status_;
        if (pidfd_ >= 0) {
            // Readable once the child has ended: no polling of waitpid.
            pollfd ended{pidfd_, POLLIN, 0};
            const int timeout = static_cast<int>(patience.count());
            while (poll(&ended, 1, timeout) < 0 && errno == EINTR) {
            }
        } else {
            eventually([&] { return reap(); }, patience);
        }
        reap();
        return status_;
    }
    bool running() { return pid_ > 0 && !reap(); }
    // The exit code of a process that has ended normally, else -1.
    int exit_code() const { return status_ && WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1; }

    // A bounded while to end on SIGTERM, then SIGKILL: some servers miss a
    // SIGTERM that arrives between their checks and sleep on for minutes.
    void stop(std::chrono::milliseconds grace = 10s) {
        if (!running()) return;
        kill(pid_, SIGTERM);
        if (!wait_for_exit(grace)) kill_now();
    }
    // Ends the process at once, as a crash would.
    void kill_now() {
        if (!running()) return;
        kill(pid_, SIGKILL);
        wait_for_exit();
    }

    std::string standard_output() const { return contents(output_path_); }
    std::string standard_error() const { return contents(error_path_); }

private:
    // Collects the exit status once the child has ended; whether it has.
    bool reap() {
        if (status_) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        status_ = status;
        return true;
    }

    static std::string temporary_file() {
        char path[] = "/tmp/tavik_test_XXXXXX";
        const int fd = mkstemp(path);
        if (fd >= 0) close(fd);
        return path;
    }

    static std::string contents(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    static std::vector<std::string> merged(const std::vector<std::string>& added) {
        std::vector<std::string> result;
        for (char** entry = environ; *entry; ++entry) {
            bool replaced = false;
            for (const std::string& a : added) {
                const size_t name_length = a.find('=') + 1;
                replaced |= std::strncmp(*entry, a.c_str(), name_length) == 0;
            }
            if (!replaced) result.emplace_back(*entry);
        }
        result.insert(result.end(), added.begin(), added.end());
        return result;
    }

    static std::vector<char*> pointers(std::vector<std::string>& strings) {
        std::vector<char*> result;
        for (std::string& s : strings) result.push_back(s.data());
        result.push_back(nullptr);
        return result;
    }

    pid_t pid_ = -1;
    int pidfd_ = -1;
    std::optional<int> status_;
    std::string output_path_;
    std::string error_path_;
};

// Runs a program to its end; its exit code, or -1 when it could not start,
// was killed or did not end within the patience.
inline int run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
    ChildProcess child(arguments, environment);
    child.wait_for_exit();
    return child.exit_code();
}

// Runs a program to its end; true when it exits with code 0.
inline bool run_command(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
    return run(arguments, environment) == 0;
}

// Runs a program to its end and returns what it wrote to its output.
inline std::string output_of(const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment = {}) {
    ChildProcess child(arguments, environment);
    child.wait_for_exit();
    return child.standard_output();
}

}  // namespace tavik_test
