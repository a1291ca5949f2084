// vimblo edit as a user runs it: the views' rules driven by scripts, each
// expectation worked out from the rules (the mapping, the grid cursor, the
// strict 4-pixel grab, whole-buffer drags, picks, pans, entity moves), then
// the lines it refuses, and the files it writes and does not write.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "editor/modEditor.h"
#include "records/FileIO.h"
#include "records/MapFiles.h"
#include "tests/tools/ToolRun.h"

namespace vimblo {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Drives the vimblo edit program with text scripts and checks the JSON lines it prints, its exit
// code, its stderr and the files it leaves. A test hands a script to Run, which saves it in the
// fixture's temporary folder and starts the tool with a library path and data folder from the same
// place; Level writes a stored map for tests that need exact coordinates. The tables look at the
// last output line, which holds the state after the whole script. Runs within one test share the
// folder, so a library or level left by one run is there for the next.
class EditScript : public ::testing::Test {
  protected:
    // The data folder starts empty and no lib.cfg is made; without that file the editor opens with
    // three empty texture slots, 0 to 2.
    EditScript() { fs::create_directories(dir / "data"); }

    // Runs the script (and IN.vem when given) with a library and a data
    // folder of the test's own.
    ToolOutcome Run(const std::string& script, const std::string& in = "",
                    const std::string& more = "") {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the tool opens the script.
        std::ofstream(dir / "s.txt") << script;
        // With an empty `in` the level argument is left out and the tool starts from an empty
        // level. `more` goes last and carries options such as --out.
        return RunVimblo("edit " + (in.empty() ? "" : Quote(in) + " ") + Quote(dir / "s.txt") +
                         " --library " + Quote(dir / "lib.cfg") + " --data " + Quote(dir / "data") +
                         " " + more);
    }
    // A level of its own: `fill` sets it up.
    std::string Level(const std::function<void(EditorMap&)>& fill) {
        auto map = std::make_unique<EditorMap>();
        map->Header.Ambient = 0x00FFFFFF;
        fill(*map);
        // The name is fixed, so a second call in the same test replaces the first level.
        const std::string path = dir / "in.vem";
        WriteEditorMap(path, *map);
        return path;
    }

    // A new fixture is built for each test, so fixed names such as s.txt and lib.cfg do not clash
    // between tests.
    TempDir dir;
};

// Sets an environment variable for the programs a test starts, and puts it back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value is copied at once, because the text getenv points to may change with the
        // setenv below.
        if (const char* old = std::getenv(name))
            old_ = old;
        // The 1 lets setenv replace a value that is already set.
        setenv(name, value.c_str(), 1);
    }
    // Runs as well when an ASSERT leaves the test early, so later tests in this process get the
    // earlier environment.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name has to outlive the object, as a string literal does.
    const char* name_;
    // Empty when the variable was not set, which differs from set to an empty string: the first is
    // unset again, the second put back as "".
    std::optional<std::string> old_;
};

// Views 200 pixels wide: 10 pixels a unit, the editor's 0 at pixel 100.
const char* const kViews200 = "resize 650 428\n";
// The 5 x 5 square at the origin, selected by a right click at its centre (2, 2).
const char* const kSquareSelected =
    "button Add Buffer\nmove 0 0 125 125\ndown 0 2 125 125\nup 0 2 125 125\n";

