// The editor keeps the user's work: the modified flag across the commands,
// the title, the question before unsaved changes are dropped (New, Load,
// Quit, Koniec, the close box) with each answer, and Save as a user expects
// it (names without an extension, replacing another file, the label).
#include <gtest/gtest.h>

#include "editor/LevelSnapshot.h"
#include "platform/api/Input.h"
#include "records/Packing.h"
#include "tests/editor/FrmEditorRig.h"

using namespace vimblo;
using namespace vimblo::test;

namespace {

// Held as a std::string so that a literal such as "room.vem - " can be joined to it with a plain
// plus when a test builds the caption it expects.
const std::string kTitle = kEditorCaption;

// "room.vem": one 5 x 5 buffer at the origin and an actor at world x 3.
EditorMap Room(int buffers = 1) {
    EditorMap m;
    m.Header.Ambient = 0x00FFFFFF;
    m.Header.BufferCount = int16_t(buffers);
    m.Header.EntityCount = 1;
    for (int i = 0; i < buffers; ++i) {
        BufferRecord& b = m.Buffers[size_t(i)];
        b.Vertex = {Vector3{0, 0, 0}, Vector3{0, 5, 0}, Vector3{5, 5, 0}, Vector3{5, 0, 0}};
        b.InUse = kTrue;
        // Called once the vertices are set, because the centre is worked out from them and
        // right-click picking measures its distance to that centre.
        RoundBufferCentre(b);
    }
    m.Entities[0].Kind = kKindActor;
    m.Entities[0].Placement.X = 3;
    return m;
}

// Fixture for tests that start from a level with a file of its own. Tests call StartWithRoom
// themselves, often once per table row, so that each row begins with an unmodified one-buffer
// level on disk and in the editor.
class UnsavedChangesTest : public FrmEditorTest {
  protected:
    // The editor with "room.vem" loaded, a library of three named slots, and
    // views 200 pixels wide (10 pixels a unit, the origin at (100, 100)).
    void StartWithRoom(const std::string& folderName = "") {
        // A non-empty folderName puts the level in a subfolder, which a test can then delete to
        // make a save fail while the library in the folder above stays in place.
        fs::path at = folder.Path();
        if (!folderName.empty()) {
            at /= folderName;
            fs::create_directories(at);
        }
        room = (at / "room.vem").string();
        WriteEditorMap(room, Room());
        WriteLibrary({"a.bmp", "b.bmp", "c.bmp"});
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
            WriteBytes(fs::path(folder / "Data") / name, TinyBmp(10, 20, 30));
        // Everything the editor may read is on disk before it starts. The resize and the paint
        // then give the views the 200 pixel width that the mouse positions in these tests are
        // worked out for.
        Start();
        frm->Form_Resize(650, 428);
        frm->Form_Paint();
        dialogs.Answers = {room};
        frm->Click("mnuNahrat");
        // A failed ASSERT here leaves only this helper, not the test that called it, so later
        // failures in the same test may just follow from this one.
        ASSERT_EQ(ed().NumBuffers, 1);
        ASSERT_FALSE(frm->Modified());
        // Drops the record of the load done here. Tests count questions and dialog calls from
        // zero, and many index element 0 of those lists.
        dialogs = FakeDialogs();
    }
    // Selects whatever lies nearest the pixel. The move without a button comes first because
    // picking uses the grid cursor, which follows the mouse. Press and release have no movement
    // between them, since a right press that moves is a pan and picks nothing.
    void RightClick(int v, float x, float y) {
        frm->pic2D_MouseMove(v, 0, x, y);
        frm->pic2D_MouseDown(v, kRightButton, x, y);
        frm->pic2D_MouseUp(v, kRightButton);
    }
    // The first move, without a button, puts the grid cursor under the press, and the press
    // decides what is grabbed. With equal start and end points this is a plain press and release.
    void LeftDrag(int v, float x0, float y0, float x1, float y1) {
        frm->pic2D_MouseMove(v, 0, x0, y0);
        frm->pic2D_MouseDown(v, kLeftButton, x0, y0);
        frm->pic2D_MouseMove(v, kLeftButton, x1, y1);
        frm->pic2D_MouseUp(v, kLeftButton);
    }
    // Reads the file again on each call, so it tells what was really written and not what the
    // editor holds in memory.
    int SavedBuffers() { return ReadEditorMap(room).Header.BufferCount; }

