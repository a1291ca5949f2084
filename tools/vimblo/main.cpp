// vimblo: the kit's headless tool over the same code as the programs.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "records/Error.h"
#include "records/Quote.h"
#include "tools/vimblo/Commands.h"

namespace {

// Picks the subcommand named by the first argument out of one constant table and hands it the
// remaining arguments. main answers requests for help itself, before a handler runs, and exits
// with 2 when no known command is named. Otherwise the handler's return value becomes the exit
// code, and an exception derived from std::exception that leaves the handler becomes one line on
// stderr and exit code 1. The lookup and the help printers read the same table, so a row there is
// what makes a command both runnable and listed.
struct Command {
    const char* name;
    // Held without a line end, since both printers add their own. The same constants go into the
    // usage errors that the validate and web handlers throw, so help and error text agree.
    const char* usage;
    // Printed exactly as stored, so each text has to end with its own newline.
    const char* help;  // what it does, and its options
    // Receives the arguments after the command's name, so index 0 is the first of the command's
    // own. The result is used as the process's exit code.
    int (*run)(const vimblo::Args&);
};

// Rows appear in the overview in this order. Names must differ, because the search stops at the
// first match, and a row named help, --help or -h could not be run, since main takes those words
// first. The first three fields are all plain strings filled by position, so swapping two of them
// would still compile.
const Command kCommands[] = {
    {"info", vimblo::kInfoUsage,
     "Prints the header, counts and names of a compiled map (.vcm), an editor map (.vem)\n"
     "or a texture library (.cfg) as one line of JSON.\n",
     vimblo::InfoCommand},
    {"validate", vimblo::kValidateUsage,
     "Checks that the game starts on a compiled map and runs it: its structure, its\n"
     "entities, each texture bitmap and the actor mesh, loaded as the game loads them.\n"
     "Prints every problem, one a line, and exits 1; for a map with none prints\n"
     "\"MAP: ok\" and exits 0. Lines beginning \"warning:\" name what makes a map that\n"
     "loads unplayable, or bytes the game ignores; they do not change the exit code.\n"
     "  --data DIR   the folder of the bitmaps and tiger.x (default: Data/ beside vimblo)\n",
     vimblo::ValidateCommand},
    {"replay", vimblo::kReplayUsage,
     "Runs the game's start-up on a compiled map without window, textures or mesh,\n"
     "then one pass per script line \"TICK KEYS DX DY\", printing one JSON line per\n"
     "pass. KEYS is - or a comma list of Escape,W,S,A,D,Tab,Space,Shift; blank lines\n"
     "and lines starting with # are skipped. SCRIPT may be a pipe, or - for standard\n"
     "input.\n",
     vimblo::ReplayCommand},
    {"compile", vimblo::kCompileUsage,
     "Does what the editor does on Load then Compile: prints the 19 progress lines\n"
     "and writes the compiled map. When the game would refuse the map written, a\n"
     "warning on stderr says why (the exit code stays 0).\n"
     "  --library FILE   the texture library (default: Editor.cfg beside vimblo)\n",
     vimblo::CompileCommand},
    {"render", vimblo::kRenderUsage,
     "Draws one frame of a compiled map as the game draws it and writes it as a PNG\n"
     "(needs a display, or SDL_VIDEODRIVER=offscreen).\n"
     "  --camera X,Y,Z,YAW,PITCH   the camera in the world frame, angles in degrees\n"
     "                             (default: the player's start view, 2 units above\n"
     "                             where the game puts the player, at its yaw and pitch)\n"
     "  --out FILE.png             the picture to write\n"
     "  --size WxH                 its size in pixels (default 800x600)\n"
     "The world frame is the editor's with x negated: a vertex the editor shows at\n"
     "(x, y, z) is at (-x, y, z) in it. In both, z grows downward (up is negative z).\n"
     "Yaw 0 looks along -y, yaw 90 along world -x (the editor's +x), and a positive\n"
     "pitch looks up. The camera vimblo replay prints is in the world frame, and so\n"
     "is the editor's position label after a key in its preview (over a view the\n"
     "label shows the grid cursor, in the editor frame).\n",
     vimblo::RenderCommand},
    {"export", vimblo::kExportUsage,
     "Writes the compiled map as glTF 2.0: .glb with its images embedded, .gltf with\n"
     "NAME.bin and the images as PNG files beside it.\n"
     "  --data DIR   the folder the textures are read from (default: Data/ beside vimblo)\n",
     vimblo::ExportCommand},
    {"web", vimblo::kWebUsage,
     "Writes a folder that plays the map in a web browser: index.html, the game\n"
     "(vimblo-game.js and .wasm, from web/ beside vimblo: `make web` builds them),\n"
     "the map as level.vcm and level.pack, the bitmaps it names and the actor mesh\n"
     "as the game's readers decoded them. The game's start-up runs first: a map the\n"
     "game refuses is refused with its message and nothing is written. A new SITE\n"
     "appears whole; in an existing one, each of these files is replaced whole and\n"
     "every other file is left as it is. Serve the folder (python3 -m http.server -d\n"
     "SITE) and open it; pages opened as file:// cannot fetch the map.\n"
     "  --data DIR   the folder of the bitmaps and tiger.x (default: Data/ beside vimblo)\n",
     vimblo::WebCommand},
    {"edit", vimblo::kEditUsage,
     "Runs the editor without a window: starts it as the window starts (the library\n"
     "raised to three slots, the views at their designed 177 x 193 pixels, the first\n"
     "paint), loads IN.vem as File > Load does, then runs SCRIPT (a file, a pipe or\n"
     "/dev/stdin) one line at a time through the window's own handlers. Blank lines\n"
     "and lines starting with # are skipped; numbers are plain decimal, X and Y may\n"
     "have a fraction. V is a view: 0 top, 1 front, 2 side.\n"
     "  resize W H          the client area becomes W x H pixels (then a repaint)\n"
     "  move V BUTTONS X Y  the mouse moves over view V; BUTTONS 0 none, 1 left,\n"
     "                      2 right, 3 both\n"
     "  down V BUTTON X Y   a button goes down: 1 left, 2 right\n"
     "  up V BUTTON X Y     a button comes up\n"
     "  wheel V NOTCHES X Y the wheel over view V (positive zooms in)\n"
     "  slot I              a click on texture box I (0..2)\n"
     "  button CAPTION      Add Buffer, Scroll Up, Scroll Down, Delete Texture\n"
     "  change-texture FILE Change Texture with FILE chosen; FILE must already be in\n"
     "                      the data folder (a script copies no bitmaps)\n"
     "  choose FILE         the answer of the file dialog that the next line opens\n"
     "                      (choose then menu Add Texture)\n"
     "  key KEY [V X Y]     a key: p, e, Delete, Home, ctrl+z, ctrl+y, ctrl+shift+z,\n"
     "                      ctrl+d, a menu item's shortcut; Up, Down, Left, Right,\n"
     "                      Ctrl and Shift also go to the preview's camera. V X Y:\n"
     "                      the mouse over view V at (X, Y), where the last mouse\n"
     "                      line left it (keys act at the cursor it set)\n"
     "  menu NAME           a menu item by its caption: New, Undo, Redo, Delete,\n"
     "                      Duplicate, Add Player Start, Add Enemy, Add Texture,\n"
     "                      Rotate Texture, Fit Level\n"
     "  save-library        write the texture library as it is now (at the end, to\n"
     "                      --library, replaced whole)\n"
     "After each line one JSON line: line (in SCRIPT), cursor [x, y, z], label (the\n"
     "position label), selected {kind buffer|entity, index (0: none)}, move_mode\n"
     "(\"\" or \"EMove\"), dragging, drag_part (0..3 a vertex, 4 the buffer), panned,\n"
     "drag_start [x, y], views (three: left, top, width, height in pixels, offset\n"
     "[h, v], half_extent, scale), current_texture, texture_scroll, library_top,\n"
     "num_buffers, num_entities; buffer (the selected buffer: vertices, centre,\n"
     "in_use, texture, texture_coordinates [u, v] by render vertex) or entity (the\n"
     "selected entity: kind, position in the world frame). Floats read back to the\n"
     "same 32-bit value; NaN and infinities as null. New answers its question\n"
     "Don't Save; a message box's text goes to stderr as SCRIPT:LINE: TEXT. A bad\n"
     "line or a file that does not load: SCRIPT:LINE: what, exit 1, nothing written.\n"
     "  --library FILE   the texture library (default: Editor.cfg beside vimblo)\n"
     "  --data DIR       the folder of the bitmaps (default: Data/ beside vimblo)\n"
     "  --out OUT.vem    write the level at the end as File > Save writes it\n",
     vimblo::EditCommand},
};

// The caller chooses the stream: stdout when help was asked for, stderr when the overview
// accompanies a mistake, so that a script reading stdout gets no usage text as data.
void PrintOverview(std::FILE* to) {
    std::fputs("usage: vimblo COMMAND ...\n", to);
    for (const Command& c : kCommands)
        std::fprintf(to, "  %s\n", c.usage);
    std::fputs("vimblo help COMMAND, or vimblo COMMAND --help, says more about one.\n", to);
}

// The texts are passed as arguments and not as the format, so a percent sign in one would print as
// it is.
void PrintHelp(const Command& c) {
    std::printf("usage: %s\n%s", c.usage, c.help);
}

// Compares whole names, case included: "web" passes six rows and returns the seventh, while "Web"
// or "we" gives null. The pointer is into the constant table, so it stays valid for the whole run
// and nobody frees it.
const Command* Find(const char* name) {
    for (const Command& c : kCommands) {
        if (std::strcmp(name, c.name) == 0)
            return &c;
    }
    return nullptr;
}

// The bare word "help" is left out because it counts only as the first argument; in "vimblo
// validate help" it is the map's path.
bool IsHelp(const std::string& arg) {
    return arg == "--help" || arg == "-h";
}

}  // namespace

