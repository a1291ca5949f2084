// vimblo replay MAP.vcm SCRIPT: the game's start-up without window, textures
// or mesh, then one pass per script line, one JSON line of state per pass.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "engine/modVimblo3D.h"
#include "game/ReplayScript.h"
#include "game/modGame.h"
#include "platform/NullDevice.h"
#include "records/Error.h"
#include "records/FileIO.h"
#include "tools/vimblo/Commands.h"
#include "tools/vimblo/HeadlessGame.h"
#include "tools/vimblo/Json.h"

namespace vimblo {

namespace {

void AppendField(std::string& out, const char* name, double value) {
    out += ",\"";
    out += name;
    out += "\":";
    out += JsonFloat(value);
}

void AppendInt(std::string& out, const char* name, long long value) {
    out += ",\"";
    out += name;
    out += "\":";
    out += std::to_string(value);
}

// {"pass":N,"tick":T,"ran":B,"frame_time":F,"camera":{..},"entities":[..]}
void AppendPassLine(std::string& out, size_t pass, const ReplayLine& line, PassResult result,
                    const Game& game) {
    out += "{\"pass\":";
    out += std::to_string(pass);
    AppendInt(out, "tick", line.Tick);
    out += ",\"ran\":";
    out += result == PassResult::Skipped ? "false" : "true";
    AppendField(out, "frame_time", game.FrameTime);
    out += ",\"camera\":{\"x\":";
    out += JsonFloat(game.Camera.X);
    AppendField(out, "y", game.Camera.Y);
    AppendField(out, "z", game.Camera.Z);
    out += "},\"entities\":[";
    const std::vector<EntityRecord>& entities = game.Entity.Entities;
    for (int i = 1; i <= game.Engine.Scene.EntityCount; ++i) {
        const EntityRecord& e = entities[size_t(i)];
        if (i > 1)
            out += ",";
        out += "{\"index\":";
        out += std::to_string(i);
        AppendInt(out, "kind", e.Kind);
        AppendField(out, "x", e.Placement.X);
        AppendField(out, "y", e.Placement.Y);
        AppendField(out, "z", e.Placement.Z);
        AppendField(out, "yaw", e.Placement.Yaw);
        AppendField(out, "pitch", e.Placement.Pitch);
        AppendField(out, "vx", e.Motion.Velocity.X);
        AppendField(out, "vy", e.Motion.Velocity.Y);
        AppendField(out, "vz", e.Motion.Velocity.Z);
        AppendInt(out, "standing_on", e.Placement.StandingOn);
        AppendField(out, "fire_delay", e.Motion.FireDelay);
        AppendInt(out, "hit", e.Motion.Hit);
        out += "}";
    }
    out += "]";
    if (result == PassResult::Exit)
        out += ",\"exit\":true";
    out += "}\n";
}

}  // namespace

// The longest script line read, in bytes: a pass line is a few dozen.
constexpr size_t kMaxScriptLine = 4096;

// A script read one line at a time, with its lines numbered from 1: read
// once to check every line, then again to run. A script that cannot be read
// twice (a pipe, /dev/stdin) is copied during the first reading into an
// unnamed temporary file, which the second reading reads. The path "-" is
// standard input, named so in messages.
class ScriptFile {
  public:
    explicit ScriptFile(const std::string& path)
        : path_(path == "-" ? "standard input" : path), file_(Open(path)) {
        if (!file_)
            throw VimbloError(path_ + ": cannot open: " + std::strerror(errno));
        struct stat st;
        if (::fstat(::fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) {
            spool_ = std::tmpfile();
            if (!spool_) {
                std::string why = std::strerror(errno);
                std::fclose(file_);
                throw VimbloError(path_ + ": cannot make a temporary copy of the script: " + why);
            }
            copying_ = true;
        }
    }
    ~ScriptFile() {
        std::fclose(file_);
        if (spool_)
            std::fclose(spool_);
    }
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;

    // The next pass line, skipping blank and # lines; nothing at the end.
    std::optional<ReplayLine> Next() {
        for (;;) {
            if (!ReadLine())
                return std::nullopt;
            if (copying_) {
                line_.push_back('\n');
                if (std::fwrite(line_.data(), 1, line_.size(), spool_) != line_.size())
                    throw VimbloError(path_ + ": cannot make a temporary copy of the script");
                line_.pop_back();
            }
            std::optional<ReplayLine> r = ParseReplayLine(line_, ++number_, path_);
            if (r)
                return r;
        }
    }
    // Back to the first line, for the second reading.
    void Rewind() {
        if (spool_) {
            if (std::fflush(spool_) != 0 || std::ferror(spool_))
                throw VimbloError(path_ + ": cannot make a temporary copy of the script");
            std::fclose(file_);
            file_ = spool_;
            spool_ = nullptr;
            copying_ = false;
        }
        std::rewind(file_);
        number_ = 0;
    }

  private:
    // Standard input is read through a copy of its descriptor, so that
    // closing the script leaves stdin open.
    static std::FILE* Open(const std::string& path) {
        if (path != "-")
            return std::fopen(path.c_str(), "rb");
        const int fd = ::dup(STDIN_FILENO);
        if (fd < 0)
            return nullptr;
        std::FILE* f = ::fdopen(fd, "rb");
        if (!f)
            ::close(fd);
        return f;
    }

    // One line without its newline into line_; false at the end of the file.
    bool ReadLine() {
        line_.clear();
        int c;
        while ((c = std::fgetc(file_)) != EOF && c != '\n') {
            if (line_.size() == kMaxScriptLine) {
                throw VimbloError(path_ + ": line " + std::to_string(number_ + 1) +
                                  ": longer than " + std::to_string(kMaxScriptLine) +
                                  " bytes (a line is TICK KEYS DX DY)");
            }
            line_.push_back(char(c));
        }
        if (std::ferror(file_))
            throw VimbloError(path_ + ": cannot read: " + std::strerror(errno));
        return !(c == EOF && line_.empty());
    }

    std::string path_;
    std::FILE* file_;
    std::FILE* spool_ = nullptr;
    bool copying_ = false;  // the first reading of a spooled script
    std::string line_;
    size_t number_ = 0;
};

int ReplayCommand(const Args& args) {
    if (args.size() != 2) {
        throw VimbloError(args.size() > 2 ? UnexpectedArgument(args[2], kReplayUsage)
                                          : UsageError(kReplayUsage));
    }
    // The script is read twice, line by line: once to check every line, so a
    // bad one stops the replay before anything runs, then to run it. Memory
    // stays the same however long the script is.
    RefuseEditorMap(args[0]);
    ScriptFile script(args[1]);
    size_t passes = 0;
    while (script.Next())
        ++passes;
    if (passes == 0) {
        throw VimbloError(args[1] +
                          ": no pass lines to run (a line is TICK KEYS DX DY, e.g. 1000 W 0 0)");
    }
    script.Rewind();

    HeadlessGame headless;
    headless.Start(args[0]);
    Game& game = headless.Play;

    std::string out;
    for (size_t pass = 1;; ++pass) {
        std::optional<ReplayLine> next = script.Next();
        if (!next)
            break;
        const ReplayLine& line = *next;
        PassResult result = headless.Pass(line);
        out.clear();
        AppendPassLine(out, pass, line, result, game);
        std::fwrite(out.data(), 1, out.size(), stdout);
        if (result == PassResult::Exit)
            break;
    }
    std::fflush(stdout);
    if (std::ferror(stdout))
        throw VimbloError("could not write the output");
    return 0;
}

}  // namespace vimblo