    std::string room;
};

// ---- the flag and the title ---------------------------------------------------

TEST_F(UnsavedChangesTest, EveryCommandThatChangesTheLevelSetsTheFlagAndNoOtherDoes) {
    // The commands are stored as functions and run later, each on a freshly loaded room. Left
    // drags edit only what is selected, so the editing rows begin with a right click.
    struct Case {
        const char* name;
        std::function<void()> command;
        bool changes;
    } cases[] = {
        {"Add Buffer", [this] { frm->Click("cmdPridaj"); }, true},
        {"drag a vertex",
         [this] {
             // Pixel 125 is 2.5 units from the origin, the middle of the 5 x 5 buffer. The actor,
             // drawn at editor x -3, is farther off, so the buffer is the one picked.
             RightClick(0, 125, 125);
             // Vertex 2 at (5, 5) is drawn at 100 + 5 * 10 = 150 on both axes, so the press grabs
             // it. The drag ends in cell (7, 3).
             LeftDrag(0, 150, 150, 175, 135);
         },
         true},
        {"drag the whole buffer",
         [this] {
             RightClick(0, 125, 125);
             // No vertex lies within four pixels of (130, 130), so the whole buffer is grabbed.
             // Going from cell (3, 3) to cell (5, 1) moves it by +2 and -2.
             LeftDrag(0, 130, 130, 151, 119);
         },
         true},
        {"move the actor",
         [this] {
             RightClick(0, 75, 100);  // editor x -3 is world x 3
             // A selected entity moves on the press itself, so the drag needs no length. In view 1
             // this pixel is editor x 5 and z 3, which puts the actor at world x -5 instead of 3.
             LeftDrag(1, 150, 130, 150, 130);
         },
         true},
        {"give the buffer a texture",
         [this] {
             RightClick(0, 125, 125);
             frm->picTextury_MouseDown(2);
         },
         true},
        {"select with a right click", [this] { RightClick(0, 125, 125); }, false},
        {"press and release on a vertex",
         [this] {
             RightClick(0, 125, 125);
             // The vertex is grabbed and let go in its own cell, (5, 5), so it gets the position
             // it already had. An edit that ends where it began must not count as a change.
             LeftDrag(0, 150, 150, 150, 150);
         },
         false},
        {"pan a view",
         [this] {
             // A right drag shifts only the view's offset, which is not part of the level. As the
             // mouse moves between press and release, the release does not pick anything either.
             frm->pic2D_MouseDown(1, kRightButton, 50, 60);
             frm->pic2D_MouseMove(1, kRightButton, 90, 60);
             frm->pic2D_MouseUp(1, kRightButton);
         },
         false},
        {"scroll the texture pane",
         [this] {
             frm->Click("cmdSDown");
             frm->Click("cmdSUp");
         },
         false},
        {"move and turn the preview camera",
         [this] {
             frm->pic3D_KeyDown(VK_UP);
             frm->pic3D_MouseDown(10, 10);
             frm->pic3D_MouseMove(40, 30);
             frm->pic3D_MouseUp();
         },
         false},
        {"compile",
         [this] {
             // Compiling writes another file, so it neither changes the level nor counts as saving
             // it, and the caption must go on naming room.vem.
             dialogs.Answers = {folder / "out.vcm"};
             frm->Click("mnuComp");
         },
         false},
        {"resize and paint",
         [this] {
             frm->Form_Resize(900, 700);
             frm->Form_Paint();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWithRoom();
        EXPECT_EQ(window.Caption, "room.vem - " + kTitle);
        // A copy, not a reference, so that the rows that change nothing can compare vertex 2, the
        // corner the drag rows take hold of, with its value before the command.
        const BufferRecord before = ed().Buffers[1];
        c.command();
        EXPECT_EQ(frm->Modified(), c.changes);
        EXPECT_EQ(window.Caption, (c.changes ? "room.vem * - " : "room.vem - ") + kTitle);
        if (!c.changes) {
            EXPECT_TRUE(LevelSnapshot(ed()).Matches(ed()));
            EXPECT_EQ(before.Vertex[2].X, ed().Buffers[1].Vertex[2].X);
        }
    }
}

TEST_F(UnsavedChangesTest, SaveLoadAndNewClearTheFlag) {
    StartWithRoom();
    frm->Click("cmdPridaj");
    frm->Click("mnuUlozit");  // the level has a file: no dialog
    EXPECT_TRUE(dialogs.Calls.empty());
    EXPECT_FALSE(frm->Modified());
    EXPECT_EQ(SavedBuffers(), 2);
    EXPECT_EQ(window.Caption, "room.vem - " + kTitle);
    EXPECT_EQ(ed().lblPos(), "Saved room.vem");

    // Makes a third buffer that is never saved. Loading again must bring back the two in the file,
    // which shows that the level was really read and not just marked as unchanged.
    frm->Click("cmdPridaj");
    dialogs.Choices = {kDontSave};
    dialogs.Answers = {room};
    frm->Click("mnuNahrat");
    EXPECT_FALSE(frm->Modified());
    EXPECT_EQ(ed().NumBuffers, 2);

    frm->Click("cmdPridaj");
    dialogs.Choices = {kDontSave};
    frm->Click("mnuNovy");
    EXPECT_FALSE(frm->Modified());
    // New also forgets the file name, so the caption is the bare title and not "room.vem - " in
    // front of it.
    EXPECT_EQ(window.Caption, kTitle);

    // A new level that is changed has no name yet.
    frm->Click("cmdPridaj");
    EXPECT_EQ(window.Caption, "Untitled * - " + kTitle);
}

// The bytes of a record's memory that the file does not hold: changing one
// leaves the packed record as it was.
template <class T>
std::vector<size_t> PaddingBytes(const T& record) {
    // Finds the offsets by trial: each byte in turn is flipped in a copy and the copy is packed.
    // If the packed bytes equal those of the untouched record, the file does not hold that byte. T
    // needs a Pack overload.
    std::vector<size_t> padding;
    for (size_t k = 0; k < sizeof(T); ++k) {
        // A fresh copy for each offset, so exactly one byte is under test. XOR with 0xFF changes
        // that byte whatever it held, and access through unsigned char is allowed for an object of
        // any type.
        T changed = record;
        reinterpret_cast<unsigned char*>(&changed)[k] ^= 0xFF;
        if (Pack(changed) == Pack(record))
            padding.push_back(k);
    }
    return padding;
}

TEST_F(UnsavedChangesTest, OnlyBytesTheFileHoldsMakeALevelModified) {
    StartWithRoom();
    // The memory between the fields: an entity packs to 79 bytes.
    const std::vector<size_t> entityPadding = PaddingBytes(ed().Entities[1]);
    // Checks the helper before its result is used: the bytes it did not list must add up to
    // exactly the packed size of an entity.
    EXPECT_EQ(sizeof(EntityRecord) - entityPadding.size(), size_t(kEntityRecordSize));
    // Takes any record type, as entities and buffers are both scribbled on. XOR with a non-zero
    // value is sure to change every listed byte, so a plain memory comparison of the level would
    // notice.
    auto scribble = [](auto& record, const std::vector<size_t>& at) {
        for (size_t k : at)
            reinterpret_cast<unsigned char*>(&record)[k] ^= 0x5A;
    };
    scribble(ed().Entities[1], entityPadding);
    // Slot 700 is far past the single entity in the header's count; unused slots are compared too,
    // so their padding must be ignored as well.
    scribble(ed().Entities[700], entityPadding);
    scribble(ed().Buffers[1], PaddingBytes(ed().Buffers[1]));
    frm->pic2D_MouseMove(0, 0, 30, 30);  // any command looks again
    EXPECT_FALSE(frm->Modified());
    EXPECT_EQ(window.Caption, "room.vem - " + kTitle);

    // A byte the file holds, even in a slot past the count, is a change.
    ed().Entities[700].Placement.Pitch = -0.0f;
    frm->pic2D_MouseMove(0, 0, 31, 30);
    // -0.0f and 0.0f are equal as floats and differ only in the sign bit. The flag is set all the
    // same, so the comparison has to be of bytes and not of float values.
    EXPECT_TRUE(frm->Modified());
    ed().Entities[700].Placement.Pitch = 0.0f;
    frm->pic2D_MouseMove(0, 0, 32, 30);
    // Putting the old value back clears the flag without a save: it tells whether the level
    // differs from the saved one, not whether it was ever touched.
    EXPECT_FALSE(frm->Modified());
}

TEST_F(UnsavedChangesTest, NewEmptiesTheLevelToAFreshStartAndKeepsTheLibrary) {
    StartWithRoom();
    // From here to the compiled path, every piece of editor state that New must reset is moved off
    // its starting value: selection, scroll, preview camera, view offset. None of it changes the
    // level, so New has nothing to ask about.
    RightClick(0, 125, 125);
    frm->Click("cmdSDown");
    frm->pic3D_KeyDown(VK_UP);
    frm->pic2D_MouseDown(1, kRightButton, 50, 60);
    frm->pic2D_MouseMove(1, kRightButton, 90, 60);
    frm->pic2D_MouseUp(1, kRightButton);
    frm->CompiledMapPath = folder / "out.vcm";
    // A copy of the handles, compared after New. Equal handles show that the library's pictures
    // were kept and not loaded a second time.
    const std::vector<PictureHandle> pictures = ed().TexturePictures();

    frm->Click("mnuNovy");  // nothing changed: no question
    EXPECT_TRUE(dialogs.Questions.empty());

    // A second editor with its own engine and device gives the values of a fresh start without
    // disturbing the one under test. The device is declared first so that it outlives the engine
    // that points to it.
    NullDevice otherDevice;
    Vimblo3D otherEngine;
    otherEngine.device = &otherDevice;
    Editor fresh(otherEngine);
    EXPECT_TRUE(LevelSnapshot(fresh).Matches(ed()));
    EXPECT_EQ(ed().SelectedIndex(), 0);
    EXPECT_EQ(ed().SelectedKind(), SelectionKind::Buffer);
    EXPECT_EQ(ed().MoveMode(), MoveModeKind::EditBuffer);
    EXPECT_EQ(ed().CurrentTexture(), 0);
    EXPECT_EQ(ed().Scroll(), 0);
    EXPECT_EQ(ed().ViewOffsetH(), fresh.ViewOffsetH());
    EXPECT_EQ(ed().ViewOffsetV(), fresh.ViewOffsetV());
    EXPECT_EQ(ed().PreviewCamera.X, 0.0f);
    EXPECT_EQ(ed().PreviewCamera.Y, 0.0f);
    EXPECT_EQ(ed().PreviewCamera.Z, -1.0f);
    EXPECT_EQ(frm->EditorMapPath, "");
    EXPECT_EQ(frm->CompiledMapPath, "");
    EXPECT_EQ(ed().TextureNames(), (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp"}));
    EXPECT_EQ(ed().TexturePictures(), pictures);
    // The views show the empty level: grids only.
    for (const DrawCommand& d : ed().pic2D[0].Commands)
        EXPECT_NE(d.colour, kMarkerColour);
}

// ---- the question before changes are dropped -----------------------------------

TEST_F(UnsavedChangesTest, EachCommandThatDropsTheLevelAsksAndFollowsTheAnswer) {
    // What the user answers and how it turns out: kAnswerSaveFails presses Save just as
    // kAnswerSave does, but the write cannot succeed.
    enum Answer { kAnswerSave, kAnswerSaveFails, kAnswerDontSave, kAnswerCancel };
    struct Command {
        const char* name;
        const char* control;  // "": the close box
    } commands[] = {
        {"New", "mnuNovy"},      {"Load", "mnuNahrat"}, {"Quit", "mnuKoniec"},
        {"Koniec", "cmdKoniec"}, {"close box", ""},
    };
    for (const Command& c : commands) {
        for (Answer a : {kAnswerSave, kAnswerSaveFails, kAnswerDontSave, kAnswerCancel}) {
            SCOPED_TRACE(std::string(c.name) + ", answer " + std::to_string(a));
            // The subfolder is made again and room.vem written again with one buffer in every
            // round, so a round that deleted the folder does not affect the next.
            StartWithRoom("level");
            frm->Click("cmdPridaj");
            dialogs.Questions.clear();
            dialogs.Choices = {a == kAnswerDontSave ? kDontSave
                               : a == kAnswerCancel ? kCancel
                                                    : kSave};
            if (a == kAnswerSaveFails)
                fs::remove_all(folder / "level");  // the folder of the level's file is gone
            dialogs.Answers = {std::nullopt};      // Load's open dialog: cancelled
            // Looks at the first character: an empty name has only its terminator, which is zero,
            // and means the close box, which has no control to click.
            if (*c.control) {
                frm->Click(c.control);
            } else {
                frm->Form_QueryUnload();
            }

            ASSERT_EQ(dialogs.Questions.size(), 1u);
            EXPECT_EQ(dialogs.Questions[0].Text, "Save changes to room.vem?");
            EXPECT_EQ(dialogs.Questions[0].Buttons,
                      (std::vector<std::string>{"Save", "Don't Save", "Cancel"}));
            EXPECT_EQ(dialogs.Questions[0].Default, kSave);
            EXPECT_EQ(dialogs.Questions[0].Cancel, kCancel);
            if (a == kAnswerSave) {
                EXPECT_EQ(SavedBuffers(), 2);
            }
            // The file still has the one buffer it was written with. The added one was in memory
            // only and must not reach the disk.
            if (a == kAnswerDontSave) {
                EXPECT_EQ(SavedBuffers(), 1);
            }
            if (a == kAnswerSaveFails) {
                ASSERT_EQ(dialogs.Messages.size(), 1u);
                EXPECT_NE(dialogs.Messages[0].find("room.vem"), std::string::npos);
            }

            // A save that fails counts as Cancel: going on would lose the work the user has just
            // asked to keep.
            const bool goesOn = a == kAnswerSave || a == kAnswerDontSave;
            const std::string control = c.control;
            // The remaining three commands, including the close box with its empty name, all end
            // the editor.
            const bool quits = control != "mnuNovy" && control != "mnuNahrat";
            EXPECT_EQ(frm->Ended(), goesOn && quits);
            // The test for an empty list comes first because Calls[0] may not exist. A call that
            // is not a save is Load's open dialog, which may appear only after the question is
            // settled.
            const bool opened = !dialogs.Calls.empty() && !dialogs.Calls[0].Save;
            EXPECT_EQ(opened, goesOn && control == "mnuNahrat");
            if (!goesOn) {
                // Everything as it was: the level, its file name, the mark.
                EXPECT_EQ(ed().NumBuffers, 2);
                EXPECT_TRUE(frm->Modified());
                EXPECT_EQ(frm->EditorMapPath, room);
                EXPECT_EQ(window.Caption, "room.vem * - " + kTitle);
            } else if (control == "mnuNovy") {
                EXPECT_EQ(ed().NumBuffers, 0);
            }
        }
    }
}

TEST_F(UnsavedChangesTest, SavingAnUntitledLevelFromTheQuestionGoesThroughTheDialog) {
    // The cancelled round runs first. A Fresh.vem left by the other round would make the check
    // that no file was written fail.
    for (bool named : {false, true}) {
        SCOPED_TRACE(named);
        Start();
        frm->Click("cmdPridaj");
        dialogs.Choices = {kSave};
        // Both branches must have one type, so the path is wrapped in an optional. The name has no
        // extension, yet the file looked for below is Fresh.vem.
        dialogs.Answers = {named ? std::optional<std::string>(folder / "Fresh") : std::nullopt};
        frm->Click("cmdKoniec");
        // The latest question is read with back(), so the check does not depend on what the
        // earlier round may have left in the list.
        EXPECT_EQ(dialogs.Questions.back().Text, "Save changes to Untitled?");
        EXPECT_TRUE(dialogs.Calls.back().Save);
        // A cancelled dialog is a save that did not happen: the editor stays.
        EXPECT_EQ(frm->Ended(), named);
        EXPECT_EQ(fs::exists(folder / "Fresh.vem"), named);
    }
}

// The three commands run in a row on one editor, so this also covers the empty level after New,
// which counts as unchanged and lets the editor close at once.
TEST_F(UnsavedChangesTest, AnUnchangedLevelIsDroppedWithoutAQuestion) {
    StartWithRoom();
    dialogs.Answers = {room};
    frm->Click("mnuNahrat");
    frm->Click("mnuNovy");
    frm->Form_QueryUnload();
    EXPECT_TRUE(dialogs.Questions.empty());
    EXPECT_TRUE(frm->Ended());
}

// ---- Save ----------------------------------------------------------------------

TEST_F(UnsavedChangesTest, ANameWithoutAnExtensionGetsTheOneOfItsFile) {
    struct Case {
        const char* typed;
        const char* written;
        bool compile;
    } cases[] = {
        {"MyRoom", "MyRoom.vem", false},
        {"MyRoom.vem", "MyRoom.vem", false},
        {"My.Room", "My.Room", false},  // an extension of the user's own is kept
        {"MyMap", "MyMap.vcm", true},
    };
    // Started once for all rows. By the second row MyRoom.vem exists, but the first row made it
    // the level's own file, so saving over it asks nothing, as the last check of this test
    // confirms.
    StartWithRoom();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.Answers = {folder / c.typed};
        if (c.compile)
            frm->Click("mnuComp");
        else
            frm->Click("mnuUlozitAko");
        EXPECT_TRUE(fs::exists(folder / c.written));
        if (!c.compile) {
            EXPECT_EQ(frm->EditorMapPath, folder / c.written);
            EXPECT_EQ(ed().lblPos(), std::string("Saved ") + c.written);
        }
    }
    // The extension must replace the bare name, not add a second file beside it.
    EXPECT_FALSE(fs::exists(folder / "MyRoom"));
    EXPECT_TRUE(dialogs.Questions.empty());
}

TEST_F(UnsavedChangesTest, SavingOverAnotherFileAsksAndNoGoesBackToTheDialog) {
    StartWithRoom();
    const std::string other = folder / "other.vem";
    // Four bytes that are no level, so the check after "Don't Replace" can tell an untouched file
    // from one that was written to.
    WriteBytes(other, {'k', 'e', 'e', 'p'});
    frm->Click("cmdPridaj");

    // "Don't Replace" shows the dialog again at that name; then a cancel.
    dialogs.Answers = {other, std::nullopt};
    dialogs.Choices = {kKeep};
    frm->Click("mnuUlozitAko");
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Questions[0].Text, "other.vem already exists.\nReplace it?");
    EXPECT_EQ(dialogs.Questions[0].Default, kKeep);
    // One call for the first choice of a name and one for the dialog's return. The second opens
    // with the refused name filled in, so the user can edit it instead of typing it again.
    ASSERT_EQ(dialogs.Calls.size(), 2u);
    EXPECT_EQ(dialogs.Calls[1].FileName, other);
    EXPECT_EQ(ReadBytes(other), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(frm->Modified());
    EXPECT_EQ(frm->EditorMapPath, room);

    dialogs.Answers = {other};
    dialogs.Choices = {kReplace};
    frm->Click("mnuUlozitAko");
    EXPECT_EQ(ReadEditorMap(other).Header.BufferCount, 2);
    EXPECT_EQ(frm->EditorMapPath, other);
    EXPECT_EQ(window.Caption, "other.vem - " + kTitle);

    // The level's own file is saved over without a question.
    dialogs.Questions.clear();
    dialogs.Answers = {other};
    frm->Click("mnuUlozitAko");
    EXPECT_TRUE(dialogs.Questions.empty());
    EXPECT_EQ(ed().lblPos(), "Saved other.vem");
}

TEST_F(UnsavedChangesTest, AFailedSaveKeepsTheMarkAndTheFileName) {
    StartWithRoom();
    frm->Click("cmdPridaj");
    // The folder does not exist, so the dialog gives a name but the file cannot be created. The
    // level must then keep its old path and not take over the new one.
    dialogs.Answers = {folder / "no-such-folder/level.vem"};
    frm->Click("mnuUlozitAko");
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_TRUE(frm->Modified());
    EXPECT_EQ(frm->EditorMapPath, room);
    EXPECT_EQ(window.Caption, "room.vem * - " + kTitle);
    // rfind with position 0 matches only at the start of the text and gives 0 just when the label
    // begins with "Saved", so the label must not claim success.
    EXPECT_NE(ed().lblPos().rfind("Saved", 0), 0u);
}

// ---- shortcuts -------------------------------------------------------------------

TEST_F(UnsavedChangesTest, ShortcutsRunTheirMenuCommandsAndTheMenusShowThem) {
    struct Case {
        int key, shift;
        const char* menu;  // "" for keys that are no shortcut
    } cases[] = {
        {'S', kCtrlKey, "mnuUlozit"},
        {'S', kCtrlKey | kShiftKey, "mnuUlozitAko"},
        {'O', kCtrlKey, "mnuNahrat"},
        {'N', kCtrlKey, "mnuNovy"},
        {'S', 0, ""},
        {'S', kShiftKey, ""},
        {'S', kCtrlKey | kAltKey, ""},
        {'Q', kCtrlKey, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " " + std::to_string(c.shift));
        StartWithRoom();
        frm->Click("cmdPridaj");
        // Queued for every row, though only Load and New ask the question. A key that is no
        // shortcut leaves it unused.
        dialogs.Choices = {kDontSave};
        frm->Form_KeyDown(c.key, c.shift, -1);
        // Made a std::string because comparing the char pointers with == would compare addresses
        // and not the text.
        const std::string menu = c.menu;
        // Save writes the level's file at once; Save As and Load ask for a
        // file; New empties the level.
        EXPECT_EQ(SavedBuffers(), menu == "mnuUlozit" ? 2 : 1);
        ASSERT_EQ(dialogs.Calls.size(), menu == "mnuUlozitAko" || menu == "mnuNahrat" ? 1u : 0u);
        if (!dialogs.Calls.empty()) {
            EXPECT_EQ(dialogs.Calls[0].Save, menu == "mnuUlozitAko");
        }
        // Load also leaves two buffers: no file name is queued for its dialog, so nothing is
        // loaded and the level stays, even after "Don't Save".
        EXPECT_EQ(ed().NumBuffers, menu == "mnuNovy" ? 0 : 2);
    }

    // The items of all menus are gathered under their control names, so the checks do not depend
    // on which menu an item sits in.
    std::map<std::string, std::string> shown;
    const FormLayout layout = frmEditor::Layout();
    for (const MenuLayout& menu : layout.Menus) {
        for (const MenuLayout& item : menu.Items)
            shown[item.Name] = item.Shortcut;
    }
    EXPECT_EQ(shown["mnuNovy"], "Ctrl+N");
    EXPECT_EQ(shown["mnuNahrat"], "Ctrl+O");
    EXPECT_EQ(shown["mnuUlozit"], "Ctrl+S");
    EXPECT_EQ(shown["mnuUlozitAko"], "Ctrl+Shift+S");
    EXPECT_EQ(shown["mnuComp"], "");
    EXPECT_EQ(shown["mnuPlay"], "F5");
    EXPECT_EQ(shown["mnuRedo"], "Ctrl+Y");  // the first of its two keys
}

TEST_F(UnsavedChangesTest, UndoAndRedoSetTheFlagAndUndoBackToTheSavedLevelClearsIt) {
    StartWithRoom();
    frm->Click("cmdPridaj");
    frm->Click("mnuUndo");
    EXPECT_FALSE(frm->Modified());
    EXPECT_EQ(window.Caption, "room.vem - " + kTitle);
    frm->Click("mnuRedo");
    EXPECT_TRUE(frm->Modified());

    // Saved with two buffers: the undo to one is a change, the redo is not.
    frm->Click("mnuUlozit");
    // The saved state now lies in the middle of the history. Undo leaves it and sets the flag, and
    // redo comes back to it and clears it, so the flag does not follow the direction of the step.
    frm->Click("mnuUndo");
    EXPECT_TRUE(frm->Modified());
    frm->Click("mnuRedo");
    EXPECT_FALSE(frm->Modified());

    // New starts a history of its own.
    dialogs.Choices = {kDontSave};
    frm->Click("mnuNovy");
    // The steps of the dropped level must be gone, or an undo after New would bring its contents
    // back into the new one.
    EXPECT_FALSE(ed().history().CanUndo());
}

}  // namespace
