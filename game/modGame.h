// The game's spine: the start-up, one pass of the frame loop (timing, player
// steps, entity pass), the frame time and map loading. Platform services come
// in through interfaces, so the same passes run in the game window and
// headless (the vimblo tool, tests) on a NullDevice with scripted input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/Collision.h"
#include "game/modVimbloAI.h"
#include "game/modVimbloEntity.h"
#include "game/modVimbloInput.h"
#include "platform/api/Device.h"
#include "platform/api/Input.h"
#include "records/MapFiles.h"
#include "records/Records.h"

namespace vimblo {

class Vimblo3D;

// What the game asks of its window; the headless runs leave it all empty.
class GameWindow {
  public:
    virtual ~GameWindow() = default;
    // Where the device draws; null for a device that draws nowhere.
    virtual RenderTarget* Target() { return nullptr; }
    virtual void Show() {}
    virtual void UnloadSelectionWindow() {}
    // Tab: minimise the game window (the loop keeps running).
    virtual void Minimise() {}
};

// What the game window shows beyond the game's rules (game/GameOverlay.h);
// the passes tell it what happened and run the same with or without one.
class GameEvents {
  public:
    virtual ~GameEvents() = default;
    // The pass drew the map from `camera` (its meshes follow in this pass).
    virtual void FrameDrawn(const CameraRecord& camera) = 0;
    // An instant shot went from `from` to where it stopped, marking the
    // enemy hit on its way or not.
    virtual void ShotStopped(const Vector3& from, const Vector3& to, bool hitEnemy) = 0;
    // Whether to draw actor `index` tinted red, given its hit flag.
    virtual bool TintRed(int16_t index, bool hit) = 0;
};

// Which parts of the start-up touch files beyond the map.
struct StartUpOptions {
    bool LoadMesh = true;      // the enemy mesh "Data/tiger.x"
    bool LoadTextures = true;  // the map's bitmaps from Data/
    // The map already read from MapPath, used in place of reading it again
    // (so that a caller and the game work on one version of the file).
    const CompiledMap* Map = nullptr;
};

// What one pass of the frame loop did.
enum class PassResult {
    Skipped,  // 0 ms or more than 500 ms since the last pass: only messages
    Ran,
    Exit,  // Escape was pressed: the program ends (exit code 0)
};

constexpr const char* kEnemyMeshFile = "Data/tiger.x";

// The bitmap files of a map's textures, in order, as LoadMap decodes them (in
// one run of the bitmap reader); for the map file `mapPath`, read for them,
// none when it does not load.
std::vector<std::string> MapBitmapPaths(const Vimblo3D& engine, const CompiledMap& map);
std::vector<std::string> MapBitmapPaths(const Vimblo3D& engine, const std::string& mapPath);

class Game {
  public:
    Game(Vimblo3D& engine, Clock& clock, Keyboard& keyboard, MessagePump& pump, GameWindow& window);
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    std::string MapPath;
    float FrameTime = 0;    // seconds of the current pass, 0.001..0.5 once set
    uint32_t LastTick = 0;  // tick of the last pass that found elapsed time
    int16_t PlayerIndex = 0;
    CameraRecord Camera;  // the view of this pass, the player 2 units up

    Vimblo3D& Engine;
    VimbloInput Input;
    Collision Collide;
    VimbloEntity Entity;
    VimbloAI AI;
    // Set by LoadMap when the map's passes may reach the projectiles' budget
    // of steps (game/PassBudget.h): the warning it writes on stderr.
    std::string ProjectileNotice;
    // Told what the passes do; null in headless runs.
    GameEvents* Events = nullptr;

    // Constants of the player steps.
    static constexpr uint32_t kMaxElapsedMs = 500;
    static constexpr float kWalkSpeed = 7.0f;
    static constexpr float kJumpVelocity = -5.0f;
    static constexpr float kFireDelay = 0.1f;
    static constexpr float kEyeHeight = 2.0f;

    // Device, mesh, map, vertex buffers, the player and the enemy entries.
    void StartUp(const StartUpOptions& options = {});
    // One pass of the loop.
    PassResult GameFrame();

    void SetFrameTime(float seconds) { FrameTime = seconds; }
    float ScaleByFrameTime(float value) const { return value * FrameTime; }
    Vector3 ScaleVectorByFrameTime(const Vector3& v) const {
        return Vector3{ScaleByFrameTime(v.X), ScaleByFrameTime(v.Y), ScaleByFrameTime(v.Z)};
    }

    // Reads the compiled map at `path` into Scene, CompiledBuffers, Textures
    // and Entities and sets the ambient light. Nothing is replaced when the
    // file is refused.
    void LoadMap(const std::string& path);
    // The same for a map already read from `path` (named in the messages).
    void LoadMap(CompiledMap map, const std::string& path);

  private:
    // Escape to the fired shot; false when Escape ended the program.
    bool PlayerSteps();

    Clock& clock_;
    MessagePump& pump_;
    GameWindow& window_;
    bool loadTextures_ = true;
};

}  // namespace vimblo
