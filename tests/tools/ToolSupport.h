// Running the vimblo tool through the shell, with pipes and redirections as a
// user writes them, and small maps to give it.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "records/MapFiles.h"
#include "tests/MapShapes.h"
#include "tests/TestSupport.h"
#include "tests/tools/ToolRun.h"

namespace vimblo::tooltest {

using Outcome = test::ToolOutcome;
using test::Lines;
using test::ReadText;

// Any text in single quotes for the shell, its own single quotes escaped.
inline std::string Sh(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The built tool, quoted for the shell.
inline std::string Vimblo() {
    const char* bin = std::getenv("VIMBLO_BIN");
    return Sh(std::string(bin ? bin : ".") + "/vimblo");
}

inline std::string ProgramData() {
    const char* bin = std::getenv("VIMBLO_BIN");
    return std::string(bin ? bin : ".") + "/Data";
}

// Runs a shell command line (that names Vimblo()) with stdin from /dev/null
// unless the line says otherwise.
inline Outcome Shell(const TempDir& dir, const std::string& line) {
    std::string command =
        "( " + line + " ) </dev/null >" + Sh(dir / ".out") + " 2>" + Sh(dir / ".err");
    int status = std::system(command.c_str());
    Outcome o;
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = ReadText(dir / ".out");
    o.err = ReadText(dir / ".err");
    return o;
}

using test::Floor;
using test::Quad;

inline EntityRecord Entity(uint8_t kind, float x, float y, float z) {
    return test::EntityAt(kind, x, y, z);
}

// A compiled map of these quads and stored entities (both from 1), textured
// with the program's stone.bmp.
inline CompiledMap Map(const std::vector<CompiledBuffer>& quads,
                       const std::vector<EntityRecord>& entities = {}) {
    return test::MapOf(quads, entities, "stone.bmp");
}

// The player's start at the origin stands on this floor.
inline CompiledBuffer StartFloor() {
    return Floor(-20, -20, 20, 20, 1.55f);
}

}  // namespace vimblo::tooltest
