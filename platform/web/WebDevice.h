// The GL device of the web game: it draws on WebGL 2 as the desktop's draws
// on OpenGL, and takes its bitmaps and its mesh from the site's asset pack
// (decoded by `vimblo web`) instead of reading files.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/GlDevice.h"
#include "platform/SitePack.h"

namespace vimblo {

class WebDevice : public GlDevice {
  public:
    // `pack` must outlive the device; `packName` names it in errors.
    WebDevice(const SitePack& pack, std::string packName)
        : pack_(pack), packName_(std::move(packName)) {}

    // The pack's bitmap of the path's file name.
    Image DecodeImageFile(const std::string& path) override;
    // Each from the pack, as DecodeImageFile gives it (no reader process).
    std::vector<ImageResult> DecodeImageFiles(const std::vector<std::string>& paths) override {
        return Device::DecodeImageFiles(paths);
    }
    // The pack's mesh (a site carries the one mesh the game loads).
    MeshData DecodeMeshFile(const std::string& path) override;

  private:
    const SitePack& pack_;
    std::string packName_;
};

}  // namespace vimblo
