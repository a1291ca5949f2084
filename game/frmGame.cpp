/*
 * Describes the game window and drives the game from it: one start-up, then passes until one
 * reports Exit or the close flag is seen.
 */
#include "game/frmGame.h"

namespace vimblo {

FormLayout frmGame::Layout() {
    FormLayout f;
    f.Name = "frmGame";
    f.Caption = kGameCaption;
    f.WidthTwips = 9975;
    f.HeightTwips = 7140;
    return f;
}

int frmGame::Form_Load() {
    game_.StartUp();
    if (Pacer)
        Pacer->Begin();
    while (!closeRequested_) {
        if (game_.GameFrame() == PassResult::Exit)
            break;
        if (Pacer)
            Pacer->WaitForNextPass();
    }
    return 0;
}

}  // namespace vimblo
