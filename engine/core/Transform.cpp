#include "engine/core/Transform.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {
// One counter serves all transforms and only goes up, so a stamp is never handed out twice.
std::uint64_t lastTreeStamp = 0;
}

Transform::Transform() : treeStamp_(++lastTreeStamp) {
    // What the per-frame passes read of a transform (its stamp, its local values, its parent) fills its second
    // cache line alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(Transform, localPosition) >= 64 && offsetof(Transform, parent_) + sizeof(parent_) <= 128);
#pragma GCC diagnostic pop
}

void Transform::MarkTreeChanged() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    // Only the root is stamped. The stamps of transforms below it go stale and mean nothing while
    // they have a parent.
    t->treeStamp_ = ++lastTreeStamp;
}

namespace {
WorldPose OwnPose(const Transform& t) { return {t.localPosition, t.localRotationZ, t.localScale}; }

// A world point in the local space of a transform with this pose.
Vector3 Unapply(const WorldPose& pose, const Vector3& world) { return pose.Unapply(world); }
}  // namespace

// The common parent is a root: its pose is its local values, read in place (the paths are kept apart so the
// compiler keeps that pose in registers).
WorldPose Transform::worldPose() const {
    if (!parent_) return OwnPose(*this);
    if (!parent_->parent_) return OwnPose(*parent_).Then(localPosition, localRotationZ, localScale);
    return parent_->worldPose().Then(localPosition, localRotationZ, localScale);
}

Vector3 Transform::PositionUnderChain() const { return parent_->worldPose().Apply(localPosition); }

void Transform::SetPositionUnderChain(const Vector3& world) { localPosition = Unapply(parent_->worldPose(), world); }

void Transform::SetRotationZ(float worldDegrees) {
    // Rotations add up along the chain, so a world angle of 90 under a parent at 30 is stored as
    // 60. The result is not wrapped into a range.
    localRotationZ = parent_ ? worldDegrees - parent_->rotationZ() : worldDegrees;
}

Vector3 Transform::lossyScale() const {
    // Multiplies axis by axis and leaves rotation out, so under a rotated parent with uneven scale
    // the result is only approximate.
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale) : localScale;
}

Vector3 Transform::TransformPoint(const Vector3& local) const { return worldPose().Apply(local); }

Vector3 Transform::InverseTransformPoint(const Vector3& world) const { return Unapply(worldPose(), world); }

Vector2 Transform::up() const { return math::Rotate({0, 1}, rotationZ()); }
Vector2 Transform::right() const { return math::Rotate({1, 0}, rotationZ()); }

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

Transform& Transform::GetChild(std::size_t i) const {
    if (i >= children_.size())
        throw std::out_of_range("child index " + std::to_string(i) + " out of range on '" + name() + "'");
    return *children_[i];
}

std::size_t Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    const auto& sib = parent_->children_;
    return static_cast<std::size_t>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetAsLastSibling() {
    if (!parent_) return;
    MarkTreeChanged();
    auto& sib = parent_->children_;
    std::erase(sib, this);
    sib.push_back(this);
}

void Transform::SetAsFirstSibling() {
    if (!parent_) return;
    MarkTreeChanged();
    auto& sib = parent_->children_;
    std::erase(sib, this);
    sib.insert(sib.begin(), this);
}

Transform* Transform::Find(std::string_view path) const {
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (Transform* c : children_) {
        // The first live child with this name decides: if the rest of the path fails below it,
        // later siblings of the same name are not tried.
        if (c->IsAlive() && c->gameObject().name == head)
            return slash == std::string_view::npos ? c : c->Find(path.substr(slash + 1));
    }
    return nullptr;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

void Transform::DetachFromParent() {
    MarkTreeChanged();  // the tree it leaves (or, for a root, its own)
    if (!parent_) return;
    std::erase(parent_->children_, this);
    parent_ = nullptr;
    treeStamp_ = ++lastTreeStamp;  // a root of its own from here
    MarkChanged();
}

bool Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return true;
    if (newParent && newParent->IsChildOf(*this)) {
        Log::Warning("cannot parent '" + name() + "' under its own child '" + newParent->name() + "'");
        return false;
    }
    const Vector3 worldPos = position();
    const float worldRot = rotationZ();
    const Vector3 worldScale = lossyScale();
    DetachFromParent();
    if (newParent) {
        parent_ = newParent;
        newParent->children_.push_back(this);
        MarkTreeChanged();
        MarkChanged();
        // An object joins its new parent's scene.
        Scene* target = newParent->gameObject().scene();
        if (target && target != gameObject().scene()) SceneManager::MoveToScene(gameObject(), *target);
    }
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotationZ(worldRot);
        const Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
        auto div = [](float a, float b) { return b == 0 ? 0.f : a / b; };
        localScale = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    }
    gameObject().RefreshActiveInHierarchy(true);
    return true;
}

// Read and written through plain copies, so that the reflector's writes stamp the transform (its reads do as
// well, which only makes a reader look again).
void Transform::Reflect(Reflector& r) {
    Vector3 position = localPosition, scale = localScale;
    float rotation = localRotationZ;
    r.Field("localPosition", position);
    r.Field("localRotationZ", rotation);
    r.Field("localScale", scale);
    localPosition = position;
    localRotationZ = rotation;
    localScale = scale;
}
}  // namespace engine
