/*
 * Checks both ends of a replay: the parser that turns script text into ReplayLine records, and the
 * ReplayInput that plays such a record as clock, keyboard and mouse. A line's tick and keys
 * replace those of the line before, while its motion is added to what has not been read yet.
 */
#include <gtest/gtest.h>

#include "game/ReplayScript.h"
#include "records/Error.h"

namespace vimblo {
namespace {

TEST(ParseReplayScript, ReadsPassLinesAndSkipsBlankAndCommentLines) {
    const std::string text =
        "# a walk\n"
        "\n"
        "1000 - 0 0\n"
        "   \t\n"
        "1020 W,Shift 3 -4\r\n"
        "  # indented comment\n"
        "4294967295\tEscape,W,S,A,D,Tab,Space,Shift  -2147483648 2147483647";
    std::vector<ReplayLine> lines = ParseReplayScript(text, "walk.txt");
    ASSERT_EQ(lines.size(), 3u);
    // Blank and comment lines are skipped but still counted, so the numbers match what an editor
    // shows.
    EXPECT_EQ(lines[0].LineNumber, 3u);
    EXPECT_EQ(lines[0].Tick, 1000u);
    EXPECT_EQ(lines[0].Keys, 0);
    EXPECT_EQ(lines[1].LineNumber, 5u);
    // Keys has one bit per key name: W is bit 1 and Shift bit 7. All eight names together give
    // 0xFF.
    EXPECT_EQ(lines[1].Keys, (1 << 1) | (1 << 7));
    EXPECT_EQ(lines[1].DX, 3);
    EXPECT_EQ(lines[1].DY, -4);
    EXPECT_EQ(lines[2].LineNumber, 7u);
    EXPECT_EQ(lines[2].Tick, 4294967295u);
    EXPECT_EQ(lines[2].Keys, 0xFF);
    // Written as a difference because 2147483648 does not fit an int before the minus is applied.
    EXPECT_EQ(lines[2].DX, -2147483647 - 1);
    EXPECT_EQ(lines[2].DY, 2147483647);
    EXPECT_TRUE(ParseReplayScript("", "empty").empty());
}

TEST(ParseReplayScript, UnreadableLineIsAnErrorNamingItsLine) {
    const char* bad[] = {
        "1000 - 0",      // three fields
        "1000 - 0 0 0",  // five
        "x - 0 0",       // tick not a number
        "-1 - 0 0",      // negative tick
        "+5 - 0 0",
        "4294967296 - 0 0",  // past 32 bits
        "1000 w 0 0",        // names are exact
        "1000 W, 0 0",       // empty name
        "1000 W,,S 0 0",    "1000 Ctrl 0 0",       "1000 -,W 0 0",
        "1000 - 1.5 0",     "1000 - 0 2147483648", "1000 - 0 0x10",
    };
    for (const char* line : bad) {
        // The bad line comes third, after a comment and a valid line, so the error must give its
        // place in the text and not its place among the passes.
        std::string text = "# header\n1000 - 0 0\n" + std::string(line) + "\n";
        try {
            ParseReplayScript(text, "s.txt");
            ADD_FAILURE() << "accepted: " << line;
        } catch (const VimbloError& e) {
            // rfind with position 0 matches only at the start of the message.
            EXPECT_EQ(std::string(e.what()).rfind("s.txt: line 3: ", 0), 0u) << e.what();
        }
    }
}

TEST(ReplayInput, KeysAndTickFollowTheLineAndMotionWaitsForARead) {
    ReplayInput input;
    ReplayLine a;
    a.Tick = 7;
    a.Keys = 1 << 6;  // Space
    a.DX = 5;
    a.DY = -1;
    input.Apply(a);
    EXPECT_EQ(input.GetTickCount(), 7u);
    EXPECT_EQ(input.GetKeyState(VK_SPACE), kKeyDownState);
    EXPECT_EQ(input.GetKeyState(VK_W), 0);
    // Its Keys stay empty, which releases Space, and its DX joins the unread 5 to make 7.
    ReplayLine b;
    b.DX = 2;
    input.Apply(b);
    EXPECT_EQ(input.GetKeyState(VK_SPACE), 0);
    MouseState m = input.GetDeviceStateMouse();
    EXPECT_EQ(m.lX, 7);
    EXPECT_EQ(m.lY, -1);
    m = input.GetDeviceStateMouse();
    EXPECT_EQ(m.lX, 0);
    EXPECT_EQ(m.lY, 0);
}

}  // namespace
}  // namespace vimblo