int main(int argc, char** argv) {
    // argc counts the program's name too, so below 2 there is no command, and argv[1] must not be
    // turned into a string.
    if (argc < 2) {
        PrintOverview(stderr);
        // 2 means that no known command was named. A known command with wrong arguments, such as
        // validate without a map, throws from its handler and ends with 1.
        return 2;
    }
    const std::string first = argv[1];
    if (IsHelp(first) || first == "help") {
        // Only the word "help" takes a command after it: "vimblo help web" has argc 3 and looks up
        // argv[2], while "vimblo --help web" prints the overview. Anything after the looked-up
        // name is ignored.
        if (first == "help" && argc > 2) {
            const Command* c = Find(argv[2]);
            if (!c) {
                std::fprintf(stderr, "vimblo help: unknown command %s\n",
                             vimblo::Quote(argv[2]).c_str());
                return 2;
            }
            PrintHelp(*c);
            return 0;
        }
        PrintOverview(stdout);
        return 0;
    }
    const Command* c = Find(argv[1]);
    if (!c) {
        std::fprintf(stderr, "vimblo: unknown command %s\n", vimblo::Quote(first).c_str());
        PrintOverview(stderr);
        return 2;
    }
    // argc is at least 2 here, so the range is never reversed; with exactly 2 it is empty and the
    // handler gets no arguments.
    vimblo::Args args(argv + 2, argv + argc);
    // The whole list is searched before the handler starts, so "vimblo web a.vcm site --help"
    // prints help and writes nothing. It also means that an option's value spelled -h counts as a
    // request for help.
    for (const std::string& a : args) {
        if (IsHelp(a)) {
            PrintHelp(*c);
            return 0;
        }
    }
    try {
        // A handler can report failure without throwing: validate prints a map's problems on
        // stdout and returns 1 through here, leaving stderr empty.
        return c->run(args);
    } catch (const std::exception& e) {
        // stdout may be buffered, as it is into a pipe. Flushing it first keeps the lines the
        // command had already printed ahead of the error when both streams go to one place.
        std::fflush(stdout);
        // Whatever a message holds, it is one line.
        std::fprintf(stderr, "vimblo %s: %s\n", c->name, vimblo::OneLine(e.what()).c_str());
        return 1;
    }
}
