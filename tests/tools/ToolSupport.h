// Running the vimblo tool through the shell, with pipes and redirections as a
// user writes them, and small maps to give it.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "records/MapFiles.h"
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

// A quad from four world-frame corners, in order around it.
inline CompiledBuffer Quad(Vector3 c0, Vector3 c1, Vector3 c2, Vector3 c3) {
    CompiledBuffer q;
    q.Corner = {c0, c1, c2, c3};
    for (int k = 0; k < 4; ++k)
        q.Vertex[k].Pos = Vector3{-q.Corner[k].X, -q.Corner[k].Z, -q.Corner[k].Y};
    return q;
}

// Horizontal rectangle at world height z (z grows downward).
inline CompiledBuffer Floor(float x0, float y0, float x1, float y1, float z) {
    return Quad({x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z});
}

inline EntityRecord Entity(uint8_t kind, float x, float y, float z) {
    EntityRecord e;
    e.Kind = kind;
    e.Placement.X = x;
    e.Placement.Y = y;
    e.Placement.Z = z;
    return e;
}

// A compiled map of these quads and stored entities (both from 1), textured
// with the program's stone.bmp.
inline CompiledMap Map(const std::vector<CompiledBuffer>& quads,
                       const std::vector<EntityRecord>& entities = {}) {
    CompiledMap m;
    m.Header.Ambient = 0x00FFFFFF;
    m.Header.BufferCount = int16_t(quads.size());
    m.Header.EntityCount = int16_t(entities.size());
    m.Buffers.push_back(CompiledBuffer{});
    m.Buffers.insert(m.Buffers.end(), quads.begin(), quads.end());
    m.Entities.push_back(EntityRecord{});
    m.Entities.insert(m.Entities.end(), entities.begin(), entities.end());
    m.TextureNames = {"stone.bmp"};
    return m;
}

// The player's start at the origin stands on this floor.
inline CompiledBuffer StartFloor() {
    return Floor(-20, -20, 20, 20, 1.55f);
}

}  // namespace vimblo::tooltest
