// territory: plays the game in a window, runs it headless (screenshots, dumps, scripted input), or runs the level
// tool on a scene file. Exit codes: 0 ran, 1 no display for the window, 2 bad arguments, 3 bad content.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/base/Guard.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/content/Assets.h"
#include "engine/content/Content.h"
#include "engine/content/ContentError.h"
#include "engine/content/LevelTool.h"
#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/platform/LocalNotifications.h"
#include "engine/platform/Platform.h"
#include "engine/render/Display.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;
// Headless time is counted in these steps: after n frames the run is at n / 60 s, however long the
// frames took to compute.
constexpr double kHeadlessStep = 1.0 / 60.0;
constexpr double kDefaultHeadlessSeconds = 130;
// The longest run --seconds asks for (about 31 years of game time): its frame count fits a long.
constexpr double kMaxSeconds = 1e9;

// Goes to stdout for --help and to stderr after bad arguments. The 1/60 s and 130 s in the text
// repeat kHeadlessStep and kDefaultHeadlessSeconds, and the options repeat the branches of Parse,
// so they have to change together.
const char* kUsage =
    "usage: territory [options]                 play in a window\n"
    "       territory --headless [options]      play without a window, as fast as the machine allows\n"
    "       territory [--content DIR] edit SCENE.json STEP... [--out FILE]\n"
    "                                           run level-tool steps on a scene file and write it back\n"
    "       territory edit --list               list the level-tool steps\n"
    "options:\n"
    "  --headless             no window; frames advance a fixed 1/60 s (130 s of play unless told)\n"
    "  --seconds S            stop after S seconds of game time\n"
    "  --frames N             stop after N frames\n"
    "  --input FILE           scripted pointer input (a JSON list of pointer events by time)\n"
    "  --screenshot FILE@T    write a PNG of the frame at T seconds (several allowed; without @T: at the end)\n"
    "  --dump FILE[@T]        write every loaded object as JSON at T seconds (or at the end)\n"
    "  --seed N               seed the random generator (a run with a seed is reproducible)\n"
    "  --data-dir DIR         where saves and preferences go\n"
    "  --platform KIND        desktop, android or ios (default desktop)\n"
    "  --notification-permission allowed|denied|blocked\n"
    "                         the answer to the game's notification permission request (default allowed)\n"
    "  --content DIR          the content folder (default: the repository's content/)\n"
    "  --scene INDEX          start in another scene of the build (default 0)\n"
    "  --audio null|sdl       sound output (default: sdl in a window, null headless)\n"
    "  --gizmos               draw the editor's gizmo lines\n"
    "  --help                 this text\n";

// One requested output file. TakeDue serves the entries that have a time, TakeRemaining whatever
// is still open when the run ends.
struct Timed {
    std::string path;
    std::optional<double> at;  // seconds of game time; none: at the end
    // Set after the first attempt, whether or not the file was written.
    bool done = false;
};

// What the command line asked for, before defaults. An empty string or optional means the option
// was not given, which holds because Parse refuses empty values; main and Play then pick the
// default.
struct Options {
    bool headless = false;
    std::optional<double> seconds;
    std::optional<long> frames;
    std::string input;
    std::vector<Timed> screenshots;
    std::optional<Timed> dump;
    std::optional<std::uint64_t> seed;
    std::string dataDir;
    std::string platform;
    std::string notificationPermission;
    std::string content;
    int scene = 0;
    std::string audio;
    bool gizmos = false;
    bool help = false;
    // edit
    bool edit = false;
    bool listSteps = false;
    std::string editScene;
    std::vector<std::string> editSteps;
    std::string editOut;
};

// Not a std::exception: main catches it only around Parse, so it must not be thrown from code that
// runs later.
struct BadArguments {
    std::string message;
};

