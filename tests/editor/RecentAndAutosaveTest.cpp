// What the editor keeps in the user's configuration folder: where that folder
// is, the recent files (the last eight, kept across runs, a vanished file
// dropped with a message), and the autosave on a scripted clock with its
// recovery at the next start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "editor/LevelSnapshot.h"
#include "editor/UserFiles.h"
#include "tests/editor/FrmEditorRig.h"

using namespace vimblo;
using namespace vimblo::test;

namespace {

// Checks first how the configuration folder is derived from two environment values, then runs the
// whole editor window logic against that folder. The window and dialogs are fakes, menu and button
// handlers are called directly, and time is whatever tick count a test passes to Form_Idle. A
// second run is a new editor object on the same temporary folders, so what it knows of the first
// has come through files. Dropping the object without Form_Unload plays a crash.
TEST(EditorConfigFolder, XdgConfigHomeElseTheHomeFoldersDotConfig) {
    struct Case {
        const char *xdg, *home, *folder;
    } cases[] = {
        {"/cfg", "/home/u", "/cfg/vimblo"},
        {nullptr, "/home/u", "/home/u/.config/vimblo"},
        {"", "/home/u", "/home/u/.config/vimblo"},
        {"relative/cfg", "/home/u", "/home/u/.config/vimblo"},  // relative: ignored
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const Case& c : cases) {
        // A null pointer must not reach std::string, so an unset value is named in the trace
        // instead.
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        // The empty result means that no folder could be derived, as neither value is an absolute
        // path.
        EXPECT_EQ(EditorConfigFolder(c.xdg, c.home), c.folder);
    }
}

class UserFilesTest : public FrmEditorTest {
  protected:
    // The editor with its configuration folder (not made yet) in `config`.
    void StartWithConfig() {
        frm = std::make_unique<frmEditor>(engine, window, dialogs);
        frm->ConfigFolder = UserFile("");
        frm->Form_Load();
        frm->Form_Paint();
    }
    std::string UserFile(const std::string& name) {
        return fs::path(config.Path()) / "vimblo" / name;
    }
    // The names in the configuration folder, sorted.
    std::vector<std::string> UserFiles() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(UserFile("")))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A crash: the editor goes without its unload.
    void Crash() { frm.reset(); }
    std::string SaveAs(const std::string& name) {
        const std::string path = folder / name;
        dialogs.Answers = {path};
        frm->Click("mnuUlozitAko");
        return path;
    }

    TempDir config;
};

// ---- recent files ------------------------------------------------------------------

TEST_F(UserFilesTest, TheLastEightLevelsNewestFirstKeptAcrossRunsOutsideTheProgramFolder) {
    StartWithConfig();
    std::vector<std::string> saved;
    for (int i = 0; i < 10; ++i)
        saved.push_back(SaveAs("level" + std::to_string(i) + ".vem"));
    // Loading an older one puts it first, once.
    dialogs.Answers = {saved[5]};
    frm->Click("mnuNahrat");
    const std::vector<std::string> expected = {saved[5], saved[9], saved[8], saved[7],
                                               saved[6], saved[4], saved[3], saved[2]};
    EXPECT_EQ(frm->RecentPaths(), expected);
    EXPECT_EQ(window.Recent, expected);
    frm->Form_Unload();

    StartWithConfig();
    EXPECT_EQ(frm->RecentPaths(), expected);
    EXPECT_EQ(window.Recent, expected);
    EXPECT_TRUE(fs::exists(UserFile(kRecentName)));
    EXPECT_FALSE(fs::exists(folder / kRecentName));
}

