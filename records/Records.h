// The world records shared by the editor, the compiler and the game, and the
// sizes they have when packed into files.
#pragma once

#include <array>
#include <cstdint>

namespace vimblo {

constexpr int16_t kTrue = -1;
constexpr int16_t kFalse = 0;

struct Vector3 {
    float X = 0, Y = 0, Z = 0;
};

// One quad of an editor map, editor frame.
struct BufferRecord {
    std::array<Vector3, 4> Vertex{};
    int16_t CentreX = 0, CentreY = 0, CentreZ = 0;
    int16_t InUse = 0;
    int16_t FixedMapping = 0;
    int16_t TextureIndex = 0;
    std::array<float, 4> U{};  // by render vertex
    std::array<float, 4> V{};  // by render vertex
};

// Vertex format 0x142 (position, diffuse colour, one texture coordinate pair).
struct BufferVertex {
    Vector3 Pos;
    uint32_t Colour = 0;
    float Tu = 0, Tv = 0;
};

// One quad ready to draw (render frame) and to collide with (world frame).
struct CompiledBuffer {
    int16_t TextureIndex = 0;
    std::array<BufferVertex, 4> Vertex{};
    std::array<Vector3, 4> Corner{};
};

struct CameraRecord {
    float X = 0, Y = 0, Z = 0;
    float YawRad = 0, PitchRad = 0;
    float Yaw = 0, Pitch = 0;
    Vector3 Dir;
    float Aux1 = 0, Aux2 = 0;
    int16_t StandingOn = 0;
};

struct ShotRecord {
    float Speed = 0;
    int16_t Tag = 0;
};

struct MotionRecord {
    uint32_t Reserved = 0;
    float FireDelay = 0;
    Vector3 Velocity;
    int16_t Hit = 0;
};

enum EntityKind : uint8_t { kKindFree = 0, kKindProjectile = 1, kKindActor = 5 };

struct EntityRecord {
    uint8_t Kind = 0;
    CameraRecord Placement;
    ShotRecord Shot;
    MotionRecord Motion;
};

struct MapHeader {
    uint32_t Ambient = 0;
    int16_t BufferCount = 0;
    int16_t TextureCount = 0;
    int16_t EntityCount = 0;
    int16_t MeshCount = 0;
    int16_t Reserved = 0;
};

// Packed sizes on disk.
constexpr int kVector3Size = 12;
constexpr int kMapHeaderSize = 14;
constexpr int kBufferRecordSize = 92;
constexpr int kBufferVertexSize = 24;
constexpr int kCompiledBufferSize = 146;
constexpr int kEntityRecordSize = 79;

// The flexible vertex format of BufferVertex: XYZ | DIFFUSE | TEX1.
constexpr uint32_t kVertexFormat = 322;

}  // namespace vimblo
