// The map compiler: turns the editor's level into a compiled map, printing a
// fixed sequence of progress lines into the editor's progress box.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "records/Records.h"

#include "platform/api/Input.h"

namespace vimblo {

class Device;
class Editor;
struct CompiledMap;

class MapCompiler {
  public:
    explicit MapCompiler(Editor& editor) : editor_(editor) {}

    // The millisecond ticks the compile time is measured with; the system's
    // steady clock when null.
    Clock* clock = nullptr;
    // Called after every progress line with its text (the window lets its
    // pending messages through there; the vimblo tool prints the line).
    std::function<void(const std::string&)> AfterLine;
    // Decodes the bitmaps that the warning checks as the game would; the
    // engine's device when null. With neither, only empty slots are checked.
    Device* decoder = nullptr;
    // The level's file, when it has one: a refusal of the level begins with it
    // ("Demo.vem: the level has no buffers").
    std::string LevelFile;

    // Compiles the level into `path`. True once the file is written. False,
    // with Problem() saying why, when the level cannot be compiled (then
    // nothing is printed and nothing written) or the file cannot be written
    // (then an existing file is kept whole).
    bool CompileMap(const std::string& path);
    const std::string& Problem() const { return problem_; }
    // After a compile that wrote its file: empty when the game loads the map
    // written, otherwise every reason it would refuse it, one line each
    // beginning "warning:" (the file is written all the same).
    const std::string& Warning() const { return warning_; }

    // One line into the progress box, then the AfterLine callback.
    void PrintProgress(const std::string& text);

    // The compiled map's entities 0..n: entry 0 zero, then the existing
    // entities in slot order; a level with a player start has it first, as
    // a free entry with its position and heading, then its first enemy.
    std::vector<EntityRecord> CompiledEntities() const;

  private:
    // Library slots 0..1000: first marks of the slots in use, then each used
    // slot's index among the compiled map's textures.
    using SlotMap = std::array<int16_t, 1001>;

    // Empty when the level can be compiled, else why not.
    std::string CheckLevel() const;
    // The steps of CompileMap, in order.
    void CompileBuffers(SlotMap& slotMap);
    void RenumberTextures(SlotMap& slotMap, CompiledMap& out);
    void FinishBuffers(const SlotMap& slotMap, CompiledMap& out);
    void CollectEntities(CompiledMap& out);
    // Why the game would refuse `out`, written to `path`, in the editor's
    // terms where it can: the buffers and the library slot whose texture is
    // empty or does not load; then the map's other problems.
    std::string Warn(const CompiledMap& out, const std::string& path) const;
    uint32_t Ticks();
    static std::string TimeOfDay();

    Editor& editor_;
    std::string problem_;
    std::string warning_;
};

}  // namespace vimblo
