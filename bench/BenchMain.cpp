// Runs the benchmarks, keeps each one's median, measures the peak memory of
// `vimblo replay` on the largest stress map, then prints the figures against
// their targets and writes them as JSON.
//
// Then the game's CPU use at its default pace and uncapped, and the idle
// editor's, with the time it takes to end at its close box (bench/PaceBench.h),
// and the time each program takes to show its first frame (bench/StartupBench.h).
//
// With --baseline, the medians of another build's run (its results file)
// are shown beside ours and the targets that compare with it are judged.
//
//   vimblo_bench [--results FILE] [--no-replay] [--no-pace] [--no-startup]
//                [--baseline FILE --baseline-name NAME --baseline-replay same|differs]
//                [benchmark flags]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchMaps.h"
#include "bench/PaceBench.h"
#include "bench/StartupBench.h"
#include "tools/vimblo/Json.h"

namespace vimblo::bench {
namespace {

// Both times are nanoseconds per iteration, whatever unit the benchmark reports in, so figures
// from different benchmarks can be divided by each other.
struct Figure {
    double RealNs = 0, CpuNs = 0;
};

// The console output as usual, and the median of every benchmark (or its
// only run, without repetitions) kept by name.
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    // Keyed by the library's full run name, arguments and suffixes included, for example
    // "BM_DrawFrame/quads:16000/batched:1/real_time". The lookups below must spell the names
    // exactly so.
    std::map<std::string, Figure> Medians;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // A run that ended in an error stores nothing, so a benchmark with no good run has no
            // entry, and its figures print as "-".
            if (r.error_occurred)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const std::string name = r.run_name.str();
            // With repetitions, the first single run is stored, the later ones are skipped because
            // the name is already there, and the median aggregate then replaces it. Without
            // repetitions no aggregate arrives and the single run stays.
            if (!median && (r.run_type != Run::RT_Iteration || Medians.count(name)))
                continue;
            // The multiplier is the number of units in a second: for milliseconds 1e3, so toNs is
            // 1e6 and an adjusted time of 2.5 becomes 2.5e6 ns.
            const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
            Medians[name] = Figure{r.GetAdjustedRealTime() * toNs, r.GetAdjustedCPUTime() * toNs};
        }
    }
};

// Peak resident memory in kB of the program at `argv[0]` run with `argv`,
// its output thrown away; nothing when it could not be run or failed.
std::optional<long> PeakMemoryOfChild(const std::vector<std::string>& argv) {
    // The child replaces itself with the program by execv, and the parent waits for it and then
    // reads the memory figure from the kernel's accounting.
    pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0)
            dup2(devNull, STDOUT_FILENO);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the argument list by this null pointer. The other pointers lead
        // into the strings of `argv`, which the child holds as its own copy after the fork.
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
        // from the parent, whose pending output would otherwise be written twice. The parent sees
        // 127 as a failure.
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    rusage usage{};
    // RUSAGE_CHILDREN gives the peak of the largest child waited for so far, not of the latest
    // one. The figure is therefore this child's own only while no bigger child has been waited for
    // before, which is why Main calls this ahead of the other measurements. Linux counts ru_maxrss
    // in kB.
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// One line of the targets' table. An empty Value means that the figure was not measured: it shows
// as "?" and counts as not met. The limit itself is still within the target, in either direction.
struct Target {
    std::string What;
    std::optional<double> Value;
    std::string Unit;
    double Limit;
    bool AtMost;  // the value must be at most the limit (else at least)
};

// A name without an entry, such as a benchmark left out by a filter flag, gives nothing rather
// than zero. Ratio, Scaled and Format pass that on, so a missing figure ends as "-" in the tables.
std::optional<double> Ns(const std::map<std::string, Figure>& m, const std::string& name,
                         bool cpu = false) {
    auto it = m.find(name);
    if (it == m.end())
        return std::nullopt;
    return cpu ? it->second.CpuNs : it->second.RealNs;
}

// Nothing when either side is missing or the divisor is not positive, so no infinity gets into the
// tables or the JSON. 3000 over 2000 gives 1.5.
std::optional<double> Ratio(std::optional<double> a, std::optional<double> b) {
    if (!a || !b || *b <= 0)
        return std::nullopt;
    return *a / *b;
}