TEST_F(UserFilesTest, ARecentLevelOpensAfterTheQuestionAndAVanishedOneIsDropped) {
    StartWithConfig();
    const std::string kept = SaveAs("kept.vem");
    frm->Click("cmdPridaj");
    const std::string gone = SaveAs("gone.vem");
    fs::remove(gone);
    ASSERT_EQ(frm->RecentPaths(), (std::vector<std::string>{gone, kept}));

    frm->mnuRecent_Click(0);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_NE(dialogs.Messages[0].find(gone), std::string::npos) << dialogs.Messages[0];
    EXPECT_EQ(frm->RecentPaths(), std::vector<std::string>{kept});
    EXPECT_EQ(window.Recent, std::vector<std::string>{kept});
    EXPECT_EQ(ed().NumBuffers, 1);  // the level is left alone

    frm->Click("cmdPridaj");
    dialogs.Choices = {kCancel};
    frm->mnuRecent_Click(0);
    EXPECT_EQ(ed().NumBuffers, 2);
    dialogs.Choices = {kDontSave};
    frm->mnuRecent_Click(0);
    EXPECT_EQ(ed().NumBuffers, 0);
    EXPECT_EQ(frm->EditorMapPath, kept);
    EXPECT_FALSE(frm->Modified());
    ASSERT_EQ(dialogs.Questions.size(), 2u);
}

TEST_F(UserFilesTest, AConfigurationFolderThatCannotBeWrittenIsToldOnceAndSavesGoOn) {
    // A plain file in the folder's place makes creating the folder fail whatever rights the user
    // has, even for root.
    WriteBytes(fs::path(config.Path()) / "vimblo", {'x'});  // a file where the folder goes
    StartWithConfig();
    const std::string a = SaveAs("a.vem");
    const std::string b = SaveAs("b.vem");
    EXPECT_TRUE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
    EXPECT_FALSE(frm->Modified());
    // Both saves try to update the recent list, but the failure is told once, not at each save.
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_NE(dialogs.Messages[0].find("vimblo"), std::string::npos) << dialogs.Messages[0];
    EXPECT_EQ(frm->RecentPaths(), (std::vector<std::string>{b, a}));  // for this run
}

// ---- autosave ------------------------------------------------------------------------

