// The main of a small build tool: what its run throws is one line on stderr.
#pragma once

#include <cstdio>
#include <exception>

namespace vimblo {

// Returns run(argc, argv); when it throws, prints "NAME: message" to stderr
// and returns 1.
inline int RunTool(const char* name, int (*run)(int, char**), int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
        return 1;
    }
}

}  // namespace vimblo
