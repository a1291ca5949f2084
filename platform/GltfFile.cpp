// glTF 2.0 through assimp's exporter and importer. The exporter writes into
// memory (an IOSystem of our own), so nothing reaches the disk until the whole
// file is made, and then every file goes through the atomic write.
//
// assimp keeps texture coordinates with the origin at the image's bottom-left
// and turns v into 1 - v on the way to and from glTF; the values given here
// and read back are glTF's (origin top-left), so both directions undo that.
#include "platform/GltfFile.h"

#include <assimp/GltfMaterial.h>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <sys/stat.h>
#include <unistd.h>

#include <assimp/Exporter.hpp>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>

#include "platform/ImageFiles.h"
#include "records/Error.h"
#include "records/FileIO.h"
#include "records/Quote.h"

namespace vimblo {

namespace {

// [SECTION] Files in memory

class MemoryStream : public Assimp::IOStream {
  public:
    explicit MemoryStream(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    size_t Read(void*, size_t, size_t) override { return 0; }
    size_t Write(const void* data, size_t size, size_t count) override {
        const auto* p = static_cast<const uint8_t*>(data);
        size_t n = size * count;
        if (at_ + n > bytes_.size())
            bytes_.resize(at_ + n);
        std::memcpy(bytes_.data() + at_, p, n);
        at_ += n;
        return count;
    }
    aiReturn Seek(size_t offset, aiOrigin origin) override {
        // The GLB writer seeks past the end to leave room for its header.
        size_t base = origin == aiOrigin_SET ? 0 : origin == aiOrigin_CUR ? at_ : bytes_.size();
        at_ = base + offset;
        if (at_ > bytes_.size())
            bytes_.resize(at_);
        return aiReturn_SUCCESS;
    }
    size_t Tell() const override { return at_; }
    size_t FileSize() const override { return bytes_.size(); }
    void Flush() override {}

  private:
    std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

// Collects what the exporter writes, by the bare names it writes them under.
class MemoryFiles : public Assimp::IOSystem {
  public:
    bool Exists(const char* name) const override { return files.count(name) != 0; }
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* name, const char* mode) override {
        if (!mode || mode[0] != 'w')
            return nullptr;
        std::vector<uint8_t>& bytes = files[name];
        bytes.clear();
        return new MemoryStream(bytes);
    }
    void Close(Assimp::IOStream* stream) override { delete stream; }

    std::map<std::string, std::vector<uint8_t>> files;
};

// [SECTION] Writing

// A name made of letters, digits, '.', '-' and '_' only: it is then its own
// URI and a file name everywhere.
std::string PlainName(const std::string& name) {
    std::string out;
    for (char c : name) {
        bool plain =
            std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
        out += plain && static_cast<unsigned char>(c) < 128 ? c : '_';
    }
    return out.empty() ? "level" : out;
}

aiString AiText(const std::string& s) {
    aiString a;
    a.Set(s);
    return a;
}

aiMaterial* MakeMaterial(const GltfMaterial& m, const std::string& texturePath) {
    auto* mat = new aiMaterial();
    aiString name = AiText(m.Name);
    mat->AddProperty(&name, AI_MATKEY_NAME);
    aiString tex = AiText(texturePath);
    mat->AddProperty(&tex, AI_MATKEY_TEXTURE(aiTextureType_DIFFUSE, 0));
    mat->AddProperty(&tex, AI_MATKEY_TEXTURE(aiTextureType_BASE_COLOR, 0));
    aiColor4D colour(m.BaseColor[0], m.BaseColor[1], m.BaseColor[2], m.BaseColor[3]);
    mat->AddProperty(&colour, 1, AI_MATKEY_BASE_COLOR);
    mat->AddProperty(&colour, 1, AI_MATKEY_COLOR_DIFFUSE);
    float metallic = 0, roughness = 1;
    mat->AddProperty(&metallic, 1, AI_MATKEY_METALLIC_FACTOR);
    mat->AddProperty(&roughness, 1, AI_MATKEY_ROUGHNESS_FACTOR);
    int twoSided = m.DoubleSided ? 1 : 0;
    mat->AddProperty(&twoSided, 1, AI_MATKEY_TWOSIDED);
    if (m.Unlit) {
        // The exporter reads the shading model as raw bytes of the enum.
        aiShadingMode shading = aiShadingMode_Unlit;
        mat->AddBinaryProperty(&shading, sizeof shading, AI_MATKEY_SHADING_MODEL, aiPTI_Buffer);
    }
    // Repeating texture coordinates, sampled at the nearest texel without
    // mipmaps, as the game draws them.
    for (aiTextureType type : {aiTextureType_DIFFUSE, aiTextureType_BASE_COLOR}) {
        int wrap = aiTextureMapMode_Wrap;
        mat->AddProperty(&wrap, 1, AI_MATKEY_MAPPINGMODE_U(type, 0));
        mat->AddProperty(&wrap, 1, AI_MATKEY_MAPPINGMODE_V(type, 0));
        int nearest = 9728;  // NEAREST
        mat->AddProperty(&nearest, 1, AI_MATKEY_GLTF_MAPPINGFILTER_MAG(type, 0));
        mat->AddProperty(&nearest, 1, AI_MATKEY_GLTF_MAPPINGFILTER_MIN(type, 0));
    }
    return mat;
}

aiMesh* MakeMesh(const GltfPrimitive& p, const std::string& name) {
    auto* mesh = new aiMesh();
    mesh->mName = AiText(name);
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mMaterialIndex = unsigned(p.Material);
    mesh->mNumVertices = unsigned(p.Positions.size());
    mesh->mVertices = new aiVector3D[p.Positions.size()];
    mesh->mTextureCoords[0] = new aiVector3D[p.Positions.size()];
    mesh->mNumUVComponents[0] = 2;
    for (size_t i = 0; i < p.Positions.size(); ++i) {
        mesh->mVertices[i] = aiVector3D(p.Positions[i][0], p.Positions[i][1], p.Positions[i][2]);
        mesh->mTextureCoords[0][i] = aiVector3D(p.TexCoords[i][0], 1 - p.TexCoords[i][1], 0);
    }
    mesh->mNumFaces = unsigned(p.Indices.size() / 3);
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        aiFace& face = mesh->mFaces[f];
        face.mNumIndices = 3;
        face.mIndices = new unsigned[3];
        for (int k = 0; k < 3; ++k)
            face.mIndices[k] = p.Indices[size_t(f) * 3 + size_t(k)];
    }
    return mesh;
}

aiNode* MakeNode(const GltfNode& n, aiNode* parent) {
    auto* node = new aiNode(n.Name);
    node->mParent = parent;
    // Quarter turns are exact: no 1e-8 where a zero belongs.
    double a = std::remainder(double(n.TurnDegrees), 360.0);
    double c, s;
    if (a == 0 || a == 90 || a == -90 || a == 180 || a == -180) {
        c = a == 0 ? 1 : (a == 180 || a == -180) ? -1 : 0;
        s = a == 90 ? 1 : a == -90 ? -1 : 0;
    } else {
        c = std::cos(a * std::numbers::pi / 180.0);
        s = std::sin(a * std::numbers::pi / 180.0);
    }
    // Column vectors: a turn about +Y carries +Z to (sin a, 0, cos a).
    node->mTransformation = aiMatrix4x4(float(c), 0, float(s), n.Translation[0],   //
                                        0, 1, 0, n.Translation[1],                 //
                                        float(-s), 0, float(c), n.Translation[2],  //
                                        0, 0, 0, 1);
    return node;
}

// The scene assimp exports; it owns everything it points to.
std::unique_ptr<aiScene> MakeScene(const GltfScene& scene, bool embedImages,
                                   const std::vector<std::vector<uint8_t>>& pngs) {
    auto out = std::make_unique<aiScene>();
    out->mNumMaterials = unsigned(scene.Materials.size());
    // glTF needs a material list even for an empty level.
    if (out->mNumMaterials == 0)
        out->mNumMaterials = 1;
    out->mMaterials = new aiMaterial*[out->mNumMaterials];
    if (scene.Materials.empty())
        out->mMaterials[0] = new aiMaterial();
    for (size_t i = 0; i < scene.Materials.size(); ++i) {
        const GltfMaterial& m = scene.Materials[i];
        std::string path =
            embedImages ? "*" + std::to_string(m.ImageIndex) : scene.Images[m.ImageIndex].FileName;
        out->mMaterials[i] = MakeMaterial(m, path);
    }
    if (embedImages && !pngs.empty()) {
        out->mNumTextures = unsigned(pngs.size());
        out->mTextures = new aiTexture*[pngs.size()];
        for (size_t i = 0; i < pngs.size(); ++i) {
            auto* t = new aiTexture();
            t->mWidth = unsigned(pngs[i].size());
            t->mHeight = 0;  // compressed: mWidth bytes of a PNG file
            std::strcpy(t->achFormatHint, "png");
            t->mFilename = AiText(scene.Images[i].FileName);
            t->pcData = reinterpret_cast<aiTexel*>(new uint8_t[pngs[i].size()]);
            std::memcpy(t->pcData, pngs[i].data(), pngs[i].size());
            out->mTextures[i] = t;
        }
    }
    out->mNumMeshes = unsigned(scene.Primitives.size());
    out->mMeshes = new aiMesh*[scene.Primitives.size() + 1];
    for (size_t i = 0; i < scene.Primitives.size(); ++i)
        out->mMeshes[i] = MakeMesh(scene.Primitives[i], scene.Name);

    // The root holds the one mesh (every primitive); the nodes hang below it.
    auto* root = new aiNode(scene.Name);
    root->mNumMeshes = out->mNumMeshes;
    root->mMeshes = new unsigned[out->mNumMeshes + 1];
    for (unsigned i = 0; i < out->mNumMeshes; ++i)
        root->mMeshes[i] = i;
    root->mNumChildren = unsigned(scene.Nodes.size());
    root->mChildren = new aiNode*[scene.Nodes.size() + 1];
    for (size_t i = 0; i < scene.Nodes.size(); ++i)
        root->mChildren[i] = MakeNode(scene.Nodes[i], root);
    out->mRootNode = root;
    return out;
}

}  // namespace

namespace {

// The exporter's files for `scene`, in memory: the .glb or .gltf under the
// name `inner` (the exporter names a .gltf's buffer after it) and the rest.
std::map<std::string, std::vector<uint8_t>> ExportToMemory(
    const std::string& path, const GltfScene& scene, bool binary,
    const std::vector<std::vector<uint8_t>>& pngs, const std::string& inner) {
    std::unique_ptr<aiScene> ai = MakeScene(scene, binary, pngs);
    auto* files = new MemoryFiles();  // the exporter owns it
    Assimp::Exporter exporter;
    exporter.SetIOHandler(files);
    aiReturn result = exporter.Export(ai.get(), binary ? "glb2" : "gltf2", inner);
    if (result != aiReturn_SUCCESS || !files->Exists(inner.c_str()))
        throw VimbloError(path + ": cannot write glTF: " + exporter.GetErrorString());
    for (const auto& [name, bytes] : files->files) {
        if (name.find('/') != std::string::npos || name.find("..") != std::string::npos)
            throw VimbloError(path + ": the glTF writer asked for the file \"" + name + "\"");
    }
    return files->files;
}

// FNV-1a over the files of a set, in order, each with its length: the set's
// name part, so that files of another content never take the same names.
std::string SetHash(const std::vector<const std::vector<uint8_t>*>& files) {
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](uint8_t c) { h = (h ^ c) * 1099511628211ull; };
    for (const std::vector<uint8_t>* f : files) {
        for (uint8_t c : *f)
            mix(c);
        for (int k = 0; k < 8; ++k)
            mix(uint8_t(f->size() >> (8 * k)));
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

// The files of an earlier export's set that the .gltf at `path` names: the
// "uri" strings that are names of the form "STEM.HASH.*" beside it.
std::vector<std::string> OldSetFiles(const std::string& path, const std::string& stem) {
    std::vector<std::string> names;
    std::string text;
    try {
        std::vector<uint8_t> bytes = ReadWholeFile(path);
        text.assign(bytes.begin(), bytes.end());
    } catch (const VimbloError&) {
        return names;
    }
    for (size_t at = text.find("\"uri\""); at != std::string::npos;
         at = text.find("\"uri\"", at + 5)) {
        size_t open = text.find('"', text.find(':', at + 5));
        size_t close = open == std::string::npos ? open : text.find('"', open + 1);
        if (close == std::string::npos)
            break;
        std::string name = text.substr(open + 1, close - open - 1);
        bool ours = name.size() > stem.size() + 18 &&
                    name.compare(0, stem.size() + 1, stem + ".") == 0 &&
                    name[stem.size() + 17] == '.' && PlainName(name) == name;
        for (size_t k = stem.size() + 1; ours && k < stem.size() + 17; ++k)
            ours = std::isxdigit(static_cast<unsigned char>(name[k])) != 0;
        if (ours)
            names.push_back(name);
    }
    return names;
}

bool IsOneOf(const std::string& file, const std::vector<std::string>& files) {
    for (const std::string& f : files) {
        if (SameFileOrPath(file, f))
            return true;
    }
    return false;
}

}  // namespace

void WriteGltf(const std::string& path, const GltfScene& scene,
               const std::vector<std::string>& inputs) {
    bool binary = HasExtension(path, ".glb");
    if (!binary && !HasExtension(path, ".gltf"))
        throw VimbloError(path + ": the file name must end in .glb or .gltf");
    for (const GltfMaterial& m : scene.Materials) {
        if (m.ImageIndex >= scene.Images.size())
            throw VimbloError(path + ": material " + Quote(m.Name) + " has no image");
    }
    for (const std::string& input : inputs) {
        if (SameFileOrPath(path, input))
            throw VimbloError(Quote(path) + " is a file the export reads (" + Quote(input) +
                              "): name another file for the glTF");
    }
    std::vector<std::vector<uint8_t>> pngs;
    for (const GltfImage& image : scene.Images) {
        pngs.push_back(
            EncodePng(image.Pixels.Width, image.Pixels.Height, image.Pixels.Rgba, image.FileName));
    }
    // The exporter names the buffer file after the file it writes: a plain
    // name keeps that a valid URI.
    size_t slash = path.rfind('/');
    std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    std::string stem = PlainName(base.substr(0, base.rfind('.')));
    if (binary) {
        std::string inner = stem + ".glb";
        WriteFileAtomically(path, ExportToMemory(path, scene, true, pngs, inner)[inner]);
        return;
    }

    // A .gltf and its files are one set: the buffer and the images are named
    // after the .gltf and the hash of their content ("STEM.HASH.bin",
    // "STEM.HASH.IMAGE.png"), written first under names no other set uses,
    // then the .gltf is put in place, then the files of the set it replaced are
    // removed. Every .gltf on disk names a complete set at every moment.
    // The buffer's bytes do not depend on the names: a first export gives them.
    const std::map<std::string, std::vector<uint8_t>> draft =
        ExportToMemory(path, scene, false, pngs, stem + ".gltf");
    std::vector<const std::vector<uint8_t>*> content;
    for (const std::vector<uint8_t>& png : pngs)
        content.push_back(&png);
    for (const auto& [name, bytes] : draft) {
        if (name != stem + ".gltf")
            content.push_back(&bytes);
    }
    const std::string prefix = stem + "." + SetHash(content);
    GltfScene named = scene;
    for (GltfImage& image : named.Images)
        image.FileName = prefix + "." + PlainName(image.FileName);
    const std::string inner = prefix + ".gltf";
    std::map<std::string, std::vector<uint8_t>> files =
        ExportToMemory(path, named, false, pngs, inner);
    std::vector<std::pair<std::string, const std::vector<uint8_t>*>> side;
    for (size_t i = 0; i < named.Images.size(); ++i)
        side.push_back({named.Images[i].FileName, &pngs[i]});
    for (const auto& [name, bytes] : files) {
        if (name != inner)
            side.push_back({name, &bytes});
    }

    // A file of a side file's name is left alone: the same bytes are this set's
    // already; other bytes are a file the export did not write.
    std::string folder = FolderOf(path);
    std::vector<std::string> toWrite;
    for (const auto& [name, bytes] : side) {
        const std::string file = folder + "/" + name;
        struct stat st;
        if (::lstat(file.c_str(), &st) != 0)
            continue;
        bool same = false;
        if (S_ISREG(st.st_mode) && size_t(st.st_size) == bytes->size()) {
            try {
                same = ReadWholeFile(file) == *bytes;
            } catch (const VimbloError&) {
            }
        }
        if (!same)
            throw VimbloError(file + ": a file of that name is in the way of the export's " +
                              Quote(base) + "; it is left as it is");
    }
    const std::vector<std::string> old = OldSetFiles(path, stem);
    std::vector<std::string> written;
    try {
        for (const auto& [name, bytes] : side) {
            const std::string file = folder + "/" + name;
            if (::access(file.c_str(), F_OK) == 0)
                continue;
            WriteFileAtomically(file, *bytes);
            written.push_back(file);
        }
        WriteFileAtomically(path, files[inner]);
    } catch (const VimbloError&) {
        for (const std::string& file : written)
            ::unlink(file.c_str());
        throw;
    }
    for (const std::string& name : old) {
        bool kept = false;
        for (const auto& s : side)
            kept = kept || s.first == name;
        const std::string file = folder + "/" + name;
        if (!kept && !IsOneOf(file, inputs))
            ::unlink(file.c_str());
    }
}

// [SECTION] Reading

namespace {

float Component(const aiColor4D& c, int i) {
    return i == 0 ? c.r : i == 1 ? c.g : i == 2 ? c.b : c.a;
}

Image EmbeddedOrFile(const aiScene& scene, const std::string& texturePath,
                     const std::string& folder, const std::string& file) {
    const aiTexture* t = scene.GetEmbeddedTexture(texturePath.c_str());
    if (t && t->mHeight == 0) {
        const uint8_t* data = reinterpret_cast<const uint8_t*>(t->pcData);
        return DecodeImageBytes(std::vector<uint8_t>(data, data + t->mWidth),
                                file + ": image " + texturePath);
    }
    if (t)
        throw VimbloError(file + ": image " + texturePath + " is not a PNG or JPEG file");
    // A bare file name beside the file: no separator, not "." or ".."; dots
    // elsewhere ("a..b.png") are ordinary, as in texture names.
    if (texturePath.find_first_of("/\\") != std::string::npos || texturePath == "." ||
        texturePath == "..")
        throw VimbloError(file + ": image " + Quote(texturePath) + " is not beside the file");
    return LoadImageFile(folder + "/" + texturePath);
}

}  // namespace

GltfScene ReadGltf(const std::string& path) {
    Assimp::Importer importer;
    const aiScene* ai = importer.ReadFile(path, 0);
    if (!ai || !ai->mRootNode)
        throw VimbloError(path + ": cannot read glTF: " + importer.GetErrorString());
    GltfScene out;
    out.Name = ai->mRootNode->mName.C_Str();
    std::map<std::string, size_t> images;
    for (unsigned i = 0; i < ai->mNumMaterials; ++i) {
        const aiMaterial& m = *ai->mMaterials[i];
        GltfMaterial g;
        aiString name;
        if (m.Get(AI_MATKEY_NAME, name) == AI_SUCCESS)
            g.Name = name.C_Str();
        aiColor4D colour(1, 1, 1, 1);
        if (m.Get(AI_MATKEY_BASE_COLOR, colour) == AI_SUCCESS) {
            for (int k = 0; k < 4; ++k)
                g.BaseColor[size_t(k)] = Component(colour, k);
        }
        int twoSided = 0;
        g.DoubleSided = m.Get(AI_MATKEY_TWOSIDED, twoSided) == AI_SUCCESS && twoSided != 0;
        int shading = 0;
        g.Unlit =
            m.Get(AI_MATKEY_SHADING_MODEL, shading) == AI_SUCCESS && shading == aiShadingMode_Unlit;
        aiString tex;
        if (m.GetTexture(aiTextureType_BASE_COLOR, 0, &tex) == AI_SUCCESS ||
            m.GetTexture(aiTextureType_DIFFUSE, 0, &tex) == AI_SUCCESS) {
            std::string key = tex.C_Str();
            auto found = images.find(key);
            if (found == images.end()) {
                GltfImage image;
                image.FileName = key;
                image.Pixels = EmbeddedOrFile(*ai, key, FolderOf(path), path);
                found = images.emplace(key, out.Images.size()).first;
                out.Images.push_back(std::move(image));
            }
            g.ImageIndex = found->second;
        }
        out.Materials.push_back(std::move(g));
    }
    for (unsigned i = 0; i < ai->mNumMeshes; ++i) {
        const aiMesh& mesh = *ai->mMeshes[i];
        GltfPrimitive p;
        p.Material = mesh.mMaterialIndex;
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            const aiVector3D& pos = mesh.mVertices[v];
            p.Positions.push_back({pos.x, pos.y, pos.z});
            aiVector3D uv = mesh.HasTextureCoords(0) ? mesh.mTextureCoords[0][v] : aiVector3D();
            p.TexCoords.push_back({uv.x, 1 - uv.y});
        }
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices != 3)
                throw VimbloError(path + ": mesh " + std::to_string(i) + " is not triangles");
            p.Indices.insert(p.Indices.end(), face.mIndices, face.mIndices + 3);
        }
        out.Primitives.push_back(std::move(p));
    }
    for (unsigned i = 0; i < ai->mRootNode->mNumChildren; ++i) {
        const aiNode& n = *ai->mRootNode->mChildren[i];
        GltfNode g;
        g.Name = n.mName.C_Str();
        aiVector3D scaling, position;
        aiQuaternion rotation;
        n.mTransformation.Decompose(scaling, rotation, position);
        g.Translation = {position.x, position.y, position.z};
        // A turn about +Y only: q = (0, sin(a/2), 0, cos(a/2)).
        g.TurnDegrees = float(2.0 * std::atan2(double(rotation.y), double(rotation.w)) * 180.0 /
                              std::numbers::pi);
        out.Nodes.push_back(std::move(g));
    }
    return out;
}

}  // namespace vimblo
