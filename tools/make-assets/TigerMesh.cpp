#include "tools/make-assets/TigerMesh.h"

#include <cmath>
#include <cstdio>

#include "tools/make-assets/Bitmaps.h"

namespace vimblo {

namespace {

struct P3 {
    double x, y, z;
};

P3 operator+(P3 a, P3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
P3 operator-(P3 a, P3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
P3 operator*(P3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(P3 a, P3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
P3 Cross(P3 a, P3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
P3 Normalized(P3 a) {
    return a * (1.0 / std::sqrt(Dot(a, a)));
}

// A box that runs along one axis from a start section to an end section; each
// section is a rectangle (half width, bottom and top y or, for an upright box,
// half sizes in x and z) around its own centre. Its corners are interpolated
// trilinearly, so the faces are subdivided planar patches.
struct Block {
    std::array<P3, 8> Corner;  // index: x side + 2 * y side + 4 * z side (0 = minus)
    std::array<int, 3> Cuts;   // subdivisions along x, y, z
    int Material;
    int StripeAxis;       // u of the texture follows this axis where it can
    double StripeRepeat;  // texture repeats along that axis
    std::array<int, 6> FaceMaterial{-1, -1, -1, -1, -1, -1};  // -x, +x, -y, +y, -z, +z

    P3 At(double a, double b, double c) const {
        auto lerp = [](P3 p, P3 q, double t) { return p + (q - p) * t; };
        P3 y0 = lerp(lerp(Corner[0], Corner[1], a), lerp(Corner[2], Corner[3], a), b);
        P3 y1 = lerp(lerp(Corner[4], Corner[5], a), lerp(Corner[6], Corner[7], a), b);
        return lerp(y0, y1, c);
    }
};

// A box along z: sections at z0 and z1, each with half width and y range.
Block AlongZ(double z0, double hw0, double yb0, double yt0, double z1, double hw1, double yb1,
             double yt1, double xc, std::array<int, 3> cuts, int material, double repeat) {
    Block b{};
    for (int i = 0; i < 8; ++i) {
        bool px = i & 1, py = i & 2, pz = i & 4;
        double hw = pz ? hw1 : hw0;
        b.Corner[i] = {xc + (px ? hw : -hw), py ? (pz ? yt1 : yt0) : (pz ? yb1 : yb0),
                       pz ? z1 : z0};
    }
    b.Cuts = cuts;
    b.Material = material;
    b.StripeAxis = 2;
    b.StripeRepeat = repeat;
    return b;
}

// An upright box (a leg, an ear): sections at y0 and y1 around (x, z).
Block Upright(double x, double z, double y0, double hx0, double hz0, double y1, double hx1,
              double hz1, std::array<int, 3> cuts, int material, double repeat) {
    Block b{};
    for (int i = 0; i < 8; ++i) {
        bool px = i & 1, py = i & 2, pz = i & 4;
        double hx = py ? hx1 : hx0, hz = py ? hz1 : hz0;
        b.Corner[i] = {x + (px ? hx : -hx), py ? y1 : y0, z + (pz ? hz : -hz)};
    }
    b.Cuts = cuts;
    b.Material = material;
    b.StripeAxis = 1;
    b.StripeRepeat = repeat;
    return b;
}

void AddBlock(TigerMesh& mesh, const Block& block) {
    P3 centre = block.At(0.5, 0.5, 0.5);
    for (int face = 0; face < 6; ++face) {
        int axis = face / 2;  // the axis the face is square to
        double fixed = face % 2;
        // The two axes that run across the face; u takes the stripe axis when
        // it is one of them.
        int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
        if (a2 == block.StripeAxis)
            std::swap(a1, a2);
        int material = block.FaceMaterial[face] >= 0 ? block.FaceMaterial[face] : block.Material;
        double uRepeat = a1 == block.StripeAxis ? block.StripeRepeat : 1.0;
        int n1 = block.Cuts[a1], n2 = block.Cuts[a2];
        for (int i = 0; i < n1; ++i) {
            for (int j = 0; j < n2; ++j) {
                P3 p[4];
                double uv[4][2];
                const int corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                for (int k = 0; k < 4; ++k) {
                    double t[3];
                    t[axis] = fixed;
                    t[a1] = double(i + corner[k][0]) / n1;
                    t[a2] = double(j + corner[k][1]) / n2;
                    p[k] = block.At(t[0], t[1], t[2]);
                    uv[k][0] = t[a1] * uRepeat;
                    uv[k][1] = t[a2];
                }
                P3 normal = Normalized(Cross(p[2] - p[0], p[3] - p[1]));
                P3 mid = (p[0] + p[1] + p[2] + p[3]) * 0.25;
                // Clockwise seen from outside: the cross product of the first
                // two edges of each triangle points out of the box.
                int order[4] = {0, 1, 2, 3};
                if (Dot(Cross(p[1] - p[0], p[2] - p[0]), mid - centre) < 0) {
                    order[1] = 3;
                    order[3] = 1;
                }
                if (Dot(normal, mid - centre) < 0)
                    normal = normal * -1.0;
                int base = int(mesh.Vertices.size());
                for (int k : order) {
                    mesh.Vertices.push_back({float(p[k].x), float(p[k].y), float(p[k].z),
                                             float(normal.x), float(normal.y), float(normal.z),
                                             float(uv[k][0]), float(uv[k][1])});
                }
                mesh.Faces.push_back({base, base + 1, base + 2});
                mesh.Faces.push_back({base, base + 2, base + 3});
                mesh.FaceMaterial.push_back(material);
                mesh.FaceMaterial.push_back(material);
            }
        }
    }
}

void Append(std::string& out, const char* format, double a, double b, double c = 0) {
    char line[160];
    std::snprintf(line, sizeof line, format, a, b, c);
    out += line;
}

}  // namespace

TigerMesh BuildTigerMesh() {
    TigerMesh mesh;
    // Body: chest deeper than the haunches; belly in white fur.
    Block body =
        AlongZ(-0.6, 0.26, -0.05, 0.45, 0.6, 0.23, -0.02, 0.38, 0, {3, 3, 6}, kTigerStripes, 1.0);
    body.FaceMaterial[2] = kTigerFur;
    AddBlock(mesh, body);
    // Head, narrowing to the muzzle; white face and chin.
    Block head =
        AlongZ(-1.0, 0.16, 0.08, 0.38, -0.55, 0.22, 0.02, 0.47, 0, {3, 3, 3}, kTigerStripes, 0.4);
    head.FaceMaterial[2] = kTigerFur;
    head.FaceMaterial[4] = kTigerFur;
    AddBlock(mesh, head);
    // Eyes stand a little proud of the face.
    for (double x : {-0.08, 0.08}) {
        AddBlock(mesh, AlongZ(-1.02, 0.035, 0.255, 0.325, -0.99, 0.035, 0.255, 0.325, x, {1, 1, 1},
                              kTigerEye, 1.0));
    }
    // Ears on top of the head.
    for (double x : {-0.14, 0.14}) {
        AddBlock(mesh, Upright(x, -0.67, 0.42, 0.045, 0.03, 0.56, 0.02, 0.015, {1, 2, 1},
                               kTigerStripes, 0.2));
    }
    // Legs from inside the body down to the paws at y = -0.5; white soles.
    for (double z : {-0.38, 0.38}) {
        for (double x : {-0.16, 0.16}) {
            Block leg =
                Upright(x, z, -0.5, 0.065, 0.075, 0.05, 0.08, 0.08, {2, 4, 2}, kTigerStripes, 0.5);
            leg.FaceMaterial[2] = kTigerFur;
            AddBlock(mesh, leg);
        }
    }
    // Tail from the rump down and back to its tip at z = 1.
    Block tail =
        AlongZ(0.55, 0.045, 0.28, 0.37, 1.0, 0.028, 0.15, 0.205, 0, {1, 1, 5}, kTigerStripes, 0.6);
    AddBlock(mesh, tail);
    return mesh;
}

std::string WriteXFile(const TigerMesh& mesh) {
    std::string out = "xof 0303txt 0032\n\n";
    const size_t nv = mesh.Vertices.size(), nf = mesh.Faces.size();
    out += "Mesh Tiger {\n " + std::to_string(nv) + ";\n";
    for (size_t i = 0; i < nv; ++i) {
        const TigerVertex& v = mesh.Vertices[i];
        Append(out, " %.6f;%.6f;%.6f;", v.X, v.Y, v.Z);
        out += i + 1 < nv ? ",\n" : ";\n";
    }
    auto faces = [&](std::string& text) {
        text += " " + std::to_string(nf) + ";\n";
        for (size_t i = 0; i < nf; ++i) {
            const auto& f = mesh.Faces[i];
            text += " 3;" + std::to_string(f[0]) + "," + std::to_string(f[1]) + "," +
                    std::to_string(f[2]) + ";" + (i + 1 < nf ? ",\n" : ";\n");
        }
    };
    faces(out);

    out += " MeshNormals {\n " + std::to_string(nv) + ";\n";
    for (size_t i = 0; i < nv; ++i) {
        const TigerVertex& v = mesh.Vertices[i];
        Append(out, " %.6f;%.6f;%.6f;", v.Nx, v.Ny, v.Nz);
        out += i + 1 < nv ? ",\n" : ";\n";
    }
    faces(out);
    out += " }\n";

    out += " MeshTextureCoords {\n " + std::to_string(nv) + ";\n";
    for (size_t i = 0; i < nv; ++i) {
        Append(out, " %.6f;%.6f;", mesh.Vertices[i].U, mesh.Vertices[i].V);
        out += i + 1 < nv ? ",\n" : ";\n";
    }
    out += " }\n";

    out += " MeshMaterialList {\n " + std::to_string(kTigerMaterialCount) + ";\n " +
           std::to_string(nf) + ";\n";
    for (size_t i = 0; i < nf; ++i) {
        out += " " + std::to_string(mesh.FaceMaterial[i]) + (i + 1 < nf ? ",\n" : ";\n");
    }
    const char* names[kTigerMaterialCount] = {"Stripes", "Fur", "Eye"};
    for (int m = 0; m < kTigerMaterialCount; ++m) {
        out += " Material " + std::string(names[m]) + " {\n";
        out += "  1.000000;1.000000;1.000000;1.000000;;\n";  // face colour
        out += "  8.000000;\n";                              // power
        out += "  0.000000;0.000000;0.000000;;\n";           // specular
        out += "  0.000000;0.000000;0.000000;;\n";           // emissive
        out += "  TextureFilename {\n   \"" + std::string(kTigerTextureNames[m]) + "\";\n  }\n";
        out += " }\n";
    }
    out += " }\n}\n";
    return out;
}

}  // namespace vimblo
