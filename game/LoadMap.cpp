// Reading a compiled map into the engine's tables and the entity table.
#include <cstdio>
#include <utility>

#include "engine/modVimblo3D.h"
#include "game/PassBudget.h"
#include "game/modGame.h"
#include "records/Error.h"
#include "records/MapRules.h"
#include "records/Quote.h"

namespace vimblo {

std::vector<std::string> MapBitmapPaths(const Vimblo3D& engine, const CompiledMap& map) {
    std::vector<std::string> files;
    for (size_t i = 0; i <= size_t(map.Header.TextureCount) && i < map.TextureNames.size(); ++i)
        files.push_back(engine.DataPath(map.TextureNames[i]));
    return files;
}

std::vector<std::string> MapBitmapPaths(const Vimblo3D& engine, const std::string& mapPath) {
    CompiledMap map = ReadCompiledMap(mapPath);
    if (!MapProblems(map, mapPath).empty())
        return {};
    return MapBitmapPaths(engine, map);
}

void Game::LoadMap(const std::string& path) {
    // The reader refuses negative counts, short files and unsafe names.
    LoadMap(ReadCompiledMap(path), path);
}

void Game::LoadMap(CompiledMap map, const std::string& path) {
    // The rules that validate shares refuse what the passes cannot run.
    std::vector<std::string> problems = MapProblems(map, path);
    if (!problems.empty())
        throw VimbloError(problems.front());

    std::vector<TextureHandle> textures(size_t(map.Header.TextureCount) + 1, 0);
    if (loadTextures_) {
        // Every bitmap in one run of the reader.
        std::vector<ImageResult> images =
            Engine.device->DecodeImageFiles(MapBitmapPaths(Engine, map));
        for (size_t i = 0; i < textures.size(); ++i) {
            try {
                textures[i] = Engine.device->CreateTexture(TakeImage(std::move(images[i])));
            } catch (const VimbloError& e) {
                for (size_t j = 0; j < i; ++j)
                    Engine.device->ReleaseTexture(textures[j]);
                throw VimbloError(path + ": texture " + std::to_string(i) + " " +
                                  Quote(map.TextureNames[i]) + ": " + e.what());
            }
        }
    }

    // The meshes are the engine's (AddMesh counts them), not the map's.
    const int16_t meshes = Engine.Scene.MeshCount;
    Engine.Scene = map.Header;
    Engine.Scene.MeshCount = meshes;
    for (TextureHandle t : Engine.Textures)
        Engine.device->ReleaseTexture(t);
    Engine.CompiledBuffers = std::move(map.Buffers);
    Engine.VertexBuffers.assign(size_t(Engine.Scene.BufferCount) + 1, 0);
    Engine.Textures = std::move(textures);
    Entity.Entities = std::move(map.Entities);
    // The quads never change after loading: index them once for the queries.
    Collide.BuildIndex();
    // The projectiles' steps of a pass are bounded; a map whose passes may
    // reach the bound is told, as validate tells it.
    const size_t candidates = Collide.MostCandidates();
    Entity.PassSteps = PassStepBudget(candidates);
    ProjectileNotice =
        ProjectileBudgetNotice(Entity.Entities, Engine.Scene.EntityCount, candidates, path);
    if (!ProjectileNotice.empty())
        std::fprintf(stderr, "warning: %s\n", OneLine(ProjectileNotice).c_str());
    Engine.device->SetRenderState(D3DRS_AMBIENT, Engine.Scene.Ambient);
}

}  // namespace vimblo
