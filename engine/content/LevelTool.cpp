/*
 * Runs a list of named editing steps over a scene file and writes the result. Steps live in a
 * process-wide map that game code fills through RegisterStep. Run checks the names first, then
 * opens an EditSession, loads the scene, applies the steps in order with a validation pass after
 * each, and saves; a failed load or step returns before the save, so the target file is left as it
 * was.
 */
#include "engine/content/LevelTool.h"

#include <filesystem>
#include <map>

#include "engine/content/Content.h"
#include "engine/content/ContentError.h"
#include "engine/content/detail/ContentInternal.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace engine {
namespace {
struct Entry {
    LevelTool::Step step;
    std::string help;
};
std::map<std::string, Entry, std::less<>>& Steps() {
    static std::map<std::string, Entry, std::less<>> s;
    return s;
}

// Empty parts are kept: "a,,b" gives three arguments, and empty text gives one empty argument.
std::vector<std::string> SplitArgs(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        out.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// Holds the scene's creation open for the tool's run: nothing awakes in edit mode.
struct EditSession {
    EditSession() {
        Application::ResetAll();
        Application::SetPlaying(false);
        World::BeginCreation();
    }
    ~EditSession() {
        // The roots go while creation is still held open; closing it first would let the edited
        // objects awake.
        for (GameObject* root : SceneManager::GetActiveScene().GetRootGameObjects()) DestroyImmediate(*root);
        World::EndCreation();
        Application::ResetAll();
        Application::SetPlaying(true);
    }
};
}  // namespace

void LevelTool::RegisterStep(std::string name, Step step, std::string help) {
    // A second registration under the same name replaces the first.
    Steps()[std::move(name)] = Entry{std::move(step), std::move(help)};
}

std::vector<std::string> LevelTool::ListSteps() {
    std::vector<std::string> out;
    for (const auto& [name, e] : Steps()) out.push_back(e.help.empty() ? name : name + "  " + e.help);
    return out;
}

const LevelTool::Step* LevelTool::FindStep(std::string_view name) {
    // Map nodes do not move, so the pointer stays good while other steps are registered.
    auto it = Steps().find(name);
    return it == Steps().end() ? nullptr : &it->second.step;
}

int LevelTool::Run(const std::string& scenePath, const std::vector<std::string>& steps, const std::string& outPath,
                   std::string* message) {
    auto say = [&](std::string text) {
        if (message) *message = std::move(text);
    };
    // Check the steps before touching anything.
    for (const std::string& s : steps) {
        // Without a colon find gives npos and substr takes the whole text: "generate" and
        // "generate:3,4" both look up "generate".
        const std::string name = s.substr(0, s.find(':'));
        if (!FindStep(name)) {
            std::string known;
            for (const auto& [n, e] : Steps()) known += (known.empty() ? "" : ", ") + n;
            say("unknown level-tool step \"" + name + "\" (steps: " + (known.empty() ? "none registered" : known) +
                ")");
            return 2;
        }
    }
    const std::string target = outPath.empty() ? content_detail::ResolvePath(scenePath) : outPath;
    // Lives until Run returns, so the save below still sees the objects; its destructor cleans up
    // on each return path.
    EditSession session;
    Scene& scene = SceneManager::CreateEmptyScene(std::filesystem::path(scenePath).stem().string());
    try {
        Content::LoadSceneFile(scenePath, scene);
    } catch (const ContentError& e) {
        say(e.what());
        return 3;
    }
    for (const std::string& s : steps) {
        const auto colon = s.find(':');
        const std::string name = s.substr(0, colon);
        const std::vector<std::string> args =
            colon == std::string::npos ? std::vector<std::string>{} : SplitArgs(s.substr(colon + 1));
        std::string error;
        bool ok = false;
        try {
            ok = (*FindStep(name))(scene, args, &error);
        } catch (const std::exception& e) {
            // ok stays false, so a throwing step ends the run the same way as one that returns
            // false.
            error = e.what();
        }
        if (!ok) {
            say("level-tool step \"" + name + "\" failed: " + (error.empty() ? "no reason given" : error));
            return 3;
        }
        World::CallOnValidateAll(scene);
    }
    std::string error;
    if (!Content::SaveSceneFile(scene, target, &error)) {
        say(error);
        return 3;
    }
    say("wrote " + target + " (" + std::to_string(scene.objects().size()) + " objects)");
    return 0;
}

}  // namespace engine
