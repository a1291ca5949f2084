// Runs the built vimblo tool (from $VIMBLO_BIN) as a process, as a user runs
// it, and hands back its exit code and what it printed.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/TestSupport.h"

namespace vimblo::test {

struct ToolOutcome {
    int exitCode = -1;
    std::string out, err;
};

// A path or an argument in single quotes, for the shell.
inline std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

inline std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// `args` are given to the shell as they are (quote paths with Quote).
inline ToolOutcome RunVimblo(const std::string& args) {
    const char* bin = std::getenv("VIMBLO_BIN");
    EXPECT_NE(bin, nullptr) << "VIMBLO_BIN is not set";
    TempDir capture;
    const std::string out = capture / "stdout", err = capture / "stderr";
    const std::string command = Quote(std::string(bin ? bin : ".") + "/vimblo") + " " + args +
                                " >" + Quote(out) + " 2>" + Quote(err) + " </dev/null";
    const int status = std::system(command.c_str());
    ToolOutcome o;
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = ReadText(out);
    o.err = ReadText(err);
    return o;
}

// The lines of a program's output, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace vimblo::test
