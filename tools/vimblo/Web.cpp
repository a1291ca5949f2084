// vimblo web MAP.vcm SITE/ [--data DIR]: a static folder that plays the map in
// a web browser. The map goes through the game's own start-up here, with the
// bitmaps and the actor mesh read by the game's readers; what they returned is
// written as the site's asset pack, so the page never decodes a file itself.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/modVimblo3D.h"
#include "game/ReplayScript.h"
#include "game/modGame.h"
#include "platform/NullDevice.h"
#include "platform/SitePack.h"
#include "records/Error.h"
#include "records/FileIO.h"
#include "records/Quote.h"
#include "tools/vimblo/Commands.h"

namespace vimblo {

// The page template of web/site/index.html, built into the tool.
extern const char kSitePage[];

namespace fs = std::filesystem;

namespace {

// The names the site's own files have; the page fetches these.
constexpr const char* kSiteMapName = "level.vcm";
constexpr const char* kSitePackName = "level.pack";
constexpr const char* kGameFiles[] = {"vimblo-game.js", "vimblo-game.wasm"};

// A null device whose decoders read the game's Data/ files from `dataDir`
// and keep what they returned, by bare name.
class CollectingDevice : public NullDevice {
  public:
    CollectingDevice(std::string gameData, std::string dataDir)
        : gameData_(std::move(gameData)), dataDir_(std::move(dataDir)) {}

    Image DecodeImageFile(const std::string& path) override {
        std::string name = BareName(path);
        auto found = bitmaps_.find(name);
        if (found != bitmaps_.end())
            return found->second;
        Image image = NullDevice::DecodeImageFile(InData(path));
        Keep(name, image);
        return image;
    }
    // All in one run of the reader, as the game decodes a map's or a mesh's.
    std::vector<ImageResult> DecodeImageFiles(const std::vector<std::string>& paths) override {
        std::vector<std::string> inData;
        for (const std::string& p : paths)
            inData.push_back(InData(p));
        std::vector<ImageResult> results = NullDevice::DecodeImageFiles(inData);
        for (size_t i = 0; i < paths.size(); ++i) {
            if (results[i].Error.empty())
                Keep(BareName(paths[i]), results[i].Picture);
        }
        return results;
    }
    MeshData DecodeMeshFile(const std::string& path) override {
        Mesh = NullDevice::DecodeMeshFile(InData(path));
        return Mesh;
    }

    // The bitmaps in the order first decoded.
    std::vector<SiteBitmap> Bitmaps() const {
        std::vector<SiteBitmap> out;
        for (const std::string& name : order_)
            out.push_back(SiteBitmap{name, bitmaps_.at(name)});
        return out;
    }
    MeshData Mesh;

  private:
    void Keep(const std::string& name, const Image& image) {
        if (bitmaps_.emplace(name, image).second)
            order_.push_back(name);
    }
    std::string InData(const std::string& path) const {
        if (path.rfind(gameData_, 0) == 0)
            return dataDir_ + path.substr(gameData_.size());
        return path;
    }
    static std::string BareName(const std::string& path) {
        size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    std::string gameData_, dataDir_;
    std::map<std::string, Image> bitmaps_;
    std::vector<std::string> order_;
};

// The game's start-up on the map, as VimbloSDK runs it, with the textures and
// the mesh from `dataDir`; the game's error when it refuses the map.
SitePack StartGame(const std::string& mapPath, const std::string& dataDir) {
    const std::string folder = ProgramFolder();
    CollectingDevice device(folder + "/Data", dataDir);
    ReplayInput input;
    GameWindow window;
    Vimblo3D engine;
    engine.device = &device;
    engine.MouseDevice = &input;
    engine.ProgramFolder = folder;
    Game game(engine, input, input, input, window);
    game.MapPath = mapPath;
    game.StartUp();
    SitePack pack;
    pack.bitmaps = device.Bitmaps();
    pack.mesh = device.Mesh;
    return pack;
}

// `text` with the characters that mean something in HTML escaped; bytes that
// are not printable ASCII or whole UTF-8 pass unchanged unless they are
// control characters, which become spaces.
std::string HtmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
        }
    }
    return out;
}

// The page with its placeholders filled in.
std::string SitePage(const std::string& title) {
    std::string page = kSitePage;
    const std::pair<std::string, std::string> fills[] = {
        {"{{TITLE}}", HtmlEscape(title)},
        {"{{MAP}}", kSiteMapName},
        {"{{PACK}}", kSitePackName},
    };
    for (const auto& [key, value] : fills) {
        for (size_t at = page.find(key); at != std::string::npos;
             at = page.find(key, at + value.size()))
            page.replace(at, key.size(), value);
    }
    return page;
}

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