// Turns nanoseconds into a larger unit: 2.5e6 with a divisor of 1e6 gives 2.5 ms.
std::optional<double> Scaled(std::optional<double> v, double divisor) {
    if (!v)
        return v;
    return *v / divisor;
}

// The medians of a results file this program wrote: "name":{"real_ns":R,"cpu_ns":C}.
std::map<std::string, Figure> ReadResults(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw VimbloError("cannot read the baseline's results " + path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    // Matches just the compact form ReportTargets writes: no spaces, real_ns before cpu_ns. Change
    // the two together, since an entry in another form is passed over without an error.
    static const std::regex entry(
        "\"([^\"]+)\":\\{\"real_ns\":([-0-9.eE+]+),\"cpu_ns\":([-0-9.eE+]+)\\}");
    std::map<std::string, Figure> figures;
    // The matches point into `s`, so the text has to stay in a named string for as long as the
    // loop runs.
    for (auto it = std::sregex_iterator(s.begin(), s.end(), entry); it != std::sregex_iterator();
         ++it) {
        figures[(*it)[1].str()] = Figure{std::stod((*it)[2].str()), std::stod((*it)[3].str())};
    }
    return figures;
}

// `format` must take exactly one double. The text is cut off at 63 characters.
std::string Format(std::optional<double> v, const char* format) {
    if (!v)
        return "-";
    char text[64];
    std::snprintf(text, sizeof text, format, *v);
    return text;
}

using Figures = std::map<std::string, Figure>;

// PassName(1000, 1) gives "BM_GameFramePass/quads:1000/indexed:1". The argument names and their
// order have to follow the benchmark's registration, or the lookup finds nothing.
std::string PassName(int q, int idx) {
    return "BM_GameFramePass/quads:" + std::to_string(q) + "/indexed:" + std::to_string(idx);
}
std::string QueryName(int q, int idx) {
    return "BM_NearestBuffer/quads:" + std::to_string(q) + "/indexed:" + std::to_string(idx);
}
// The library adds "/real_time" to the names of benchmarks registered with UseRealTime, as
// BM_DrawFrame is.
std::string DrawName(int q, int batched) {
    return "BM_DrawFrame/quads:" + std::to_string(q) + "/batched:" + std::to_string(batched) +
           "/real_time";
}
const char kBatched16000[] = "BM_DrawFrame/quads:16000/batched:1/real_time";
const char kLoadMap[] = "BM_LoadMap/quads:32000";

// The defaults hold for flags that are not given. An empty path or baselineReplay means that the
// flag was absent.
struct BenchArgs {
    std::string resultsPath, baselinePath, baselineName = "baseline", baselineReplay;
    bool replay = true, pace = true, startup = true;
    std::vector<char*> rest;  // for the benchmark library
};

BenchArgs ParseBenchArgs(int argc, char** argv) {
    BenchArgs r;
    // The library expects the program's name first, as in an ordinary argv.
    r.rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A flag that takes a value is recognised only with another argument after it. A trailing
        // "--results" falls through to `rest`, where the benchmark library does not know it, and
        // Main ends with 1.
        if (a == "--results" && i + 1 < argc)
            r.resultsPath = argv[++i];
        else if (a == "--no-replay")
            r.replay = false;
        else if (a == "--no-pace")
            r.pace = false;
        else if (a == "--no-startup")
            r.startup = false;
        else if (a == "--baseline" && i + 1 < argc)
            r.baselinePath = argv[++i];
        else if (a == "--baseline-name" && i + 1 < argc)
            r.baselineName = argv[++i];
        else if (a == "--baseline-replay" && i + 1 < argc)
            r.baselineReplay = argv[++i];
        else
            r.rest.push_back(argv[i]);
    }
    return r;
}

