// Helpers shared by the tests: a private folder and the message of an error.
#pragma once

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "records/Error.h"

namespace vimblo {

// A fresh folder per test, removed afterwards.
class TempDir {
  public:
    TempDir() {
        std::string pattern = std::filesystem::temp_directory_path() / "vimblo-test-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

    // Writes a file (and the folders it needs) and returns its path.
    std::string Write(const std::string& name, const std::string& text) const {
        std::string p = *this / name;
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // Names of everything in the folder, sorted.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::string path_;
};

// The message of the VimbloError `f` throws; empty when it throws none.
inline std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const VimbloError& e) {
        return e.what();
    }
    return "";
}

// ErrorOf(f) run in a child process that is stopped, with every process it
// started, after `seconds`: nothing when f was still running then (it
// blocked), so that a test of a call that must not wait reports a failure
// instead of hanging the run.
inline std::optional<std::string> ErrorOfWithin(unsigned seconds, const std::function<void()>& f) {
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("cannot make a pipe");
    pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("cannot fork");
    if (child == 0) {
        ::setpgid(0, 0);
        ::close(fds[0]);
        std::string err = ErrorOf(f);
        bool ok = ::write(fds[1], err.data(), err.size()) == ssize_t(err.size());
        _exit(ok ? 0 : 1);
    }
    ::setpgid(child, child);
    ::close(fds[1]);
    std::string err;
    char buf[4096];
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!ended) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        struct pollfd p = {fds[0], POLLIN, 0};
        int ready = left.count() > 0 ? ::poll(&p, 1, int(left.count())) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0)
            err.append(buf, size_t(n));
        ended = n == 0 || (n < 0 && errno != EINTR);
    }
    ::close(fds[0]);
    if (!ended)
        ::kill(-child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return err;
}

}  // namespace vimblo
