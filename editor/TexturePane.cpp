// The texture pane: three library slots at a time, scrolling, choosing the
// current slot, and putting a bitmap into a slot or taking it out. Bitmaps in
// the program folder's Data/ are only ever added: other compiled maps may name
// any of them, so no button deletes or overwrites one.
#include <algorithm>
#include <filesystem>
#include <set>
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
    const int k = int(CurrentTexture_) - int(TextureScroll);
    for (int i = 0; i < 3; ++i) {
        DisplayList& box = picTextury[size_t(i)];
        box.Cls();
        int s = TextureScroll + i;
        if (SlotFilled(s) && TexturePictures_[size_t(s)] != 0) {
            box.Picture(TexturePictures_[size_t(s)], 0, 0, 0, 0);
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
    CurrentTexture_ = int16_t(TextureScroll + box);
    ApplyCurrentTexture();
    NakresliTextury();
}

void Editor::GrowLibrary() {
    TextureNames_.emplace_back();
    TexturePictures_.push_back(0);
    Engine.Textures.resize(TextureNames_.size(), 0);
}

bool Editor::SlotInLibrary(int slot) {
    if (slot >= 0 && slot <= LibraryTop())
        return true;
    Tell("Texture slot " + std::to_string(slot) + " is not in the library (0.." +
         std::to_string(LibraryTop()) + ")");
    return false;
}

std::optional<Editor::ChosenBitmap> Editor::ChooseBitmap() {
    if (!dialogs)
        return std::nullopt;
    std::optional<std::string> chosen = dialogs->ShowOpen(kBitmapFilter, "");
    if (!chosen || chosen->empty())
        return std::nullopt;
    const std::string path = *chosen;
    ChosenBitmap b;
    b.Path = path;
    b.Name = fs::path(path).filename().string();
    std::string problem = b.Name.empty() ? "no file name" : NameProblem(b.Name);
    if (!problem.empty()) {
        Tell(path + ": cannot be a library texture: " + problem);
        return std::nullopt;
    }
    const std::string target = DataPath(b.Name);
    // A bitmap already in Data/ under its name (that very file, or the same
    // bytes) is used where it is.
    b.InData = SameFile(path, target) || (Exists(target) && SameContent(path, target));

    // A different file of that name in Data/ is never replaced: maps compiled
    // before may show it.
    if (!b.InData && Exists(target)) {
        Tell("Data/" + b.Name + " is already a different file; rename the bitmap to add it");
        return std::nullopt;
    }
    if (!b.InData && !CopyBitmaps) {
        Tell(path + " is not in " + fs::path(target).parent_path().string() +
             ": only a bitmap already there can be a library texture here");
        return std::nullopt;
    }

    // Load first: a file that is not a bitmap leaves the slot as it was.
    try {
        if (pictures)
            b.Picture = pictures->LoadPicture(path);
        if (Engine.device)
            b.Texture = Engine.device->CreateTextureFromFile(path);
    } catch (const VimbloError& e) {
        DropBitmap(b);
        Tell(std::string("Cannot use this bitmap: ") + e.what());
        return std::nullopt;
    }
    return b;
}

void Editor::DropBitmap(ChosenBitmap& b) {
    if (b.Picture != 0 && pictures)
        pictures->ReleasePicture(b.Picture);
    if (b.Texture != 0 && Engine.device)
        Engine.device->ReleaseTexture(b.Texture);
    b.Picture = 0;
    b.Texture = 0;
}

bool Editor::PutBitmap(int slot, ChosenBitmap& b) {
    if (!b.InData) {
        try {
            const std::string target = DataPath(b.Name);
            std::error_code ec;
            fs::create_directories(fs::path(target).parent_path(), ec);
            WriteFileAtomically(target, ReadWholeFile(b.Path));
        } catch (const VimbloError& e) {
            DropBitmap(b);
            Tell(std::string("Cannot use this bitmap: ") + e.what());
            return false;
        }
    }
    ReleaseSlotGraphics(slot);
    TexturePictures_[size_t(slot)] = b.Picture;
    Engine.Textures[size_t(slot)] = b.Texture;
    TextureNames_[size_t(slot)] = b.Name;
    b.Picture = 0;
    b.Texture = 0;
    // Filling the last slot always leaves one empty slot at the end.
    if (slot == LibraryTop())
        GrowLibrary();
    return true;
}

void Editor::LibraryStepDone(const std::string& step) {
    NakresliTextury();
    RedrawAll();
    NameStep(step);
    if (LibraryChanged)
        LibraryChanged();
}

void Editor::ChangeTexture() {
    const int c = CurrentTexture_;
    if (!SlotInLibrary(c))
        return;
    std::optional<ChosenBitmap> b = ChooseBitmap();
    if (!b)
        return;
    const std::string old = TextureNames_[size_t(c)];
    // Every level that names the slot shows what it holds: replacing a
    // bitmap is asked first.
    if (!old.empty() && old != b->Name) {
        enum { kReplace, kCancel };
        const std::string slot = std::to_string(c);
        if (!dialogs ||
            dialogs->Ask("Replace " + old + " in slot " + slot + "? Every level that uses slot " +
                             slot + " will show the new bitmap.",
                         {"Replace", "Cancel"}, kReplace, kCancel) != kReplace) {
            DropBitmap(*b);
            return;
        }
    }
    if (PutBitmap(c, *b))
        LibraryStepDone("Change Texture");
}

void Editor::AddTexture() {
    std::optional<ChosenBitmap> b = ChooseBitmap();
    if (!b)
        return;
    // A bitmap the library already holds is selected where it is.
    for (int s = 0; s <= LibraryTop(); ++s) {
        if (TextureNames_[size_t(s)] == b->Name) {
            DropBitmap(*b);
            CurrentTexture_ = int16_t(s);
            ShowSlot(s);
            NakresliTextury();
            lblPos_ = b->Name + " is in slot " + std::to_string(s);
            return;
        }
    }
    int slot = 0;
    while (slot <= LibraryTop() && SlotFilled(slot))
        ++slot;
    // A library without an empty slot (written by hand) gets one.
    const bool grown = slot > LibraryTop();
    if (grown)
        GrowLibrary();
    if (!PutBitmap(slot, *b)) {
        if (grown) {
            TextureNames_.pop_back();
            TexturePictures_.pop_back();
            Engine.Textures.pop_back();
        }
        return;
    }
    CurrentTexture_ = int16_t(slot);
    ShowSlot(slot);
    LibraryStepDone("Add Texture");
}

void Editor::ShowSlot(int slot) {
    if (slot < TextureScroll)
        TextureScroll = int16_t(slot);
    if (slot > TextureScroll + 2)
        TextureScroll = int16_t(slot - 2);
    TextureScroll = int16_t(std::clamp(int(TextureScroll), 0, std::max(0, LibraryTop() - 2)));
}

void Editor::DeleteTexture() {
    const int c = CurrentTexture_;
    if (!SlotInLibrary(c))
        return;
    const std::string old = TextureNames_[size_t(c)];
    if (old.empty())
        return;
    enum { kDelete, kCancel };
    const std::string slot = std::to_string(c);
    if (!dialogs ||
        dialogs->Ask("Delete " + old + " from slot " + slot + "? Every level that uses slot " +
                         slot + " will show no bitmap there.",
                     {"Delete", "Cancel"}, kDelete, kCancel) != kDelete) {
        return;
    }
    // The slot is emptied; its bitmap stays in Data/ for the maps that use it.
    TextureNames_[size_t(c)].clear();
    ReleaseSlotGraphics(c);
    LibraryStepDone("Delete Texture");
}

void Editor::TakeLibraryNames(const std::vector<std::string>& names) {
    // Slots that hold another bitmap (or none) now are loaded again from
    // Data/, where the bitmaps stay; the others keep their graphics.
    const std::vector<std::string> before = TextureNames_;
    for (size_t s = names.size(); s < TextureNames_.size(); ++s)
        ReleaseSlotGraphics(int(s));
    TextureNames_ = names;
    TexturePictures_.resize(names.size(), 0);
    Engine.Textures.resize(names.size(), 0);
    for (size_t s = 0; s < names.size(); ++s) {
        if (s < before.size() && before[s] == names[s])
            continue;
        ReleaseSlotGraphics(int(s));
        if (names[s].empty())
            continue;
        const std::string path = DataPath(names[s]);
        try {
            if (pictures)
                TexturePictures_[s] = pictures->LoadPicture(path);
            if (Engine.device)
                Engine.Textures[s] = Engine.device->CreateTextureFromFile(path);
        } catch (const VimbloError&) {
            // The slot keeps its name and shows nothing, as at start-up.
            ReleaseSlotGraphics(int(s));
        }
    }
    // The scroll stays inside a library that got smaller.
    ShowSlot(TextureScroll);
    NakresliTextury();
}

void Editor::RestoreUsedSlots(const TextureLibrary& kept) {
    std::set<int> used;
    for (int i = 1; i <= NumBuffers; ++i) {
        if (Buffers[size_t(i)].InUse != 0)
            used.insert(Buffers[size_t(i)].TextureIndex);
    }
    std::vector<std::string> names = TextureNames_;
    bool changed = false;
    for (int s : used) {
        if (s < 0 || size_t(s) >= kept.Names.size())
            continue;
        const std::string& want = kept.Names[size_t(s)];
        // Only a bitmap that is still in Data/ can come back.
        if (want.empty() || !NameProblem(want).empty() || !Exists(DataPath(want)))
            continue;
        if (size_t(s) < names.size() && names[size_t(s)] == want)
            continue;
        if (size_t(s) >= names.size())
            names.resize(size_t(s) + 1);
        const std::string now = names[size_t(s)];
        if (!now.empty()) {
            enum { kPutBack, kKeep };
            const std::string slot = std::to_string(s);
            if (!dialogs ||
                dialogs->Ask("The recovered level used " + want + " in slot " + slot +
                                 ", which now holds " + now + ".\nPut " + want + " back in slot " +
                                 slot + "? Every level that uses slot " + slot +
                                 " will show the new bitmap.",
                             {"Put Back", "Keep " + now}, kPutBack, kKeep) != kPutBack) {
                continue;
            }
        }
        names[size_t(s)] = want;
        changed = true;
    }
    if (!changed)
        return;
    if (!names.back().empty())
        names.emplace_back();
    TakeLibraryNames(names);
    RedrawAll();
    ResetHistory();
    if (LibraryChanged)
        LibraryChanged();
}

}  // namespace vimblo
