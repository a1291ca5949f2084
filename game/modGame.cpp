/*
 * Runs the game pass by pass. StartUp must come first, since the passes use the device, the map
 * and the player entry it prepares. GameFrame then turns clock ticks into a frame time, and
 * PlayerSteps turns keys into the player's velocity, draws the view and fires, before the entity
 * pass runs.
 */
#include "game/modGame.h"

#include "engine/modVimblo.h"
#include "engine/modVimblo3D.h"
#include "records/Error.h"

namespace vimblo {

Game::Game(Vimblo3D& engine, Clock& clock, Keyboard& keyboard, MessagePump& pump,
           GameWindow& window)
    : Engine(engine),
      Input(keyboard, engine),
      Collide(engine),
      Entity(*this),
      AI(*this),
      clock_(clock),
      pump_(pump),
      window_(window) {}

void Game::StartUp(const StartUpOptions& options) {
    loadTextures_ = options.LoadTextures;
    Engine.ScreenWidth = 800;
    Engine.ScreenHeight = 600;
    Engine.InitDevice(window_.Target(), 1);
    if (options.LoadMesh)
        Engine.AddMesh(kEnemyMeshFile);
    // LoadMap takes the map by value, so the caller's stays whole.
    if (options.Map)
        LoadMap(*options.Map, MapPath);
    else
        LoadMap(MapPath);
    Engine.BuildVertexBuffers();
    PlayerIndex = Entity.NewEntity();
    Entity.Entities[size_t(PlayerIndex)].Kind = kKindActor;
    // The second allocation only makes sure entry 2 exists: entry 2 is the
    // enemy, whichever entry that allocation returned.
    Entity.NewEntity();
    Entity.Entities[VimbloEntity::kEnemyIndex].Kind = kKindActor;
    window_.Show();
    window_.UnloadSelectionWindow();
}

PassResult Game::GameFrame() {
    pump_.DoEvents();
    // Ticks wrap at 2^32; the difference modulo 2^32 is the time that passed.
    uint32_t elapsed = clock_.GetTickCount() - LastTick;
    // LastTick starts at 0, so a first reading of 90000 only sets it; the next at 90016 gives 16
    // ms and a frame time of 0.016.
    if (elapsed > kMaxElapsedMs) {
        LastTick = clock_.GetTickCount();
        return PassResult::Skipped;
    }
    if (elapsed == 0)
        return PassResult::Skipped;
    LastTick = clock_.GetTickCount();
    SetFrameTime(float(double(elapsed) / 1000.0));
    if (!PlayerSteps())
        return PassResult::Exit;
    Entity.EntityPass();
    return PassResult::Ran;
}

bool Game::PlayerSteps() {
    auto player = [this]() -> EntityRecord& { return Entity.Entities[size_t(PlayerIndex)]; };
    if (Input.PollKey(VK_ESCAPE) == KeyPressed)
        return false;
    // X and Y start from zero, so walking stops with the keys, while Z carries a jump or fall over
    // from the last pass.
    Vector3 v{0, 0, player().Motion.Velocity.Z};
    float yaw = player().Placement.Yaw;
    if (Input.PollKey(VK_W) == KeyHeld)
        MoveAlongHeading(v, yaw, kWalkSpeed);
    if (Input.PollKey(VK_S) == KeyHeld)
        MoveAlongHeading(v, yaw + 180.0f, kWalkSpeed);
    if (Input.PollKey(VK_A) == KeyHeld)
        MoveAlongHeading(v, yaw - 90.0f, kWalkSpeed);
    if (Input.PollKey(VK_D) == KeyHeld)
        MoveAlongHeading(v, yaw + 90.0f, kWalkSpeed);
    if (Input.PollKey(VK_TAB) == KeyPressed)
        window_.Minimise();
    // Z grows downwards, so the negative kJumpVelocity lifts the player.
    if (Input.PollKey(VK_SPACE) == KeyPressed && player().Placement.StandingOn != 0) {
        v.Z = kJumpVelocity;
    }
    bool fire = false;
    // The shot is only noted here: it needs Camera, which is set further down.
    if (Input.PollKey(VK_SHIFT) == KeyHeld && !(player().Motion.FireDelay > 0)) {
        player().Motion.FireDelay = kFireDelay;
        fire = true;
    }
    player().Motion.Velocity = v;
    // The camera takes the player's angles and direction as the previous
    // entity pass derived them: the view trails the mouse by one pass.
    Camera = player().Placement;
    Camera.Z = Camera.Z - kEyeHeight;
    Engine.DrawFrame(Camera);
    if (Events)
        Events->FrameDrawn(Camera);
    // After the draw, so the new angles leave this pass's Camera alone and the shot is given the
    // very view just drawn.
    Input.MouseLook(player().Placement);
    if (fire)
        Entity.FireProjectile(Camera);
    return true;
}

}  // namespace vimblo