// With scale 10 and no pan, pixel p lies in cell Int(p / 10) - 10: 105 gives 10 - 10 = 0, 37 gives
// 3 - 10 = -7, and 99.5 gives 9 - 10 = -1. View 0 sets x and y, view 2 sets y and z, and the
// coordinate a view does not show keeps its value.
TEST_F(EditScript, TheViewsRulesFromTheirScripts) {
    // In the expected text a drag_part of 0 to 3 is the vertex held and 4 is the whole buffer. The
    // grab distance is strict: 3.9 pixels from vertex 0 takes the vertex, exactly 4.0 takes the
    // buffer.
    struct Case {
        const char* what;
        // A vertex drag in view 2, traced: vertices 1 (0, 5, 0) and 2 (5, 5, 0) both show y 5, z 0
        // at pixel (150, 100), and the press takes vertex 1. The release at (165, 125) is y 16 -
        // 10 = 6, z 12 - 10 = 2, so vertex 1 ends at (0, 6, 2) with its x untouched.
        std::string script;
        // Entity positions are printed as stored, with the editor's x negated. The enemy placed at
        // pixel (125, 125) is in cell (2, 2), so it shows X -2, Y 2; its z of -1 is above the
        // floor at z 0, since up is towards smaller z.
        std::vector<std::string> expect;  // parts of the last line
    };
    // Panning, traced: 4 pixels of right drag make one unit of offset with the opposite sign,
    // rounded at each event. 8 pixels give -2. One pixel gives -0.25, which rounds back to 0 while
    // drag_start moves on, so slow moves never add up. A move to 106.5 gives -1.625, stored as -2,
    // and the start is kept as 106; the same position again is 0.5 pixels on, gives -2.125 and
    // stays -2. From offset 1, two pixels to the right give 0.5, which has to become 0, so a half
    // is not rounded up here.
    const Case cases[] = {
        {"the views as designed: 177 pixels wide, scale 177 / 20",
         "move 0 0 0 0\n",
         {"\"width\": 177, \"height\": 193", "\"scale\": 8.85", "\"left\": 120, \"top\": 8"}},
        {"the layout of 650 x 428: four 200 x 200 boxes",
         kViews200,
         {"{\"left\": 120, \"top\": 8, \"width\": 200, \"height\": 200",
          "{\"left\": 120, \"top\": 218, \"width\": 200, \"height\": 200",
          "{\"left\": 330, \"top\": 218, \"width\": 200, \"height\": 200", "\"scale\": 10"}},
        {"the cell under (105, 37) in view 0: Int(10.5) - 10, Int(3.7) - 10",
         std::string(kViews200) + "move 0 0 105 37\n",
         {"\"cursor\": [0, -7, 0]", "\"label\": \"X: 0 Y: -7 Z: 0\""}},
        {"Int is the floor: pixel 99.5 is in cell -1",
         std::string(kViews200) + "move 0 0 99.5 100\n",
         {"\"cursor\": [-1, 0, 0]"}},
        {"view 2 sets y and z; x keeps what view 0 set",
         std::string(kViews200) + "move 0 0 135 100\nmove 2 0 145 155\n",
         {"\"cursor\": [3, 4, 5]", "\"label\": \"X: 3 Y: 4 Z: 5\""}},
        {"a press 4.0 pixels from vertex 0 does not grab it: the whole buffer",
         std::string(kViews200) + kSquareSelected + "move 0 0 104 100\ndown 0 1 104 100\n",
         {"\"dragging\": true", "\"drag_part\": 4"}},
        {"a press 3.9 pixels from vertex 0 grabs it",
         std::string(kViews200) + kSquareSelected + "move 0 0 100 103.9\ndown 0 1 100 103.9\n",
         {"\"dragging\": true", "\"drag_part\": 0"}},
        {"a vertex dragged in view 0 takes the cursor's x and y, never z",
         std::string(kViews200) + kSquareSelected +
             "move 0 0 150 150\ndown 0 1 150 150\nmove 0 1 175 135\nup 0 1 175 135\n",
         {"\"vertices\": [[0, 0, 0], [0, 5, 0], [7, 3, 0], [5, 0, 0]]", "\"dragging\": false",
          "\"centre\": [3, 2, 0]"}},
        {"in view 2 vertices 1 and 2 lie on one pixel: the lower-numbered is taken, y and z move",
         std::string(kViews200) + kSquareSelected +
             "move 2 0 150 100\ndown 2 1 150 100\nmove 2 1 165 125\nup 2 1 165 125\n",
         {"\"vertices\": [[0, 0, 0], [0, 6, 2], [5, 5, 0], [5, 0, 0]]", "\"drag_part\": 1"}},
        {"right drag of 8 pixels to the right: the offset falls by 2",
         std::string(kViews200) + "down 0 2 100 100\nmove 0 2 108 100\n",
         {"\"offset\": [-2, 0]", "\"panned\": true", "\"drag_start\": [108, 100]"}},
        {"the cursor maps through the offset: Int(10.5) + 2 - 10 across, Int(10.5) - 10 down",
         std::string(kViews200) + "down 0 2 100 100\nmove 0 2 108 100\nup 0 2 108 100\n"
                                  "move 0 0 105 105\n",
         {"\"cursor\": [2, 0, 0]", "\"panned\": false"}},
        {"moves of one pixel an event never pan",
         std::string(kViews200) +
             "down 0 2 100 100\nmove 0 2 101 100\nmove 0 2 102 100\nmove 0 2 103 100\n"
             "move 0 2 104 100\nmove 0 2 105 100\nmove 0 2 106 100\n",
         {"\"offset\": [0, 0]", "\"panned\": true", "\"drag_start\": [106, 100]"}},
        {"from offset 1 a two-pixel move gives 0.5, which rounds to 0",
         std::string(kViews200) +
             "down 0 2 100 100\nmove 0 2 96 100\nmove 0 2 98 100\n",  // -4 px: +1; then -0.5
         {"\"offset\": [0, 0]"}},
        {"each event's fraction is dropped: 6.5 pixels give -1.625, then 0.5 more gives -0.125",
         std::string(kViews200) + "down 0 2 100 100\nmove 0 2 106.5 100\nmove 0 2 106.5 100\n",
         {"\"offset\": [-2, 0]", "\"drag_start\": [106, 100]"}},
        {"a right click with any movement does not pick",
         std::string(kViews200) +
             "button Add Buffer\ndown 0 2 125 125\nmove 0 2 126 125\nup 0 2 126 125\n",
         {"\"selected\": {\"kind\": \"buffer\", \"index\": 0}", "\"offset\": [0, 0]"}},
        {"a right click on an empty level selects nothing",
         std::string(kViews200) + "move 0 0 125 125\ndown 0 2 125 125\nup 0 2 125 125\n",
         {"\"selected\": {\"kind\": \"buffer\", \"index\": 0}"}},
        {"picks on one spot alternate between two buffers there: 1, 2, 1",
         std::string(kViews200) + "button Add Buffer\nbutton Add Buffer\n" +
             "move 0 0 125 125\ndown 0 2 125 125\nup 0 2 125 125\n"
             "down 0 2 125 125\nup 0 2 125 125\ndown 0 2 125 125\nup 0 2 125 125\n",
         {"\"selected\": {\"kind\": \"buffer\", \"index\": 1}"}},
        {"the wheel zooms about the mouse: the cell under it stays",
         std::string(kViews200) + "wheel 0 1 150 150\nmove 0 0 150 150\n",
         {"\"scale\": 12.5", "\"cursor\": [5, 5, 0]"}},
        {"a click on an empty texture slot makes it current",
         std::string(kViews200) + "slot 2\n",
         {"\"current_texture\": 2", "\"library_top\": 2", "\"texture_scroll\": 0"}},
        {"with three slots Scroll Down does nothing",
         std::string(kViews200) + "button Scroll Down\n",
         {"\"texture_scroll\": 0"}},
        {"Undo takes back the buffer and its selection",
         std::string(kViews200) + kSquareSelected + "menu Undo\n",
         {"\"num_buffers\": 0", "\"selected\": {\"kind\": \"buffer\", \"index\": 0}"}},
        {"ctrl+y redoes, ctrl+shift+z too",
         std::string(kViews200) + "button Add Buffer\nbutton Add Buffer\nkey ctrl+z\nkey ctrl+z\n"
                                  "key ctrl+y\nkey ctrl+shift+z\n",
         {"\"num_buffers\": 2"}},
        {"E over view 0 places an enemy one unit above the floor under the cursor",
         std::string(kViews200) + "button Add Buffer\nmove 0 0 125 125\nkey e 0 125 125\n",
         {"\"entity\": {\"kind\": 5, \"position\": [-2, 2, -1]}", "\"move_mode\": \"EMove\""}},
        {"the preview's camera keys move the camera, shown in the label",
         "key Up\nkey Up\nkey Ctrl\n",
         {"\"label\": \"X: 0 Y: -2 Z: 0\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No level, --out or save-library is given, so each script starts from the same state and
        // the order of the cases does not matter.
        ToolOutcome o = Run(c.script);
        // An ASSERT leaves the whole test, so the cases after a refused script are not run; the
        // EXPECT below goes on and lists each missing part.
        ASSERT_EQ(o.exitCode, 0) << o.err;
        std::vector<std::string> lines = Lines(o.out);
        // back() on an empty vector is undefined, so this has to come first.
        ASSERT_FALSE(lines.empty());
        for (const std::string& part : c.expect)
            EXPECT_NE(lines.back().find(part), std::string::npos) << part << "\n" << lines.back();
    }
}

TEST_F(EditScript, PicksAndDragsOfAStoredLevel) {
    // A buffer with fractional corners, and an enemy stored at world X = 3.
    const std::string in = Level([](EditorMap& m) {
        m.Header.BufferCount = 1;
        m.Header.EntityCount = 1;
        BufferRecord& b = m.Buffers[0];
        // The corners average (2.25, 2.5), and the cases below pick the buffer at its rounded
        // centre (2, 2). Fractions of 0.25 and 0.5 are exact in a float, so the dragged values can
        // be compared as printed text.
        b.Vertex = {Vector3{0.25f, 0.5f, 0}, Vector3{0.25f, 4.5f, 0}, Vector3{4.25f, 4.5f, 0},
                    Vector3{4.25f, 0.5f, 0}};
        b.InUse = kTrue;
        // Comes after the corners are set, because the record is all this call is given to work
        // from.
        RoundBufferCentre(b);
        m.Entities[0].Kind = kKindActor;
        // Y is left as the new map has it, and shows as 0 in the first entity case.
        m.Entities[0].Placement.X = 3;
        m.Entities[0].Placement.Z = 7;
    });
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::string> expect;
    };
    // The buffer drag is pressed at (125, 125), cell (2, 2), and released at (155, 105), cell (5,
    // 0), so corners move by (3, -2): 0.25 becomes 3.25 and 4.5 becomes 2.5. For the entity, pixel
    // 75 is cell 7 - 10 = -3, the editor's x for a stored X of 3. Its press at (155, 135) is cell
    // (5, 3), which is stored as X -5, Y 3 even with no move between press and release. In view 2,
    // (135, 145) gives y 3 and z 4.
    const Case cases[] = {
        {"a whole-buffer drag moves by whole cells and keeps the fractions",
         std::string(kViews200) +
             "move 0 0 125 125\ndown 0 2 125 125\nup 0 2 125 125\n"  // the buffer, centre (2, 2)
             "move 0 0 125 125\ndown 0 1 125 125\nmove 0 1 155 105\nup 0 1 155 105\n",
         {"\"vertices\": [[3.25, -1.5, 0], [3.25, 2.5, 0], [7.25, 2.5, 0], [7.25, -1.5, 0]]",
          "\"drag_part\": 4"}},
        {"the entity stored at X = 3 is found at editor x = -3",
         std::string(kViews200) + "move 0 0 75 105\ndown 0 2 75 105\nup 0 2 75 105\n",
         {"\"selected\": {\"kind\": \"entity\", \"index\": 1}", "\"move_mode\": \"EMove\"",
          "\"position\": [3, 0, 7]"}},
        {"dragged to editor x = 5 in view 0 it is stored at X = -5, z kept",
         std::string(kViews200) + "move 0 0 75 105\ndown 0 2 75 105\nup 0 2 75 105\n"
                                  "move 0 0 155 135\ndown 0 1 155 135\nup 0 1 155 135\n",
         {"\"position\": [-5, 3, 7]"}},
        {"in view 2 a move sets y and z and never x",
         std::string(kViews200) +
             "move 0 0 75 105\ndown 0 2 75 105\nup 0 2 75 105\n"
             "move 2 0 125 115\ndown 2 1 125 115\nmove 2 1 135 145\nup 2 1 135 145\n",
         {"\"position\": [3, 3, 4]"}},
        {"picks alternate between the buffer and the entity on one spot",
         std::string(kViews200) +
             "move 1 0 80 105\ndown 1 2 80 105\nup 1 2 80 105\n"  // x -2, z 0: the buffer
             "down 1 2 80 105\nup 1 2 80 105\n",                  // then the entity
         {"\"selected\": {\"kind\": \"entity\", \"index\": 1}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case loads the same in.vem, and with no --out a drag in one case does not reach
        // the next.
        ToolOutcome o = Run(c.script, in);
        ASSERT_EQ(o.exitCode, 0) << o.err;
        std::vector<std::string> lines = Lines(o.out);
        ASSERT_FALSE(lines.empty());
        for (const std::string& part : c.expect)
            EXPECT_NE(lines.back().find(part), std::string::npos) << part << "\n" << lines.back();
    }
}

// The numbers of a JSON array's text from `key` on, in order (nested arrays flattened).
std::vector<std::string> NumbersAfter(const std::string& line, const std::string& key) {
    std::vector<std::string> numbers;
    // The quotes, colon and bracket are part of the search, so a longer name that ends in the key,
    // or a key without an array, does not match.
    size_t at = line.find("\"" + key + "\": [");
    // ASSERT needs a function that returns void, so the failure is recorded here and the next
    // lines return an empty list.
    EXPECT_NE(at, std::string::npos) << key << "\n" << line;
    if (at == std::string::npos)
        return numbers;
    // Counts open brackets. For [[0, 5], [7]] it goes 1, 2, 1, 2, 1, 0, and at 0 the scan stops
    // before later fields of the line are read.
    int depth = 0;
    for (at = line.find('[', at); at < line.size(); ++at) {
        const char c = line[at];
        if (c == '[') {
            ++depth;
        } else if (c == ']') {
            if (--depth == 0)
                break;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            // Takes the text up to the comma or bracket whole, so the exponent of a number like
            // 1.4e-45 is not read as a second number.
            const size_t end = line.find_first_of(",]", at);
            numbers.push_back(line.substr(at, end - at));
            // One step back, so that the loop's ++at lands on the delimiter: a ] passed over here
            // would leave depth too high and the scan would run on.
            at = end - 1;
        }
    }
    return numbers;
}

TEST_F(EditScript, FloatsReadBackToTheirOwn32BitValues) {
    // Values with no short decimal form, the smallest normal, a subnormal, -0.
    const float xs[4] = {0.1f, 0.1f, 4.3f, 1.0f / 3.0f};
    const float ys[4] = {1.17549435e-38f, 4.7f, 4.9f, -0.0f};
    const float zs[4] = {1e-7f, 1.4e-45f, 0.30000001f, 2.0f / 3.0f};
    // A drag puts vertices on whole cells, so values like these have to come in through a stored
    // level.
    const std::string in = Level([&](EditorMap& m) {
        m.Header.BufferCount = 1;
        BufferRecord& b = m.Buffers[0];
        for (size_t k = 0; k < 4; ++k) {
            b.Vertex[k] = Vector3{xs[k], ys[k], zs[k]};
        }
        b.InUse = kTrue;
        RoundBufferCentre(b);
    });
    ToolOutcome o = Run(
        std::string(kViews200) + "move 0 0 125 125\ndown 0 2 125 125\n" + "up 0 2 125 125\n", in);
    ASSERT_EQ(o.exitCode, 0) << o.err;
    const std::string last = Lines(o.out).back();
    // Makes sure the click picked the buffer before its vertices are read from the line.
    ASSERT_NE(last.find("\"selected\": {\"kind\": \"buffer\", \"index\": 1}"), std::string::npos)
        << last;
    std::vector<float> expect;
    // Puts x, y, z of one vertex after another, the order in which NumbersAfter flattens the
    // nested arrays: 12 numbers in all.
    for (size_t k = 0; k < 4; ++k)
        expect.insert(expect.end(), {xs[k], ys[k], zs[k]});
    const std::vector<std::string> shown = NumbersAfter(last, "vertices");
    ASSERT_EQ(shown.size(), expect.size()) << last;
    for (size_t i = 0; i < shown.size(); ++i) {
        // Parses straight to float; going through double could round twice and give a neighbouring
        // value.
        const float back = std::strtof(shown[i].c_str(), nullptr);
        // Compares bytes because == takes -0 and 0 as equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&back, &expect[i], sizeof back), 0)
            << shown[i] << " reads back as " << back << ", not " << expect[i];
    }
}

// The fold, traced: in view 2 pixel (150, 100) is y 5, z 0, where vertices 1 and 2 of the square
// lie. The first drag takes vertex 1 to (105, 75), which is y 10 - 10 = 0, z 7 - 10 = -3. The
// second press then finds vertex 2 alone on that pixel and takes it to the same y and z, so the
// square stands upright on the x axis, 3 units high.
TEST_F(EditScript, TheReadmesRoomCompilesIntoAMapTheGameTakes) {
    // The README's example: a floor, a wall folded up from a second square in
    // the side view, and a player start, with the library beside the tool.
    WriteFileAtomically(dir / "lib.cfg",
                        ReadWholeFile(std::string(std::getenv("VIMBLO_BIN")) + "/Editor.cfg"));
    // Both squares lie on one spot, so the first right click selects buffer 1 and the second
    // selects buffer 2, which becomes the wall. The last move has to come before the key line,
    // since a key with a position is refused when the mouse is not there.
    ToolOutcome o =
        Run("resize 650 428\n"
            "button Add Buffer\n"
            "button Add Buffer\n"
            "move 0 0 125 125\n"
            "down 0 2 125 125\n"
            "up 0 2 125 125\n"
            "down 0 2 125 125\n"
            "up 0 2 125 125\n"
            "move 2 0 150 100\n"
            "down 2 1 150 100\n"
            "move 2 1 105 75\n"
            "up 2 1 105 75\n"
            "move 2 0 150 100\n"
            "down 2 1 150 100\n"
            "move 2 1 105 75\n"
            "up 2 1 105 75\n"
            "move 0 0 125 135\n"
            "key p 0 125 135\n",
            "", "--out " + Quote(dir / "Room.vem"));
    ASSERT_EQ(o.exitCode, 0) << o.err;
    const EditorMap room = ReadEditorMap(dir / "Room.vem");
    EXPECT_EQ(room.Header.BufferCount, 2);
    EXPECT_EQ(room.Header.EntityCount, 1);
    const float wall[4][3] = {{0, 0, 0}, {0, 0, -3}, {5, 0, -3}, {5, 0, 0}};
    for (size_t k = 0; k < 4; ++k) {
        // Scripts count buffers from 1 and the file's array from 0, so the wall, selected as 2, is
        // Buffers[1].
        const Vector3& v = room.Buffers[1].Vertex[k];
        EXPECT_EQ((std::array<float, 3>{v.X, v.Y, v.Z}),
                  (std::array<float, 3>{wall[k][0], wall[k][1], wall[k][2]}))
            << "vertex " << k;
    }
    // Compiles with the same library the script ran with, so the texture numbers in the level
    // refer to the same names.
    o = RunVimblo("compile " + Quote(dir / "Room.vem") + " " + Quote(dir / "Room.vcm") +
                  " --library " + Quote(dir / "lib.cfg"));
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_TRUE(o.err.empty()) << o.err;
    // Uses the Data folder beside the program, because the fixture's own data folder is empty in
    // this test.
    o = RunVimblo("validate " + Quote(dir / "Room.vcm") + " --data " +
                  Quote(std::string(std::getenv("VIMBLO_BIN")) + "/Data"));
    EXPECT_EQ(o.exitCode, 0) << o.out << o.err;
    EXPECT_TRUE(o.err.empty()) << o.err;
}

TEST_F(EditScript, OneLinePerScriptLineNumberedAsInTheFile) {
    ToolOutcome o = Run("# a comment\n\nmove 0 0 1 1\n   \nslot 1\n");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    std::vector<std::string> lines = Lines(o.out);
    ASSERT_EQ(lines.size(), 2u);
    // Searching backwards from position 0 can only match at the start, so a result of 0 means the
    // line has this prefix.
    EXPECT_EQ(lines[0].rfind("{\"line\": 3, \"cursor\": [", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("{\"line\": 5, ", 0), 0u) << lines[1];
    // Nothing is written without --out or save-library.
    EXPECT_FALSE(fs::exists(dir / "lib.cfg"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "data"), fs::directory_iterator()), 0);
}

TEST_F(EditScript, BadLinesNameTheirLineAndWriteNothing) {
    // Present but too short to be a level; it is used after the loop.
    WriteFileAtomically(dir / "short.vem", std::vector<uint8_t>(100, 0));
    WriteFileAtomically(dir / "data/notabitmap.bmp", std::vector<uint8_t>(10, 'x'));
    struct Case {
        std::string line;
        const char* message;
    };
    // No lib.cfg exists while these run, hence the slot range 0..2. A choose line only holds a
    // file for the dialog of the line after it: a bad bitmap or an unwanted file is therefore
    // reported at that next line, not at the choose.
    const Case cases[] = {
        {"jump 1 2", "unknown line \"jump\""},
        {"move 0 0 1", "\"move\" takes V BUTTONS X Y"},
        {"move 3 0 1 1", "the view 3 is outside 0..2"},
        {"move 0 4 1 1", "BUTTONS 4 is outside 0..3"},
        {"move 0 0 1e3 1", "X \"1e3\" is not a number in plain decimal"},
        {"move 0 0 +1 1", "X \"+1\" is not a number in plain decimal"},
        {"move 0 0 1. 1", "X \"1.\" is not a number in plain decimal"},
        {"down 0 1.5 1 1", "BUTTON \"1.5\" is not a whole number"},
        {"down 0 3 1 1", "BUTTON 3 is outside 1..2"},
        {"slot 3", "the slot 3 is outside 0..2"},
        {"button Koniec", "\"Koniec\" is not for a script"},
        {"button Undo", "no button \"Undo\""},
        {"menu Add Buffer", "no menu item \"Add Buffer\""},
        {"menu Save", "\"Save\" is not for a script: give the file to write with --out"},
        {"key ctrl+s", "\"ctrl+s\" is \"Save\", not for a script"},
        {"key hyper+x", "no key \"hyper+x\""},
        {"key p 0 1", "\"key\" takes KEY or KEY V X Y"},
        {"key p 0 1 1", "the mouse is not at (1, 1) in view 0"},
        {"change-texture nothere.bmp", "nothere.bmp"},
        {"change-texture " + (dir / "data/notabitmap.bmp"), "Cannot use this bitmap"},
        {"save-library now", "\"save-library\" takes nothing"},
        {"menu Add Texture", "this opens a file dialog: a choose FILE line before it answers it"},
        {"choose " + (dir / "data/notabitmap.bmp") + "\nmenu Add Texture",
         "Cannot use this bitmap"},
        {"choose " + (dir / "data/notabitmap.bmp") + "\nmove 0 0 1 1",
         "the file of the choose line before was not asked for"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A good line, a library to save, the bad line: nothing is written.
        ToolOutcome o = Run(std::string("button Add Buffer\nsave-library\n") + c.line + "\n", "",
                            "--out " + Quote(dir / "out.vem"));
        EXPECT_EQ(o.exitCode, 1);
        // The bad line is the last: line 3, or 4 after a choose line.
        const size_t bad = c.line.find('\n') == std::string::npos ? 3 : 4;
        EXPECT_EQ(
            o.err.rfind("vimblo edit: " + (dir / "s.txt") + ":" + std::to_string(bad) + ": ", 0),
            0u)
            << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(Lines(o.out).size(), bad - 1);
        EXPECT_FALSE(fs::exists(dir / "out.vem"));
        EXPECT_FALSE(fs::exists(dir / "lib.cfg"));
    }
    // A level the editor's Load refuses, with its message.
    ToolOutcome o = Run("move 0 0 1 1\n", dir / "short.vem", "--out " + Quote(dir / "out.vem"));
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("short.vem"), std::string::npos) << o.err;
    // The level is loaded before the first script line runs, so a refused level prints no state at
    // all.
    EXPECT_TRUE(o.out.empty());
    EXPECT_FALSE(fs::exists(dir / "out.vem"));
    // A library it refuses, kept where it is.
    WriteFileAtomically(dir / "lib.cfg", {0xFF, 0xFF});
    o = Run("move 0 0 1 1\n");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("lib.cfg"), std::string::npos) << o.err;
    EXPECT_TRUE(fs::exists(dir / "lib.cfg"));
    EXPECT_FALSE(fs::exists(dir / "lib.cfg.bad"));
}

TEST_F(EditScript, OutIsWhatSaveWritesAndTheLibraryIsWrittenOnlyWhenAsked) {
    // The user's folders are the test's own while it runs.
    fs::create_directories(dir / "home");
    const std::string home = dir / "home";
    // Programs that follow the desktop conventions keep user files under these two paths. Pointing
    // both into the test's folder makes such files show up in the listing below.
    ScopedEnv homeEnv("HOME", home), configEnv("XDG_CONFIG_HOME", home + "/.config");
    WriteFileAtomically(dir / "data/brick.bmp",
                        ReadWholeFile(std::string(std::getenv("VIMBLO_BIN")) + "/Data/brick.bmp"));
    // Change Texture on the last slot fills it and adds an empty one.
    ToolOutcome o = Run(std::string(kViews200) + "slot 2\nchange-texture " +
                            (dir / "data/brick.bmp") + "\nbutton Add Buffer\nsave-library\n",
                        "", "--out " + Quote(dir / "out.vem"));
    ASSERT_EQ(o.exitCode, 0) << o.err;
    // library_top is the number of the last slot, so 3 means four slots, 0 to 3.
    EXPECT_NE(Lines(o.out).back().find("\"library_top\": 3"), std::string::npos) << o.out;
    EditorMap saved = ReadEditorMap(dir / "out.vem");
    EXPECT_EQ(saved.Header.BufferCount, 1);
    // The new buffer takes the current texture, which the script's slot line set to 2.
    EXPECT_EQ(saved.Buffers[0].TextureIndex, 2);
    EXPECT_EQ(saved.Buffers[0].Vertex[2].X, 5.0f);
    EXPECT_EQ(ReadTextureLibrary(dir / "lib.cfg").Names,
              (std::vector<std::string>{"", "", "brick.bmp", ""}));
    // Nothing else: no temporary names left, no user files (recent files,
    // autosave) in the user's folders.
    std::set<std::string> files;
    // Folders are listed along with files, so data and home appear in the expected set as entries
    // of their own.
    for (const auto& f : fs::recursive_directory_iterator(dir.Path()))
        files.insert(fs::relative(f.path(), dir.Path()).string());
    // Compares whole sets, so an extra file fails the test just as a missing one does.
    EXPECT_EQ(files, (std::set<std::string>{"data", "data/brick.bmp", "s.txt", "out.vem", "lib.cfg",
                                            "home"}));
    EXPECT_TRUE(fs::is_empty(dir / "home"));

    // Loaded, edited and written again: the first level plus one buffer.
    o = Run("button Add Buffer\n", dir / "out.vem", "--out " + Quote(dir / "again.vem"));
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(ReadEditorMap(dir / "again.vem").Header.BufferCount, 2);
    // The output is never the script or the library.
    o = Run("button Add Buffer\n", "", "--out " + Quote(dir / "lib.cfg"));
    EXPECT_EQ(o.exitCode, 1);
    // Four names as saved by the first run: the refusal has to come before the library file is
    // touched.
    EXPECT_EQ(ReadTextureLibrary(dir / "lib.cfg").Names.size(), 4u);

    // Add Texture reaches its dialog through a choose line; the library
    // changes, and without save-library it is not written.
    fs::remove(dir / "lib.cfg");
    // The variable has to be set for these tests, because a std::string cannot be made from the
    // null that getenv otherwise returns.
    const std::string bin = std::getenv("VIMBLO_BIN");
    // brick.bmp is not copied here, as it has been in the data folder since the start of the test.
    for (const char* name : {"grass.bmp", "stone.bmp"})
        WriteFileAtomically(dir / ("data/" + std::string(name)),
                            ReadWholeFile(bin + "/Data/" + name));
    std::string script;
    // Two lines for each bitmap, because one choose answers one dialog.
    for (const char* name : {"brick.bmp", "grass.bmp", "stone.bmp"})
        script += "choose " + (dir / "data") + "/" + name + "\nmenu Add Texture\n";
    o = Run(script + "key ctrl+z\nkey ctrl+y\n");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    const std::vector<std::string> lines = Lines(o.out);
    // Three pairs and two keys make eight lines: lines[5] is the third Add Texture, lines[6] the
    // undo and lines[7] the redo.
    ASSERT_EQ(lines.size(), 8u);
    // The third fills the last slot, and the library grows by one.
    EXPECT_NE(lines[5].find("\"current_texture\": 2, \"texture_scroll\": 0, \"library_top\": 3"),
              std::string::npos)
        << lines[5];
    EXPECT_NE(lines[6].find("\"library_top\": 2"), std::string::npos) << lines[6];
    EXPECT_NE(lines[7].find("\"library_top\": 3"), std::string::npos) << lines[7];
    EXPECT_FALSE(fs::exists(dir / "lib.cfg"));
}

}  // namespace
}  // namespace vimblo
