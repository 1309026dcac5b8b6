#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// A world pose: where a transform's local origin lands, its world z rotation (degrees) and its lossy scale.
struct WorldPose {
    Vector3 position{};
    float rotationZ = 0;
    Vector3 scale{1, 1, 1};
    // A point given in the local space of the transform with this pose, in world space.
    Vector3 Apply(const Vector3& local) const {
        const Vector2 r = math::Rotate({local.x * scale.x, local.y * scale.y}, rotationZ);
        return {position.x + r.x, position.y + r.y, position.z + local.z * scale.z};
    }
    // A world point in the local space of the transform with this pose (Apply undone).
    Vector3 Unapply(const Vector3& world) const {
        const Vector2 d = math::Rotate({world.x - position.x, world.y - position.y}, -rotationZ);
        // Most scales are 1, and a / 1 is a: no division for those.
        auto div = [](float a, float b) { return b == 1 ? a : b == 0 ? 0.f : a / b; };
        return {div(d.x, scale.x), div(d.y, scale.y), div(world.z - position.z, scale.z)};
    }
    // The pose of a child with these local values.
    WorldPose Then(const Vector3& localPosition, float localRotationZ, const Vector3& localScale) const {
        return {Apply(localPosition), rotationZ + localRotationZ, Vector3::Scale(scale, localScale)};
    }
};

// A transform's local values, side by side in 35 bytes (see StampedFloatField): its hot state, with its parent and
// change stamp, fills one cache line.
struct TransformPose {
    StampedVector3Field<TransformPose> localPosition{Vector3{}, 0};
    StampedFloatField<TransformPose> localRotationZ{0, 15};  // degrees
    StampedVector3Field<TransformPose> localScale{Vector3{1, 1, 1}, 20};
};
static_assert(std::is_standard_layout_v<TransformPose> && offsetof(TransformPose, localRotationZ) == 15 &&
              offsetof(TransformPose, localScale) == 20 && sizeof(TransformPose) == 35 && alignof(TransformPose) == 1);
Component* StampedOwnerOf(TransformPose* pose);

// Position, z rotation (degrees) and scale, local to the parent. World values are derived on demand (nothing
// is cached: game code and content write the local fields directly), in one walk up the parent chain.
//
// Change stamps: every write of the local fields (whole or one coordinate: `localPosition.x = 1` counts) and
// every change of parent gives the transform a new changeStamp(); poseStamp() is the largest stamp of it and
// its parents, so it changes whenever its world pose may have: a reader that keeps it knows in O(depth) loads,
// and with no other reading, that nothing it depends on moved. See ChangeStamps (Stamp.h).
//
// Layout: a transform starts on a cache line (as every component does), and what the per-frame passes read of it
// (its change stamp, its local values and its parent pointer) lies in its second line alone.
class Transform : public Component, public TransformPose {
public:
    Transform();
    // localPosition, localRotationZ (degrees) and localScale: see TransformPose.

    // All three world values at once.
    WorldPose worldPose() const;
    Vector3 position() const { return parent_ ? PositionUnderParent() : localPosition; }
    // (In line for a transform at the root or under a root, whose pose is its local values.)
    void SetPosition(const Vector3& world) {
        if (!parent_)
            localPosition = world;
        else if (!parent_->parent_)
            localPosition =
                WorldPose{parent_->localPosition, parent_->localRotationZ, parent_->localScale}.Unapply(world);
        else
            SetPositionUnderChain(world);
    }
    float rotationZ() const { return parent_ ? parent_->rotationZ() + localRotationZ : localRotationZ; }
    void SetRotationZ(float worldDegrees);
    Vector3 lossyScale() const;
    void SetLocalPositionAndRotation(const Vector3& p, float rotZ) {
        localPosition = p;
        localRotationZ = rotZ;
    }

    // The largest change stamp of this transform and its parents: a new number after any write of their local
    // values and any re-parenting among them.
    std::uint64_t poseStamp() const {
        std::uint64_t s = changeStamp();
        for (const Transform* p = parent_; p; p = p->parent_) s = std::max(s, p->changeStamp());
        return s;
    }

    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector2 up() const;     // world +y of this transform
    Vector2 right() const;  // world +x

    Transform* parent() const { return parent_; }
    // Re-parents; by default the world pose stays. Refuses (and logs) a parent inside this transform's subtree.
    bool SetParent(Transform* newParent, bool worldPositionStays = true);
    bool IsChildOf(const Transform& other) const;  // true for itself too, as the engine does
    std::size_t childCount() const { return children_.size(); }
    Transform& GetChild(std::size_t i) const;  // throws std::out_of_range on a bad index
    std::size_t GetSiblingIndex() const;
    void SetAsLastSibling();
    void SetAsFirstSibling();
    Transform* Find(std::string_view childName) const;  // direct child by name, or a/b/c path
    Transform& root();
    const std::vector<Transform*>& children() const { return children_; }

    std::string TypeName() const override { return "Transform"; }
    void Reflect(Reflector& r) override;

    // Changes whenever the tree under this root changes shape: an object joins or leaves it, moves among its
    // siblings, turns active or inactive, gains or loses a component. Meaningful on a root (read
    // root().treeStamp()); no two trees ever show the same stamp, so a cache of a whole tree (the UI keeps one
    // per canvas) holds while its root and that root's stamp are the same.
    std::uint64_t treeStamp() const { return treeStamp_; }
    // Gives the root of this transform's tree a new stamp (the object model calls it on every such change).
    void MarkTreeChanged();

private:
    friend class GameObject;
    friend class World;
    friend class Bookkeeping;
    void DetachFromParent();
    // The world position and its setter with a parent, the deeper chains kept out of line. Under a root (the
    // usual case: a troop on its board) the root's pose is its local values, read in place.
    Vector3 PositionUnderParent() const {
        const Transform& p = *parent_;
        if (p.parent_) return PositionUnderChain();
        return WorldPose{p.localPosition, p.localRotationZ, p.localScale}.Apply(localPosition);
    }
    [[gnu::noinline]] Vector3 PositionUnderChain() const;
    [[gnu::noinline]] void SetPositionUnderChain(const Vector3& world);
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    std::uint64_t treeStamp_;
};

inline Component* StampedOwnerOf(TransformPose* pose) { return static_cast<Transform*>(pose); }

}  // namespace engine
