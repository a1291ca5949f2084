// Polled input of the game: the edge state of each key, and the mouse look.
#pragma once

#include <array>
#include <cstdint>

#include "platform/api/Input.h"
#include "records/Records.h"

namespace vimblo {

class Vimblo3D;

// The edge state of a polled key.
enum KeyState : uint8_t { KeyUp = 0, KeyPressed = 1, KeyHeld = 2, KeyReleased = 3 };

class VimbloInput {
  public:
    // The mouse is read through engine.MouseDevice at the time of each read.
    VimbloInput(Keyboard& keyboard, Vimblo3D& engine) : keyboard_(keyboard), engine_(engine) {}

    // The result of the last poll of each virtual-key code.
    std::array<uint8_t, 256> KeyStates{};

    // One poll: advances the key's state machine once and returns the new state.
    KeyState PollKey(uint8_t keyCode);

    // Reads the mouse motion since the last read and turns `placement` by it:
    // half a degree per unit times MouseSensitivity, x onto Yaw (wrapped), -y
    // onto Pitch (clamped; +y with InvertY).
    void MouseLook(CameraRecord& placement);

    // The player's settings; 1 and false turn exactly half a degree per unit.
    double MouseSensitivity = 1.0;
    bool InvertY = false;

  private:
    Keyboard& keyboard_;
    Vimblo3D& engine_;
};

}  // namespace vimblo
