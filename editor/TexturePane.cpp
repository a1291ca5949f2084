// The texture pane: three library slots at a time, scrolling, choosing the
// current slot, and putting a bitmap into a slot or taking it out. Bitmaps in
// the program folder's Data/ are only ever added: other compiled maps may name
// any of them, so no button deletes or overwrites one.
#include <filesystem>
#include <system_error>

#include "editor/modEditor.h"
#include "records/Error.h"
#include "records/FileIO.h"
#include "records/Names.h"

namespace vimblo {

namespace fs = std::filesystem;

namespace {

const char kBitmapFilter[] = "Windows bitmap (*.bmp)|*.bmp|All Files (*.*)|*.*";

// True when both paths name one existing file, whatever their spelling.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec) && !ec;
}

// True when both files exist and hold the same bytes.
bool SameContent(const std::string& a, const std::string& b) {
    try {
        return ReadWholeFile(a) == ReadWholeFile(b);
    } catch (const VimbloError&) {
        return false;
    }
}

}  // namespace

void Editor::NakresliTextury() {
    const int k = int(CurrentTexture) - int(TextureScroll);
    for (int i = 0; i < 3; ++i) {
        DisplayList& box = picTextury[size_t(i)];
        box.Cls();
        int s = TextureScroll + i;
        if (SlotFilled(s) && TexturePictures[size_t(s)] != 0) {
            box.Picture(TexturePictures[size_t(s)], 0, 0, 0, 0);
        } else {
            box.FilledBox(0, 0, 1000, 1000, 0);
        }
    }
    if (k >= 0 && k < 3)
        picTextury[size_t(k)].Circle(50, 50, 20, 0xFFFFFF);
}

void Editor::ScrollUp() {
    if (TextureScroll > 0) {
        --TextureScroll;
        NakresliTextury();
    }
}

void Editor::ScrollDown() {
    if (TextureScroll + 2 < LibraryTop()) {
        ++TextureScroll;
        NakresliTextury();
    }
}

void Editor::SelectTextureBox(int box) {
    CurrentTexture = int16_t(TextureScroll + box);
    ApplyCurrentTexture();
    NakresliTextury();
}

void Editor::GrowLibrary() {
    TextureNames.emplace_back();
    TexturePictures.push_back(0);
    Engine.Textures.resize(TextureNames.size(), 0);
}

void Editor::ChangeTexture() {
    const int c = CurrentTexture;
    if (c < 0 || c > LibraryTop()) {
        Tell("Texture slot " + std::to_string(c) + " is not in the library (0.." +
             std::to_string(LibraryTop()) + ")");
        return;
    }
    if (!dialogs)
        return;
    std::optional<std::string> chosen = dialogs->ShowOpen(kBitmapFilter, "");
    if (!chosen || chosen->empty())
        return;
    const std::string path = *chosen;
    const std::string bare = fs::path(path).filename().string();
    std::string problem = bare.empty() ? "no file name" : NameProblem(bare);
    if (!problem.empty()) {
        Tell(path + ": cannot be a library texture: " + problem);
        return;
    }
    const std::string target = DataPath(bare);
    // A bitmap already in Data/ under its name (that very file, or the same
    // bytes) is used where it is.
    const bool inData = SameFile(path, target) || (Exists(target) && SameContent(path, target));

    // A different file of that name in Data/ is never replaced: maps compiled
    // before may show it.
    if (!inData && Exists(target)) {
        Tell("Data/" + bare + " is already a different file; rename the bitmap to add it");
        return;
    }

    // Load first: a file that is not a bitmap leaves the slot as it was.
    PictureHandle picture = 0;
    TextureHandle texture = 0;
    try {
        if (pictures)
            picture = pictures->LoadPicture(path);
        if (Engine.device)
            texture = Engine.device->CreateTextureFromFile(path);
        if (!inData) {
            std::error_code ec;
            fs::create_directories(fs::path(target).parent_path(), ec);
            WriteFileAtomically(target, ReadWholeFile(path));
        }
    } catch (const VimbloError& e) {
        if (picture != 0 && pictures)
            pictures->ReleasePicture(picture);
        if (texture != 0 && Engine.device)
            Engine.device->ReleaseTexture(texture);
        Tell(std::string("Cannot use this bitmap: ") + e.what());
        return;
    }

    ReleaseSlotGraphics(c);
    TexturePictures[size_t(c)] = picture;
    Engine.Textures[size_t(c)] = texture;
    TextureNames[size_t(c)] = bare;
    NakresliTextury();
    RedrawAll();
    if (c == LibraryTop())
        GrowLibrary();
}

void Editor::DeleteTexture() {
    const int c = CurrentTexture;
    if (c < 0 || c > LibraryTop()) {
        Tell("Texture slot " + std::to_string(c) + " is not in the library (0.." +
             std::to_string(LibraryTop()) + ")");
        return;
    }
    // The slot is emptied; its bitmap stays in Data/ for the maps that use it.
    TextureNames[size_t(c)].clear();
    ReleaseSlotGraphics(c);
    NakresliTextury();
    RedrawAll();
}

}  // namespace vimblo
