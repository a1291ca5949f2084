// make-assets: writes the kit's generated files into the program folder:
// Data/ (level textures, the tiger mesh and its bitmaps), Editor.cfg, and the
// demo level as Demo.vem and Demo.vcm. Every byte comes from fixed seeds, so
// two runs write identical files.
//
//   make-assets [--out-dir DIR]
//   make-assets --stress N [--out FILE.vcm] [--lines L]
//   make-assets --fast-shots --out FILE.vcm
//       a benchmark map of N quads and its replay script (FILE with .script);
//       by default ../bench/Stress-N.vcm beside the program folder, L = 10000.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/modCompile.h"
#include "editor/modEditor.h"
#include "engine/modVimblo3D.h"
#include "records/Error.h"
#include "records/FileIO.h"
#include "records/MapFiles.h"
#include "tools/ToolMain.h"
#include "tools/make-assets/Bitmaps.h"
#include "tools/make-assets/DemoLevel.h"
#include "tools/make-assets/LevelBuild.h"
#include "tools/make-assets/Stress.h"
#include "tools/make-assets/TigerMesh.h"

namespace fs = std::filesystem;

namespace vimblo {
namespace {

void WriteText(const fs::path& path, const std::string& text) {
    WriteFileAtomically(path.string(), std::vector<uint8_t>(text.begin(), text.end()));
}

// The editor's Load then Compile: the load's preview build writes the automatic
// texture coordinates back into the buffers, then the editor's compiler writes
// the map, so the demo map is exactly what the editor makes of Demo.vem.
void CompileAsTheEditorDoes(const fs::path& programFolder, const fs::path& vem, const fs::path& vcm,
                            const TextureLibrary& library) {
    Vimblo3D engine;
    engine.ProgramFolder = programFolder.string();
    auto editor = std::make_unique<Editor>(engine);
    editor->SetLibrary(library);
    editor->LoadEditorMap(vem.string());
    MapCompiler compiler(*editor);
    if (!compiler.CompileMap(vcm.string())) {
        throw VimbloError(vcm.string() + ": " + compiler.Problem());
    }
}

void WriteAssets(const fs::path& dir) {
    const fs::path data = dir / "Data";
    fs::create_directories(data);
    for (auto make : {MakeLevelTextures, MakeTigerTextures}) {
        for (const NamedBitmap& bitmap : make()) {
            WriteFileAtomically((data / bitmap.Name).string(), EncodeBmp(bitmap.Image));
        }
    }
    WriteText(data / "tiger.x", WriteXFile(BuildTigerMesh()));

    const TextureLibrary library = DemoLibrary();
    WriteTextureLibrary((dir / "Editor.cfg").string(), library);
    const EditorMap demo = DemoEditorMap();
    WriteEditorMap((dir / "Demo.vem").string(), demo);
    CompileAsTheEditorDoes(dir, dir / "Demo.vem", dir / "Demo.vcm", library);
}

int ParseCount(const std::string& option, const std::string& text) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != 0 || v < 0 || v > 100000000) {
        throw VimbloError(option + " needs a whole number, not \"" + text + "\"");
    }
    return int(v);
}

void WriteStress(int quads, fs::path out, int lines) {
    if (out.empty()) {
        out = fs::path(ProgramFolder()).parent_path() / "bench" /
              ("Stress-" + std::to_string(quads) + ".vcm");
    }
    if (out.has_parent_path())
        fs::create_directories(out.parent_path());
    WriteCompiledMap(out.string(), StressMap(quads));
    fs::path script = out;
    script.replace_extension(".script");
    WriteText(script, StressScript(lines));
}

int Run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    fs::path outDir, out;
    int stress = -1, lines = 10000;
    bool fastShots = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw VimbloError(a + " needs a value");
            return args[++i];
        };
        if (a == "--out-dir") {
            outDir = value();
        } else if (a == "--stress") {
            stress = ParseCount(a, value());
        } else if (a == "--fast-shots") {
            fastShots = true;
        } else if (a == "--out") {
            out = value();
        } else if (a == "--lines") {
            lines = ParseCount(a, value());
        } else {
            throw VimbloError("unknown argument \"" + a +
                              "\"; usage: make-assets [--out-dir DIR] | --stress N [--out "
                              "FILE.vcm] [--lines L] | --fast-shots --out FILE.vcm");
        }
    }
    if (fastShots) {
        if (out.empty())
            throw VimbloError("--fast-shots needs --out FILE.vcm");
        WriteCompiledMap(out.string(), FastShotsMap());
    } else if (stress >= 0) {
        WriteStress(stress, out, lines);
    } else {
        WriteAssets(outDir.empty() ? fs::path(ProgramFolder()) : outDir);
    }
    return 0;
}

}  // namespace
}  // namespace vimblo

int main(int argc, char** argv) {
    return vimblo::RunTool("make-assets", vimblo::Run, argc, argv);
}