// The medians per stress map, and the other figures, as a table.
void PrintFigures(const Figures& m, const std::vector<PaceRun>& paceRuns,
                  const EditorIdle& editorIdle, const std::vector<StartupRun>& startupRuns) {
    auto pass = [&](int q, int idx) { return Ns(m, PassName(q, idx)); };
    auto query = [&](int q, int idx) { return Ns(m, QueryName(q, idx)); };
    auto draw = [&](int q, int batched) { return Ns(m, DrawName(q, batched)); };
    // The four column headings are written out by hand, so they have to follow the sizes in
    // kStressSizes and their order.
    std::printf("\n%-45s %10s %10s %10s %10s\n", "median per operation, by quads", "1000", "4000",
                "16000", "32000");
    struct Row {
        const char* name;
        std::function<std::optional<double>(int)> at;
        const char* unit;
        double scale;
    };
    // `scale` is the number of nanoseconds in the row's unit and must agree with `unit`: 1e3 for
    // "us", 1e6 for "ms".
    const std::vector<Row> rows = {
        {"GameFrame pass, indexed", [&](int q) { return pass(q, 1); }, "us", 1e3},
        {"GameFrame pass, linear", [&](int q) { return pass(q, 0); }, "us", 1e3},
        {"NearestBuffer, indexed", [&](int q) { return query(q, 1); }, "ns", 1},
        {"NearestBuffer, linear", [&](int q) { return query(q, 0); }, "ns", 1},
        {"DrawFrame 800x600, batched", [&](int q) { return draw(q, 1); }, "ms", 1e6},
        {"DrawFrame 800x600, per quad", [&](int q) { return draw(q, 0); }, "ms", 1e6},
    };
    for (const Row& r : rows) {
        // 40 characters for the name and 5 for a unit such as " (us)" make the 45 of the heading's
        // first column.
        std::printf("%-40s (%s)", r.name, r.unit);
        for (int q : kStressSizes) {
            std::printf(" %10s", Format(Scaled(r.at(q), r.scale), "%.2f").c_str());
        }
        std::printf("\n");
    }
    std::printf("%-45s %10s\n", "LoadMap Stress-32000 (ms)",
                Format(Scaled(Ns(m, "BM_LoadMap/quads:32000"), 1e6), "%.2f").c_str());
    // Takes the CPU time, not the elapsed time, as the target for the NullDevice redraw does too.
    std::printf("%-45s %10s\n", "RedrawAll 1000 buffers, GL device, CPU (ms)",
                Format(Scaled(Ns(m, "BM_RedrawAllGl/buffers:1000", true), 1e6), "%.3f").c_str());

    // The number is the benchmark's "full" argument: 0 runs on the demo level, 1 on the level with
    // every slot filled.
    for (const auto& [level, arg] : {std::pair{"Demo.vem", 0}, {"1000 buffers", 1}}) {
        // The library adds "/iterations:3/manual_time" for the registration's Iterations(3) and
        // UseManualTime. Changing either there changes the name to look up here.
        const std::optional<double> ns =
            Ns(m, "BM_EditScriptMove/full:" + std::to_string(arg) + "/iterations:3/manual_time");
        // The benchmark's time is that of one move, so the rate is its inverse: 250000 ns a move
        // gives 4000 events a second. A time of zero or less, possible because it is a difference
        // of two measured runs, shows as "-".
        std::printf("%-45s %10s\n",
                    ("vimblo edit, drag events a second, " + std::string(level)).c_str(),
                    Format(ns && *ns > 0 ? std::optional<double>(1e9 / *ns) : std::nullopt, "%.0f")
                        .c_str());
    }
    for (const PaceRun& r : paceRuns) {
        std::printf("%-45s %10s\n", ("VimbloSDK Demo.vcm, " + r.What + " (cores)").c_str(),
                    Format(r.Cores, "%.2f").c_str());
    }
    std::printf("%-45s %10s\n", "VimbloEditorSDK idle, empty level (cores)",
                Format(editorIdle.Cores, "%.3f").c_str());
    std::printf("%-45s %10s\n", "VimbloEditorSDK, close box to its end (ms)",
                Format(editorIdle.QuitMs, "%.1f").c_str());
    for (const StartupRun& r : startupRuns)
        std::printf("%-45s %10s\n", (r.What + " (ms)").c_str(), Format(r.Ms, "%.1f").c_str());
}

