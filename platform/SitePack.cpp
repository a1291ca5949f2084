// The site's asset pack, written by `vimblo web` and read by the web game.
#include "platform/SitePack.h"

#include <set>

#include "records/Error.h"
#include "records/Names.h"
#include "records/Packing.h"

namespace vimblo {

namespace {

// The fixed part of a material: 17 floats and the name's length, 17 * 4 + 4 = 72 bytes. The name
// itself is left out, so this is a lower bound for Count, not a stride.
constexpr size_t kMaterialBytes = 17 * 4 + 4;
// Eight floats, 32 bytes, the exact size of a vertex in the pack.
constexpr size_t kVertexBytes = 8 * 4;

// Why `name` cannot name a bitmap in a pack, or empty.
std::string BitmapNameProblem(const std::string& name) {
    // Refusing an empty name here means a name in a pack takes at least one byte, which the
    // smallest bitmap size given to Count relies on. It holds for mesh textures too: a material
    // with no texture name cannot be packed.
    if (name.empty())
        return "empty name";
    return NameProblem(name);
}

// A count of items of at least `bytesEach` bytes, checked against the bytes left.
uint32_t Count(ByteReader& r, size_t bytesEach, const std::string& what) {
    // Taken before the read, so that the error points at the count and not past it.
    size_t at = r.Offset();
    uint32_t n = r.U32();
    // The product is made in 64 bits because size_t may have 32: a count of 268435456 vertices of
    // 32 bytes is 2^33, which would wrap to 0 there and pass. Callers resize vectors by the
    // result, so this check has to come before any of that memory is taken.
    if (uint64_t(n) * bytesEach > r.Remaining()) {
        throw FileError(r.File(), at,
                        std::to_string(n) + " " + what + " do not fit in the " +
                            std::to_string(r.Remaining()) + " bytes left");
    }
    return n;
}

std::string Name(ByteReader& r, const std::string& what) {
    size_t at = r.Offset();
    uint32_t n = r.U32();
    // The length is judged before the bytes are read, so a damaged length is reported as such.
    if (n > kMaxNameLength)
        throw FileError(r.File(), at, what + " of " + std::to_string(n) + " bytes is too long");
    std::string name = r.Bytes(n);
    std::string problem = BitmapNameProblem(name);
    if (!problem.empty())
        throw FileError(r.File(), at, what + ": " + problem);
    return name;
}

// Applies the same BitmapNameProblem rule as Name does on reading, before anything of the name is
// written. The name goes out as a byte count and its bytes, with no terminator.
void WriteName(ByteWriter& w, const std::string& name, const std::string& what) {
    std::string problem = BitmapNameProblem(name);
    if (!problem.empty())
        throw VimbloError("site pack: " + what + " \"" + name + "\": " + problem);
    w.U32(uint32_t(name.size()));
    w.Bytes(name);
}

// The order r, g, b, a is part of the format; ReadColor must keep the same one.
void WriteColor(ByteWriter& w, const ColorValue& c) {
    w.F32(c.r);
    w.F32(c.g);
    w.F32(c.b);
    w.F32(c.a);
}

ColorValue ReadColor(ByteReader& r) {
    ColorValue c;
    c.r = r.F32();
    c.g = r.F32();
    c.b = r.F32();
    c.a = r.F32();
    return c;
}

}  // namespace

// Builds the whole pack in memory and throws at the first broken rule, so a caller gets a complete
// pack or none. The writes here and the reads in DecodeSitePack must stay in the same order, and a
// change of layout needs a new kSitePackVersion.
std::string EncodeSitePack(const SitePack& pack) {
    if (pack.bitmaps.size() > kSitePackMaxBitmaps)
        throw VimbloError("site pack: more than " + std::to_string(kSitePackMaxBitmaps) +
                          " bitmaps");
    if (pack.mesh.Subsets.size() != pack.mesh.Materials.size())
        throw VimbloError("site pack: the mesh has " + std::to_string(pack.mesh.Subsets.size()) +
                          " subsets for " + std::to_string(pack.mesh.Materials.size()) +
                          " materials");
    ByteWriter w;
    w.Bytes(std::string(kSitePackMagic, 4));
    w.U32(kSitePackVersion);
    w.U32(uint32_t(pack.bitmaps.size()));
    // Names must be unique because FindSiteBitmap returns the first match; a second bitmap of the
    // same name could not be reached.
    std::set<std::string> names;
    for (const SiteBitmap& b : pack.bitmaps) {
        WriteName(w, b.name, "bitmap");
        if (!names.insert(b.name).second)
            throw VimbloError("site pack: bitmap \"" + b.name + "\" twice");
        const Image& img = b.image;
        // The sides are checked before the product is formed. With both at most 16384 it is at
        // most 16384 * 16384 * 4 = 1073741824, which fits even a 32-bit size_t.
        if (img.Width <= 0 || img.Height <= 0 || uint32_t(img.Width) > kSitePackMaxSide ||
            uint32_t(img.Height) > kSitePackMaxSide ||
            img.Rgba.size() != size_t(img.Width) * size_t(img.Height) * 4) {
            throw VimbloError("site pack: bitmap \"" + b.name + "\" of " +
                              std::to_string(img.Width) + " x " + std::to_string(img.Height) +
                              " pixels with " + std::to_string(img.Rgba.size()) + " bytes");
        }
        w.U32(uint32_t(img.Width));
        w.U32(uint32_t(img.Height));
        // No byte count goes before the pixels; the reader works it out as width * height * 4,
        // which the check above has made equal to this size.
        w.Data().insert(w.Data().end(), img.Rgba.begin(), img.Rgba.end());
    }
    w.U32(uint32_t(pack.mesh.Materials.size()));
    for (const MeshMaterial& m : pack.mesh.Materials) {
        for (const ColorValue* c :
             {&m.Mat.Diffuse, &m.Mat.Ambient, &m.Mat.Specular, &m.Mat.Emissive})
            WriteColor(w, *c);
        w.F32(m.Mat.Power);
        WriteName(w, m.TextureName, "mesh texture");
    }
    w.U32(uint32_t(pack.mesh.Subsets.size()));
    for (const MeshSubset& s : pack.mesh.Subsets) {
        w.U32(uint32_t(s.Vertices.size()));
        for (const MeshVertex& v : s.Vertices) {
            for (float f : {v.X, v.Y, v.Z, v.Nx, v.Ny, v.Nz, v.Tu, v.Tv})
                w.F32(f);
        }
        if (s.Indices.size() % 3 != 0)
            throw VimbloError("site pack: a mesh subset of " + std::to_string(s.Indices.size()) +
                              " indices, not whole triangles");
        w.U32(uint32_t(s.Indices.size()));
        for (uint32_t i : s.Indices) {
            // Indices count from the start of their own subset, not of the mesh: with 4 vertices,
            // 0 to 3 are valid. In a subset without vertices no index is.
            if (i >= s.Vertices.size())
                throw VimbloError("site pack: mesh index " + std::to_string(i) + " past " +
                                  std::to_string(s.Vertices.size()) + " vertices");
            w.U32(i);
        }
    }
    // Tested on the finished bytes, so it covers headers and names as well. One bitmap of 16384 x
    // 16384 keeps the side limit, yet its pixels alone fill the 1073741824 bytes and the pack is
    // refused.
    if (w.Data().size() > kSitePackMaxBytes)
        throw VimbloError("site pack: " + std::to_string(w.Data().size()) +
                          " bytes, more than the " + std::to_string(kSitePackMaxBytes) +
                          " a pack may hold");
    return std::string(w.Data().begin(), w.Data().end());
}

SitePack DecodeSitePack(const std::string& bytes, const std::string& fileName) {
    if (bytes.size() > kSitePackMaxBytes)
        throw FileError(fileName, 0,
                        "a site pack of " + std::to_string(bytes.size()) +
                            " bytes, more than the " + std::to_string(kSitePackMaxBytes) +
                            " a pack may hold");
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    ByteReader r(data, bytes.size(), fileName);
    // Four bytes of magic and four of version, so a shorter file is reported as lacking its
    // header.
    r.Need(8, "the site pack's header");
    if (r.Bytes(4) != std::string(kSitePackMagic, 4))
        throw FileError(fileName, 0, "not a site pack (it does not begin with VSPK)");
    uint32_t version = r.U32();
    // Only the exact version is read, neither older nor newer. Offset 4 is where the version
    // stands, right after the magic.
    if (version != kSitePackVersion)
        throw FileError(fileName, 4,
                        "site pack version " + std::to_string(version) + ", this game reads " +
                            std::to_string(kSitePackVersion));

    SitePack pack;
    // From here on `at` is set just before a field is read, so that a check made after the read
    // can still report where the field began.
    size_t at = r.Offset();
    // Each bitmap takes at least a name length, a byte of name, its size and a pixel.
    uint32_t bitmaps = Count(r, 4 + 1 + 8 + 4, "bitmaps");
    // Count alone is not enough: at 17 bytes each, a pack of the largest size could claim some 63
    // million bitmaps. This cap bounds the resize below.
    if (bitmaps > kSitePackMaxBitmaps)
        throw FileError(
            fileName, at,
            std::to_string(bitmaps) + " bitmaps, more than " + std::to_string(kSitePackMaxBitmaps));
    pack.bitmaps.resize(bitmaps);
    std::set<std::string> names;
    for (SiteBitmap& b : pack.bitmaps) {
        at = r.Offset();
        b.name = Name(r, "bitmap name");
        if (!names.insert(b.name).second)
            throw FileError(fileName, at, "bitmap \"" + b.name + "\" twice");
        at = r.Offset();
        uint32_t width = r.U32(), height = r.U32();
        if (width == 0 || height == 0 || width > kSitePackMaxSide || height > kSitePackMaxSide)
            throw FileError(fileName, at,
                            "bitmap \"" + b.name + "\" of " + std::to_string(width) + " x " +
                                std::to_string(height) + " pixels");
        // Cannot wrap, since both sides were limited just above.
        size_t pixelBytes = size_t(width) * height * 4;
        // Asked for before the copy, so that a short file gives an error naming the bitmap.
        r.Need(pixelBytes, "the pixels of \"" + b.name + "\"");
        b.image.Width = int(width);
        b.image.Height = int(height);
        std::string pixels = r.Bytes(pixelBytes);
        b.image.Rgba.assign(pixels.begin(), pixels.end());
    }

    at = r.Offset();
    pack.mesh.Materials.resize(Count(r, kMaterialBytes, "materials"));
    for (MeshMaterial& m : pack.mesh.Materials) {
        // Pointers, so that the colours are stored in the material itself; the order is the one
        // EncodeSitePack writes.
        for (ColorValue* c : {&m.Mat.Diffuse, &m.Mat.Ambient, &m.Mat.Specular, &m.Mat.Emissive})
            *c = ReadColor(r);
        m.Mat.Power = r.F32();
        m.TextureName = Name(r, "mesh texture name");
    }
    at = r.Offset();
    // A subset takes at least its two counts, 8 bytes, when it has neither vertices nor indices.
    uint32_t subsets = Count(r, 8, "subsets");
    if (subsets != pack.mesh.Materials.size())
        throw FileError(fileName, at,
                        std::to_string(subsets) + " subsets for " +
                            std::to_string(pack.mesh.Materials.size()) + " materials");
    pack.mesh.Subsets.resize(subsets);
    for (MeshSubset& s : pack.mesh.Subsets) {
        // Vertices have a fixed size, so the check is exact: with 100 bytes left, 3 vertices (96
        // bytes) pass and 4 (128) do not.
        s.Vertices.resize(Count(r, kVertexBytes, "vertices"));
        for (MeshVertex& v : s.Vertices) {
            for (float* f : {&v.X, &v.Y, &v.Z, &v.Nx, &v.Ny, &v.Nz, &v.Tu, &v.Tv})
                *f = r.F32();
        }
        at = r.Offset();
        uint32_t indices = Count(r, 4, "indices");
        // Zero passes, so a subset may be empty.
        if (indices % 3 != 0)
            throw FileError(fileName, at,
                            std::to_string(indices) + " indices, not whole triangles");
        s.Indices.resize(indices);
        for (uint32_t& i : s.Indices) {
            at = r.Offset();
            i = r.U32();
            if (i >= s.Vertices.size())
                throw FileError(fileName, at,
                                "index " + std::to_string(i) + " past the subset's " +
                                    std::to_string(s.Vertices.size()) + " vertices");
        }
    }
    // Leftover bytes mean the counts and the file disagree, so they are an error and not ignored.
    if (r.Remaining() != 0)
        throw FileError(fileName, r.Offset(),
                        std::to_string(r.Remaining()) + " bytes after the mesh");
    return pack;
}

// A linear search for the exact name. The result points into `pack` and is valid only while the
// pack lives and its bitmap list is not changed.
const SiteBitmap* FindSiteBitmap(const SitePack& pack, const std::string& name) {
    for (const SiteBitmap& b : pack.bitmaps) {
        if (b.name == name)
            return &b;
    }
    return nullptr;
}

}  // namespace vimblo
