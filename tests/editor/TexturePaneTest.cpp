// The texture pane: scrolling, choosing a slot, and Change, Delete and Add
// Texture with the bitmap files in Data/, their questions and their steps.
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "editor/modEditor.h"
#include "tests/editor/EditorTestSupport.h"

using namespace vimblo;
using namespace vimblo::test;

namespace {

class TexturePaneTest : public EditorTest {
  protected:
    void SetNames(std::vector<std::string> names) {
        EditorTest::SetNames(std::move(names));
        ed->LoadLibraryGraphics();
    }
    // Change Texture on `slot` with the dialog answering `path` and the
    // question, if one is asked, answered `answer` (0 Replace, 1 Cancel).
    void Change(int16_t slot, const std::string& path, int answer = 0) {
        Choose(slot);
        dialogs.OpenAnswers.push_back(path);
        dialogs.Choices = {answer};
        ed->ChangeTexture();
        ed->EndCommand();
        dialogs.Choices.clear();
    }
    void Delete(int16_t slot, int answer = 0) {
        Choose(slot);
        dialogs.Choices = {answer};
        ed->DeleteTexture();
        ed->EndCommand();
        dialogs.Choices.clear();
    }
    void Add(const std::string& path) {
        dialogs.OpenAnswers.push_back(path);
        ed->AddTexture();
        ed->EndCommand();
    }
    bool MarkedBox(int box) const {
        const std::vector<DrawCommand>& c = ed->picTextury[size_t(box)].Commands;
        return !c.empty() && c.back().kind == DrawCommand::kCircle;
    }
};

TEST_F(TexturePaneTest, ScrollingStaysWithinTheLibrary) {
    ed->ScrollDown();
    ed->ScrollUp();
    EXPECT_EQ(ed->Scroll(), 0);  // three slots: nothing to scroll

    SetNames({"", "", "", "", "", ""});  // LibraryTop 5
    for (int i = 0; i < 4; ++i)
        ed->ScrollDown();
    EXPECT_EQ(ed->Scroll(), 3);
    const int16_t back[] = {2, 1, 0, 0};
    for (int16_t b : back) {
        ed->ScrollUp();
        EXPECT_EQ(ed->Scroll(), b);
    }
}

TEST_F(TexturePaneTest, ThePaneShowsPicturesBlackBoxesAndMarksTheCurrentSlot) {
    WriteBytes(folder / "Data/a.bmp", TinyBmp(1, 2, 3));
    SetNames({"a.bmp", "", "", "", ""});
    Choose(0);
    ed->NakresliTextury();
    EXPECT_EQ(ed->picTextury[0].Commands[0].kind, DrawCommand::kPicture);
    EXPECT_EQ(ed->picTextury[0].Commands[0].picture, ed->TexturePictures()[0]);
    EXPECT_EQ(ed->picTextury[1].Commands[0].kind, DrawCommand::kFilledBox);
    ASSERT_TRUE(MarkedBox(0));
    const DrawCommand& mark = ed->picTextury[0].Commands.back();
    EXPECT_EQ(mark.x1, 50);
    EXPECT_EQ(mark.r, 20);
    EXPECT_EQ(mark.penWidth, 10);
    EXPECT_EQ(mark.colour, 0xFFFFFFu);

    ed->ScrollDown();  // slot 0 scrolled out: no box is marked
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(MarkedBox(i));
}

TEST_F(TexturePaneTest, SelectingASlotMakesItCurrentAndGivesOnlyAFilledOneToTheBuffer) {
    WriteBytes(folder / "Data/a.bmp", TinyBmp(1, 2, 3));
    SetNames({"", "a.bmp", ""});
    ed->AddBuffer();
    SelectBuffer(1);

    ed->SelectTextureBox(2);  // empty: current, but the buffer keeps its slot
    EXPECT_EQ(ed->CurrentTexture(), 2);
    EXPECT_EQ(ed->Buffers[1].TextureIndex, 0);
    EXPECT_TRUE(MarkedBox(2));
    ed->AddBuffer();  // a new buffer takes the empty current slot
    EXPECT_EQ(ed->Buffers[2].TextureIndex, 2);

    PutEntity(1, kKindActor, 20, 20, 0);
    SelectEntity(1);  // an entity selected: the current slot only
    ed->SelectTextureBox(1);
    EXPECT_EQ(ed->Buffers[1].TextureIndex, 0);

    SelectBuffer(1);
    ed->SelectTextureBox(1);
    EXPECT_EQ(ed->Buffers[1].TextureIndex, 1);
    EXPECT_EQ(engine.CompiledBuffers[1].TextureIndex, 1);
}

TEST_F(TexturePaneTest, ChangeTextureCopiesABitmapIntoDataAndFillingTheLastSlotGrowsTheLibrary) {
    WriteBytes(folder / "brick.bmp", TinyBmp(9, 9, 9));
    Change(2, folder / "brick.bmp");
    EXPECT_EQ(dialogs.Filters.back(), "Windows bitmap (*.bmp)|*.bmp|All Files (*.*)|*.*");
    EXPECT_EQ(ed->TextureNames()[2], "brick.bmp");
    EXPECT_EQ(ReadBytes(folder / "Data/brick.bmp"), TinyBmp(9, 9, 9));
    EXPECT_NE(ed->TexturePictures()[2], 0u);
    EXPECT_NE(engine.Textures[2], 0u);
    EXPECT_EQ(ed->LibraryTop(), 3);
    EXPECT_EQ(ed->TextureNames()[3], "");
    EXPECT_EQ(engine.Textures.size(), 4u);
    EXPECT_EQ(ed->Scroll(), 0);  // the pane does not scroll by itself
    EXPECT_TRUE(dialogs.Messages.empty());

    // A bitmap already in Data/ under its own name is used where it is.
    WriteBytes(folder / "Data/stone.bmp", TinyBmp(1, 1, 1));
    Change(0, folder / "Data/stone.bmp");
    EXPECT_EQ(ed->TextureNames()[0], "stone.bmp");
    EXPECT_EQ(ed->LibraryTop(), 3);

    // A cancelled or empty answer changes nothing.
    Choose(1);
    ed->ChangeTexture();
    dialogs.OpenAnswers.push_back(std::string());
    ed->ChangeTexture();
    EXPECT_EQ(ed->TextureNames()[1], "");
}

// Other compiled maps may name any bitmap in Data/: the buttons never delete
// or overwrite one.
TEST_F(TexturePaneTest, ChangeTextureKeepsTheSlotsOldFileInData) {
    WriteBytes(folder / "Data/old.bmp", TinyBmp(1, 1, 1));
    WriteBytes(folder / "Data/shared.bmp", TinyBmp(2, 2, 2));
    WriteBytes(folder / "new.bmp", TinyBmp(3, 3, 3));
    SetNames({"old.bmp", "shared.bmp", "shared.bmp", ""});

    Change(0, folder / "new.bmp");
    EXPECT_EQ(ReadBytes(folder / "Data/old.bmp"), TinyBmp(1, 1, 1));
    EXPECT_EQ(ReadBytes(folder / "Data/new.bmp"), TinyBmp(3, 3, 3));
    EXPECT_EQ(ed->TextureNames()[0], "new.bmp");

    Change(1, folder / "new.bmp");
    EXPECT_EQ(ReadBytes(folder / "Data/shared.bmp"), TinyBmp(2, 2, 2));
    EXPECT_EQ(ed->TextureNames()[1], "new.bmp");

    // The very file the slot already names: kept, and loaded.
    Change(2, folder / "Data/shared.bmp");
    EXPECT_EQ(ReadBytes(folder / "Data/shared.bmp"), TinyBmp(2, 2, 2));
    EXPECT_EQ(ed->TextureNames()[2], "shared.bmp");
    EXPECT_NE(ed->TexturePictures()[2], 0u);

    // The same file by another spelling of its path is not copied onto itself.
    Change(2, folder.Path() + "/Data/./shared.bmp");
    EXPECT_EQ(ReadBytes(folder / "Data/shared.bmp"), TinyBmp(2, 2, 2));
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(TexturePaneTest, ANewVersionOfTheSlotsOwnBitmapDoesNotOverwriteIt) {
    WriteBytes(folder / "Data/wall.bmp", TinyBmp(1, 1, 1));
    fs::create_directories(folder / "new");
    WriteBytes(folder / "new/wall.bmp", TinyBmp(5, 5, 5));
    SetNames({"wall.bmp", "", ""});
    const PictureHandle before = ed->TexturePictures()[0];
    Change(0, folder / "new/wall.bmp");
    EXPECT_EQ(ReadBytes(folder / "Data/wall.bmp"), TinyBmp(1, 1, 1));
    EXPECT_EQ(ed->TextureNames()[0], "wall.bmp");
    EXPECT_EQ(ed->TexturePictures()[0], before);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_NE(dialogs.Messages[0].find("wall.bmp"), std::string::npos) << dialogs.Messages[0];
}

TEST_F(TexturePaneTest, ChangeTextureRefusalsLeaveTheSlotAndTheFilesAsTheyWere) {
    WriteBytes(folder / "Data/old.bmp", TinyBmp(1, 1, 1));
    WriteBytes(folder / "Data/taken.bmp", TinyBmp(2, 2, 2));  // in Data/, in no slot
    fs::create_directories(folder / "elsewhere");
    WriteBytes(folder / "elsewhere/taken.bmp", TinyBmp(3, 3, 3));
    WriteBytes(folder / "notabitmap.bmp", {'h', 'e', 'l', 'l', 'o'});
    SetNames({"old.bmp", "", ""});
    const PictureHandle before = ed->TexturePictures()[0];

    struct Case {
        const char* what;
        std::string path;
        const char* message;
    } cases[] = {
        {"not a bitmap", folder / "notabitmap.bmp", "notabitmap.bmp"},
        {"missing file", folder / "missing.bmp", "missing.bmp"},
        {"a different file of that name in Data/", folder / "elsewhere/taken.bmp", "taken.bmp"},
    };
    for (const Case& c : cases) {
        dialogs.Messages.clear();
        Change(0, c.path);
        EXPECT_EQ(ed->TextureNames()[0], "old.bmp") << c.what;
        EXPECT_EQ(ed->TexturePictures()[0], before) << c.what;
        EXPECT_TRUE(fs::exists(folder / "Data/old.bmp")) << c.what;
        ASSERT_EQ(dialogs.Messages.size(), 1u) << c.what;
        EXPECT_NE(dialogs.Messages[0].find(c.message), std::string::npos) << dialogs.Messages[0];
    }
    EXPECT_EQ(ReadBytes(folder / "Data/taken.bmp"), TinyBmp(2, 2, 2));
    EXPECT_EQ(pictures.Live.size(), 1u);  // nothing leaked by the failed loads
    EXPECT_EQ(device.LiveTextures, 1);
}

TEST_F(TexturePaneTest, DeleteTextureEmptiesTheSlotAndKeepsTheFile) {
    WriteBytes(folder / "Data/a.bmp", TinyBmp(1, 1, 1));
    SetNames({"a.bmp", "", ""});
    Choose(0);
    ed->AddBuffer();

    Delete(0);
    EXPECT_EQ(ReadBytes(folder / "Data/a.bmp"), TinyBmp(1, 1, 1));
    EXPECT_EQ(ed->TextureNames()[0], "");
    EXPECT_EQ(ed->TexturePictures()[0], 0u);
    EXPECT_EQ(engine.Textures[0], 0u);
    EXPECT_EQ(ed->picTextury[0].Commands[0].kind, DrawCommand::kFilledBox);
    EXPECT_EQ(ed->Buffers[1].TextureIndex, 0);  // buffers keep naming the slot
    EXPECT_EQ(ed->LibraryTop(), 2);

    ed->DeleteTexture();  // an empty slot: nothing to do, nothing asked
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_EQ(dialogs.Questions.size(), 1u);
}

TEST_F(TexturePaneTest, ReplacingAndDeletingAFilledSlotAskFirstAndACancelChangesNothing) {
    WriteBytes(folder / "Data/stone.bmp", TinyBmp(1, 1, 1));
    WriteBytes(folder / "brick.bmp", TinyBmp(2, 2, 2));
    SetNames({"", "", "stone.bmp", ""});
    const PictureHandle stone = ed->TexturePictures()[2];
    int written = 0;
    ed->LibraryChanged = [&written] { ++written; };

    Change(2, folder / "brick.bmp", 1);
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(
        dialogs.Questions[0],
        "Replace stone.bmp in slot 2? Every level that uses slot 2 will show the new bitmap.");
    Delete(2, 1);
    ASSERT_EQ(dialogs.Questions.size(), 2u);
    EXPECT_EQ(dialogs.Questions[1],
              "Delete stone.bmp from slot 2? Every level that uses slot 2 "
              "will show no bitmap there.");
    EXPECT_EQ(ed->TextureNames()[2], "stone.bmp");
    EXPECT_EQ(ed->TexturePictures()[2], stone);
    EXPECT_FALSE(fs::exists(folder / "Data/brick.bmp"));  // nothing copied for a cancel
    EXPECT_EQ(pictures.Live.size(), 1u);
    EXPECT_EQ(device.LiveTextures, 1);
    EXPECT_FALSE(ed->history().CanUndo());
    EXPECT_EQ(written, 0);

    // An empty slot is filled without a question.
    Change(1, folder / "brick.bmp");
    EXPECT_EQ(dialogs.Questions.size(), 2u);
    EXPECT_EQ(ed->TextureNames()[1], "brick.bmp");
    EXPECT_EQ(written, 1);
}

TEST_F(TexturePaneTest, ChangeAndDeleteAreUndoneWithTheirBitmapsShownAgain) {
    WriteBytes(folder / "Data/stone.bmp", TinyBmp(1, 1, 1));
    WriteBytes(folder / "brick.bmp", TinyBmp(2, 2, 2));
    SetNames({"stone.bmp", "", ""});
    ed->AddBuffer();  // uses slot 0
    ed->ResetHistory();
    int written = 0;
    ed->LibraryChanged = [&written] { ++written; };

    Change(0, folder / "brick.bmp");
    Delete(0);
    EXPECT_EQ(ed->TextureNames()[0], "");
    EXPECT_EQ(ed->history().UndoLabel(), "Delete Texture");
    ed->Undo();
    EXPECT_EQ(ed->TextureNames()[0], "brick.bmp");
    EXPECT_NE(ed->TexturePictures()[0], 0u);
    EXPECT_EQ(ed->history().UndoLabel(), "Change Texture");
    ed->Undo();
    EXPECT_EQ(ed->TextureNames()[0], "stone.bmp");
    EXPECT_NE(engine.Textures[0], 0u);
    EXPECT_EQ(ed->picTextury[0].Commands[0].kind, DrawCommand::kPicture);
    EXPECT_EQ(ed->Buffers[1].TextureIndex, 0);
    ed->Redo();
    EXPECT_EQ(ed->TextureNames()[0], "brick.bmp");
    // Every change of the names is said: two commands, two undos, one redo.
    EXPECT_EQ(written, 5);
    // Nothing leaks: one picture and one texture for the one filled slot.
    EXPECT_EQ(pictures.Live.size(), 1u);
    EXPECT_EQ(device.LiveTextures, 1);
    // A step of the level alone leaves the library and says nothing.
    ed->AddBuffer();
    ed->EndCommand("Add Buffer");
    ed->Undo();
    EXPECT_EQ(written, 5);
}

TEST_F(TexturePaneTest, AddTextureFillsTheFirstEmptySlotAndSelectsIt) {
    WriteBytes(folder / "Data/a.bmp", TinyBmp(1, 1, 1));
    for (const char* name : {"b.bmp", "c.bmp", "d.bmp"})
        WriteBytes(folder / name, TinyBmp(2, 2, 2));
    SetNames({"a.bmp", "", "a.bmp", ""});

    Add(folder / "b.bmp");
    EXPECT_EQ(ed->TextureNames()[1], "b.bmp");
    EXPECT_EQ(ed->CurrentTexture(), 1);
    EXPECT_TRUE(MarkedBox(1));
    EXPECT_EQ(ed->LibraryTop(), 3);
    EXPECT_EQ(ed->history().UndoLabel(), "Add Texture");

    // The last slot: the library grows, and the pane scrolls to show it.
    Add(folder / "c.bmp");
    EXPECT_EQ(ed->TextureNames()[3], "c.bmp");
    EXPECT_EQ(ed->CurrentTexture(), 3);
    EXPECT_EQ(ed->LibraryTop(), 4);
    EXPECT_EQ(ed->TextureNames()[4], "");
    EXPECT_EQ(ed->Scroll(), 1);
    EXPECT_TRUE(MarkedBox(2));

    // A bitmap the library holds is selected where it is.
    Add(folder / "Data/a.bmp");
    EXPECT_EQ(ed->CurrentTexture(), 0);
    EXPECT_EQ(ed->LibraryTop(), 4);
    EXPECT_EQ(ed->Scroll(), 0);

    // Undo takes the grown slot back.
    ed->Undo();
    EXPECT_EQ(ed->LibraryTop(), 3);
    EXPECT_EQ(ed->TextureNames()[3], "");
    EXPECT_EQ(engine.Textures.size(), 4u);
    EXPECT_EQ(ed->TexturePictures().size(), 4u);

    // A library with no empty slot (written by hand) gets one, and one more.
    SetNames({"a.bmp", "a.bmp", "a.bmp"});
    Add(folder / "d.bmp");
    EXPECT_EQ(ed->TextureNames(),
              (std::vector<std::string>{"a.bmp", "a.bmp", "a.bmp", "d.bmp", ""}));
    EXPECT_EQ(ed->CurrentTexture(), 3);
    EXPECT_TRUE(dialogs.Questions.empty());
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(TexturePaneTest, ACurrentSlotOutsideTheLibraryIsRefused) {
    PutBuffer(1, {Vector3{0, 0, 0}, Vector3{0, 5, 0}, Vector3{5, 5, 0}, Vector3{5, 0, 0}}, 9);
    SelectBuffer(1);  // a pick of a loaded buffer makes its slot the current one
    ASSERT_EQ(ed->CurrentTexture(), 9);
    dialogs.OpenAnswers.push_back(folder / "x.bmp");
    ed->ChangeTexture();
    ed->DeleteTexture();
    EXPECT_EQ(dialogs.Messages.size(), 2u);
    EXPECT_EQ(ed->LibraryTop(), 2);
    EXPECT_EQ(dialogs.OpenAnswers.size(), 1u);  // no dialog was shown
}

// A 24-bit bitmap of w x h pixels, bottom-up rows padded to 4 bytes.
std::vector<uint8_t> PlainBmp(int w, int h) {
    const int stride = (w * 3 + 3) / 4 * 4;
    const uint32_t size = uint32_t(54 + stride * h);
    std::vector<uint8_t> b(size, 0x80);
    auto put = [&b](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, size, 4);
    put(6, 0, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(w), 4);
    put(22, uint32_t(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(30, 0, 4);
    put(34, uint32_t(stride * h), 4);
    put(38, 2835, 4);
    put(42, 2835, 4);
    put(46, 0, 4);
    put(50, 0, 4);
    return b;
}

// The copy into Data/ of a bitmap that does not fit on its file system: the
// error is said, the slot keeps its bitmap, and Data/ holds what it held.
TEST_F(TexturePaneTest, ACopyIntoAFullDataFolderLeavesTheSlotAndTheFilesAsTheyWere) {
    // Data/ on a 32 KiB tmpfs of this test process's own mount namespace.
    const std::string data = folder / "Data";
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=32k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    }
    WriteBytes(folder / "Data/stone.bmp", TinyBmp(1, 1, 1));
    SetNames({"stone.bmp", "", ""});
    const PictureHandle picture = ed->TexturePictures()[0];
    WriteBytes(folder / "big.bmp", PlainBmp(128, 128));  // 48 KiB

    Change(0, folder / "big.bmp");

    EXPECT_EQ(ed->TextureNames()[0], "stone.bmp");
    EXPECT_EQ(ed->TexturePictures()[0], picture);
    EXPECT_EQ(ReadBytes(folder / "Data/stone.bmp"), TinyBmp(1, 1, 1));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(data))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"stone.bmp"});
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_NE(dialogs.Messages[0].find(std::strerror(ENOSPC)), std::string::npos)
        << dialogs.Messages[0];
    fs::remove(folder / "Data/stone.bmp");
    ::umount2(data.c_str(), MNT_DETACH);
}

}  // namespace
