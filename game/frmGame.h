// The game window: its design (no controls), and its load handler, which runs
// the start-up and then the frame loop until Escape or the close box.
#pragma once

#include "game/FramePacer.h"
#include "game/modGame.h"
#include "platform/api/FormLayout.h"

namespace vimblo {

constexpr const char* kGameCaption = "Vimblo Engine (Software developer kit)";

class frmGame {
  public:
    explicit frmGame(Game& game) : game_(game) {}

    // 9975 x 7140 twips, fixed size, no controls.
    static FormLayout Layout();

    // The close box ends the program as Escape does, after the current pass.
    void Form_Closing() { closeRequested_ = true; }
    // The start-up, then GameFrame until Escape or the close box; returns the
    // program's exit code (0).
    int Form_Load();

    // Waits between passes when set (the game window's pace).
    FramePacer* Pacer = nullptr;

  private:
    Game& game_;
    bool closeRequested_ = false;
};

}  // namespace vimblo
