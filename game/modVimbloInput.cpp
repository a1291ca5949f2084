#include "game/modVimbloInput.h"

#include "engine/modVimblo.h"
#include "engine/modVimblo3D.h"
#include "records/Error.h"

namespace vimblo {

KeyState VimbloInput::PollKey(uint8_t keyCode) {
    KeyState result = KeyUp;
    // Bit 0x1000 follows the down state: every bit from 0x8000 to 0x0080 is set
    // for a key that is down.
    if (keyboard_.GetKeyState(keyCode) & 0x1000)
        result = KeyPressed;
    uint8_t& stored = KeyStates[keyCode];
    if (stored != KeyUp && result == KeyPressed)
        result = KeyHeld;
    // A release seen at the previous poll counts as up from here on.
    if (stored == KeyReleased)
        stored = KeyUp;
    if (stored != KeyUp && result == KeyUp)
        result = KeyReleased;
    stored = result;
    return result;
}

void VimbloInput::MouseLook(CameraRecord& placement) {
    if (!engine_.MouseDevice)
        throw VimbloError("mouse look: no mouse device");
    MouseState m = engine_.MouseDevice->GetDeviceStateMouse();
    // Times 1.0 the halves are exact: the default turns as it always has.
    double pitchMotion = InvertY ? -double(m.lY) : double(m.lY);
    YawAddWrap(placement, float(double(m.lX) / 2.0 * MouseSensitivity));
    PitchAddClamp(placement, float(-(pitchMotion / 2.0 * MouseSensitivity)));
}

}  // namespace vimblo
