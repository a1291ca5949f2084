// What a compiled map's own bytes must satisfy for the game to start on it and
// run its passes: the one set of rules that the game's loader, `vimblo
// validate` and the compilers' warnings share. Files the map names beside it
// (bitmaps, the actor mesh) are checked where files are read
// (engine/MapAssets.h).
#pragma once

#include <string>
#include <vector>

#include "records/MapFiles.h"

namespace vimblo {

// The most entries the game's entity table holds: its count is 16 bits.
constexpr int kMaxEntityEntries = 32767;

// The entries the game's start-up gives out, found as its allocation finds
// them: the player takes the first free stored entry (else a new one at the
// end), a second allocation makes sure entry 2 exists, and entry 2 becomes the
// enemy.
struct StartEntries {
    bool Fits = true;   // false: the table cannot hold the start-up's entries
    int Player = 0;     // the player's entry
    int Count = 0;      // the table's count after the start-up
    int FreeAfter = 0;  // free entries left for shots
};
StartEntries FindStartEntries(const CompiledMap& map);

// Every quad whose TextureIndex lies outside the map's texture table.
std::vector<std::string> TextureIndexProblems(const CompiledMap& map, const std::string& file);

// Every texture name that is empty (an empty library slot compiled in).
std::vector<std::string> TextureNameProblems(const CompiledMap& map, const std::string& file);

// Stored entities with a value the game computes with that is not a finite
// number: position and angles of every entry the game moves, the velocity and
// fire delay of actors (the player's and the enemy's entries included), the
// speed of projectiles. Free entries and kinds the game only carries along are
// not read, so any value is accepted there; so is any finite value.
std::vector<std::string> EntityValueProblems(const CompiledMap& map, const std::string& file);

// Empty when the entity table has room for the start-up's entries and then
// for a shot (a free entry, or room to grow); otherwise why not.
std::string EntityTableProblem(const CompiledMap& map, const std::string& file);

// The quads', the entity values' and the entity table's problems, in that
// order: all of the above but the texture names.
std::vector<std::string> MapByteProblems(const CompiledMap& map, const std::string& file);

// All of the above, in file order (quads, entities, names): empty when the
// game can start on the map and run its passes, as far as its bytes tell.
std::vector<std::string> MapProblems(const CompiledMap& map, const std::string& file);

}  // namespace vimblo