TEST_F(UserFilesTest, AutosaveComesTwoMinutesAfterAChangeThatNothingWrote) {
    struct Case {
        const char* name;
        uint32_t start;
    } cases[] = {{"ticks from 1000", 1000}, {"ticks wrapping past 2^32", 0xFFFF0000u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(UserFile(""));
        fs::remove(folder / "level.vem");
        StartWithConfig();
        const std::string level = SaveAs("level.vem");
        ASSERT_EQ(frm->EditorMapPath, level);
        const uint32_t t = c.start;
        frm->Form_Idle(t);
        frm->Form_Idle(t + 10 * kAutosaveIntervalMs);
        EXPECT_FALSE(fs::exists(frm->AutosavePath())) << "an unmodified level was autosaved";
        // The idle window sleeps until an event: nothing is due.
        EXPECT_EQ(frm->IdleDueMs(t + 10 * kAutosaveIntervalMs), -1);

        frm->Click("cmdPridaj");
        frm->Form_Idle(t + 1);  // the interval starts
        // ... and wakes by itself when the autosave is due.
        EXPECT_EQ(frm->IdleDueMs(t + 1), int(kAutosaveIntervalMs));
        EXPECT_EQ(frm->IdleDueMs(t + 1 + kAutosaveIntervalMs - 7), 7);
        frm->Form_Idle(t + kAutosaveIntervalMs);
        EXPECT_FALSE(fs::exists(frm->AutosavePath())) << "written early";
        EXPECT_EQ(frm->IdleDueMs(t + 1 + kAutosaveIntervalMs), 0);
        frm->Form_Idle(t + 1 + kAutosaveIntervalMs);
        EXPECT_EQ(frm->IdleDueMs(t + 2 + kAutosaveIntervalMs), -1);
        ASSERT_TRUE(fs::exists(frm->AutosavePath()));
        EditorMap autosaved = ReadEditorMap(frm->AutosavePath());
        EXPECT_EQ(autosaved.Header.BufferCount, 1);
        const std::string note = level + "\n";
        EXPECT_EQ(ReadBytes(frm->AutosaveNotePath()),
                  std::vector<uint8_t>(note.begin(), note.end()));
        EXPECT_EQ(ReadEditorMap(level).Header.BufferCount, 0) << "the level's own file changed";
        EXPECT_TRUE(frm->Modified());

        // Nothing new: nothing written; a new change starts a new interval.
        fs::remove(frm->AutosavePath());
        frm->Form_Idle(t + 10 * kAutosaveIntervalMs);
        EXPECT_FALSE(fs::exists(frm->AutosavePath()));
        frm->Click("cmdPridaj");
        frm->Form_Idle(t + 10 * kAutosaveIntervalMs + 5);
        frm->Form_Idle(t + 11 * kAutosaveIntervalMs + 5);
        EXPECT_EQ(ReadEditorMap(frm->AutosavePath()).Header.BufferCount, 2);

        // A save leaves nothing to recover; so does a clean end.
        frm->Click("mnuUlozit");
        EXPECT_FALSE(fs::exists(frm->AutosavePath()));
        frm->Click("cmdPridaj");
        frm->Form_Idle(t);
        frm->Form_Idle(t + kAutosaveIntervalMs);
        ASSERT_TRUE(fs::exists(frm->AutosavePath()));
        dialogs.Choices = {kDontSave};
        frm->Click("cmdKoniec");
        EXPECT_TRUE(frm->Ended());
        EXPECT_EQ(UserFiles(), std::vector<std::string>{kRecentName}) << "left after a clean end";
    }
}

// Two editors at once: each has its own autosave; one that starts while the
// other runs is offered nothing, and its end leaves the other's autosave; once
// the first is gone (killed), its work is offered.
TEST_F(UserFilesTest, EachRunningEditorHasItsOwnAutosaveAndOnlyAGoneOnesIsOffered) {
    StartWithConfig();
    const std::string level = SaveAs("room.vem");
    frm->Click("cmdPridaj");
    frm->Form_Idle(0);
    frm->Form_Idle(kAutosaveIntervalMs);
    const std::string first = frm->AutosavePath();
    ASSERT_TRUE(fs::exists(first));
    const LevelSnapshot firstLevel(ed());
    {
        OtherEditor second(folder.Path());
        frmEditor& other = *second.form;
        FakeDialogs& otherDialogs = second.dialogs;
        other.ConfigFolder = UserFile("");
        other.Form_Load();
        other.Form_Paint();
        EXPECT_TRUE(otherDialogs.Questions.empty()) << "offered a running editor's work";
        other.Click("cmdPridaj");
        other.Click("cmdPridaj");
        other.Form_Idle(0);
        other.Form_Idle(kAutosaveIntervalMs);
        EXPECT_NE(other.AutosavePath(), first);
        EXPECT_EQ(ReadEditorMap(other.AutosavePath()).Header.BufferCount, 2);
        EXPECT_EQ(ReadEditorMap(first).Header.BufferCount, 1);
        otherDialogs.Choices = {kDontSave};
        other.Click("cmdKoniec");
        ASSERT_TRUE(other.Ended());
        EXPECT_FALSE(fs::exists(other.AutosavePath()));
    }
    EXPECT_EQ(ReadEditorMap(first).Header.BufferCount, 1) << "another editor's end took it";

    Crash();
    dialogs.Questions.clear();
    dialogs.Choices = {0};  // Recover
    StartWithConfig();
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_TRUE(firstLevel.Matches(ed()));
    EXPECT_EQ(frm->EditorMapPath, level);
}

TEST_F(UserFilesTest, TheStartAfterACrashOffersTheAutosaveAndRecoverBringsItBack) {
    StartWithConfig();
    const std::string level = SaveAs("room.vem");
    frm->Click("cmdPridaj");
    frm->Click("cmdPridaj");
    frm->Form_Idle(0);
    frm->Form_Idle(kAutosaveIntervalMs);
    const LevelSnapshot before(ed());
    Crash();

    dialogs.Choices = {0};  // Recover
    StartWithConfig();
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Questions[0].Text,
              "The editor did not close normally.\nRecover the unsaved changes to room.vem?");
    EXPECT_EQ(dialogs.Questions[0].Buttons, (std::vector<std::string>{"Recover", "Discard"}));
    EXPECT_TRUE(before.Matches(ed()));
    EXPECT_EQ(frm->EditorMapPath, level);
    EXPECT_TRUE(frm->Modified());
    EXPECT_EQ(window.Caption, std::string("room.vem * - ") + kEditorCaption);
    // Until it is saved the autosave stays, in case of a second crash.
    const std::string adopted = frm->AutosavePath();
    Crash();
    EXPECT_TRUE(fs::exists(adopted));

    dialogs.Choices = {1};  // Discard
    StartWithConfig();
    EXPECT_EQ(ed().NumBuffers, 0);
    EXPECT_FALSE(frm->Modified());
    EXPECT_EQ(UserFiles(), std::vector<std::string>{kRecentName});
    frm->Form_Unload();
    dialogs.Questions.clear();
    StartWithConfig();
    EXPECT_TRUE(dialogs.Questions.empty()) << "asked with nothing to recover";
}