// Accepts the text only if strtod consumes all of it and the result is finite, so "1.5s", "nan"
// and "1e400" (which overflows to infinity) all fail. On failure *out keeps its old value.
bool ParseDouble(const std::string& s, double* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

bool ParseLong(const std::string& s, long* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtol leaves errno alone on success, so a stale ERANGE from an earlier call would otherwise
    // reject a good number.
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    // Base 10 stops at the first character that is not a digit: "0x10" ends at the x and is
    // refused, as is "12.5".
    if (end != s.c_str() + s.size() || errno == ERANGE) return false;
    *out = v;
    return true;
}

// "out.png@1.5": the part after the last '@' when it is a time.
Timed ParseTimed(const std::string& option, const std::string& text) {
    Timed t;
    t.path = text;
    const auto at = text.rfind('@');
    if (at != std::string::npos) {
        double seconds = 0;
        if (!ParseDouble(text.substr(at + 1), &seconds) || seconds < 0)
            throw BadArguments{option + ": \"" + text.substr(at + 1) + "\" is not a time in seconds"};
        t.path = text.substr(0, at);
        t.at = seconds;
    }
    // Checked after the split, so "@3", a time with nothing before it, is refused too.
    if (t.path.empty()) throw BadArguments{option + " needs a file name"};
    return t;
}

// Turns the arguments into Options in one pass from left to right, and throws BadArguments at the
// first one it cannot use. For most options a repeat overwrites the earlier value; screenshots
// accumulate.
Options Parse(int argc, char** argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::size_t i = 0;
    // Takes the argument after the option and moves the shared index onto it, so the loop's own
    // ++i then steps past the value. A leading dash is not special here, which is what lets
    // "--seed -5" work.
    auto value = [&](const std::string& option) -> std::string {
        if (i + 1 >= args.size() || args[i + 1].empty()) throw BadArguments{option + " needs a value"};
        return args[++i];
    };
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Once "edit" has been seen, every later argument is handled here: the first bare word is
        // the scene file, and the following ones are steps, kept in order. Options for playing are
        // therefore recognised only before the word "edit", while --content works on either side
        // of it.
        if (o.edit) {
            if (a == "--out") {
                o.editOut = value(a);
            } else if (a == "--content") {
                o.content = value(a);
            } else if (a == "--list") {
                o.listSteps = true;
            } else if (a.starts_with("--")) {
                throw BadArguments{"unknown option for edit: " + a};
            } else if (o.editScene.empty()) {
                o.editScene = a;
            } else {
                o.editSteps.push_back(a);
            }
            continue;
        }
        if (a == "edit") {
            o.edit = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--seconds") {
            double s = 0;
            if (!ParseDouble(value(a), &s) || s < 0 || s > kMaxSeconds)
                throw BadArguments{"--seconds needs a number of seconds from 0 to 1e9"};
            o.seconds = s;
        } else if (a == "--frames") {
            long n = 0;
            if (!ParseLong(value(a), &n) || n < 0) throw BadArguments{"--frames needs a whole number that fits a long"};
            o.frames = n;
        } else if (a == "--input") {
            o.input = value(a);
        } else if (a == "--screenshot") {
            o.screenshots.push_back(ParseTimed(a, value(a)));
        } else if (a == "--dump") {
            // There is room for one dump only, so a second is refused rather than silently
            // replacing the first.
            if (o.dump) throw BadArguments{"--dump is given twice"};
            o.dump = ParseTimed(a, value(a));
        } else if (a == "--seed") {
            long n = 0;
            if (!ParseLong(value(a), &n)) throw BadArguments{"--seed needs a whole number that fits a long"};
            // A negative seed wraps modulo 2^64 and stays distinct: -1 becomes the largest 64-bit
            // value.
            o.seed = static_cast<std::uint64_t>(n);
        } else if (a == "--data-dir") {
            o.dataDir = value(a);
        } else if (a == "--platform") {
            o.platform = value(a);
        } else if (a == "--notification-permission") {
            o.notificationPermission = value(a);
            PermissionStatus answer{};
            if (!LocalNotifications::ParsePermissionAnswer(o.notificationPermission, &answer))
                throw BadArguments{"--notification-permission is allowed, denied or blocked"};
            // Takes effect during parsing, unlike --platform, which is only stored here and
            // applied by Play.
            LocalNotifications::SetDesktopPermissionAnswer(answer);
        } else if (a == "--content") {
            o.content = value(a);
        } else if (a == "--scene") {
            long n = 0;
            // The range is checked before the narrowing to int below. Whether the build has such a
            // scene can only be told once the project is loaded, so Play checks that.
            if (!ParseLong(value(a), &n) || n < 0 || n > INT_MAX) throw BadArguments{"--scene needs a build index"};
            o.scene = static_cast<int>(n);
        } else if (a == "--audio") {
            o.audio = value(a);
            if (o.audio != "null" && o.audio != "sdl") throw BadArguments{"--audio is null or sdl"};
        } else if (a == "--gizmos") {
            o.gizmos = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else {
            throw BadArguments{"unknown argument: " + a};
        }
    }
    // These checks wait until all arguments are read, so the order of the options does not matter.
    // They also run before main looks at the help flag, so --help does not excuse a bad command
    // line.
    if (o.seconds && o.frames) throw BadArguments{"give --seconds or --frames, not both"};
    if (o.edit && !o.listSteps && o.editScene.empty()) throw BadArguments{"edit needs a scene file"};
    return o;
}

// Follows the link Linux keeps to the running program; if it cannot be read, the current directory
// stands in.
std::string ExecutableDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

// The repository's content/ (the build knows where the sources are), else a content/ beside the executable.
std::string FindContent() {
    std::vector<fs::path> candidates;
#ifdef TERRITORY_SOURCE_DIR
    candidates.emplace_back(fs::path(TERRITORY_SOURCE_DIR) / "content");
#endif
    const fs::path exeDir = ExecutableDir();
    candidates.push_back(exeDir / "content");
    // Covers a program that sits one folder below the one holding content/, as in a build
    // directory.
    candidates.push_back(exeDir.parent_path() / "content");
    std::error_code ec;
    // The first folder with a project.json wins. The error-code form of exists makes an unreadable
    // candidate count as absent instead of throwing, which matters because main calls this outside
    // its try block.
    for (const auto& c : candidates)
        if (fs::exists(c / "project.json", ec)) return c.string();
    // With no match the first candidate is returned anyway, so the load that follows has a
    // definite path to fail on. The list is never empty, since two entries are added
    // unconditionally.
    return candidates.front().string();
}

// Hands the code back so that callers can print and return in one statement.
int Fail(int code, const std::string& message, bool usage = false) {
    std::fprintf(stderr, "territory: %s\n", message.c_str());
    if (usage) std::fputs(kUsage, stderr);
    return code;
}

int RunEdit(const Options& o) {
    if (o.listSteps) {
        const auto steps = LevelTool::ListSteps();
        if (steps.empty()) std::puts("no level-tool steps are registered");
        for (const auto& s : steps) std::puts(s.c_str());
        return 0;
    }
    std::string message;
    // The message carries the result on success and the reason on failure. Code 2 means bad
    // arguments, so only then is the usage text printed as well.
    const int code = LevelTool::Run(o.editScene, o.editSteps, o.editOut, &message);
    if (code == 0) {
        std::printf("%s\n", message.c_str());
        return 0;
    }
    return Fail(code, message, code == 2);
}

void TakeScreenshot(Timed& shot) {
    std::string error;
    if (!Display::SaveScreenshot(shot.path, &error)) Log::Error("screenshot " + shot.path + ": " + error);
    // Marked even after a failure; otherwise TakeDue would try again, and log the error again, on
    // every remaining frame. A failed file does not change the exit code.
    shot.done = true;
}

void TakeDump(Timed& dump) {
    std::string error;
    if (!Content::SaveDump(dump.path, &error)) Log::Error("dump " + dump.path + ": " + error);
    dump.done = true;
}

// Screenshots and the dump that are due at game time `now`.
void TakeDue(Options& o, double now) {
    // The small tolerance absorbs rounding: a shot at 1.5 s belongs to frame 90, and 90 * (1.0 /
    // 60.0) may land a hair below 1.5, which would delay it by a frame. Entries without a time are
    // skipped and left for the end.
    for (Timed& s : o.screenshots)
        if (!s.done && s.at && now + 1e-6 >= *s.at) TakeScreenshot(s);
    if (o.dump && !o.dump->done && o.dump->at && now + 1e-6 >= *o.dump->at) TakeDump(*o.dump);
}

// Picks up two kinds of entries: those with no time, which are meant for the end, and those whose
// time the run never reached. Only a late screenshot is warned about.
void TakeRemaining(Options& o, double now) {
    for (Timed& s : o.screenshots) {
        if (s.done) continue;
        if (s.at)
            Log::Warning("the run ended at " + std::to_string(now) + " s, before the screenshot at " +
                         std::to_string(*s.at) + " s; it shows the last frame");
        TakeScreenshot(s);
    }
    if (o.dump && !o.dump->done) TakeDump(*o.dump);
}

// Needs the project already loaded, because it asks for the number of scenes in the build.
// Settings are applied and checked first, then sound and display are opened, and only then is the
// scene loaded and stepped. Each early return leaves the cleanup to main's Teardown.
int Play(Options& o) {
    // Seeding precedes the scene load, so random numbers drawn while loading follow from the seed
    // as well.
    if (o.seed) {
        Random::InitState(*o.seed);
    } else {
        Random::InitState(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    }
    if (!o.platform.empty()) {
        PlatformKind kind{};
        if (!Platform::ParseKind(o.platform, &kind))
            return Fail(2, "--platform is desktop, android or ios, not \"" + o.platform + "\"", true);
        Platform::SetKind(kind);
    }
    if (!o.dataDir.empty()) {
        std::error_code ec;
        fs::create_directories(o.dataDir, ec);
        // Trailing slashes are trimmed, so "saves//" becomes "saves", but a lone "/" is kept
        // because it is the root.
        std::string dir = o.dataDir;
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        Platform::SetPersistentDataPath(dir);
    }
    if (o.scene >= SceneManager::sceneCountInBuildSettings())
        return Fail(2,
                    "--scene " + std::to_string(o.scene) + ": the build has " +
                        std::to_string(SceneManager::sceneCountInBuildSettings()) + " scenes",
                    true);
    // A bad script ends the run here, before a window has been opened.
    if (!o.input.empty()) {
        std::string error;
        if (!Input::LoadScript(o.input, &error)) return Fail(3, error.empty() ? "bad input script " + o.input : error);
    }

    const std::string audio = !o.audio.empty() ? o.audio : (o.headless ? "null" : "sdl");
    std::string error;
    // Missing sound is not fatal: the run goes on with the null output.
    if (!AudioBackend::Open(audio, &error)) {
        Log::Warning("no sound (" + error + "); playing silently");
        AudioBackend::Open("null", &error);
    }

    if (o.headless) {
        // A headless run needs a renderer only for screenshots, so without any it also works where
        // no offscreen context can be made.
        if (!o.screenshots.empty() && !Display::OpenOffscreen(kWidth, kHeight, &error))
            return Fail(1, "cannot open the offscreen renderer for --screenshot: " + error);
    } else if (!Display::OpenWindow(kWidth, kHeight, "Territory", &error)) {
        return Fail(1, "no display to open a window on (" + error + "); use --headless to play without one");
    }
    Display::SetGizmos(o.gizmos);

    SceneManager::LoadSceneNow(o.scene);

    long frames = 0;
    if (o.headless) {
        // --seconds is rounded up to whole frames: 0.01 s is 0.6 of a step and gives one frame.
        // Subtracting 1e-6 first keeps an exact number of frames from being pushed up by rounding,
        // so 1.5 s gives 90 frames and not 91. With neither option the default comes to about 7800
        // frames.
        const long total = o.frames    ? *o.frames
                           : o.seconds ? static_cast<long>(std::ceil(*o.seconds / kHeadlessStep - 1e-6))
                                       : static_cast<long>(kDefaultHeadlessSeconds / kHeadlessStep);
        // Real sound output plays by the wall clock: a headless run with it keeps to real time so the mix
        // (SDL's disk driver, say) records the whole run.
        const bool paced = audio == "sdl";
        const auto begin = std::chrono::steady_clock::now();
        double frameWall = 0, slowestFrame = 0;
        for (; frames < total && !Application::quitRequested(); ++frames) {
            const auto frameStart = std::chrono::steady_clock::now();
            Application::Step(static_cast<float>(kHeadlessStep));
            // Measured before TakeDue and the pacing sleep, so neither writing files nor waiting
            // counts as frame cost.
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count();
            frameWall += wall;
            slowestFrame = std::max(slowestFrame, wall);
            // The counter goes up only after the loop body, so the time at the end of this frame
            // is (frames + 1) steps. Multiplying instead of summing steps keeps rounding errors
            // from piling up over a long run; the pacing deadline is likewise counted from the
            // start of the run, so a slow frame does not shift the later ones.
            TakeDue(o, (frames + 1) * kHeadlessStep);
            if (paced)
                std::this_thread::sleep_until(begin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                          std::chrono::duration<double>((frames + 1) * kHeadlessStep)));
        }
        // No frames may have run, with --frames 0 for instance, and the average would then divide
        // by zero.
        if (frames > 0)
            Log::Info("frame wall time: " + std::to_string(frameWall / static_cast<double>(frames) * 1e6) +
                      " us on average, the slowest " + std::to_string(slowestFrame * 1e6) + " us");
    } else {
        using clock = std::chrono::steady_clock;
        auto last = clock::now();
        while (Display::PumpEvents() && !Application::quitRequested()) {
            const auto start = clock::now();
            // Measured from one frame's start to the next, so it includes the previous frame's
            // presenting and sleeping, and game time follows the wall clock.
            const float dt = std::chrono::duration<float>(start - last).count();
            last = start;
            Application::Step(dt);
            Display::Present();
            ++frames;
            TakeDue(o, Time::unscaledTimeAsDouble());
            // The limits are tested after TakeDue, so a file due on the last frame is still
            // written on time.
            if (o.frames && frames >= *o.frames) break;
            if (o.seconds && Time::unscaledTimeAsDouble() + 1e-6 >= *o.seconds) break;
            // Without a target the window runs at 60 frames a second rather than spinning.
            const int fps = Application::targetFrameRate() > 0 ? Application::targetFrameRate() : 60;
            // The deadline counts from the frame's start, so the work done is part of the budget:
            // at 60 frames a second, 5 ms of work leaves a sleep of about 11.7 ms. A frame that
            // overran does not sleep.
            std::this_thread::sleep_until(
                start + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / fps)));
        }
    }
    // Has to happen before Teardown, while the last frame's world and the display still exist.
    TakeRemaining(o, Time::unscaledTimeAsDouble());
    Log::Info("ran " + std::to_string(frames) + " frames, " + std::to_string(Time::time()) + " s of game time, " +
              std::to_string(FaultCount()) + " faults");
    // Faults are only reported in the log; a run that had some still exits with 0.
    return 0;
}

