/*
 * Builds the design of the map picker and turns a Start click into a full map path. The path is
 * stored before LoadGame is called, because in the program that call does not return.
 */
#include "game/frmSelectMap.h"

namespace vimblo {

FormLayout frmSelectMap::Layout() {
    FormLayout f;
    f.Name = "frmSelectMap";
    f.Caption = "Select map";
    f.WidthTwips = 4650;
    f.HeightTwips = 3000;
    auto add = [&f](const char* name, ControlKind kind, const char* caption, TwipsRect bounds) {
        ControlLayout c;
        c.Name = name;
        c.Kind = kind;
        c.Caption = caption;
        c.Bounds = bounds;
        f.Controls.push_back(c);
        // The caller sets any extra property at once and does not keep the pointer, as a later
        // push_back may move the controls.
        return &f.Controls.back();
    };
    add("dirMap", ControlKind::kFolderList, "", {120, 120, 2415, 1890});
    add("fleMap", ControlKind::kFileList, "*.vcm", {2640, 120, 1935, 1845});
    add("cmdQuit", ControlKind::kCommandButton, "Quit", {1200, 2160, 975, 495});
    add("cmdStart", ControlKind::kCommandButton, "Start", {2280, 2160, 1095, 495})->Default = true;
    add("lblStatus", ControlKind::kLabel, kSelectMapCaption, {0, 2760, 4455, 255})->Align =
        TextAlign::kCentre;
    return f;
}

bool frmSelectMap::cmdStart_Click() {
    std::string name = view_.FileName();
    if (name.empty())
        return false;
    // Joined as it stands: a folder that already ends in "/" (the root) gives "//".
    MapPath = view_.FilePath() + "/" + name;
    view_.SetStatus(kStartingGameCaption);
    // Paint the new caption before the long start-up.
    pump_.DoEvents();
    // Calling an empty std::function throws, so an unset LoadGame is passed over and the click
    // still counts as done.
    if (LoadGame)
        LoadGame();
    return true;
}

}  // namespace vimblo