// This run's figures beside the baseline's.
void PrintBeside(const Figures& m, const Figures& base, const std::string& baselineName) {
    std::printf("\n%-45s %10s %10s %10s\n", ("beside " + baselineName).c_str(),
                baselineName.c_str(), "this", "this/base");
    const struct {
        const char* What;
        std::string Name;
        double Scale;
    } pairs[] = {
        {"GameFrame pass, 1000 quads (us)", PassName(1000, 1), 1e3},
        {"GameFrame pass, 32000 quads (us)", PassName(32000, 1), 1e3},
        {"GameFrame pass, 32000 quads, linear (us)", PassName(32000, 0), 1e3},
        {"NearestBuffer, 32000 quads (ns)", "BM_NearestBuffer/quads:32000/indexed:1", 1},
        {"LoadMap Stress-32000 (ms)", kLoadMap, 1e6},
        {"DrawFrame batched, 16000 quads (ms)", kBatched16000, 1e6},
        {"DrawFrame per quad, 16000 quads (ms)", "BM_DrawFrame/quads:16000/batched:0/real_time",
         1e6},
    };
    // The ratio is taken from the unscaled times, so the unit has no effect on it. Below 1 this
    // build is faster: 200 against 400 prints 0.50. A benchmark missing on one side still shows
    // the other side's figure.
    for (const auto& p : pairs) {
        std::optional<double> ours = Ns(m, p.Name), theirs = Ns(base, p.Name);
        std::printf("%-45s %10s %10s %10s\n", p.What,
                    Format(Scaled(theirs, p.Scale), "%.2f").c_str(),
                    Format(Scaled(ours, p.Scale), "%.2f").c_str(),
                    Format(Ratio(ours, theirs), "%.2f").c_str());
    }
}

// The targets' table, and the JSON of the results; whether every target is met.
bool ReportTargets(const std::vector<Target>& targets, const Figures& m, const Figures& base,
                   const std::string& baselineName, std::optional<long> peakKb,
                   const std::vector<PaceRun>& paceRuns, const EditorIdle& editorIdle,
                   const std::vector<StartupRun>& startupRuns, std::string& json) {
    std::printf("\n%-58s %10s %12s %6s\n", "target", "measured", "limit", "met");
    bool allMet = true;
    // Assigned, not appended, so whatever the caller had in `json` is dropped. The text then grows
    // in step with the printed table.
    json = "{\"benchmarks\":{";
    bool first = true;
    for (const auto& [name, f] : m) {
        // The first entry goes without a comma. ReadResults finds the entries by this exact
        // layout.
        json += std::string(first ? "" : ",") + JsonString(name) +
                ":{\"real_ns\":" + JsonFloat(f.RealNs) + ",\"cpu_ns\":" + JsonFloat(f.CpuNs) + "}";
        first = false;
    }
    json += "},\"baseline\":{\"name\":" + JsonString(baselineName) + ",\"benchmarks\":{";
    first = true;
    for (const auto& [name, f] : base) {
        json += std::string(first ? "" : ",") + JsonString(name) +
                ":{\"real_ns\":" + JsonFloat(f.RealNs) + ",\"cpu_ns\":" + JsonFloat(f.CpuNs) + "}";
        first = false;
    }
    // Figures that were not measured are written as null, which keeps the keys the same whichever
    // parts of the run were switched off.
    json += "}},\"replay_peak_kb\":" + (peakKb ? std::to_string(*peakKb) : "null");
    json += ",\"game_cpu_cores\":{";
    for (size_t i = 0; i < paceRuns.size(); ++i) {
        json += std::string(i ? "," : "") + JsonString(paceRuns[i].What) + ":" +
                (paceRuns[i].Cores ? JsonFloat(*paceRuns[i].Cores) : "null");
    }
    json += "},\"editor_idle_cores\":" +
            (editorIdle.Cores ? JsonFloat(*editorIdle.Cores) : std::string("null")) +
            ",\"editor_quit_ms\":" +
            (editorIdle.QuitMs ? JsonFloat(*editorIdle.QuitMs) : std::string("null"));
    json += ",\"startup_ms\":{";
    for (size_t i = 0; i < startupRuns.size(); ++i) {
        json += std::string(i ? "," : "") + JsonString(startupRuns[i].What) + ":" +
                (startupRuns[i].Ms ? JsonFloat(*startupRuns[i].Ms) : "null");
    }
    json += "},\"targets\":[";
    for (size_t i = 0; i < targets.size(); ++i) {
        const Target& t = targets[i];
        std::optional<bool> met;
        // With a limit of 1.5 at most, 1.4 and 1.5 are met and 1.6 is not; with 50 at least, 60 is
        // met. Without a value `met` stays empty, which is a third outcome beside yes and no.
        if (t.Value)
            met = t.AtMost ? *t.Value <= t.Limit : *t.Value >= t.Limit;
        // A target without a value counts against the result. A run without a baseline or with
        // --no-pace therefore returns false here, even when every measured target is met.
        allMet = allMet && met.value_or(false);
        std::string limit = (t.AtMost ? "<= " : ">= ") + Format(t.Limit, "%g") + " " + t.Unit;
        std::printf("%-58s %10s %12s %6s\n", t.What.c_str(),
                    (Format(t.Value, "%.2f") + " " + t.Unit).c_str(), limit.c_str(),
                    !met   ? "?"
                    : *met ? "yes"
                           : "NO");
        json += std::string(i ? "," : "") + "{\"what\":" + JsonString(t.What) +
                ",\"value\":" + (t.Value ? JsonFloat(*t.Value) : "null") +
                ",\"unit\":" + JsonString(t.Unit) + ",\"limit\":" + JsonFloat(t.Limit) +
                ",\"at_most\":" + (t.AtMost ? "true" : "false") + ",\"met\":" +
                (!met   ? "null"
                 : *met ? "true"
                        : "false") +
                "}";
    }
    json += "]}\n";
    return allMet;
}

