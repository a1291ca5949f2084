/*
 * Compiles the level held by the editor into a map file and reports progress as it goes.
 * CompileMap checks the level first, then runs its steps over one slot map: buffers mark the
 * library slots they use, the marks become dense texture indices, and the buffers are finished
 * with those indices. The order matters, because each step reads what the one before left in the
 * slot map or in the engine's compiled buffers. Entities are collected separately, the file is
 * written, and the result is then checked for anything that would stop the game loading it.
 * Refusals end up in problem_, warnings in warning_.
 */
#include "editor/modCompile.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "editor/modEditor.h"
#include "engine/MapAssets.h"
#include "records/Error.h"
#include "records/Frames.h"
#include "records/MapFiles.h"
#include "records/MapRules.h"

namespace vimblo {

namespace {

// The slot map covers library slots 0..1000.
constexpr int kSlotMapTop = 1000;
constexpr float kProgressLineHeight = 13;
// Buffers named in a warning; more are counted.
constexpr size_t kNamedBuffers = 10;

}  // namespace

void MapCompiler::PrintProgress(const std::string& text) {
    // The line is in the box before the callback runs, so a callback that repaints the window
    // already shows it.
    editor_.picProcess.Print(text, 0x000000, kProgressLineHeight);
    if (AfterLine)
        AfterLine(text);
}

uint32_t MapCompiler::Ticks() {
    if (clock)
        return clock->GetTickCount();
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Cutting the count to 32 bits makes it wrap about every 49.7 days. Callers may only use
    // differences between two readings, which unsigned subtraction keeps right across one wrap.
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::string MapCompiler::TimeOfDay() {
    std::time_t now = std::time(nullptr);
    // localtime_r fills this local struct, so the result doesn't depend on the C library's shared
    // buffer.
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%H:%M:%S", &local);
    return buf;
}

// The later steps index the slot map and the texture names without checks of their own, so they
// rely on this having passed. The first problem found is returned and the rest are not looked for.
std::string MapCompiler::CheckLevel() const {
    const Editor& e = editor_;
    if (e.NumBuffers <= 0)
        return "the level has no buffers";
    for (int i = 1; i <= e.NumBuffers; ++i) {
        int slot = e.Buffers[size_t(i)].TextureIndex;
        // Both limits are needed: the library's top bounds the name lookup, and kSlotMapTop bounds
        // the slot map. With a library top of 5, slot 6 is refused and the message gives the range
        // 0..5.
        if (slot < 0 || slot > e.LibraryTop() || slot > kSlotMapTop) {
            return "buffer " + std::to_string(i) + " uses texture slot " + std::to_string(slot) +
                   ", which is not in the library (0.." +
                   std::to_string(std::min<int>(e.LibraryTop(), kSlotMapTop)) + ")";
        }
    }
    int starts = 0;
    for (int i = 1; i <= e.NumEntities; ++i)
        starts += e.Entities[size_t(i)].Kind == kKindPlayerStart ? 1 : 0;
    if (starts > 1)
        return "the level has " + std::to_string(starts) + " player starts; delete all but one";
    return {};
}

std::vector<EntityRecord> MapCompiler::CompiledEntities() const {
    const Editor& e = editor_;
    // Entry 0 is a blank placeholder, so real entities are numbered from 1 and the entity count is
    // the vector's size less one.
    std::vector<EntityRecord> out(1);
    const int16_t start = e.PlayerStart();
    if (start == 0) {
        // Only the entities that exist, whole and in slot order.
        for (int i = 1; i <= e.NumEntities; ++i) {
            if (e.Entities[size_t(i)].Kind != 0)
                out.push_back(e.Entities[size_t(i)]);
        }
        return out;
    }
    // The player takes the first free entry and stands where it stood, so
    // the start goes first as a free entry with its position and heading;
    // the game's enemy is entry 2, so the first actor follows it.
    const CameraRecord& at = e.Entities[size_t(start)].Placement;
    // Only position and heading are copied. The other fields keep their defaults, so the editor's
    // start kind does not reach the compiled map.
    EntityRecord player;
    player.Placement.X = at.X;
    player.Placement.Y = at.Y;
    player.Placement.Z = at.Z;
    player.Placement.Yaw = at.Yaw;
    player.Placement.Pitch = at.Pitch;
    out.push_back(player);
    int enemy = 0;
    for (int i = 1; i <= e.NumEntities && enemy == 0; ++i) {
        if (e.Entities[size_t(i)].Kind == kKindActor)
            enemy = i;
    }
    if (enemy != 0)
        out.push_back(e.Entities[size_t(enemy)]);
    // The start and the enemy already placed are skipped, so nothing appears twice. For example,
    // slots holding actor A, the start, actor B become blank, player, A, B. Without an actor the
    // remaining entities follow the player directly.
    for (int i = 1; i <= e.NumEntities; ++i) {
        const uint8_t kind = e.Entities[size_t(i)].Kind;
        if (kind != 0 && kind != kKindPlayerStart && i != enemy)
            out.push_back(e.Entities[size_t(i)]);
    }
    return out;
}

// Quads from the buffers, with all eight stored texture coordinates; the
// library slots they use are marked.
void MapCompiler::CompileBuffers(SlotMap& slotMap) {
    Editor& e = editor_;
    PrintProgress("Proccesing Buffers");
    std::vector<CompiledBuffer>& compiled = e.Engine.CompiledBuffers;
    // Resizing keeps the entries already there, which lets the vertex colours of an earlier build
    // carry over below.
    compiled.resize(size_t(e.NumBuffers) + 1);
    compiled[0] = CompiledBuffer{};
    for (int i = 1; i <= e.NumBuffers; ++i) {
        const BufferRecord& r = e.Buffers[size_t(i)];
        CompiledBuffer& c = compiled[size_t(i)];
        // CompileBuffer's result replaces the whole entry, so the colours are saved first and put
        // back afterwards. The texture index passed along is provisional; FinishBuffers overwrites
        // it.
        uint32_t colours[4] = {c.Vertex[0].Colour, c.Vertex[1].Colour, c.Vertex[2].Colour,
                               c.Vertex[3].Colour};
        c = CompileBuffer(r, c.TextureIndex);
        for (int k = 0; k < 4; ++k)
            c.Vertex[k].Colour = colours[k];
        // Several buffers may share a slot; marking it again changes nothing, so its texture is
        // stored once.
        slotMap[size_t(r.TextureIndex)] = 1;
    }
    PrintProgress("OK");
    PrintProgress("");
}

// Only the used textures, renumbered in slot order.
void MapCompiler::RenumberTextures(SlotMap& slotMap, CompiledMap& out) {
    Editor& e = editor_;
    PrintProgress("Proccesing Textures");
    int16_t k = 0;
    const int lastSlot = std::min<int>(e.LibraryTop(), kSlotMapTop);
    // Each slot is tested before its own entry is overwritten, and the loop never returns to it,
    // so a new index of 1 can't be mistaken for a mark. With slots 0, 3 and 7 in use, they become
    // 0, 1 and 2.
    for (int s = 0; s <= lastSlot; ++s) {
        if (slotMap[size_t(s)] != 1)
            continue;
        slotMap[size_t(s)] = k;
        out.TextureNames.push_back(e.TextureNames()[size_t(s)]);
        ++k;
    }
    // The header holds the highest texture index, not the number of names: three textures give 2.
    // CheckLevel guarantees at least one buffer, so this is never below zero.
    out.Header.TextureCount = int16_t(k - 1);
    PrintProgress(std::to_string(k) + " Textures OK");
    PrintProgress("");
}

void MapCompiler::FinishBuffers(const SlotMap& slotMap, CompiledMap& out) {
    Editor& e = editor_;
    std::vector<CompiledBuffer>& compiled = e.Engine.CompiledBuffers;
    PrintProgress("Finishing Buffers");
    for (int i = 1; i <= e.NumBuffers; ++i) {
        // The slot comes from the editor's buffer, not the compiled one, because the slot map is
        // indexed by library slot.
        compiled[size_t(i)].TextureIndex = slotMap[size_t(e.Buffers[size_t(i)].TextureIndex)];
    }
    out.Header.BufferCount = e.NumBuffers;
    // Entry 0 is copied too, so the vector holds one more entry than BufferCount says and buffer
    // numbers match the editor's.
    out.Buffers.assign(compiled.begin(), compiled.begin() + e.NumBuffers + 1);
    PrintProgress(std::to_string(e.NumBuffers) + " Buffers OK");
    PrintProgress("");
}

void MapCompiler::CollectEntities(CompiledMap& out) {
    PrintProgress("Proccesing Entities");
    out.Entities = CompiledEntities();
    out.Header.EntityCount = int16_t(out.Entities.size() - 1);
}

std::string MapCompiler::Warn(const CompiledMap& out, const std::string& path) const {
    const Editor& e = editor_;
    std::string lines;
    auto add = [&](const std::string& line) {
        lines += (lines.empty() ? "" : "\n") + std::string("warning: ") + line;
    };
    // The same rules as vimblo validate: each bitmap as the game loads it,
    // then the map's own bytes.
    const std::string data = e.Engine.ProgramFolder + "/Data";
    Device* device = decoder ? decoder : e.Engine.device;
    for (size_t k = 0; k < out.TextureNames.size(); ++k) {
        const std::string& name = out.TextureNames[k];
        // Without a device no bitmap can be decoded, so only an empty name counts as a problem.
        std::string problem = device         ? TextureFileProblem(*device, name, data)
                              : name.empty() ? "has an empty name"
                                             : "";
        if (problem.empty())
            continue;
        // The buffers compiled with texture k, and the library slot they use.
        std::vector<int> users;
        for (int i = 1; i <= e.NumBuffers; ++i) {
            if (out.Buffers[size_t(i)].TextureIndex == int(k))
                users.push_back(i);
        }
        if (users.empty())
            continue;
        // Any user would do: renumbering gives each slot its own index, so all buffers with
        // texture k share one library slot.
        const int slot = e.Buffers[size_t(users[0])].TextureIndex;
        std::string buffers;
        for (size_t u = 0; u < users.size() && u < kNamedBuffers; ++u)
            buffers += (u ? ", " : "") + std::to_string(users[u]);
        // Twelve users give the first ten numbers followed by "and 2 more".
        if (users.size() > kNamedBuffers)
            buffers += " and " + std::to_string(users.size() - kNamedBuffers) + " more";
        const bool one = users.size() == 1;
        const std::string who = (one ? "buffer " : "buffers ") + buffers +
                                (one ? " uses" : " use") + " texture slot " + std::to_string(slot);
        const std::string until = one ? "it gets" : "they get";
        if (out.TextureNames[k].empty()) {
            add(who + ", which is empty: the game will not load this map until " + until +
                " a texture");
        } else {
            add(who + ", whose bitmap does not load (" + problem +
                "): the game will not load this map until " + until + " one that does");
        }
    }
    for (const std::string& p : MapByteProblems(out, path))
        add("the game will not load this map: " + p);
    return lines;
}

bool MapCompiler::CompileMap(const std::string& path) {
    // Both results are cleared or replaced at the start, so a refused or failed compile doesn't
    // show the warning of an earlier one.
    warning_.clear();
    problem_ = CheckLevel();
    if (!problem_.empty()) {
        if (!LevelFile.empty())
            problem_ = LevelFile + ": " + problem_;
        return false;
    }

    const uint32_t start = Ticks();
    PrintProgress("Starting at " + TimeOfDay());
    PrintProgress("");
    PrintProgress("");

    CompiledMap out;
    // The header starts as a copy of the editor's; the steps below then set its texture, buffer
    // and entity counts.
    out.Header = editor_.Header;
    SlotMap slotMap{};
    CompileBuffers(slotMap);
    RenumberTextures(slotMap, out);
    FinishBuffers(slotMap, out);
    CollectEntities(out);

    PrintProgress("");
    PrintProgress("Proccesing Lights");

    // Written beside the target and renamed over it: the previous compiled
    // map stays whole until the new one is complete.
    try {
        WriteCompiledMap(path, out);
    } catch (const VimbloError& err) {
        // Only the message is kept. Progress lines already printed stay in the box, and no
        // finishing lines follow.
        problem_ = err.what();
        return false;
    }

    PrintProgress("");
    PrintProgress("");
    PrintProgress("Finished at " + TimeOfDay());
    uint32_t elapsed = Ticks() - start;
    // Whole seconds, rounded down: 1999 ms prints as "1 s".
    PrintProgress("Compiling Time: " + std::to_string(elapsed / 1000) + " s");
    // Runs after the write, so a warning never prevents the file from being produced and the
    // compile still counts as a success.
    warning_ = Warn(out, path);
    return true;
}

}  // namespace vimblo
