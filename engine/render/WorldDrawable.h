#pragma once
#include <cstdint>

namespace engine {

class Camera;

// Anything drawn in the world pass (sprites, particles, trails, floating numbers). The render phase draws the
// active ones by sorting order, then by creation order. Implementers are components; registration is automatic.
class WorldDrawable {
public:
    WorldDrawable();
    virtual ~WorldDrawable();
    WorldDrawable(const WorldDrawable&) = delete;
    WorldDrawable& operator=(const WorldDrawable&) = delete;

    virtual int drawSortingOrder() const = 0;
    virtual void DrawWorld(const Camera& camera) = 0;
    // Called every render phase while active, whether or not a frame is drawn.
    virtual void RenderTick() {}
    std::uint64_t drawSequence() const { return sequence_; }

protected:
    // Only drawables that ask for it get RenderTick, so the render phase of a headless run costs nothing
    // for the thousands of plain sprites.
    void WantRenderTick();

private:
    std::uint64_t sequence_;
};

}  // namespace engine
