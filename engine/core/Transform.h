#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// Position, z rotation (degrees) and scale, local to the parent. World values are derived on demand.
class Transform : public Component {
public:
    Vector3 localPosition{};
    float localRotationZ = 0;  // degrees
    Vector3 localScale{1, 1, 1};

    Vector3 position() const;
    void SetPosition(const Vector3& world);
    float rotationZ() const;
    void SetRotationZ(float worldDegrees);
    Vector3 lossyScale() const;
    void SetLocalPositionAndRotation(const Vector3& p, float rotZ) { localPosition = p; localRotationZ = rotZ; }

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

private:
    friend class GameObject;
    friend class World;
    void DetachFromParent();
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

}  // namespace engine