void WriteNew(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wbx");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0)
        ok = false;
    if (!ok)
        throw VimbloError(path + ": cannot be written: " + std::strerror(errno));
}

// A private folder that is removed with what it holds unless it is kept.
class StagingFolder {
  public:
    explicit StagingFolder(const std::string& pattern) {
        std::string p = pattern;
        if (!::mkdtemp(p.data()))
            throw VimbloError(pattern.substr(0, pattern.rfind('/')) +
                              ": cannot make a folder there: " + std::strerror(errno));
        path_ = p;
    }
    ~StagingFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            fs::remove_all(path_, ignored);
        }
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    const std::string& Path() const { return path_; }
    void Keep() { path_.clear(); }

  private:
    std::string path_;
};

}  // namespace

int WebCommand(const Args& args) {
    std::string mapPath, sitePath, dataDir;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data") {
            dataDir = OptionValue(args, i, "DIR");
        } else if (!args[i].empty() && args[i][0] != '-' && (mapPath.empty() || sitePath.empty())) {
            (mapPath.empty() ? mapPath : sitePath) = args[i];
        } else {
            throw VimbloError(UnexpectedArgument(args[i], kWebUsage));
        }
    }
    if (sitePath.empty())
        throw VimbloError(UsageError(kWebUsage));
    if (dataDir.empty())
        dataDir = ProgramFolder() + "/Data";

    // Everything is checked before anything is written.
    struct stat st;
    bool siteExists = ::stat(sitePath.c_str(), &st) == 0;
    if (siteExists && !S_ISDIR(st.st_mode))
        throw VimbloError(sitePath + ": is a file, not a folder; give a folder for the site");
    const std::string gameFolder = ProgramFolder() + "/web";
    for (const char* name : kGameFiles) {
        std::error_code ec;
        if (!fs::is_regular_file(gameFolder + "/" + name, ec))
            throw VimbloError(gameFolder + "/" + name +
                              " is missing: build the web game first with `make web`");
    }
    RefuseEditorMap(mapPath);
    SitePack pack = StartGame(mapPath, dataDir);
    const std::vector<uint8_t> mapBytes = ReadWholeFile(mapPath);
    const std::string packBytes = EncodeSitePack(pack);
    // The check the page's game makes, here, so that a pack it would refuse is never written.
    DecodeSitePack(packBytes, kSitePackName);

    // The site is made in a folder of its own on the same file system and
    // moved into place: beside SITE when SITE is new, inside it otherwise.
    fs::path site = fs::path(sitePath).lexically_normal();
    if (site.filename().empty())
        site = site.parent_path();
    fs::path parent = site.has_parent_path() ? site.parent_path() : fs::path(".");
    std::string pattern =
        siteExists ? (site / ".vimblo-web-XXXXXX").string()
                   : (parent / ("." + site.filename().string() + ".vimblo-web-XXXXXX")).string();
    StagingFolder staging(pattern);
    const std::string stage = staging.Path();
    for (const char* name : kGameFiles)
        WriteNew(stage + "/" + name, ReadWholeFile(gameFolder + "/" + name));
    WriteNew(stage + "/" + kSiteMapName, mapBytes);
    WriteNew(stage + "/" + kSitePackName, Bytes(packBytes));
    WriteNew(stage + "/index.html", Bytes(SitePage(fs::path(mapPath).stem().string())));

    if (siteExists) {
        // Each of the kit's files replaces its old copy whole; the page last,
        // so that it never names files older than itself. Other files stay.
        std::vector<std::string> names(std::begin(kGameFiles), std::end(kGameFiles));
        names.push_back(kSiteMapName);
        names.push_back(kSitePackName);
        names.push_back("index.html");
        for (const std::string& name : names) {
            std::string to = (site / name).string();
            if (::stat(to.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                throw VimbloError(to + ": is a folder; the site's file cannot replace it");
        }
        for (const std::string& name : names) {
            std::string to = (site / name).string();
            if (std::rename((stage + "/" + name).c_str(), to.c_str()) != 0)
                throw VimbloError(to + ": cannot be written: " + std::strerror(errno));
        }
    } else {
        if (::chmod(stage.c_str(), 0755) != 0 ||
            std::rename(stage.c_str(), site.string().c_str()) != 0)
            throw VimbloError(site.string() + ": cannot be made: " + std::strerror(errno));
        staging.Keep();
    }
    std::printf(
        "%s: %zu bitmaps, the actor mesh and the game written; serve the folder and "
        "open index.html\n",
        site.string().c_str(), pack.bitmaps.size());
    return 0;
}

}  // namespace vimblo
