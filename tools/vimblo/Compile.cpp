// vimblo compile IN.vem OUT.vcm [--library Editor.cfg]: what the editor does
// on Load then Compile, with the progress lines on stdout.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "editor/modCompile.h"
#include "editor/modEditor.h"
#include "engine/modVimblo3D.h"
#include "platform/NullDevice.h"
#include "records/Error.h"
#include "records/FileIO.h"
#include "records/MapFiles.h"
#include "records/Quote.h"
#include "tools/vimblo/Commands.h"

namespace vimblo {

int CompileCommand(const Args& args) {
    std::string in, out, library;
    bool libraryGiven = false;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--library") {
            library = OptionValue(args, i, "Editor.cfg");
            libraryGiven = true;
        } else if (args[i].rfind("--", 0) == 0 || positional.size() == 2) {
            throw VimbloError(UnexpectedArgument(args[i], kCompileUsage));
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2)
        throw VimbloError(UsageError(kCompileUsage));
    in = positional[0];
    out = positional[1];

    Vimblo3D engine;
    engine.ProgramFolder = ProgramFolder();
    auto editor = std::make_unique<Editor>(engine);
    if (!libraryGiven)
        library = engine.ProgramFolder + "/Editor.cfg";
    // The compiled map written over the level or the library would lose it.
    for (const std::string& source : {in, library}) {
        std::error_code ec;
        if (std::filesystem::equivalent(out, source, ec)) {
            throw VimbloError(Quote(out) + " is the file being compiled from (" + Quote(source) +
                              "): name another file for the compiled map");
        }
    }
    // Without a library file of its own the editor starts with three empty slots.
    if (libraryGiven || std::filesystem::exists(library)) {
        editor->SetLibrary(ReadTextureLibrary(library));
    }

    // Load redraws, and the redraw's preview build writes the automatic
    // texture coordinates back into the buffers.
    editor->LoadEditorMap(in);

    MapCompiler compiler(*editor);
    compiler.LevelFile = in;
    // The warning decodes the bitmaps as the game does.
    NullDevice decoder;
    compiler.decoder = &decoder;
    compiler.AfterLine = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
    if (!compiler.CompileMap(out)) {
        std::fflush(stdout);
        std::fprintf(stderr, "vimblo compile: %s\n", compiler.Problem().c_str());
        return 1;
    }
    // Written all the same: say why the game would refuse it.
    if (!compiler.Warning().empty()) {
        std::fflush(stdout);
        size_t start = 0;
        const std::string& w = compiler.Warning();
        while (start <= w.size()) {
            size_t end = w.find('\n', start);
            if (end == std::string::npos)
                end = w.size();
            std::fprintf(stderr, "vimblo compile: %s\n", w.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
    return 0;
}

}  // namespace vimblo
