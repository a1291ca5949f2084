// vimblo: the kit's headless tool over the same code as the programs.
#include <cstdio>
#include <cstring>
#include <exception>

#include "records/Error.h"
#include "tools/vimblo/Commands.h"

namespace {

const char kUsage[] =
    "usage: vimblo COMMAND ...\n"
    "  info FILE                         header, counts and names of a .vcm, .vem or Editor.cfg\n"
    "  validate MAP.vcm [--data DIR]     exit 0 only when the game would load the map\n"
    "  replay MAP.vcm SCRIPT             run the game's passes from a script, one JSON line each\n"
    "  compile IN.vem OUT.vcm [--library Editor.cfg]\n"
    "                                    compile an editor map as the editor does\n"
    "  render MAP.vcm --camera X,Y,Z,YAW,PITCH --out FILE.png [--size WxH]\n"
    "                                    draw one frame of a map to a PNG\n"
    "  export MAP.vcm OUT.glb|OUT.gltf [--data DIR]\n"
    "                                    write a compiled map as glTF 2.0\n";

struct Command {
    const char* name;
    int (*run)(const vimblo::Args&);
};

const Command kCommands[] = {
    {"info", vimblo::InfoCommand},     {"validate", vimblo::ValidateCommand},
    {"replay", vimblo::ReplayCommand}, {"compile", vimblo::CompileCommand},
    {"render", vimblo::RenderCommand}, {"export", vimblo::ExportCommand},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) != 0)
            continue;
        try {
            return c.run(vimblo::Args(argv + 2, argv + argc));
        } catch (const std::exception& e) {
            std::fflush(stdout);
            std::fprintf(stderr, "vimblo %s: %s\n", c.name, e.what());
            return 1;
        }
    }
    std::fprintf(stderr, "vimblo: unknown command '%s'\n%s", argv[1], kUsage);
    return 2;
}