// Returns 0 when every target is met, 2 when one is missed or not measured, and 1 for bad
// arguments or results that could not be written. Scripts can so tell a missed target from a run
// that failed.
int Main(int argc, char** argv) {
    BenchArgs args = ParseBenchArgs(argc, argv);
    std::vector<char*>& rest = args.rest;
    int n = int(rest.size());
    // Initialize takes the flags it knows out of `rest` and lowers `n` to match. What remains
    // after the program's name is unknown to both parsers and is reported before anything is
    // measured.
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data()))
        return 1;
    // First, while this process is small: a child's peak counts the memory it
    // shared with its parent until it started the other program.
    std::optional<long> peakKb;
    if (args.replay) {
        // Throws when the map is missing, which ends the whole run; --no-replay avoids the lookup
        // here.
        std::string map = StressMapPath(32000);
        // Swaps the four characters of ".vcm" for ".script": "Stress-32000.vcm" leads to
        // "Stress-32000.script" in the same folder.
        std::string script = map.substr(0, map.size() - 4) + ".script";
        peakKb = PeakMemoryOfChild({(ProgramFolder() / "vimblo").string(), "replay", map, script});
        // A failed replay does not stop the run. Its figure stays empty, so the memory target
        // shows "?" and the exit code becomes 2.
        if (!peakKb)
            std::fprintf(stderr, "vimblo replay of %s failed\n", map.c_str());
    }

    // Ten seconds each, alone on the machine before the other benchmarks.
    std::vector<PaceRun> paceRuns = {{"default pace", {}, {}},
                                     {"uncapped (--fps 0)", {"--fps", "0"}, {}}};
    EditorIdle editorIdle;
    // With --no-pace the runs keep their empty Cores, but they stay in the list: the targets read
    // paceRuns[0] as the default pace, so that entry has to exist and come first.
    if (args.pace) {
        MeasureGamePace(paceRuns, 10);
        editorIdle = MeasureEditorIdle(10);
    }

    std::vector<StartupRun> startupRuns = {
        {"VimbloSDK Demo.vcm, start to first frame", "VimbloSDK", {"Demo.vcm"}, "frmGame", {}},
        {"VimbloEditorSDK, start to first paint", "VimbloEditorSDK", {}, "frmEditor", {}},
    };
    if (args.startup)
        MeasureStartup(startupRuns, 15);

    MedianReporter reporter;
    // The reporter prints to the console and collects the medians as the runs finish, so the
    // lookups below have to come after this call.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto& m = reporter.Medians;
    // Without --baseline the map is empty. The ratios against it then have no value, their targets
    // show "?", and PrintBeside is not called.
    const std::map<std::string, Figure> base = args.baselinePath.empty()
                                                   ? std::map<std::string, Figure>()
                                                   : ReadResults(args.baselinePath);

    auto pass = [&](int q, int idx) { return Ns(m, PassName(q, idx)); };
    auto query = [&](int q, int idx) { return Ns(m, QueryName(q, idx)); };
    const std::string batched16000 = kBatched16000, loadMap = kLoadMap;
    // The `true` asks for CPU time in place of elapsed time.
    std::optional<double> redraw = Ns(m, "BM_RedrawAll/buffers:1000", true);
    // Each entry gives what is measured, the value, the unit, the limit and whether that is an
    // upper bound. The replay comparison is a yes or no put as a number: "same" gives 1, another
    // word 0, against a limit of at least 1, and no flag gives no value. Peak memory goes from kB
    // to MB by 1024, so 51200 kB is 50 MB.
    const std::vector<Target> targets = {
        {"GameFrame pass, 32000 / 1000 quads (indexed)", Ratio(pass(32000, 1), pass(1000, 1)), "x",
         1.5, true},
        {"NearestBuffer at 32000 quads, linear / indexed", Ratio(query(32000, 0), query(32000, 1)),
         "x", 50, false},
        {"GameFrame pass at 32000 quads, this / " + args.baselineName,
         Ratio(pass(32000, 1), Ns(base, PassName(32000, 1))), "x", 0.30, true},
        {"LoadMap Stress-32000, this / " + args.baselineName,
         Ratio(Ns(m, loadMap), Ns(base, loadMap)), "x", 0.40, true},
        // No slower: within the run-to-run spread of a few per cent.
        {"DrawFrame batched at 16000 quads, this / " + args.baselineName,
         Ratio(Ns(m, batched16000), Ns(base, batched16000)), "x", 1.05, true},
        {"vimblo replay of the stress scripts, same bytes as " + args.baselineName,
         args.baselineReplay.empty() ? std::nullopt
                                     : std::optional<double>(args.baselineReplay == "same" ? 1 : 0),
         "", 1, false},
        {"RedrawAll at 1000 buffers (NullDevice), CPU", Scaled(redraw, 1e6), "ms", 2, true},
        {"vimblo replay, 10000 passes on Stress-32000, peak memory",
         peakKb ? std::optional<double>(double(*peakKb) / 1024) : std::nullopt, "MB", 64, true},
        {"VimbloSDK Demo.vcm under Xvfb, default pace, CPU", paceRuns[0].Cores, "cores", 1, true},
        {"VimbloEditorSDK idle, empty level, under Xvfb, CPU", editorIdle.Cores, "cores", 0.02,
         true},
        // A few frames of 60 Hz.
        {"VimbloEditorSDK, close box to the end of the process", editorIdle.QuitMs, "ms", 100,
         true},
    };

    PrintFigures(m, paceRuns, editorIdle, startupRuns);
    if (!base.empty())
        PrintBeside(m, base, args.baselineName);
    std::string json;
    // Called whether or not a results file is wanted, since it also prints the table and decides
    // the exit code.
    const bool allMet = ReportTargets(targets, m, base, args.baselineName, peakKb, paceRuns,
                                      editorIdle, startupRuns, json);
    if (!args.resultsPath.empty()) {
        std::ofstream out(args.resultsPath, std::ios::binary);
        out << json;
        // A path that could not be opened also leaves the stream in a failed state, so that case
        // is reported here as well.
        if (!out) {
            std::fprintf(stderr, "could not write %s\n", args.resultsPath.c_str());
            return 1;
        }
        std::printf("\nresults: %s\n", args.resultsPath.c_str());
    }
    return allMet ? 0 : 2;
}

}  // namespace
}  // namespace vimblo::bench

int main(int argc, char** argv) {
    // Exceptions such as a missing stress map, an unreadable baseline or a number std::stod
    // rejects end as one line on stderr and exit code 1, the same code as bad arguments.
    try {
        return vimblo::bench::Main(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vimblo_bench: %s\n", e.what());
        return 1;
    }
}
