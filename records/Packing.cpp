/*
 * Converts each record between its struct and its packed file form, one field at a time. The order
 * of the calls is the file layout, so a Write overload and its Read counterpart must list the same
 * fields in the same order and width. Larger records are built from the smaller ones, and the
 * readers of whole records ask for all their bytes once, before the first field.
 */
#include "records/Packing.h"

namespace vimblo {

void Write(ByteWriter& w, const Vector3& v) {
    w.F32(v.X);
    w.F32(v.Y);
    w.F32(v.Z);
}

void Write(ByteWriter& w, const MapHeader& h) {
    w.U32(h.Ambient);
    w.I16(h.BufferCount);
    w.I16(h.TextureCount);
    w.I16(h.EntityCount);
    w.I16(h.MeshCount);
    w.I16(h.Reserved);
}

// Takes 92 bytes: 48 of vertices, 12 of 16-bit fields and 32 of texture coordinates.
void Write(ByteWriter& w, const BufferRecord& b) {
    for (const Vector3& v : b.Vertex)
        Write(w, v);
    w.I16(b.CentreX);
    w.I16(b.CentreY);
    w.I16(b.CentreZ);
    w.I16(b.InUse);
    w.I16(b.FixedMapping);
    w.I16(b.TextureIndex);
    // All the U values come before the V values, unlike in BufferVertex, which stores Tu and Tv as
    // a pair.
    for (float u : b.U)
        w.F32(u);
    for (float v : b.V)
        w.F32(v);
}

void Write(ByteWriter& w, const BufferVertex& v) {
    Write(w, v.Pos);
    w.U32(v.Colour);
    w.F32(v.Tu);
    w.F32(v.Tv);
}

// Takes 2 + 4 * 24 + 4 * 12 = 146 bytes.
void Write(ByteWriter& w, const CompiledBuffer& c) {
    w.I16(c.TextureIndex);
    for (const BufferVertex& v : c.Vertex)
        Write(w, v);
    for (const Vector3& v : c.Corner)
        Write(w, v);
}

void Write(ByteWriter& w, const EntityRecord& e) {
    const CameraRecord& p = e.Placement;
    // A single byte with no padding after it, so the fields that follow sit at odd offsets, X at
    // 1.
    w.U8(e.Kind);
    w.F32(p.X);
    w.F32(p.Y);
    w.F32(p.Z);
    w.F32(p.YawRad);
    w.F32(p.PitchRad);
    w.F32(p.Yaw);
    w.F32(p.Pitch);
    Write(w, p.Dir);
    w.F32(p.Aux1);
    w.F32(p.Aux2);
    w.I16(p.StandingOn);
    w.F32(e.Shot.Speed);
    w.I16(e.Shot.Tag);
    // Carried through unchanged, so that reading and writing an entity keeps these bytes.
    w.U32(e.Motion.Reserved);
    w.F32(e.Motion.FireDelay);
    Write(w, e.Motion.Velocity);
    w.I16(e.Motion.Hit);
}

// Makes no Need call of its own; the reader of the enclosing record has already asked for these
// bytes.
Vector3 ReadVector3(ByteReader& r) {
    Vector3 v;
    v.X = r.F32();
    v.Y = r.F32();
    v.Z = r.F32();
    return v;
}

MapHeader ReadMapHeader(ByteReader& r) {
    r.Need(kMapHeaderSize, "the header");
    MapHeader h;
    h.Ambient = r.U32();
    h.BufferCount = r.I16();
    h.TextureCount = r.I16();
    h.EntityCount = r.I16();
    h.MeshCount = r.I16();
    h.Reserved = r.I16();
    return h;
}

BufferRecord ReadBufferRecord(ByteReader& r) {
    r.Need(kBufferRecordSize, "a buffer record");
    BufferRecord b;
    for (Vector3& v : b.Vertex)
        v = ReadVector3(r);
    b.CentreX = r.I16();
    b.CentreY = r.I16();
    b.CentreZ = r.I16();
    b.InUse = r.I16();
    b.FixedMapping = r.I16();
    b.TextureIndex = r.I16();
    for (float& u : b.U)
        u = r.F32();
    for (float& v : b.V)
        v = r.F32();
    return b;
}

BufferVertex ReadBufferVertex(ByteReader& r) {
    BufferVertex v;
    v.Pos = ReadVector3(r);
    v.Colour = r.U32();
    v.Tu = r.F32();
    v.Tv = r.F32();
    return v;
}

CompiledBuffer ReadCompiledBuffer(ByteReader& r) {
    r.Need(kCompiledBufferSize, "a compiled quad");
    CompiledBuffer c;
    c.TextureIndex = r.I16();
    for (BufferVertex& v : c.Vertex)
        v = ReadBufferVertex(r);
    for (Vector3& v : c.Corner)
        v = ReadVector3(r);
    return c;
}

// Shot.Speed starts at 1 + 28 + 12 + 8 + 2 = 51, and the whole record is 79 bytes. A field added
// or moved here shifts every later one.
EntityRecord ReadEntityRecord(ByteReader& r) {
    r.Need(kEntityRecordSize, "an entity record");
    EntityRecord e;
    CameraRecord& p = e.Placement;
    e.Kind = r.U8();
    p.X = r.F32();
    p.Y = r.F32();
    p.Z = r.F32();
    p.YawRad = r.F32();
    p.PitchRad = r.F32();
    p.Yaw = r.F32();
    p.Pitch = r.F32();
    p.Dir = ReadVector3(r);
    p.Aux1 = r.F32();
    p.Aux2 = r.F32();
    p.StandingOn = r.I16();
    e.Shot.Speed = r.F32();
    e.Shot.Tag = r.I16();
    e.Motion.Reserved = r.U32();
    e.Motion.FireDelay = r.F32();
    e.Motion.Velocity = ReadVector3(r);
    e.Motion.Hit = r.I16();
    return e;
}

}  // namespace vimblo
