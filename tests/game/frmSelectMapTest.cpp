// The selection window's Start: what it needs selected, the path it builds,
// and the order of caption, painting and loading the game.
#include <gtest/gtest.h>

#include "game/frmSelectMap.h"

namespace vimblo {
namespace {

// Plays both the window's view and its message pump and writes to a single log, so a test can
// check captions and painting against each other in order. The status starts as the normal
// caption, which lets a test see that it was left alone.
struct FakeView : SelectMapView, MessagePump {
    std::string folder, filePath, fileName, status = kSelectMapCaption;
    std::vector<std::string> log;
    std::string FolderPath() override { return folder; }
    void SetFolderPath(const std::string& p) override { folder = p; }
    void SetFilePath(const std::string& p) override { filePath = p; }
    std::string FilePath() override { return filePath; }
    std::string FileName() override { return fileName; }
    void SetStatus(const std::string& c) override {
        status = c;
        log.push_back("status " + c);
    }
    void DoEvents() override { log.push_back("paint"); }
};

TEST(SelectMap, StartWithNothingSelectedDoesNothing) {
    FakeView view;
    // Only the folder is set. The file name stays empty, and that is what counts as nothing
    // selected.
    view.filePath = "/maps";
    frmSelectMap form(view, view);
    bool loaded = false;
    form.LoadGame = [&] { loaded = true; };
    EXPECT_FALSE(form.cmdStart_Click());
    form.fleMap_DblClick();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(form.MapPath, "");
    EXPECT_EQ(view.status, kSelectMapCaption);
    // The empty log also rules out a caption that was changed and then put back, which the status
    // check alone would miss.
    EXPECT_TRUE(view.log.empty());
}

TEST(SelectMap, StartJoinsThePathShowsTheCaptionThenLoadsTheGame) {
    struct Case {
        const char* folder;
        const char* expected;
    } cases[] = {
        {"/home/u/maps", "/home/u/maps/Demo.vcm"},
        {"/", "//Demo.vcm"},  // joined as it stands, also after a root
    };
    for (const Case& c : cases) {
        FakeView view;
        view.filePath = c.folder;
        view.fileName = "Demo.vcm";
        frmSelectMap form(view, view);
        // MapPath is read when the callback runs, so the logged text shows that the path was
        // complete before loading began.
        form.LoadGame = [&] { view.log.push_back("load " + form.MapPath); };
        EXPECT_TRUE(form.cmdStart_Click());
        EXPECT_EQ(form.MapPath, c.expected);
        EXPECT_EQ(view.log, (std::vector<std::string>{"status Starting game ...", "paint",
                                                      std::string("load ") + c.expected}));
    }
}

TEST(SelectMap, LoadShowsTheProgramFolderInBothLists) {
    FakeView view;
    frmSelectMap form(view, view);
    form.Form_Load("/opt/vimblo");
    EXPECT_EQ(view.folder, "/opt/vimblo");
    // The fake view raises no change event when its folder is set, so the test calls the handler
    // itself to carry the folder over to the file list.
    form.dirMap_Change();
    EXPECT_EQ(view.filePath, "/opt/vimblo");
}

}  // namespace
}  // namespace vimblo
