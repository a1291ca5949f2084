// vimblo-replay MAP.vcm SCRIPT: the replay of the vimblo tool, built for node,
// with the same output and the same one-line errors.
#include <cstdio>
#include <exception>
#include <string>

#include "records/Quote.h"
#include "tools/vimblo/Commands.h"

int main(int argc, char** argv) {
    vimblo::Args args(argv + 1, argv + argc);
    try {
        return vimblo::ReplayCommand(args);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "vimblo replay: %s\n", vimblo::OneLine(e.what()).c_str());
        return 1;
    }
}
