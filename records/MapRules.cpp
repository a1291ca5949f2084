/*
 * Checks a parsed compiled map and returns its problems as text instead of throwing, so that one
 * run can report them all. FindStartEntries replays the start-up's allocation on its own list of
 * free flags, and both the entity value check and the table check rest on its result. The map
 * itself is not modified. Its tables are expected to hold the unused entry 0, so loops over quads
 * and entities start at 1.
 */
#include "records/MapRules.h"

#include <cmath>

#include "records/Error.h"

namespace vimblo {

namespace {

// Buffers.size() already includes entry 0. With 3 quad entries, entity 2 starts at 14 + 3 * 146 +
// 2 * 79 = 610.
uint64_t EntityOffset(const CompiledMap& map, size_t i) {
    return kMapHeaderSize + uint64_t(map.Buffers.size()) * kCompiledBufferSize +
           uint64_t(i) * kEntityRecordSize;
}

// The first free entry of a table of `count` entries, or 0.
int FirstFree(const std::vector<bool>& free, int count) {
    // Entry 0 is never handed out, which leaves 0 free to mean that none was found.
    for (int i = 1; i <= count; ++i) {
        if (free[size_t(i)])
            return i;
    }
    return 0;
}

struct NamedValue {
    const char* Name;
    float Value;
};

}  // namespace

StartEntries FindStartEntries(const CompiledMap& map) {
    StartEntries s;
    int count = int(map.Entities.size()) - 1;
    // Indexes run from 0 to count and the two allocations below can add two more, hence count + 3.
    std::vector<bool> free(size_t(count) + 3, false);
    for (int i = 1; i <= count; ++i)
        free[size_t(i)] = map.Entities[size_t(i)].Kind == kKindFree;
    // One allocation: the first free entry, else a new free one at the end.
    auto allocate = [&]() {
        int i = FirstFree(free, count);
        if (i != 0)
            return i;
        if (count >= kMaxEntityEntries) {
            s.Fits = false;
            return 0;
        }
        ++count;
        free[size_t(count)] = true;
        return count;
    };
    s.Player = allocate();
    if (s.Player != 0)
        free[size_t(s.Player)] = false;
    // The result is dropped and the entry stays marked free, so unless it is entry 2 it remains
    // for a shot. With two actors stored, the player gets entry 3, this call adds entry 4 and
    // FreeAfter is 1.
    allocate();
    if (count >= 2)
        free[2] = false;
    s.Count = count;
    for (int i = 1; i <= count; ++i)
        s.FreeAfter += free[size_t(i)] ? 1 : 0;
    return s;
}

std::vector<std::string> TextureIndexProblems(const CompiledMap& map, const std::string& file) {
    std::vector<std::string> problems;
    const int16_t top = map.Header.TextureCount;
    for (size_t i = 1; i < map.Buffers.size(); ++i) {
        int16_t t = map.Buffers[i].TextureIndex;
        // TextureCount is the last valid index, not the number of names, so t equal to top is
        // accepted.
        if (t >= 0 && t <= top)
            continue;
        // TextureIndex is the first field of a compiled quad, so the quad's offset is also that of
        // the bad value: quad 1 is at 14 + 146 = 160.
        uint64_t offset = kMapHeaderSize + uint64_t(i) * kCompiledBufferSize;
        // The error object is built only for its text and is not thrown.
        problems.push_back(FileError(file, offset,
                                     "quad " + std::to_string(i) + " has TextureIndex " +
                                         std::to_string(t) + ", outside the texture table 0.." +
                                         std::to_string(top))
                               .what());
    }
    return problems;
}

// NameProblem lets an empty name through as an empty slot, so parsing does not stop on it. Slot 0
// is in use here, unlike entry 0 of the other tables.
std::vector<std::string> TextureNameProblems(const CompiledMap& map, const std::string& file) {
    std::vector<std::string> problems;
    for (size_t i = 0; i < map.TextureNames.size(); ++i) {
        if (map.TextureNames[i].empty())
            problems.push_back(file + ": texture " + std::to_string(i) + " has an empty name");
    }
    return problems;
}

std::vector<std::string> EntityValueProblems(const CompiledMap& map, const std::string& file) {
    std::vector<std::string> problems;
    const StartEntries start = FindStartEntries(map);
    for (size_t i = 1; i < map.Entities.size(); ++i) {
        const EntityRecord& e = map.Entities[i];
        const CameraRecord& p = e.Placement;
        const Vector3& v = e.Motion.Velocity;
        // Entry 2 and the player's entry are actors whatever is stored there.
        const bool actor = e.Kind == kKindActor || i == 2 || int(i) == start.Player;
        // The actor rule wins: a projectile stored in entry 2 is checked for its velocity and fire
        // delay, not for Speed.
        const bool projectile = !actor && e.Kind == kKindProjectile;
        if (!actor && !projectile)
            continue;
        std::vector<NamedValue> read = {
            {"X", p.X}, {"Y", p.Y}, {"Z", p.Z}, {"Yaw", p.Yaw}, {"Pitch", p.Pitch}};
        if (actor) {
            read.insert(
                read.end(),
                {{"FireDelay", e.Motion.FireDelay}, {"VelX", v.X}, {"VelY", v.Y}, {"VelZ", v.Z}});
        } else {
            read.push_back({"Speed", e.Shot.Speed});
        }
        std::string names;
        for (const NamedValue& n : read) {
            // False for NaN and both infinities. All bad fields of one entity go into a single
            // message, as in "X, VelZ".
            if (std::isfinite(n.Value))
                continue;
            names += (names.empty() ? "" : ", ") + std::string(n.Name);
        }
        if (names.empty())
            continue;
        problems.push_back(FileError(file, EntityOffset(map, i),
                                     "entity " + std::to_string(i) + " (" +
                                         (actor ? "an actor" : "a projectile") +
                                         ") holds a value that is not a finite number in " + names)
                               .what());
    }
    return problems;
}

std::string EntityTableProblem(const CompiledMap& map, const std::string& file) {
    StartEntries s = FindStartEntries(map);
    // With no free entries stored, 32765 entities pass: the player takes 32766, and 32767 is added
    // and stays free. With 32766 the second allocation fails and Fits is false.
    if (s.Fits && (s.FreeAfter > 0 || s.Count < kMaxEntityEntries))
        return "";
    return file + ": " + std::to_string(map.Entities.size() - 1) +
           " stored entities leave no room in the entity table (at most " +
           std::to_string(kMaxEntityEntries) + " entries) for the player, the enemy and a shot";
}

std::vector<std::string> MapByteProblems(const CompiledMap& map, const std::string& file) {
    std::vector<std::string> problems = TextureIndexProblems(map, file);
    std::vector<std::string> values = EntityValueProblems(map, file);
    problems.insert(problems.end(), values.begin(), values.end());
    std::string table = EntityTableProblem(map, file);
    if (!table.empty())
        problems.push_back(table);
    return problems;
}

std::vector<std::string> MapProblems(const CompiledMap& map, const std::string& file) {
    std::vector<std::string> problems = MapByteProblems(map, file);
    std::vector<std::string> names = TextureNameProblems(map, file);
    problems.insert(problems.end(), names.begin(), names.end());
    return problems;
}

}  // namespace vimblo
