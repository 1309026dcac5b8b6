/*
 * Finds pairs of listed colliders that begin to touch and tells both sides. Colliders register
 * themselves in one shared system, whose step tests each pair, compares the touching ones with
 * those of the previous step and delivers only the new ones. Delivery waits until the pair loop is
 * over and the contact set is replaced, so handlers may enable, disable or destroy colliders.
 */
#include "engine/physics3d/Physics3D.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "engine/base/Guard.h"
#include "engine/core/GameObject.h"
#include "engine/core/Systems.h"
#include "engine/core/Transform.h"
#include "engine/physics3d/Collider3D.h"

namespace engine {
namespace {

// False when neither has a body, so two null bodies don't count as a shared one.
bool SameBody(const Collider3D& a, const Collider3D& b) {
    const Ref<Rigidbody3D> ra = a.attachedRigidbody();
    return ra && ra.IsSameAs(b.attachedRigidbody());
}

bool CanTouch(const Collider3D& a, const Collider3D& b) {
    return (a.isTrigger || b.isTrigger) && (a.attachedRigidbody() || b.attachedRigidbody()) && !SameBody(a, b);
}

const SphereCollider3D* AsSphere(const Collider3D& c) { return dynamic_cast<const SphereCollider3D*>(&c); }

void Deliver(Collider3D& self, Collider3D& other, const Vector3& point) {
    GameObject& go = self.gameObject();
    // A copy: an entry point may add or remove components.
    std::vector<Ref<Component>> targets;
    for (const auto& c : go.components())
        if (c->IsAlive() && c->HasAwoken()) targets.emplace_back(c.get());
    for (const Ref<Component>& c : targets) {
        // Checked before each call, since the previous handler may have deactivated the object or
        // destroyed the other collider.
        if (!c || !go.activeInHierarchy() || !other.IsAlive()) return;
        Guarded(*c, "OnTriggerEnter", [&] { c->OnTriggerEnter(other, point); });
    }
}

class ContactSystem : public EngineSystem {
public:
    ContactSystem() : EngineSystem(210) {}
    std::vector<Ref<Collider3D>> colliders;
    // ID pairs that touched in the last step, smaller ID first.
    std::set<std::pair<std::uint64_t, std::uint64_t>> contacts;

    void Reset() override {
        colliders.clear();
        contacts.clear();
    }
    void PhysicsStep(float) override {
        // Dead references must go first, because the sort below dereferences each entry.
        std::erase_if(colliders, [](const Ref<Collider3D>& c) { return !c; });
        // With no colliders but old contacts left, the step still runs, so that the set is
        // emptied.
        if (colliders.empty() && contacts.empty()) return;
        std::vector<Ref<Collider3D>> snapshot = colliders;
        // ID order gives a pair one key whatever the registration order: IDs 7 and 3 always form
        // (3, 7). Otherwise a collider disabled and re-enabled between steps, now last in the
        // list, could flip its key and enter again.
        std::sort(snapshot.begin(), snapshot.end(), [](const Ref<Collider3D>& a, const Ref<Collider3D>& b) {
            return a->GetInstanceID() < b->GetInstanceID();
        });
        std::set<std::pair<std::uint64_t, std::uint64_t>> now;
        struct Entered {
            Ref<Collider3D> a, b;
            Vector3 point;
        };
        std::vector<Entered> entered;
        for (std::size_t i = 0; i < snapshot.size(); ++i) {
            for (std::size_t j = i + 1; j < snapshot.size(); ++j) {
                Collider3D& a = *snapshot[i];
                Collider3D& b = *snapshot[j];
                Vector3 point;
                if (!CanTouch(a, b) || !Physics3D::Overlap(a, b, &point)) continue;
                const auto key = std::make_pair(a.GetInstanceID(), b.GetInstanceID());
                now.insert(key);
                if (!contacts.count(key)) entered.push_back({snapshot[i], snapshot[j], point});
            }
        }
        contacts = std::move(now);
        for (const Entered& e : entered) {
            if (e.a && e.b) Deliver(*e.a, *e.b, e.point);
            // Tested again because the first delivery may have destroyed either collider.
            if (e.a && e.b) Deliver(*e.b, *e.a, e.point);
        }
    }
};

// Built on first call, so it exists even if a collider registers during static initialisation.
ContactSystem& System() {
    static ContactSystem system;
    return system;
}
[[maybe_unused]] ContactSystem& registered = System();  // in the frame loop from the start

}  // namespace

void Physics3D::Register(Collider3D& c) {
    auto& list = System().colliders;
    const Ref<Collider3D> ref(&c);
    if (std::none_of(list.begin(), list.end(), [&](const Ref<Collider3D>& r) { return r.IsSameAs(ref); }))
        list.push_back(ref);
}

// Leaves the contact set alone; the next step drops the pairs of a collider that is still
// unlisted.
void Physics3D::Unregister(Collider3D& c) {
    const Ref<Collider3D> ref(&c);
    std::erase_if(System().colliders, [&](const Ref<Collider3D>& r) { return r.IsSameAs(ref) || !r; });
}

std::size_t Physics3D::ContactCount() { return System().contacts.size(); }

// Tests shapes only, not triggers or bodies. `point` may be null and is written only on a hit.
bool Physics3D::Overlap(const Collider3D& a, const Collider3D& b, Vector3* point) {
    const SphereCollider3D* sa = AsSphere(a);
    const SphereCollider3D* sb = AsSphere(b);
    Vector3 p;
    bool hit = false;
    if (sa && sb) {
        const Vector3 ca = sa->worldCenter(), cb = sb->worldCenter();
        const float ra = sa->worldRadius(), rb = sb->worldRadius();
        const Vector3 d = cb - ca;
        const float m = d.magnitude();
        hit = m <= ra + rb;
        // Halfway through the overlap along the line of the centres.
        p = m > 0 ? ca + d * ((ra + (m - rb)) / 2 / m) : ca;
    } else if (sa || sb) {
        const SphereCollider3D& s = sa ? *sa : *sb;
        const Collider3D& box = sa ? b : a;
        const Vector3 c = s.worldCenter();
        // A sphere centre inside the box comes back unchanged, so the distance is 0 and it hits.
        p = box.ClosestPoint(c);
        hit = Vector3::Distance(p, c) <= s.worldRadius();
    } else {
        const Bounds3D ba = a.bounds(), bb = b.bounds();
        hit = ba.Intersects(bb);
        // The shared box runs from the larger min to the smaller max: [0, 2] and [1, 4] share [1,
        // 2], middle 1.5.
        const Vector3 lo{std::max(ba.min.x, bb.min.x), std::max(ba.min.y, bb.min.y), std::max(ba.min.z, bb.min.z)};
        const Vector3 hi{std::min(ba.max.x, bb.max.x), std::min(ba.max.y, bb.max.y), std::min(ba.max.z, bb.max.z)};
        p = (lo + hi) * 0.5f;
    }
    if (hit && point) *point = p;
    return hit;
}

}  // namespace engine
