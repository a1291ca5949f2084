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
    while (!closeRequested_) {
        if (game_.GameFrame() == PassResult::Exit)
            break;
    }
    return 0;
}

}  // namespace vimblo
