#pragma once
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Scene;

// The level tool: `territory edit SCENE.json STEP...` loads a scene file in edit mode, runs the named steps in
// order and writes the scene back. A step is written `name` or `name:arg1,arg2` on the command line.
// Edit mode: Application::isPlaying() is false and no Awake, OnEnable or Start runs (the scene's creation is held
// open while the steps run), so steps work on the objects' settings; OnValidate runs for every component after
// each step. Game code registers steps from its own sources:
//   static const bool registered = (engine::LevelTool::RegisterStep("generate", &GenerateStep), true);
class LevelTool {
public:
    // Returns false and sets `error` (one line) when the step cannot run; the tool then stops without writing.
    using Step = std::function<bool(Scene& scene, const std::vector<std::string>& args, std::string* error)>;
    static void RegisterStep(std::string name, Step step, std::string help = {});
    static std::vector<std::string> ListSteps();  // "name  help" lines, sorted
    static const Step* FindStep(std::string_view name);

    // The whole tool: returns the process exit code (0 done, 2 bad arguments, 3 bad content or a failed step).
    // `steps` are "name" or "name:a,b"; `outPath` empty writes back to `scenePath`.
    static int Run(const std::string& scenePath, const std::vector<std::string>& steps, const std::string& outPath,
                   std::string* message);
};

}  // namespace engine
