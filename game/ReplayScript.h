// Scripts of game passes for headless replays: one line per pass,
// "TICK KEYS DX DY", and the scripted clock, keyboard and mouse they drive.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/Input.h"

namespace vimblo {

// The keys a script may hold down, by name, in the order the game polls them.
struct ReplayKeyName {
    const char* Name;
    uint8_t VirtualKey;
};
constexpr std::array<ReplayKeyName, 8> kReplayKeys{{{"Escape", VK_ESCAPE},
                                                    {"W", VK_W},
                                                    {"S", VK_S},
                                                    {"A", VK_A},
                                                    {"D", VK_D},
                                                    {"Tab", VK_TAB},
                                                    {"Space", VK_SPACE},
                                                    {"Shift", VK_SHIFT}}};

struct ReplayLine {
    size_t LineNumber = 0;   // in the script text, from 1
    uint32_t Tick = 0;       // every tick reading of the pass returns it
    uint8_t Keys = 0;        // bit k: kReplayKeys[k] is down during the pass
    int32_t DX = 0, DY = 0;  // mouse motion that arrives before the pass
};

// The pass lines of `text`; blank lines and lines starting with '#' are
// skipped. A line that cannot be read is an error naming `name` and its line.
std::vector<ReplayLine> ParseReplayScript(const std::string& text, const std::string& name);
// One line of a script (line `lineNumber` of `name`, for errors): nothing for
// a blank or # line.
std::optional<ReplayLine> ParseReplayLine(std::string_view line, size_t lineNumber,
                                          const std::string& name);

// Clock, keyboard, mouse and message pump played from script lines.
class ReplayInput : public Clock, public Keyboard, public Mouse, public MessagePump {
  public:
    // Makes `line` the state of the next pass; its motion adds to any not read.
    void Apply(const ReplayLine& line);

    uint32_t GetTickCount() override { return tick_; }
    int16_t GetKeyState(uint8_t virtualKey) override;
    MouseState GetDeviceStateMouse() override;
    void DoEvents() override {}

  private:
    uint32_t tick_ = 0;
    uint8_t keys_ = 0;
    int64_t pendingX_ = 0, pendingY_ = 0;
};

}  // namespace vimblo