// However a run ends (played out, bad arguments, bad content, a missing file), the world is torn down here, in
// one order, while every registry its objects point into still exists; never by the destructors of statics.
struct Teardown {
    Teardown() = default;
    // A copy would run the destructor a second time, so copying is ruled out.
    Teardown(const Teardown&) = delete;
    Teardown& operator=(const Teardown&) = delete;
    ~Teardown() {
        // The world goes first, while the display and sound are still open for objects that use
        // them as they are destroyed. The closing calls also run after an edit, which opens
        // neither.
        Application::ResetAll();
        Display::Close();
        AudioBackend::Close();
    }
};

}  // namespace

// Bad arguments and --help return before any content is touched. After that the project is loaded,
// and control goes either to the level tool or to Play, whose result becomes the exit code.
int main(int argc, char** argv) {
    Options o;
    try {
        o = Parse(argc, argv);
    } catch (const BadArguments& e) {
        return Fail(2, e.message, true);
    }
    if (o.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const std::string content = o.content.empty() ? FindContent() : o.content;
    // Declared outside the try block so that it outlives the handlers: an error is printed first,
    // and the world is taken down as main returns.
    Teardown teardown;
    try {
        // Comes before both paths, since Play reads the scene list from it.
        Content::LoadProject(content);
        if (o.edit) return RunEdit(o);
        // An edit has already returned by now, so a fault in some scene does not keep the level
        // tool from being run to repair it.
        Content::ValidateAllScenes();
        return Play(o);
    } catch (const ContentError& e) {
        // Content errors have their own handler ahead of the general one, which keeps exit code 3
        // apart from the 1 given for other exceptions.
        return Fail(3, e.what());
    } catch (const std::exception& e) {
        return Fail(1, std::string("stopped: ") + e.what());
    }
}