// A level named on the command line after a crash: the recovered level is
// offered first, and the named one opens only once its changes are dealt with.
TEST_F(UserFilesTest, TheCommandLinesLevelAfterARecoveryAsksAboutTheRecoveredChanges) {
    StartWithConfig();
    const std::string named = SaveAs("named.vem");
    frm->Click("cmdPridaj");
    frm->Form_Idle(0);
    frm->Form_Idle(kAutosaveIntervalMs);
    Crash();

    dialogs.Choices = {0, kCancel};  // Recover, then keep the recovered level
    StartWithConfig();
    frm->OpenAtStart(named);
    ASSERT_EQ(dialogs.Questions.size(), 2u);
    EXPECT_EQ(dialogs.Questions[1].Text, "Save changes to named.vem?");
    EXPECT_EQ(ed().NumBuffers, 1);
    EXPECT_TRUE(frm->Modified());

    dialogs.Choices = {kDontSave};
    frm->OpenAtStart(named);
    EXPECT_EQ(ed().NumBuffers, 0);
    EXPECT_FALSE(frm->Modified());
}

// The note of the autosave's file name is read as a small regular file; a
// note that is not one path is told and the level is offered without a name,
// never making the editor's start fail.
TEST_F(UserFilesTest, ABadNoteOfTheAutosavesFileNameIsToldAndTheLevelStillOffered) {
    struct Case {
        const char* name;
        std::function<void(const std::string& note)> make;
        std::string message;
    };
    const Case cases[] = {
        {"1 MB, no slash",
         [](const std::string& note) { WriteBytes(note, std::vector<uint8_t>(1 << 20, 'a')); },
         ": too large (more than 4097 bytes)"},
        {"relative",
         [](const std::string& note) {
             WriteBytes(note, {'a', '.', 'v', 'e', 'm'});
         },
         ": not the path of a level"},
        {"FIFO", [](const std::string& note) { ASSERT_EQ(::mkfifo(note.c_str(), 0600), 0); },
         ": not a regular file (a FIFO)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(UserFile(""));
        StartWithConfig();
        frm->Click("cmdPridaj");
        frm->Form_Idle(0);
        frm->Form_Idle(kAutosaveIntervalMs);
        const std::string note = frm->AutosaveNotePath();
        Crash();
        fs::remove(note);
        c.make(note);
        dialogs.Questions.clear();
        dialogs.Messages.clear();
        dialogs.Choices = {0};  // Recover
        StartWithConfig();
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Messages[0].substr(0, note.size() + c.message.size()), note + c.message);
        ASSERT_EQ(dialogs.Questions.size(), 1u);
        EXPECT_EQ(dialogs.Questions[0].Text,
                  "The editor did not close normally.\nRecover the unsaved changes to Untitled?");
        EXPECT_EQ(ed().NumBuffers, 1);
        EXPECT_EQ(frm->EditorMapPath, "");
        Crash();
    }
}

TEST_F(UserFilesTest, AnUnreadableAutosaveIsReportedAndKeptAside) {
    fs::create_directories(UserFile(""));
    // The autosave of an earlier version, named as it named it.
    WriteBytes(UserFile("autosave.vem"), {'j', 'u', 'n', 'k'});
    dialogs.Choices = {0};
    StartWithConfig();
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_NE(dialogs.Messages[0].find("kept as"), std::string::npos) << dialogs.Messages[0];
    EXPECT_EQ(ReadBytes(UserFile("autosave.vem.bad")), (std::vector<uint8_t>{'j', 'u', 'n', 'k'}));
    EXPECT_EQ(ed().NumBuffers, 0);
    EXPECT_FALSE(frm->Modified());
    EXPECT_EQ(window.Caption, kEditorCaption);
}

