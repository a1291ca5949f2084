/*
 * Checks the two input steps on their own, without a game: turning the raw state of a key into up,
 * pressed, held or released, and turning mouse motion into yaw and pitch. Key tests set the raw
 * state on a fake keyboard and poll; the result depends on that state and on the one stored by the
 * poll before. Mouse tests feed motion through a ReplayInput, which must be set as the engine's
 * MouseDevice before MouseLook reads it.
 */
#include <gtest/gtest.h>

#include "engine/modVimblo3D.h"
#include "game/ReplayScript.h"
#include "game/modVimbloInput.h"

namespace vimblo {
namespace {

// Reports the same State whatever key is asked for, so a test can present any 16-bit value,
// including ones a replay script cannot produce.
class RawKeyboard : public Keyboard {
  public:
    int16_t State = 0;
    int16_t GetKeyState(uint8_t) override { return State; }
};

TEST(PollKey, TransitionTable) {
    struct Case {
        KeyState stored;
        bool down;
        KeyState expected;
    };
    // All four stored states, each with the key up and down. A released key that is down again
    // goes to held, not pressed, so actions tied to a press need one poll that finds the key up
    // after the release.
    const Case cases[] = {
        {KeyUp, false, KeyUp},
        {KeyUp, true, KeyPressed},
        {KeyPressed, false, KeyReleased},
        {KeyPressed, true, KeyHeld},
        {KeyHeld, false, KeyReleased},
        {KeyHeld, true, KeyHeld},
        {KeyReleased, false, KeyUp},
        {KeyReleased, true, KeyHeld},
    };
    for (const Case& c : cases) {
        RawKeyboard keyboard;
        Vimblo3D engine;
        VimbloInput input(keyboard, engine);
        keyboard.State = c.down ? kKeyDownState : 0;
        input.KeyStates[VK_W] = c.stored;
        EXPECT_EQ(input.PollKey(VK_W), c.expected)
            << "stored " << int(c.stored) << " down " << c.down;
        EXPECT_EQ(input.KeyStates[VK_W], c.expected);
        EXPECT_EQ(input.KeyStates[VK_S], KeyUp) << "other keys untouched";
    }
}

TEST(PollKey, DownIsBit0x1000OfTheKeyState) {
    struct Case {
        uint16_t raw;
        KeyState expected;
    };
    const Case cases[] = {
        {0xFF80, KeyPressed},                   // a key that is down
        {0xFF81, KeyPressed},                   // down, toggle bit on
        {0x1000, KeyPressed}, {0x8000, KeyUp},  // the high bit alone is not read
        {0x0001, KeyUp},                        // toggled, up
        {0x0000, KeyUp},
    };
    for (const Case& c : cases) {
        RawKeyboard keyboard;
        Vimblo3D engine;
        VimbloInput input(keyboard, engine);
        // The values are written unsigned for their bits; 0xFF80 becomes -128 in the signed type
        // GetKeyState returns.
        keyboard.State = int16_t(c.raw);
        EXPECT_EQ(input.PollKey(VK_SPACE), c.expected) << std::hex << c.raw;
    }
}

TEST(PollKey, HeldOverManyPollsThenReleased) {
    RawKeyboard keyboard;
    Vimblo3D engine;
    VimbloInput input(keyboard, engine);
    // One object is polled throughout, so each result feeds the next. The key is up for two polls
    // before index 5, which gives pressed, but for only one before index 7, which gives held.
    const bool down[] = {true, true, true, false, false, true, false, true};
    const KeyState expected[] = {KeyPressed, KeyHeld,    KeyHeld,     KeyReleased,
                                 KeyUp,      KeyPressed, KeyReleased, KeyHeld};
    for (size_t i = 0; i < std::size(down); ++i) {
        keyboard.State = down[i] ? kKeyDownState : 0;
        EXPECT_EQ(input.PollKey(VK_SHIFT), expected[i]) << "poll " << i;
    }
}

TEST(MouseLook, HalfADegreePerUnitTimesSensitivityWrappedAndClamped) {
    struct Case {
        float yaw, pitch;
        int32_t dx, dy;
        float expectYaw, expectPitch;
        double sensitivity = 1.0;
        bool invertY = false;
    };
    // Yaw wraps into one turn: 359.5 + 2 * 0.5 = 360.5 becomes 0.5, and 10 - 20 becomes 350. Pitch
    // stops at 90 either way: 80 + 20 gives 90. Rows that leave out the last two fields use
    // sensitivity 1 without inversion. The last row combines everything: 359 + 3 * 0.5 * 1.5 =
    // 361.25 wraps to 1.25.
    const Case cases[] = {
        {0, 0, 3, 0, 1.5f, 0},
        {359.5f, 0, 2, 0, 0.5f, 0},
        {10, 0, -40, 0, 350, 0},
        {0, 0, 0, -20, 0, 10},  // away from the user raises the pitch
        {0, 80, 0, -40, 0, 90},
        {0, -85, 0, 21, 0, -90},
        {0, 0, 1, 1, 0.5f, -0.5f},
        // The player's settings scale both motions; inverted, away looks down.
        {0, 0, 3, -4, 3, 4, 2.0},
        {0, 0, 4, 2, 0.5f, -0.25f, 0.25},
        {0, 0, 2, -20, 1, -10, 1.0, true},
        {0, -85, 0, -21, 0, -90, 1.0, true},
        {359, 0, 3, 6, 1.25f, 4.5f, 1.5, true},
    };
    for (const Case& c : cases) {
        ReplayInput mouse;
        RawKeyboard keyboard;
        Vimblo3D engine;
        engine.MouseDevice = &mouse;
        VimbloInput input(keyboard, engine);
        input.MouseSensitivity = c.sensitivity;
        input.InvertY = c.invertY;
        CameraRecord placement;
        placement.Yaw = c.yaw;
        placement.Pitch = c.pitch;
        ReplayLine line;
        line.DX = c.dx;
        line.DY = c.dy;
        mouse.Apply(line);
        input.MouseLook(placement);
        EXPECT_FLOAT_EQ(placement.Yaw, c.expectYaw);
        EXPECT_FLOAT_EQ(placement.Pitch, c.expectPitch);
    }
}

TEST(MouseLook, MotionAccumulatesUntilRead) {
    ReplayInput mouse;
    RawKeyboard keyboard;
    Vimblo3D engine;
    engine.MouseDevice = &mouse;
    VimbloInput input(keyboard, engine);
    ReplayLine line;
    line.DX = 4;
    mouse.Apply(line);
    mouse.Apply(line);
    CameraRecord placement;
    input.MouseLook(placement);
    // Two motions of 4 add up to 8 units, or 4 degrees.
    EXPECT_FLOAT_EQ(placement.Yaw, 4);
    input.MouseLook(placement);
    EXPECT_FLOAT_EQ(placement.Yaw, 4) << "a read takes the motion away";
}

}  // namespace
}  // namespace vimblo
