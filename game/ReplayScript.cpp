/*
 * Turns replay script text into one record per game pass and plays those records back as clock,
 * keyboard and mouse. Parsing cuts the text at newlines and each line at blanks; the first bad
 * field throws an error naming the script and the line. Playback holds the tick and keys of the
 * last applied line, while mouse motion adds up until it is read, so a line must be applied before
 * the pass that is to see it.
 */
#include "game/ReplayScript.h"

#include <charconv>
#include <iterator>
#include <limits>
#include <string_view>

#include "records/Error.h"
#include "records/Quote.h"

namespace vimblo {

namespace {

// Counting the carriage return as blank lets scripts with CRLF line ends parse, since lines are
// cut at the newline alone.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// from_chars accepts no leading plus sign and reports overflow as an error. Requiring it to stop
// at the end of the text rejects a tail, so 12x fails; for an unsigned Int, -1 fails too.
template <typename Int>
bool ParseWhole(std::string_view text, Int& out) {
    if (text.empty())
        return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// The key bits of a KEYS field, or an error message.
std::string ParseKeys(std::string_view field, uint8_t& keys) {
    keys = 0;
    if (field == "-")
        return "";
    size_t start = 0;
    while (true) {
        size_t comma = field.find(',', start);
        std::string_view name = field.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        bool known = false;
        for (size_t k = 0; k < kReplayKeys.size(); ++k) {
            if (name == kReplayKeys[k].Name) {
                // Bit k is entry k of kReplayKeys, as GetKeyState reads it: W,Shift gives 2 | 128
                // = 130. Repeating a name changes nothing.
                keys = uint8_t(keys | (1u << k));
                known = true;
            }
        }
        if (!known) {
            return "unknown key " + Quote(name) +
                   " (keys are -, or a comma list of Escape,W,S,A,D,Tab,Space,Shift)";
        }
        if (comma == std::string_view::npos)
            return "";
        // After a trailing comma, start equals the field's size and substr gives an empty name,
        // which matches no key and is reported.
        start = comma + 1;
    }
}

int32_t ClampMotion(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

}  // namespace

std::optional<ReplayLine> ParseReplayLine(std::string_view line, size_t lineNumber,
                                          const std::string& name) {
    std::string_view fields[5];
    size_t count = 0;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        size_t start = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        if (i > start) {
            // Fields beyond the array are counted but not stored, so the error gives the true
            // number.
            if (count < std::size(fields))
                fields[count] = line.substr(start, i - start);
            ++count;
        }
    }
    // The count is tested first, so fields[0] has a character to read.
    if (count == 0 || fields[0][0] == '#')
        return std::nullopt;

    auto fail = [&](const std::string& what) {
        return VimbloError(name + ": line " + std::to_string(lineNumber) + ": " + what);
    };
    if (count != 4) {
        throw fail("expected TICK KEYS DX DY, found " + std::to_string(count) + " fields");
    }
    ReplayLine r;
    r.LineNumber = lineNumber;
    if (!ParseWhole(fields[0], r.Tick)) {
        throw fail("TICK " + Quote(fields[0]) + " is not a whole number 0..4294967295");
    }
    std::string keyProblem = ParseKeys(fields[1], r.Keys);
    if (!keyProblem.empty())
        throw fail(keyProblem);
    if (!ParseWhole(fields[2], r.DX) || !ParseWhole(fields[3], r.DY)) {
        throw fail("DX DY " + Quote(fields[2]) + " " + Quote(fields[3]) +
                   " are not two 32-bit whole numbers");
    }
    return r;
}

std::vector<ReplayLine> ParseReplayScript(const std::string& text, const std::string& name) {
    std::vector<ReplayLine> lines;
    std::string_view all(text);
    size_t lineNumber = 0;
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        if (end == std::string_view::npos)
            end = all.size();
        std::optional<ReplayLine> r =
            ParseReplayLine(all.substr(pos, end - pos), ++lineNumber, name);
        // Without a final newline this passes the end of the text, which also stops the loop.
        pos = end + 1;
        if (r)
            lines.push_back(*r);
    }
    return lines;
}

void ReplayInput::Apply(const ReplayLine& line) {
    tick_ = line.Tick;
    keys_ = line.Keys;
    // Adding keeps the motion of passes that never read the mouse; the sums are 64-bit, so they
    // can exceed one report's range.
    pendingX_ += line.DX;
    pendingY_ += line.DY;
}

int16_t ReplayInput::GetKeyState(uint8_t virtualKey) {
    for (size_t k = 0; k < kReplayKeys.size(); ++k) {
        if (kReplayKeys[k].VirtualKey == virtualKey && (keys_ & (1u << k)))
            return kKeyDownState;
    }
    return 0;
}

// Reading consumes the motion: a second read before the next Apply gives zero, and whatever
// saturation cut off is dropped, not carried over.
MouseState ReplayInput::GetDeviceStateMouse() {
    MouseState m;
    // The device reports 32-bit motion; larger sums saturate.
    m.lX = ClampMotion(pendingX_);
    m.lY = ClampMotion(pendingY_);
    pendingX_ = 0;
    pendingY_ = 0;
    return m;
}

}  // namespace vimblo
