// The mesh reader's side: .x meshes through assimp, sent back to the loader as
// a reply (platform/MeshReply.cpp). ConvertToLeftHanded undoes the importer's own
// conversion, so positions, texture coordinates and winding stay the file's.
// Frame transforms are applied to the vertices and all meshes become one, with
// one subset per material of the scene, in the importer's order: the file's
// top-level materials, then each mesh's own, as they appear.
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>

#include "platform/MeshReader.h"
#include "platform/ReaderProcess.h"
#include "records/Error.h"
#include "records/Names.h"
#include "records/Quote.h"

namespace vimblo {

namespace {

ColorValue MaterialColour(const aiMaterial& m, const char* key, unsigned type, unsigned index) {
    aiColor4D c(0, 0, 0, 0);
    if (m.Get(key, type, index, c) != AI_SUCCESS)
        return ColorValue{};
    return ColorValue{c.r, c.g, c.b, c.a};
}

// Why a texture name from the file cannot be looked up in Data/, or "".
std::string TextureNameProblem(const std::string& name) {
    if (name.empty())
        return "names no texture";
    std::string problem = NameProblem(name);
    if (!problem.empty())
        return problem;
    // A drive prefix ("C:...") is a path on the system the file was made on.
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') {
        return "texture name " + Quote(name) + " is an absolute path";
    }
    return "";
}

MeshMaterial ConvertMaterial(const aiMaterial& m, unsigned index, const std::string& path) {
    MeshMaterial out;
    out.Mat.Diffuse = MaterialColour(m, AI_MATKEY_COLOR_DIFFUSE);
    out.Mat.Ambient = MaterialColour(m, AI_MATKEY_COLOR_AMBIENT);
    out.Mat.Specular = MaterialColour(m, AI_MATKEY_COLOR_SPECULAR);
    out.Mat.Emissive = MaterialColour(m, AI_MATKEY_COLOR_EMISSIVE);
    float power = 0;
    if (m.Get(AI_MATKEY_SHININESS, power) == AI_SUCCESS)
        out.Mat.Power = power;
    aiString texture;
    if (m.GetTexture(aiTextureType_DIFFUSE, 0, &texture) != AI_SUCCESS) {
        throw VimbloError(path + ": material " + std::to_string(index) + " has no texture");
    }
    out.TextureName = texture.C_Str();
    std::string problem = TextureNameProblem(out.TextureName);
    if (!problem.empty()) {
        throw VimbloError(path + ": material " + std::to_string(index) + ": " + problem);
    }
    return out;
}

// The transform from each mesh's own space to the file's, from the frames.
void CollectTransforms(const aiNode& node, const aiMatrix4x4& parent,
                       std::map<unsigned, aiMatrix4x4>& transforms) {
    aiMatrix4x4 t = parent * node.mTransformation;
    for (unsigned i = 0; i < node.mNumMeshes; ++i)
        transforms.emplace(node.mMeshes[i], t);
    for (unsigned i = 0; i < node.mNumChildren; ++i) {
        CollectTransforms(*node.mChildren[i], t, transforms);
    }
}

void AppendMesh(const aiMesh& mesh, const aiMatrix4x4& transform, MeshSubset& subset,
                const std::string& path) {
    aiMatrix3x3 normalTransform = aiMatrix3x3(transform).Inverse().Transpose();
    size_t base = subset.Vertices.size();
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
        MeshVertex out;
        aiVector3D p = transform * mesh.mVertices[v];
        out.X = p.x;
        out.Y = p.y;
        out.Z = p.z;
        if (mesh.HasNormals()) {
            aiVector3D n = (normalTransform * mesh.mNormals[v]).NormalizeSafe();
            out.Nx = n.x;
            out.Ny = n.y;
            out.Nz = n.z;
        }
        if (mesh.HasTextureCoords(0)) {
            out.Tu = mesh.mTextureCoords[0][v].x;
            out.Tv = mesh.mTextureCoords[0][v].y;
        }
        subset.Vertices.push_back(out);
    }
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices != 3) {
            throw VimbloError(path + ": mesh " + Quote(mesh.mName.C_Str()) + " has a face of " +
                              std::to_string(face.mNumIndices) + " corners");
        }
        for (unsigned k = 0; k < 3; ++k)
            subset.Indices.push_back(uint32_t(base + face.mIndices[k]));
    }
}

MeshData ParseMeshInProcess(const std::vector<uint8_t>& bytes, const std::string& path) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(
        bytes.data(), bytes.size(),
        aiProcess_ConvertToLeftHanded | aiProcess_Triangulate | aiProcess_ValidateDataStructure,
        "x");
    if (!scene || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || !scene->mRootNode) {
        throw VimbloError(path + ": cannot read the mesh: " + importer.GetErrorString());
    }
    if (scene->mNumMeshes == 0)
        throw VimbloError(path + ": the file holds no mesh");

    MeshData data;
    for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
        data.Materials.push_back(ConvertMaterial(*scene->mMaterials[i], i, path));
    }
    data.Subsets.resize(data.Materials.size());

    // Meshes no frame holds (the importer can drop them from the frames) stay
    // in the file's space.
    std::map<unsigned, aiMatrix4x4> transforms;
    CollectTransforms(*scene->mRootNode, aiMatrix4x4(), transforms);
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        const aiMesh& mesh = *scene->mMeshes[i];
        if (mesh.mMaterialIndex >= data.Subsets.size()) {
            throw VimbloError(path + ": mesh " + Quote(mesh.mName.C_Str()) + " has no material");
        }
        auto t = transforms.find(i);
        AppendMesh(mesh, t == transforms.end() ? aiMatrix4x4() : t->second,
                   data.Subsets[mesh.mMaterialIndex], path);
    }
    return data;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

int RunMeshReader(int in, int out, const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadRequest(in, bytes))
        return 1;
    LimitReaderMemory(MeshReaderMemory(bytes.size()));
    std::vector<uint8_t> reply;
    try {
        MeshData mesh = ParseMeshInProcess(bytes, path);
        reply = PackMeshReply(&mesh, "");
    } catch (const std::bad_alloc&) {
        return kReaderOutOfMemory;
    } catch (const std::exception& e) {
        // The mesh library reports an allocation that failed as its message.
        const std::string what = e.what();
        if (what.size() >= 14 && what.compare(what.size() - 14, 14, "std::bad_alloc") == 0)
            return kReaderOutOfMemory;
        reply = PackMeshReply(nullptr, e.what());
    }
    return WriteAll(out, reply) ? 0 : 1;
}

}  // namespace vimblo
