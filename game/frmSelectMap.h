// The map selection window: its design, and its handlers over a small view of
// the window, so that the logic runs without any window system.
#pragma once

#include <functional>
#include <string>

#include "platform/api/FormLayout.h"
#include "platform/api/Input.h"

namespace vimblo {

constexpr const char* kSelectMapCaption = "Select map ...";
constexpr const char* kStartingGameCaption = "Starting game ...";

// What the handlers read and change in the window.
class SelectMapView {
  public:
    virtual ~SelectMapView() = default;
    virtual std::string FolderPath() = 0;  // dirMap's current folder
    virtual void SetFolderPath(const std::string& path) = 0;
    virtual void SetFilePath(const std::string& path) = 0;  // fleMap's folder
    virtual std::string FilePath() = 0;
    virtual std::string FileName() = 0;                      // fleMap's selected file, "" when none
    virtual void SetStatus(const std::string& caption) = 0;  // lblStatus
};

class frmSelectMap {
  public:
    frmSelectMap(SelectMapView& view, MessagePump& pump) : view_(view), pump_(pump) {}

    // The window as designed: "Select map", 4650 x 3000 twips, and its controls.
    static FormLayout Layout();

    // The full path of the map to play, set by Start.
    std::string MapPath;
    // Loads the game window; in the program it does not return.
    std::function<void()> LoadGame;
    // Quit asked the program to end.
    bool QuitRequested = false;

    void Form_Load(const std::string& programFolder) { view_.SetFolderPath(programFolder); }
    void dirMap_Change() { view_.SetFilePath(view_.FolderPath()); }
    // Starts the game with the selected file; false (and nothing changed)
    // when no file is selected.
    bool cmdStart_Click();
    void fleMap_DblClick() { cmdStart_Click(); }
    void cmdQuit_Click() { QuitRequested = true; }

  private:
    SelectMapView& view_;
    MessagePump& pump_;
};

}  // namespace vimblo