// ---- the texture library beside the level ------------------------------------------

TEST_F(UserFilesTest, EveryLibraryChangeReachesEditorCfgAtOnceAndACrashLosesNone) {
    for (const char* name : {"a.bmp", "b.bmp"})
        WriteBytes(folder / ("Data/" + std::string(name)), TinyBmp(1, 2, 3));
    WriteBytes(folder / "new.bmp", TinyBmp(4, 5, 6));
    WriteLibrary({"a.bmp", "b.bmp", ""});
    StartWithConfig();
    frm->Click("cmdPridaj");  // a buffer on slot 0
    auto names = [this] { return ReadTextureLibrary(Config()).Names; };

    Choose(0);
    dialogs.Answers = {folder / "new.bmp"};
    dialogs.Choices = {0};  // Replace
    frm->Click("cmdCTex");
    EXPECT_EQ(names(), (std::vector<std::string>{"new.bmp", "b.bmp", ""}));
    Choose(1);
    dialogs.Choices = {0};  // Delete
    frm->Click("cmdDel");
    EXPECT_EQ(names(), (std::vector<std::string>{"new.bmp", "", ""}));
    frm->Click("mnuUndo");
    EXPECT_EQ(names(), (std::vector<std::string>{"new.bmp", "b.bmp", ""}));
    EXPECT_EQ(window.Menus["mnuUndo"].Caption, "Undo Change Texture");
    // Written by rename: no temporary file is left beside it.
    for (const auto& e : fs::directory_iterator(folder.Path()))
        EXPECT_EQ(e.path().filename().string().find("Editor.cfg."), std::string::npos) << e.path();

    // After a crash the recovered level shows the bitmap its slot was given.
    frm->Form_Idle(0);
    frm->Form_Idle(kAutosaveIntervalMs);
    Crash();
    dialogs.Choices = {0};  // Recover
    dialogs.Questions.clear();
    StartWithConfig();
    EXPECT_EQ(ed().TextureNames()[0], "new.bmp");
    EXPECT_EQ(ed().NumBuffers, 1);
    EXPECT_EQ(dialogs.Questions.size(), 1u);  // only the recovery's
}

TEST_F(UserFilesTest, ARecoveredLevelGetsBackTheLibrarySlotsItUsed) {
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"})
        WriteBytes(folder / ("Data/" + std::string(name)), TinyBmp(1, 2, 3));
    WriteLibrary({"a.bmp", "b.bmp", "c.bmp", "d.bmp", ""});
    StartWithConfig();
    for (int16_t slot : {1, 2, 3, 4}) {
        Choose(slot);
        frm->Click("cmdPridaj");
    }
    frm->Form_Idle(0);
    frm->Form_Idle(kAutosaveIntervalMs);
    Crash();
    // Meanwhile the library changed under it (another editor, or a copy of
    // the program folder that could not keep it).
    WriteLibrary({"a.bmp", "", "x.bmp", "y.bmp", ""});

    dialogs.Choices = {0, 0, 1};  // Recover; put c.bmp back; keep y.bmp
    StartWithConfig();
    ASSERT_EQ(dialogs.Questions.size(), 3u);
    EXPECT_EQ(dialogs.Questions[1].Text,
              "The recovered level used c.bmp in slot 2, which now holds x.bmp.\nPut c.bmp back in "
              "slot 2? Every level that uses slot 2 will show the new bitmap.");
    EXPECT_EQ(dialogs.Questions[1].Buttons, (std::vector<std::string>{"Put Back", "Keep x.bmp"}));
    // The empty slot 1 takes b.bmp back unasked; slot 4 was empty then too.
    const std::vector<std::string> expected = {"a.bmp", "b.bmp", "c.bmp", "y.bmp", ""};
    EXPECT_EQ(ed().TextureNames(), expected);
    EXPECT_EQ(ReadTextureLibrary(Config()).Names, expected);
    EXPECT_NE(ed().TexturePictures()[1], 0u);
    EXPECT_FALSE(ed().history().CanUndo());
    EXPECT_EQ(ed().NumBuffers, 4);
}

}  // namespace
