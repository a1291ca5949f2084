// Reading a compiled map into the engine's tables and the entity table.
#include <cmath>
#include <utility>

#include "engine/modVimblo3D.h"
#include "game/modGame.h"
#include "records/Error.h"

namespace vimblo {

std::vector<std::string> TextureIndexProblems(const CompiledMap& map, const std::string& file) {
    std::vector<std::string> problems;
    const int16_t top = map.Header.TextureCount;
    for (size_t i = 1; i < map.Buffers.size(); ++i) {
        int16_t t = map.Buffers[i].TextureIndex;
        if (t >= 0 && t <= top)
            continue;
        uint64_t offset = kMapHeaderSize + uint64_t(i) * kCompiledBufferSize;
        problems.push_back(FileError(file, offset,
                                     "quad " + std::to_string(i) + " has TextureIndex " +
                                         std::to_string(t) + ", outside the texture table 0.." +
                                         std::to_string(top))
                               .what());
    }
    return problems;
}

std::vector<std::string> EntityProblems(const CompiledMap& map, const std::string& file) {
    std::vector<std::string> problems;
    const uint64_t first = kMapHeaderSize + uint64_t(map.Buffers.size()) * kCompiledBufferSize;
    for (size_t i = 1; i < map.Entities.size(); ++i) {
        const EntityRecord& e = map.Entities[i];
        const CameraRecord& p = e.Placement;
        const Vector3& v = e.Motion.Velocity;
        std::string what;
        for (float f :
             {p.X, p.Y, p.Z, p.Yaw, p.Pitch, e.Shot.Speed, e.Motion.FireDelay, v.X, v.Y, v.Z}) {
            if (!std::isfinite(f))
                what = "a value that is not a number";
        }
        if (what.empty() &&
            (std::fabs(v.X) > kMaxStoredVelocity || std::fabs(v.Y) > kMaxStoredVelocity ||
             std::fabs(v.Z) > kMaxStoredVelocity)) {
            what = "a velocity beyond " + std::to_string(int(kMaxStoredVelocity)) +
                   " units per second";
        }
        if (what.empty() && std::fabs(e.Shot.Speed) > kMaxStoredSpeed) {
            what =
                "a shot speed beyond " + std::to_string(int(kMaxStoredSpeed)) + " units per second";
        }
        if (!what.empty()) {
            problems.push_back(FileError(file, first + uint64_t(i) * kEntityRecordSize,
                                         "entity " + std::to_string(i) + " holds " + what)
                                   .what());
        }
    }
    return problems;
}

void Game::LoadMap(const std::string& path) {
    // The reader refuses negative counts, short files and unsafe names.
    CompiledMap map = ReadCompiledMap(path);
    std::vector<std::string> problems = TextureIndexProblems(map, path);
    std::vector<std::string> entities = EntityProblems(map, path);
    problems.insert(problems.end(), entities.begin(), entities.end());
    if (!problems.empty())
        throw VimbloError(problems.front());

    std::vector<TextureHandle> textures(size_t(map.Header.TextureCount) + 1, 0);
    if (loadTextures_) {
        for (size_t i = 0; i < textures.size(); ++i) {
            const std::string& name = map.TextureNames[i];
            std::string what = path + ": texture " + std::to_string(i);
            if (name.empty())
                throw VimbloError(what + " has an empty name");
            try {
                textures[i] = Engine.device->CreateTextureFromFile(Engine.DataPath(name));
            } catch (const VimbloError& e) {
                for (size_t j = 0; j < i; ++j)
                    Engine.device->ReleaseTexture(textures[j]);
                throw VimbloError(what + " \"" + name + "\": " + e.what());
            }
        }
    }

    Engine.Scene = map.Header;
    Engine.CompiledBuffers = std::move(map.Buffers);
    Engine.VertexBuffers.assign(size_t(Engine.Scene.BufferCount) + 1, 0);
    Engine.Textures = std::move(textures);
    Entity.Entities = std::move(map.Entities);
    // The quads never change after loading: index them once for the queries.
    Collide.BuildIndex();
    Engine.device->SetRenderState(D3DRS_AMBIENT, Engine.Scene.Ambient);
}

}  // namespace vimblo
