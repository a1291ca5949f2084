// The editor window's logic on a fake window and a null device: the start-up
// with good, short, missing and unreadable libraries, the resize rules, the
// Load, Save and Compile commands with their dialogs and messages, the unload
// that writes "Editor.cfg"; the Edit menu and the keys, and Play.
//
// Sections, each after a "// ---- name" line: the fakes; start-up and
// unload; resize; Load and Save; Compile; the Edit menu, the keys and Play.
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "editor/frmEditor.h"

#include "editor/CommandLine.h"
#include "editor/modCompile.h"
#include "editor/modEditor.h"
#include "platform/api/Input.h"
#include "platform/api/Launcher.h"
#include "records/MapFiles.h"
#include "tests/HostileBitmaps.h"
#include "tests/editor/FrmEditorRig.h"

using namespace vimblo;
using namespace vimblo::test;

namespace {

// Keeps the programs it was asked to start, with their arguments, and the
// files it was asked to wait for, with whether each was still there then.
class FakeLauncher : public ProgramLauncher {
  public:
    // Each entry holds the program first and then its arguments, so a test reads the program at
    // index 0 and the map it was given at index 1.
    std::vector<std::vector<std::string>> Started;
    // The flag is taken at the moment of the wait. A test can then tell that the file still
    // existed when the editor waited for it, even though the file is gone by the time the test
    // looks.
    std::vector<std::pair<std::string, bool>> Awaited;
    // Nothing is run here. The call is flattened into one list, so a test can check the program
    // and the number of arguments by a single size.
    void Start(const std::string& program, const std::vector<std::string>& args) override {
        std::vector<std::string> call{program};
        call.insert(call.end(), args.begin(), args.end());
        Started.push_back(call);
    }
    // The wait returns at once and ignores its second argument, so tests do not sit through a real
    // delay.
    void AwaitOpened(const std::string& file, unsigned) override {
        Awaited.push_back({file, fs::exists(file)});
    }
};

// ---- start-up and unload ------------------------------------------------

TEST_F(FrmEditorTest, MissingLibraryStartsWithThreeEmptySlotsAndUnloadWritesThem) {
    Start();
    EXPECT_TRUE(window.Shown);
    // The expected value is three empty strings, not an empty list: a start without a library
    // still has slots to show and fill.
    EXPECT_EQ(ed().TextureNames(), std::vector<std::string>(3));
    EXPECT_EQ(ed().lblPos(), "No Editor.cfg");
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_EQ(ed().Header.Ambient, 0x00FFFFFFu);
    EXPECT_EQ(ed().PreviewCamera.Z, -1.0f);

    // No library existed before this click, so the names read back below can only come from the
    // write that closing makes.
    frm->Click("cmdKoniec");
    EXPECT_TRUE(frm->Ended());
    EXPECT_EQ(ReadTextureLibrary(Config()).Names, std::vector<std::string>(3));
}

TEST_F(FrmEditorTest, TheBackBufferTakesThePreviewBoxSizeAfterTheFirstLayout) {
    // 632 x 434 gives a = 191, b = 203; the device keeps that size after.
    Start();
    EXPECT_EQ(device.BackBufferWidth(), 191);
    EXPECT_EQ(device.BackBufferHeight(), 203);
    // At 900 wide the preview box becomes (900 - 250) / 2 = 325 pixels, so a back buffer still 191
    // wide shows that a later resize leaves the device alone.
    frm->Form_Resize(900, 700);
    EXPECT_EQ(device.BackBufferWidth(), 191);
}

TEST_F(FrmEditorTest, ShortLibrariesGrowToThreeSlotsAndAreWrittenBackSo) {
    // The list is taken by value because the body grows it to the expected result. The second
    // round starts from a newly written library, not from the one the first unload left behind.
    for (std::vector<std::string> names :
         {std::vector<std::string>{"a.bmp"}, std::vector<std::string>{"a.bmp", "b.bmp"}}) {
        SCOPED_TRACE(names.size());
        WriteLibrary(names);
        WriteBytes(folder / "Data/a.bmp", TinyBmp(10, 20, 30));
        WriteBytes(folder / "Data/b.bmp", TinyBmp(10, 20, 30));
        Start();
        // The copy now holds what the editor should show and later write: {"a.bmp"} becomes
        // "a.bmp" and two empty names.
        names.resize(3);
        EXPECT_EQ(ed().TextureNames(), names);
        // Slot 0 has a bitmap in both rounds. The picture in the tool column and the texture in
        // the engine are separate handles, so each is checked.
        EXPECT_NE(ed().TexturePictures()[0], 0u);
        EXPECT_NE(engine.Textures[0], 0u);
        EXPECT_EQ(ed().lblPos(), "");
        frm->Form_Unload();
        EXPECT_EQ(ReadTextureLibrary(Config()).Names, names);
    }
}

// Among them the probe's files that once took the editor down at every
// start: a 16-bit PPM and a cut-short Radiance image under bitmap names, and
// an actor mesh claiming 10^8 vertices. Each is named in the label.
TEST_F(FrmEditorTest, MissingOrBrokenBitmapsLeaveTheirSlotsNamedButEmpty) {
    // The first name has no file at all, and index 1 is the one readable bitmap. The checks in the
    // loop below depend on that position.
    const std::vector<std::string> names = {"gone.bmp", "good.bmp", "junk.bmp", "stone.bmp",
                                            "hdr.bmp"};
    WriteLibrary(names);
    WriteBytes(folder / "Data/good.bmp", TinyBmp(1, 2, 3));
    WriteBytes(folder / "Data/junk.bmp", {'n', 'o', 't'});
    folder.Write("Data/stone.bmp", Ppm16());
    folder.Write("Data/hdr.bmp", CutShortHdr());
    // The count claims 100000000 vertices while the text gives one and the whole file is 90 bytes.
    // A reader that reserved memory from the count would ask for far more than the file could ever
    // fill.
    std::string bomb = "xof 0303txt 0032\nMesh bomb {\n 100000000;\n 0.0; 0.0; 0.0;,\n}\n";
    bomb.resize(90, ' ');
    folder.Write(std::string("Data/") + kActorMeshName, bomb);
    Start();
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Messages[0];
    for (size_t s = 0; s < names.size(); ++s) {
        SCOPED_TRACE(names[s]);
        // Comparing two truth values checks both directions at once: slot 1 must have a picture,
        // and the other slots must have none.
        EXPECT_EQ(ed().TexturePictures()[s] != 0, s == 1);
        EXPECT_EQ(engine.Textures[s] != 0, s == 1);
        if (s != 1) {
            EXPECT_NE(ed().lblPos().find(names[s]), std::string::npos) << ed().lblPos();
        }
    }
    EXPECT_NE(ed().lblPos().find(std::string("No actor mesh: ") + kActorMeshName),
              std::string::npos)
        << ed().lblPos();
    // A bitmap that fails to load must not cost its slot the name. Otherwise one start with a
    // missing file would erase that entry from the library for good.
    frm->Form_Unload();
    EXPECT_EQ(ReadTextureLibrary(Config()).Names, names);
}

TEST_F(FrmEditorTest, AnUnreadableLibraryIsKeptAsideAndTheEditorStartsEmpty) {
    const std::vector<uint8_t> junk = {0x05, 0x00, 0x03};  // five names promised, none there
    WriteBytes(Config(), junk);
    Start();
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_NE(dialogs.Messages[0].find("Editor.cfg"), std::string::npos) << dialogs.Messages[0];
    // The bytes are compared, not just the file's presence, because the copy is what is left of
    // the user's library once the editor writes a new one.
    EXPECT_EQ(ReadBytes(folder / "Editor.cfg.bad"), junk);
    EXPECT_EQ(ed().TextureNames(), std::vector<std::string>(3));

    frm->Form_Unload();
    EXPECT_EQ(ReadTextureLibrary(Config()).Names, std::vector<std::string>(3));
    // The unload writes a readable Editor.cfg with three empty slots, and the copy set aside at
    // the start must come through that write unchanged.
    EXPECT_EQ(ReadBytes(folder / "Editor.cfg.bad"), junk);
}

// ---- resize -----------------------------------------------------------------

TEST_F(FrmEditorTest, ResizePlacesTheViewsInATwoByTwoGridWithHalvesRoundedToEven) {
    // The expected sizes are a = (w - 250) / 2 and b = (h - 28) / 2, with ties going to the even
    // number. 255 gives 2.5 and so 2, while 257 gives 3.5 and so 4. Cutting off the fraction would
    // give 2 and 3, and rounding halves up would give 3 and 4, so the pair together pins the rule.
    struct Case {
        int w, h, a, b;
    } cases[] = {
        {650, 428, 200, 200}, {255, 428, 2, 200},  // 2.5 rounds to 2
        {257, 428, 4, 200},                        // 3.5 rounds to 4
        {650, 31, 200, 2},                         // 1.5 rounds to 2
        {250, 28, 0, 0},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        frm->Form_Resize(c.w, c.h);
        // The lookup throws for a control that was not moved, so a control left out of the resize
        // fails the test instead of comparing as an empty rectangle.
        auto at = [&](const char* name) {
            PixelRect r = window.Moves.at(name);
            return std::vector<int>{r.Left, r.Top, r.Width, r.Height};
        };
        // The grid starts at (120, 8) with gaps of 10 between the boxes. For 650 x 428 the second
        // column starts at 200 + 130 = 330 and ends at 530, and the second row starts at 218 and
        // ends at 418.
        EXPECT_EQ(at("pic2D(0)"), (std::vector<int>{120, 8, c.a, c.b}));
        EXPECT_EQ(at("pic2D(1)"), (std::vector<int>{120, c.b + 18, c.a, c.b}));
        EXPECT_EQ(at("pic3D"), (std::vector<int>{c.a + 130, 8, c.a, c.b}));
        EXPECT_EQ(at("pic2D(2)"), (std::vector<int>{c.a + 130, c.b + 18, c.a, c.b}));
        // The texture column keeps its size and hangs on the right edge. At 650 wide it starts at
        // 540, which is 10 past the end of the second view column.
        EXPECT_EQ(at("fraTextury"), (std::vector<int>{c.w - 110, 312, 106, 113}));
        EXPECT_EQ(at("picTextury(0)"), (std::vector<int>{c.w - 110, 0, 105, 105}));
        EXPECT_EQ(at("picTextury(2)"), (std::vector<int>{c.w - 110, 208, 105, 105}));
        // The editor must learn the new width as well as the window, since it works out the scale
        // of a view from it.
        EXPECT_EQ(ed().ViewWidth()[1], c.a);
    }
}

TEST_F(FrmEditorTest, PastTheDesignSizeTheLabelAndTheProgressBoxGetRoom) {
    using Rect = std::vector<int>;
    // Each rectangle is left, top, width and height. The first two cases share their expected
    // values because the designed sizes are a lower limit: a window smaller than 632 x 434 does
    // not shrink these controls.
    struct Case {
        int w, h;
        Rect tools, label, add, koniec, process;
    } cases[] = {
        // The design size, and smaller: as designed.
        {632,
         434,
         {0, 0, 108, 425},
         {8, 16, 97, 17},
         {8, 32, 89, 33},
         {8, 384, 89, 33},
         {0, 8, 105, 417}},
        {400,
         300,
         {0, 0, 108, 425},
         {8, 16, 97, 17},
         {8, 32, 89, 33},
         {8, 384, 89, 33},
         {0, 8, 105, 417}},
        // Wider only: the progress box widens.
        {650,
         428,
         {0, 0, 108, 425},
         {8, 16, 97, 17},
         {8, 32, 89, 33},
         {8, 384, 89, 33},
         {0, 8, 123, 417}},
        // Taller: a second line for the label, Koniec at the bottom.
        {632,
         450,
         {0, 0, 108, 441},
         {8, 16, 97, 33},
         {8, 48, 89, 33},
         {8, 400, 89, 33},
         {0, 8, 105, 433}},
        // Much larger: three lines at most, the box at its widest.
        {900,
         700,
         {0, 0, 108, 691},
         {8, 16, 97, 47},
         {8, 62, 89, 33},
         {8, 650, 89, 33},
         {0, 8, 200, 683}},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        frm->Form_Resize(c.w, c.h);
        auto at = [&](const char* name) {
            PixelRect r = window.Moves.at(name);
            return Rect{r.Left, r.Top, r.Width, r.Height};
        };
        // Past the design height the frame is h - 9 tall: 441 at 450 and 691 at 700. At 428 that
        // would be 419, so the designed 425 holds.
        EXPECT_EQ(at("frmTools"), c.tools);
        EXPECT_EQ(at("lblPos"), c.label);
        // The button moves down by as much as the label grows, so the two do not overlap: 16
        // pixels at a height of 450, and 30 at 700, where the label has reached its limit of 47.
        EXPECT_EQ(at("cmdPridaj"), c.add);
        // The top of this button stays 50 pixels above the bottom edge, which gives 384 at the
        // design height, 400 at 450 and 650 at 700.
        EXPECT_EQ(at("cmdKoniec"), c.koniec);
        // The width is 105 plus what the window has beyond 632, up to 200. A window of 650 gives
        // 123, and one of 900 would give 373 and is held at 200.
        EXPECT_EQ(at("picProcess"), c.process);
    }
}

TEST_F(FrmEditorTest, ResizeDoesNotRedrawButTheNextPaintUsesTheNewWidth) {
    Start();
    frm->Form_Resize(650, 428);
    // A view shows 20 units across at its start-up scale, so the scale is width / 20. It still
    // comes from the 191 pixels of the first layout, because the resize stored the new width
    // without redrawing.
    EXPECT_FLOAT_EQ(ed().ViewScale()[0], 191.0f / 20);
    frm->Form_Paint();
    // The paint takes up the stored width: 200 / 20 = 10 pixels a unit.
    EXPECT_FLOAT_EQ(ed().ViewScale()[0], 10.0f);
}

TEST_F(FrmEditorTest, AreaTooSmallForTheRulesLeavesTheControlsAsTheyWere) {
    Start();
    frm->Form_Resize(650, 428);
    // This is a copy, since the window's own record would change with the very calls it is to be
    // compared against.
    const auto before = window.Moves;
    // 249 and 27 are each one below 250 x 28, the smallest size the grid accepts. Their half is
    // -0.5, which rounds to 0, so a check on the rounded size alone would let them through.
    for (auto [w, h] : {std::pair{249, 428}, {650, 27}, {0, 0}}) {
        frm->Form_Resize(w, h);
        for (const auto& [name, r] : before) {
            EXPECT_EQ(window.Moves.at(name).Width, r.Width) << name << " at " << w << "x" << h;
            EXPECT_EQ(window.Moves.at(name).Left, r.Left) << name << " at " << w << "x" << h;
        }
    }
    EXPECT_EQ(ed().ViewWidth()[0], 200);
}

// ---- Load and Save ----------------------------------------------------------

TEST_F(FrmEditorTest, SaveThenLoadRestoresTheLevelAndKeepsTheSelection) {
    Start();
    frm->Click("cmdPridaj");
    ed().Buffers[1].Vertex[2].X = 7.5f;
    // Buffers and entities are numbered from 1, so with a count of 2 the last entity is at index
    // 2. Setting the fields directly skips the commands that would place entities by mouse.
    ed().NumEntities = 2;
    ed().Entities[2].Kind = 1;
    ed().Entities[2].Placement.X = -3;
    const std::string path = folder / "level.vem";
    dialogs.Answers = {path};
    frm->Click("mnuUlozit");
    ASSERT_TRUE(dialogs.Messages.empty()) << dialogs.Messages[0];
    // A copy is needed because the steps below overwrite Buffers[1] and the load then replaces it.
    const BufferRecord saved = ed().Buffers[1];

    // From here the level is made to differ from the file in its buffer count, a vertex and its
    // entity count, so the load has something to restore in each of them.
    frm->Click("cmdPridaj");
    ed().Buffers[1].Vertex[2].X = 1;
    // Entity 2 of the level loaded: a selection that points into it stays.
    SelectEntity(2);
    ed().NumEntities = 0;
    dialogs.Answers = {path};
    // The level has changed since the save, so Load first asks about the unsaved work. This is the
    // answer to that question, while Answers above serves the file dialog.
    dialogs.Choices = {kDontSave};
    frm->Click("mnuNahrat");

    EXPECT_EQ(ed().NumBuffers, 1);
    EXPECT_EQ(ed().NumEntities, 2);
    EXPECT_EQ(ed().Buffers[1].Vertex[2].X, saved.Vertex[2].X);
    EXPECT_EQ(ed().Entities[2].Placement.X, -3);
    EXPECT_EQ(ed().SelectedIndex(), 2);
    EXPECT_EQ(frm->EditorMapPath, path);
    // Both dialogs show the editor map filter; the second starts at the path.
    ASSERT_EQ(dialogs.Calls.size(), 2u);
    // The first command was a plain Save, but a level without a path has nowhere to go, so it
    // opens the save dialog with an empty name.
    EXPECT_TRUE(dialogs.Calls[0].Save);
    EXPECT_FALSE(dialogs.Calls[1].Save);
    EXPECT_EQ(dialogs.Calls[0].Filter, "Vimblo Editor Map (*.vem)|*.vem|All Files (*.*)|*.*");
    EXPECT_EQ(dialogs.Calls[1].Filter, dialogs.Calls[0].Filter);
    EXPECT_EQ(dialogs.Calls[0].FileName, "");
    EXPECT_EQ(dialogs.Calls[1].FileName, path);
}

TEST_F(FrmEditorTest, ACancelledOrEmptyDialogEndsTheCommandWithNoEffect) {
    Start();
    frm->Click("cmdPridaj");
    frm->EditorMapPath = folder / "kept.vem";
    // The missing value stands for a cancelled dialog and the empty string for one that was
    // accepted without a name. Both must end the command before it touches a path.
    for (std::optional<std::string> answer : {std::optional<std::string>{}, {""}}) {
        for (const char* command : {"mnuNahrat", "mnuUlozitAko", "mnuComp"}) {
            // The answers are set again for each command, so nothing left over from one can serve
            // the next.
            dialogs.Answers = {answer};
            dialogs.Choices = {kDontSave};  // Load asks about the new buffer first
            frm->Click(command);
        }
    }
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_EQ(ed().NumBuffers, 1);
    EXPECT_EQ(frm->EditorMapPath, folder / "kept.vem");
    EXPECT_EQ(frm->CompiledMapPath, "");
    // The list gets an entry for each time messages are delivered during a compile, so an empty
    // list means that no compile began.
    EXPECT_TRUE(window.ProcessVisibleAtDoEvents.empty());
    // The path was set by hand and no such file was made. A cancelled Save As must not fall back
    // to writing to the path it already had.
    EXPECT_FALSE(fs::exists(folder / "kept.vem"));
}

TEST_F(FrmEditorTest, ALoadThatFailsShowsTheErrorAndChangesNothing) {
    // The three names fail in different ways: one file does not exist, one ends long before a
    // level would, and one is a folder.
    WriteBytes(folder / "short.vem", std::vector<uint8_t>(100, 0));
    fs::create_directories(folder / "folder.vem");
    Start();
    frm->Click("cmdPridaj");
    // A new value in a vertex marks the level in memory, so a load that had overwritten the buffer
    // before failing would show up below.
    ed().Buffers[1].Vertex[0].Z = 2;
    frm->EditorMapPath = folder / "good.vem";
    for (const std::string name : {"missing.vem", "short.vem", "folder.vem"}) {
        // Clearing the list on each round makes the count of 1 below belong to this load alone.
        dialogs.Messages.clear();
        dialogs.Answers = {folder / name};
        dialogs.Choices = {kDontSave};
        frm->Click("mnuNahrat");
        ASSERT_EQ(dialogs.Messages.size(), 1u) << name;
        EXPECT_NE(dialogs.Messages[0].find(name), std::string::npos) << dialogs.Messages[0];
        EXPECT_EQ(ed().NumBuffers, 1) << name;
        EXPECT_EQ(ed().Buffers[1].Vertex[0].Z, 2) << name;
        EXPECT_EQ(frm->EditorMapPath, folder / "good.vem") << name;
    }
}

// VimbloEditorSDK LEVEL.vem: the level opens after the start-up as Load
// opens it, under its full path; a file that cannot be read is told.
TEST_F(FrmEditorTest, TheLevelOfTheCommandLineOpensAsLoadOpensIt) {
    Start();
    frm->Click("cmdPridaj");
    frm->Click("cmdPridaj");
    dialogs.Answers = {folder / "two.vem"};
    frm->Click("mnuUlozit");
    frm->Click("mnuNovy");
    // Dropping the form and starting another stands for a second run of the program, so nothing
    // but the file carries the level over.
    frm.reset();

    Start();
    const fs::path cwd = fs::current_path();
    // The bare name "two.vem" resolves against the working directory, which belongs to the whole
    // process. It is changed just for the call and then put back so that later tests are not
    // affected.
    fs::current_path(folder.Path());
    frm->OpenAtStart("two.vem");
    fs::current_path(cwd);
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Messages[0];
    EXPECT_EQ(ed().NumBuffers, 2);
    // The path must be stored in full. The working directory is already back to the old one here,
    // and a relative path would now point somewhere else for the next Save.
    EXPECT_EQ(frm->EditorMapPath, folder / "two.vem");
    // Opening a level is not an edit, so there must be nothing to save and nothing to undo right
    // after it.
    EXPECT_FALSE(frm->Modified());
    EXPECT_EQ(window.Caption, std::string("two.vem - ") + kEditorCaption);
    EXPECT_FALSE(ed().history().CanUndo());
    frm.reset();

    // A level that does not open leaves the editor on an empty level.
    Start();
    frm->OpenAtStart(folder / "missing.vem");
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_NE(dialogs.Messages[0].find("missing.vem"), std::string::npos) << dialogs.Messages[0];
    EXPECT_EQ(ed().NumBuffers, 0);
    EXPECT_EQ(frm->EditorMapPath, "");
    EXPECT_FALSE(frm->Ended());
}

TEST(EditorCommandLine, HelpAndOneLevelElseAnErrorThatSaysWhy) {
    struct Case {
        std::vector<std::string> args;
        bool help;
        std::string level, error;  // the error's text, "" when none
    };
    // "--" ends the options, so "--odd.vem" after it is a level, and a lone "-" is taken as a
    // level too. Help does not drop a level given beside it.
    const Case cases[] = {
        {{}, false, "", ""},
        {{"Room.vem"}, false, "Room.vem", ""},
        {{"--help"}, true, "", ""},
        {{"-h", "Room.vem"}, true, "Room.vem", ""},
        {{"--", "--odd.vem"}, false, "--odd.vem", ""},
        {{"-"}, false, "-", ""},
        {{"--level", "Room.vem"}, false, "", "unknown option --level (see --help)"},
        {{"a.vem", "b.vem"}, false, "", "more than one level given: a.vem, b.vem"},
        {{""}, false, "", "the level's path is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        try {
            const EditorArguments a = ParseEditorArguments(c.args);
            // This line is reached when parsing did not throw, so it fails for a case that
            // expected an error. In the other direction, an unexpected error fails in the handler,
            // where its text is compared with "".
            EXPECT_EQ(c.error, "");
            EXPECT_EQ(a.Help, c.help);
            EXPECT_EQ(a.LevelPath, c.level);
        } catch (const VimbloError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
    EXPECT_NE(EditorUsage("VimbloEditorSDK").find("Usage: VimbloEditorSDK [LEVEL.vem]\n"),
              std::string::npos);
}

TEST_F(FrmEditorTest, ASaveThatFailsShowsTheErrorAndKeepsTheLevel) {
    Start();
    frm->Click("cmdPridaj");
    // The folder in this path does not exist, so the file cannot be created.
    dialogs.Answers = {folder / "no-such-folder/level.vem"};
    frm->Click("mnuUlozit");
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_NE(dialogs.Messages[0].find("level.vem"), std::string::npos) << dialogs.Messages[0];
    EXPECT_EQ(ed().NumBuffers, 1);
    EXPECT_FALSE(frm->Ended());
}

// ---- Compile ------------------------------------------------------------------

TEST_F(FrmEditorTest, CompileShowsTheProgressBoxLineByLineAndReportsFileSaved) {
    Start();
    frm->Click("cmdPridaj");
    const std::string path = folder / "out.vcm";
    WriteBytes(path, {'o', 'l', 'd'});
    // The target already exists, so two answers are needed: the path for the dialog and the
    // consent to replace the old file.
    dialogs.Answers = {path};
    dialogs.Choices = {kReplace};
    frm->Click("mnuComp");

    // Saved; the new buffer took the empty slot 0 of a start with no
    // Editor.cfg, and the message says that the game will refuse the map.
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0],
              "File Saved !\n\nwarning: buffer 1 uses texture slot 0, which is empty: the game "
              "will not load this map until it gets a texture");
    EXPECT_EQ(dialogs.Calls[0].Filter, "Vimblo Compiled Map (*.vcm)|*.vcm|All Files (*.*)|*.*");
    EXPECT_EQ(ReadCompiledMap(path).Header.BufferCount, 1);
    // Messages are delivered after each of the 19 lines, with the box shown.
    EXPECT_EQ(window.ProcessVisibleAtDoEvents, std::vector<bool>(19, true));
    // The box is hidden once the compile is over, but the 19 lines drawn into it remain in the
    // list and can still be counted.
    EXPECT_FALSE(window.ProcessVisible);
    EXPECT_EQ(frm->picProcessList().Commands.size(), 19u);
    EXPECT_EQ(frm->CompiledMapPath, path);

    // No answer is prepared, so nothing is compiled again. The dialog is still recorded, and that
    // is enough to see which path it offers.
    dialogs.Answers = {};
    frm->Click("mnuComp");
    EXPECT_EQ(dialogs.Calls.back().FileName, path);
}

TEST_F(FrmEditorTest, TheCompileDialogIsTitledForItAndOffersTheLevelsNameWithVcm) {
    Start();
    struct Case {
        std::string level, compiled, offered;
    } cases[] = {
        {"", "", "Untitled.vcm"},
        {folder / "rooms/MyRoom.vem", "", folder / "rooms/MyRoom.vcm"},
        {folder / "MyRoom.vem", folder / "maps/last.vcm", folder / "maps/last.vcm"},
    };
    // The path of the last compile wins over the level's name. Without one, the level's extension
    // is replaced and its folder kept, and a level without a path gives "Untitled.vcm". Both paths
    // are set by hand, so no save or compile is needed.
    for (const Case& c : cases) {
        frm->EditorMapPath = c.level;
        frm->CompiledMapPath = c.compiled;
        dialogs.Answers = {};
        frm->Click("mnuComp");
        ASSERT_FALSE(dialogs.Calls.empty());
        EXPECT_TRUE(dialogs.Calls.back().Save);
        EXPECT_EQ(dialogs.Calls.back().Title, "Compile Map");
        EXPECT_EQ(dialogs.Calls.back().FileName, c.offered) << c.level;
    }
    // Save As keeps its own title.
    frm->Click("mnuUlozitAko");
    EXPECT_EQ(dialogs.Calls.back().Title, "Save As");
}

TEST_F(FrmEditorTest, ARefusedCompileSaysNotFinishedAndKeepsTheOldFile) {
    Start();  // no buffers: nothing to compile
    const std::string path = folder / "out.vcm";
    WriteBytes(path, {'o', 'l', 'd'});
    dialogs.Answers = {path};
    // The user has agreed to replace the file, and still the old bytes must survive, because the
    // refusal has to come before the target is written.
    dialogs.Choices = {kReplace};
    frm->Click("mnuComp");
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the message begins with this text. The reason for the refusal follows it.
    EXPECT_EQ(dialogs.Messages[0].rfind("Compiling Not Finished !", 0), 0u) << dialogs.Messages[0];
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_FALSE(window.ProcessVisible);
}

TEST_F(FrmEditorTest, EventsDuringACompileAreHeldOffAndTheCloseWaitsForItsEnd) {
    Start();
    frm->Click("cmdPridaj");
    // Stored coordinates that a preview rebuild would not reproduce.
    BufferRecord& b = ed().Buffers[1];
    b.FixedMapping = 1;
    b.U = {0.25f, 0.5f, 0.75f, 1.0f};
    b.V = {0.125f, 0.375f, 0.625f, 0.875f};
    dialogs.Answers = {folder / "quiet.vcm"};
    // This first compile runs undisturbed, and its file is the reference for the one that is
    // interrupted below.
    frm->Click("mnuComp");

    // Counting the dialogs shown so far lets the later check allow exactly one more, the file
    // dialog of the second compile itself.
    int asked = int(dialogs.Calls.size());
    // The function runs each time the compile delivers messages, so these events arrive again and
    // again while the level is being read. A new buffer, a changed selection or a save at that
    // point could alter the output halfway.
    window.OnDoEvents = [&] {
        frm->Form_Paint();
        frm->Click("cmdPridaj");
        frm->Click("mnuUlozit");
        frm->pic2D_MouseDown(0, 2, 100, 100);
        frm->pic2D_MouseUp(0, 2);
        frm->Click("cmdKoniec");
    };
    dialogs.Answers = {folder / "busy.vcm"};
    // This answers the question about unsaved work, which comes up when the held-back close is
    // finally carried out.
    dialogs.Choices = {kDontSave};
    frm->Click("mnuComp");

    EXPECT_EQ(int(dialogs.Calls.size()), asked + 1) << "a command asked for a file mid-compile";
    EXPECT_EQ(ed().NumBuffers, 1);
    EXPECT_EQ(ed().SelectedIndex(), 0);
    EXPECT_EQ(ReadBytes(folder / "busy.vcm"), ReadBytes(folder / "quiet.vcm"));
    ASSERT_EQ(dialogs.Messages.size(), 2u);
    for (const std::string& m : dialogs.Messages)
        EXPECT_EQ(m.rfind("File Saved !", 0), 0u) << m;
    // The close asked for during the compile happens once it is over.
    EXPECT_TRUE(frm->Ended());
    // The folder had no Editor.cfg before, so its presence shows that the delayed close went
    // through the normal unload and did not merely end the form.
    EXPECT_TRUE(fs::exists(Config()));
}

// ---- the Edit menu, the keys and Play ------------------------------------

TEST_F(FrmEditorTest, UndoAndRedoNameTheirStepAndAreGreyedWhenThereIsNone) {
    Start();
    // The entry is returned by value and looked up anew on each call, so every check sees the menu
    // as the last command left it.
    auto menu = [&](const char* name) { return window.Menus[name]; };
    EXPECT_EQ(menu("mnuUndo").Caption, "Undo");
    EXPECT_FALSE(menu("mnuUndo").Enabled);
    EXPECT_FALSE(menu("mnuRedo").Enabled);

    frm->Click("cmdPridaj");
    EXPECT_EQ(menu("mnuUndo").Caption, "Undo Add Buffer");
    EXPECT_TRUE(menu("mnuUndo").Enabled);
    frm->Click("mnuUndo");
    EXPECT_EQ(ed().NumBuffers, 0);
    EXPECT_FALSE(menu("mnuUndo").Enabled);
    // The step's name moves from one item to the other: after the undo, Redo carries it and Undo
    // is greyed.
    EXPECT_EQ(menu("mnuRedo").Caption, "Redo Add Buffer");
    EXPECT_TRUE(menu("mnuRedo").Enabled);
}

TEST_F(FrmEditorTest, TheKeysRunTheirMenuCommands) {
    Start();
    frm->Click("cmdPridaj");
    SelectBuffer(1);
    struct Case {
        int key, shift;
        int16_t buffers;  // NumBuffers after the key
        bool command;     // an open menu closes before it acts
    };
    // The cases run in order and each starts from the level the one before it left: the buffer
    // count goes 1, 2, 1, 2, 1, 2, 1 and then stays at 1. Moving or removing a row changes what
    // the rows after it expect.
    const Case cases[] = {
        {'D', 2, 2, true},        // Ctrl+D duplicates buffer 1 and selects the copy
        {'Z', 2, 1, true},        // Ctrl+Z
        {'Y', 2, 2, true},        // Ctrl+Y
        {'Z', 2, 1, true},        //
        {'Z', 3, 2, true},        // Ctrl+Shift+Z
        {VK_DELETE, 0, 1, true},  // Delete removes the copy (selected again below)
        {'D', 0, 1, false},       // a plain D is no command
        {'Z', 0, 1, false},
        {VK_CONTROL, 2, 1, false},  // the first key of a chord leaves the menu open
    };
    for (const Case& c : cases) {
        // Undo took the copy, and with it the selection.
        if (c.key == VK_DELETE)
            SelectBuffer(2);
        // The closes are counted from before the key, so each row checks its own effect on the
        // menu: one close for a command and none for any other key.
        const int closes = window.MenuCloses;
        frm->Form_KeyDown(c.key, c.shift, -1);
        EXPECT_EQ(ed().NumBuffers, c.buffers) << char(c.key) << " shift " << c.shift;
        EXPECT_EQ(window.MenuCloses, closes + (c.command ? 1 : 0)) << char(c.key);
    }
    // Ctrl+R turns the selected buffer's texture, one step of its own.
    SelectBuffer(1);
    // Turning the texture moves the corners round by one place, so vertex 0 should end up with the
    // Y that vertex 1 had before.
    const float y1 = ed().Buffers[1].Vertex[1].Y;
    frm->Form_KeyDown('R', kCtrlKey, -1);
    EXPECT_EQ(ed().Buffers[1].Vertex[0].Y, y1);
    EXPECT_EQ(window.Menus["mnuUndo"].Caption, "Undo Rotate Texture");
    // Ctrl+T asks for the bitmap to add.
    const size_t shown = dialogs.Calls.size();
    frm->Form_KeyDown('T', kCtrlKey, -1);
    ASSERT_EQ(dialogs.Calls.size(), shown + 1);
    EXPECT_EQ(dialogs.Calls.back().Filter, "Windows bitmap (*.bmp)|*.bmp|All Files (*.*)|*.*");
}

TEST(EditorCommands, KeysTextReadsAsTheChordsTheWindowDelivers) {
    struct Case {
        const char* text;
        std::optional<KeyChord> chord;
    };
    // Case does not matter in names or letters, and a modifier alone reads as its own key. The
    // rows without a chord cover an empty text, a modifier with no key after it, function keys
    // outside F1 to F12, unknown names and two keys in one chord.
    const Case cases[] = {
        {"Ctrl+Shift+Z", KeyChord{'Z', kCtrlKey | kShiftKey}},
        {"ctrl+z", KeyChord{'Z', kCtrlKey}},
        {"shift+CTRL+s", KeyChord{'S', kCtrlKey | kShiftKey}},
        {"p", KeyChord{'P', 0}},
        {"7", KeyChord{'7', 0}},
        {"Delete", KeyChord{VK_DELETE, 0}},
        {"home", KeyChord{VK_HOME, 0}},
        {"F5", KeyChord{VK_F5, 0}},
        {"f12", KeyChord{VK_F12, 0}},
        {"Up", KeyChord{VK_UP, 0}},
        {"Ctrl", KeyChord{VK_CONTROL, 0}},
        {"", std::nullopt},
        {"Ctrl+", std::nullopt},
        {"F13", std::nullopt},
        {"F0", std::nullopt},
        {"Hyper+Z", std::nullopt},
        {"pp", std::nullopt},
        {"Ctrl+Z+Y", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<KeyChord> got = ParseKeys(c.text);
        // Stopping here when the two disagree keeps the comparison below from reading a chord out
        // of an empty value.
        ASSERT_EQ(got.has_value(), c.chord.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.chord);
        }
    }
    // Every chord of the table reads, and each runs one command only.
    std::set<std::pair<int, int>> seen;
    for (const EditorCommand& command : frmEditor::Commands()) {
        std::string keys = command.Keys;
        // Several chords in one text are split at ", ". In "Ctrl+Y, Ctrl+Shift+Z" the first piece
        // ends at 6 and the next starts at 8. No separator follows, so the end becomes the length,
        // 20, and the start moves to 22, which ends the loop. An empty text gives no pieces.
        for (size_t start = 0; start < keys.size();) {
            size_t end = std::min(keys.find(", ", start), keys.size());
            std::optional<KeyChord> chord = ParseKeys(keys.substr(start, end - start));
            ASSERT_TRUE(chord) << command.Name << ": " << keys;
            // The insertion reports false for a pair already in the set, so a chord given to two
            // commands fails here.
            EXPECT_TRUE(seen.insert({chord->Key, chord->Shift}).second) << keys;
            start = end + 2;
        }
        // This tests whether the text has a first character. A command that lists keys must have
        // something to run when they are pressed.
        if (*command.Keys) {
            EXPECT_TRUE(command.Handler) << command.Name;
        }
    }
}

TEST_F(FrmEditorTest, TheMenusAndButtonsAreTheCommandsTable) {
    const FormLayout layout = frmEditor::Layout();
    std::vector<std::string> items;
    for (const MenuLayout& menu : layout.Menus) {
        for (const MenuLayout& item : menu.Items)
            items.push_back(menu.Name + "/" + item.Name + "/" + item.Caption);
    }
    // Joining menu, name and caption into one string checks order, placement and wording in a
    // single comparison. The separators have the caption "-" but still carry names of their own.
    EXPECT_EQ(items, (std::vector<std::string>{"mnuSubory/mnuNovy/New",
                                               "mnuSubory/mnuNahrat/Load",
                                               "mnuSubory/mnuRecent/Recent",
                                               "mnuSubory/mnuUlozit/Save",
                                               "mnuSubory/mnuUlozitAko/Save As",
                                               "mnuSubory/mnuComp/Compile",
                                               "mnuSubory/mnuPlay/Play",
                                               "mnuSubory/nic/-",
                                               "mnuSubory/mnuKoniec/Quit",
                                               "mnuEdit/mnuUndo/Undo",
                                               "mnuEdit/mnuRedo/Redo",
                                               "mnuEdit/nicEdit1/-",
                                               "mnuEdit/mnuDelete/Delete",
                                               "mnuEdit/mnuDuplicate/Duplicate",
                                               "mnuEdit/nicEdit2/-",
                                               "mnuEdit/mnuAddStart/Add Player Start",
                                               "mnuEdit/mnuAddEnemy/Add Enemy",
                                               "mnuEdit/nicEdit3/-",
                                               "mnuEdit/mnuAddTexture/Add Texture",
                                               "mnuEdit/mnuRotate/Rotate Texture",
                                               "mnuView/mnuFit/Fit Level"}));
    // The map sorts by name, so the order in which the layout lists its controls does not matter
    // to this check.
    std::map<std::string, std::string> buttons;
    for (const ControlLayout& c : layout.Controls) {
        if (c.Kind == ControlKind::kCommandButton)
            buttons[c.Name] = c.Caption;
    }
    EXPECT_EQ(buttons, (std::map<std::string, std::string>{{"cmdCTex", "Change Texture"},
                                                           {"cmdDel", "Delete Texture"},
                                                           {"cmdKoniec", "Koniec"},
                                                           {"cmdPridaj", "Add Buffer"},
                                                           {"cmdSDown", "Scroll Down"},
                                                           {"cmdSUp", "Scroll Up"}}));
    // A click by caption finds the same command as by name.
    EXPECT_EQ(frmEditor::FindCommand("Fit Level", true), frmEditor::FindCommand("mnuFit"));
    // Without the second argument the text is matched against names alone, so a caption finds
    // nothing.
    EXPECT_EQ(frmEditor::FindCommand("Fit Level"), nullptr);
}

TEST_F(FrmEditorTest, PAndEPlaceEntitiesOnlyOverAView) {
    Start();
    // The mouse has already been over view 0, so a position is known. The keys below are refused
    // because of the view number -1, not for want of a place.
    frm->pic2D_MouseMove(0, 0, 50, 50);
    frm->Form_KeyDown('P', 0, -1);  // over the preview or the tools
    frm->Form_KeyDown('E', 0, -1);
    EXPECT_EQ(ed().NumEntities, 0);
    frm->Form_KeyDown('P', 0, 0);
    frm->Form_KeyDown('E', 0, 0);
    frm->Form_KeyDown('E', 2, 0);  // Ctrl+E is not E
    // The count is 2 because the two presses with -1 and the one with Ctrl added nothing.
    ASSERT_EQ(ed().NumEntities, 2);
    EXPECT_EQ(ed().Entities[1].Kind, kKindPlayerStart);
    EXPECT_EQ(ed().Entities[2].Kind, kKindActor);
}

// Two editors share Editor.cfg: each change writes the slots that editor
// changed, and keeps the ones the other wrote meanwhile, an undo too.
TEST_F(FrmEditorTest, EditorCfgKeepsTheSlotsAnotherEditorChanged) {
    WriteLibrary({"a.bmp", "", "", ""});
    for (const char* name : {"Data/a.bmp", "b.bmp", "c.bmp"})
        WriteBytes(folder / name, TinyBmp(10, 20, 30));
    Start();
    OtherEditor second(folder.Path());
    frmEditor& other = *second.form;
    FakeDialogs& otherDialogs = second.dialogs;
    // Both editors have now read the same four names, so each holds a picture of the file that
    // goes stale as soon as the other writes.
    other.Form_Load();
    auto names = [this] { return ReadTextureLibrary(Config()).Names; };
    using Names = std::vector<std::string>;

    Choose(other, 1);
    otherDialogs.Answers = {folder / "b.bmp"};
    other.Click("cmdCTex");
    // The dialog gave a full path, but the library stores the bare file name.
    EXPECT_EQ(names(), (Names{"a.bmp", "b.bmp", "", ""}));

    Choose(2);
    dialogs.Answers = {folder / "c.bmp"};
    frm->Click("cmdCTex");
    // This editor read slot 1 as empty and was not told of the other's change. Writing its whole
    // list would blank "b.bmp", so its write has to be limited to slot 2.
    EXPECT_EQ(names(), (Names{"a.bmp", "b.bmp", "c.bmp", ""}));
    frm->Click("mnuUndo");
    EXPECT_EQ(names(), (Names{"a.bmp", "b.bmp", "", ""})) << "the undo took the other's slot";
    frm->Click("mnuRedo");
    // The other editor still holds slot 2 as empty from its start, so its unload must not write
    // that over "c.bmp". The unload after it must in turn keep "b.bmp".
    other.Form_Unload();
    frm->Form_Unload();
    EXPECT_EQ(names(), (Names{"a.bmp", "b.bmp", "c.bmp", ""}));
    EXPECT_TRUE(dialogs.Messages.empty() && otherDialogs.Messages.empty());
}

TEST_F(FrmEditorTest, PlayCompilesToAMapOfItsOwnAndStartsTheGameOnIt) {
    FakeLauncher launcher;
    // The new buffer takes slot 0, so that slot needs a real bitmap. With an empty slot Play would
    // show a warning and start nothing.
    WriteLibrary({"a.bmp"});
    WriteBytes(folder / "Data/a.bmp", TinyBmp(10, 20, 30));
    Start();
    frm->launcher = &launcher;
    frm->Click("cmdPridaj");
    frm->pic2D_MouseMove(0, 0, 100, 100);
    frm->Form_KeyDown('P', 0, 0);
    frm->Form_KeyDown(VK_F5, 0, -1);

    ASSERT_EQ(launcher.Started.size(), 1u);
    const std::vector<std::string>& call = launcher.Started[0];
    // The size covers the program and exactly one argument, the map.
    ASSERT_EQ(call.size(), 2u);
    EXPECT_EQ(call[0], (folder / "VimbloSDK"));
    EXPECT_EQ(call[1], frm->PlayMapPath());
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_FALSE(window.ProcessVisible);
    // The map is the level as Compile writes it.
    const std::string compiled = folder / "same.vcm";
    dialogs.Answers = {compiled};
    frm->Click("mnuComp");
    EXPECT_EQ(ReadBytes(call[1]), ReadBytes(compiled));
    EXPECT_TRUE(frm->CompiledMapPath == compiled);  // Play leaves Compile's path alone

    // The map's folder goes with the editor, once the game has opened it.
    dialogs.Choices = {kDontSave};
    frm->Click("cmdKoniec");
    EXPECT_FALSE(fs::exists(call[1]));
    // The flag is true although the file is gone by now, so the wait came before the folder was
    // removed. In the other order the game could find its map missing.
    EXPECT_EQ(launcher.Awaited, (std::vector<std::pair<std::string, bool>>{{call[1], true}}));
}

TEST_F(FrmEditorTest, APlayOfAMapTheGameWouldRefuseShowsTheWarningAndStartsNothing) {
    // No Editor.cfg: the new buffer takes the empty slot 0, so the compiled
    // map has an empty texture name, which the game refuses.
    FakeLauncher launcher;
    Start();
    frm->launcher = &launcher;
    frm->Click("cmdPridaj");
    frm->Click("mnuPlay");
    EXPECT_TRUE(launcher.Started.empty());
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    // The compile itself succeeds here. Play puts its own refusal in front and then passes on the
    // compiler's warning, so the user learns which buffer to change.
    EXPECT_EQ(dialogs.Messages[0].rfind(kPlayRefused, 0), 0u) << dialogs.Messages[0];
    EXPECT_NE(dialogs.Messages[0].find("buffer 1 uses texture slot 0, which is empty"),
              std::string::npos)
        << dialogs.Messages[0];
}

TEST_F(FrmEditorTest, APlayTheCompilerRefusesShowsWhyAndStartsNothing) {
    FakeLauncher launcher;
    Start();  // no buffers
    frm->launcher = &launcher;
    frm->Click("mnuPlay");
    EXPECT_TRUE(launcher.Started.empty());
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].rfind("Compiling Not Finished !", 0), 0u);
    EXPECT_NE(dialogs.Messages[0].find("no buffers"), std::string::npos) << dialogs.Messages[0];
    // The folder made for the map goes with the editor, even without an unload.
    const fs::path made = fs::path(frm->PlayMapPath()).parent_path();
    // The folder is there although no map was compiled, so its removal cannot depend on a game
    // having been started. The path is taken beforehand because the form that knows it is about to
    // go.
    EXPECT_TRUE(fs::exists(made));
    frm.reset();
    EXPECT_FALSE(fs::exists(made));
}

}  // namespace
