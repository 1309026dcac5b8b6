#include "engine/ui/Ui.h"

#include "engine/core/Component.h"  // first: completes the object model before the headers below

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/core/Guard.h"
#include "engine/core/Scene.h"
#include "engine/core/Systems.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RendererPainter.h"
#include "engine/ui/UiGeometry.h"
#include "engine/ui/UiPainter.h"

namespace engine {

namespace {

Vector2Int screenOverride{0, 0};
std::shared_ptr<UiPainter> painterOverride;

// The canvases that draw in their own place, in draw order (sorting order, then hierarchy order), into `out`.
void SortCanvasesInto(std::vector<Canvas*>& out) {
    // The order depends on the canvases that take part, their sorting orders and where they sit in their trees;
    // the last order stands while the same canvases take part, in the same order of Canvas::All(), with the same
    // sorting orders and the same stamps on their trees' roots (a stamp changes with any move in its tree).
    struct Entry {
        const Canvas* canvas;
        int sortingOrder;
        std::uint64_t stamp;
        bool operator==(const Entry&) const = default;
    };
    static std::vector<Entry> lastEntries, entries;
    static std::vector<Canvas*> lastOrder;
    entries.clear();
    for (Canvas* c : Canvas::All()) {
        if (!c->IsAlive() || !c->enabled() || !c->gameObject().activeInHierarchy() || !c->sortsOnItsOwn()) continue;
        const Transform* root = &c->transform();
        while (root->parent()) root = root->parent();
        entries.push_back({c, c->sortingOrder, root->treeStamp()});
    }
    if (entries == lastEntries) {
        out.assign(lastOrder.begin(), lastOrder.end());
        return;
    }
    std::swap(entries, lastEntries);

    // Ties in sortingOrder keep scene order: roots by creation, then sibling order down the tree.
    struct Keyed {
        Canvas* canvas;
        std::vector<std::size_t> path;
    };
    static std::vector<Keyed> keyed;  // kept from call to call, paths and all: sorting the canvases allocates nothing
    std::size_t count = 0;
    for (Canvas* c : Canvas::All()) {
        if (!c->IsAlive() || !c->enabled() || !c->gameObject().activeInHierarchy() || !c->sortsOnItsOwn()) continue;
        if (count == keyed.size()) keyed.emplace_back();
        Keyed& k = keyed[count++];
        k.canvas = c;
        k.path.clear();
        const Transform* t = &c->transform();
        for (; t->parent(); t = t->parent()) k.path.push_back(t->GetSiblingIndex());
        k.path.push_back(static_cast<std::size_t>(t->gameObject().GetInstanceID()));
        std::reverse(k.path.begin(), k.path.end());
    }
    const auto end = keyed.begin() + static_cast<std::ptrdiff_t>(count);
    std::sort(keyed.begin(), end, [](const Keyed& a, const Keyed& b) {
        if (a.canvas->sortingOrder != b.canvas->sortingOrder) return a.canvas->sortingOrder < b.canvas->sortingOrder;
        return a.path < b.path;
    });
    out.clear();
    for (auto it = keyed.begin(); it != end; ++it) out.push_back(it->canvas);
    lastOrder.assign(out.begin(), out.end());
}

std::vector<Canvas*> SortedCanvases() {
    std::vector<Canvas*> out;
    SortCanvasesInto(out);
    return out;
}

// What the groups and masks above a node pass down while walking a canvas.
struct WalkState {
    UiAffine matrix;
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    std::optional<Rect> clip;
};

// What a component is to the UI's walks, learnt once per component type: one table probe per component answers
// all of "rect transform, canvas, mask, canvas group, graphic, layout group?".
struct UiKinds {
    std::ptrdiff_t rect = cast_detail::kNone, canvas = cast_detail::kNone, mask = cast_detail::kNone,
                   group = cast_detail::kNone, graphic = cast_detail::kNone, layout = cast_detail::kNone;
};

TypeTable<UiKinds> kindsTable;

// The reference is good until the next call.
const UiKinds& KindsOf(Component* c) {
    TypeTable<UiKinds>& table = kindsTable;
    const std::type_info* type = &typeid(*c);
    if (const UiKinds* k = table.Find(type)) return *k;
    UiKinds k;
    k.rect = cast_detail::OffsetOf<RectTransform>(c);
    k.canvas = cast_detail::OffsetOf<Canvas>(c);
    k.mask = cast_detail::OffsetOf<Mask>(c);
    k.group = cast_detail::OffsetOf<CanvasGroup>(c);
    k.graphic = cast_detail::OffsetOf<Graphic>(c);
    k.layout = cast_detail::OffsetOf<HorizontalLayoutGroup>(c);
    return table.Insert(type, k);
}

// An element's parts as GetComponent would find them (the first live one of each type), and whether it carries
// any canvas group, graphic or layout group at all.
struct UiNode {
    RectTransform* rect = nullptr;
    Canvas* canvas = nullptr;
    Mask* mask = nullptr;
    bool groups = false, graphics = false, layouts = false;
};

UiNode Scan(const GameObject& go) {
    UiNode n;
    for (const auto& up : go.components()) {
        Component* c = up.get();
        if (!c->IsAlive()) continue;
        const UiKinds& k = KindsOf(c);
        if (!n.rect) n.rect = cast_detail::Apply<RectTransform>(c, k.rect);
        if (!n.canvas) n.canvas = cast_detail::Apply<Canvas>(c, k.canvas);
        if (!n.mask) n.mask = cast_detail::Apply<Mask>(c, k.mask);
        n.groups = n.groups || k.group != cast_detail::kNone;
        n.graphics = n.graphics || k.graphic != cast_detail::kNone;
        n.layouts = n.layouts || k.layout != cast_detail::kNone;
    }
    return n;
}

void ApplyGroups(const GameObject& go, WalkState& s) {
    for (const auto& up : go.components()) {
        Component* c = up.get();
        if (!c->IsAlive()) continue;
        const CanvasGroup* g = cast_detail::Apply<CanvasGroup>(c, KindsOf(c).group);
        if (!g || !g->enabled()) continue;
        if (g->ignoreParentGroups) {
            s.alpha = g->alpha;
            s.interactable = g->interactable;
            s.blocksRaycasts = g->blocksRaycasts;
        } else {
            s.alpha *= g->alpha;
            s.interactable = s.interactable && g->interactable;
            s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
        }
    }
}

// The live, active elements under a canvas in walk order (each before its children), with their parts. Made
// again whenever the tree under the canvas's root changes shape (Transform::treeStamp: objects, activation,
// sibling order, components), so the walks of a frame where it did not only read each element's own settings.
struct FlatNode {
    Transform* t;
    RectTransform* rect;
    Canvas* canvas;
    Mask* mask;
    int parent;  // index of the parent element, -1 for the canvas itself
    int end;     // one past the last element of its subtree
    // The element's canvas groups, graphics and layout groups, in component order: ranges of the tree's lists.
    int groups, groupsEnd, graphics, graphicsEnd, layouts, layoutsEnd;
};

struct CanvasTree {
    std::uint64_t canvasId = 0;
    const Transform* root = nullptr;
    std::uint64_t stamp = 0;
    std::vector<FlatNode> nodes;
    std::vector<CanvasGroup*> groups;
    std::vector<Graphic*> graphics;
    std::vector<HorizontalLayoutGroup*> layouts;
    std::vector<const Mask*> masks;        // the elements' masks and nested canvases, in walk order
    std::vector<const Canvas*> canvases;
    // For a root canvas without a parent: what its placing, layout and hit tests read, as it stood right after
    // its last layout (see PutCanvasState), and a number that is new whenever that changes. Empty until laid out
    // and after every rebuild of the tree.
    std::vector<std::uint64_t> state;
    std::uint64_t version = 0;
    // RectTransform::ownStateChanges() when the elements' own state was last known to match the kept one.
    std::uint64_t ownStateSeen = ~std::uint64_t{0};
    // The top-most hit in this tree alone at the last hit test made in it (kept for a root canvas without a
    // parent only): it stands while the tree's version and the pointer position, bit for bit, are those it was
    // made with. A rebuild of the tree leads to a new version.
    struct LastHit {
        bool valid = false;
        std::uint64_t version = 0, position = 0;
        bool hit = false;
        Ref<GameObject> over;  // the hit's object
    } lastHit;
};

// Held apart, so a reference to one stays good while others come and go.
std::vector<std::unique_ptr<CanvasTree>>& Trees() {
    static std::vector<std::unique_ptr<CanvasTree>> trees;
    return trees;
}

void Flatten(Transform& t, int parent, CanvasTree& tree) {
    GameObject& go = t.gameObject();
    if (!go.IsAlive() || !go.activeSelf()) return;
    const int me = static_cast<int>(tree.nodes.size());
    const UiNode n = Scan(go);
    FlatNode node{&t, n.rect, n.canvas, n.mask, parent, 0, 0, 0, 0, 0, 0, 0};
    if (n.mask) tree.masks.push_back(n.mask);
    if (n.canvas) tree.canvases.push_back(n.canvas);
    node.groups = static_cast<int>(tree.groups.size());
    node.graphics = static_cast<int>(tree.graphics.size());
    node.layouts = static_cast<int>(tree.layouts.size());
    for (const auto& up : go.components()) {
        Component* c = up.get();
        if (!c->IsAlive()) continue;
        const UiKinds& k = KindsOf(c);
        if (auto* g = cast_detail::Apply<CanvasGroup>(c, k.group)) tree.groups.push_back(g);
        if (auto* g = cast_detail::Apply<Graphic>(c, k.graphic)) tree.graphics.push_back(g);
        if (auto* g = cast_detail::Apply<HorizontalLayoutGroup>(c, k.layout)) tree.layouts.push_back(g);
    }
    node.groupsEnd = static_cast<int>(tree.groups.size());
    node.graphicsEnd = static_cast<int>(tree.graphics.size());
    node.layoutsEnd = static_cast<int>(tree.layouts.size());
    tree.nodes.push_back(node);
    for (Transform* child : t.children()) Flatten(*child, me, tree);
    tree.nodes[static_cast<std::size_t>(me)].end = static_cast<int>(tree.nodes.size());
}

CanvasTree& TreeOf(Canvas& canvas) {
    const Transform* root = &canvas.transform();
    while (root->parent()) root = root->parent();
    auto& trees = Trees();
    const std::uint64_t id = canvas.GetInstanceID();
    CanvasTree* tree = nullptr;
    for (const auto& t : trees)
        if (t->canvasId == id) {
            tree = t.get();
            break;
        }
    if (!tree) {
        // Entries of canvases that are gone make room first.
        std::erase_if(trees, [](const std::unique_ptr<CanvasTree>& t) {
            const auto& all = Canvas::All();
            return std::none_of(all.begin(), all.end(), [&](const Canvas* c) { return c->GetInstanceID() == t->canvasId; });
        });
        tree = trees.emplace_back(std::make_unique<CanvasTree>()).get();
        tree->canvasId = id;
    } else if (tree->root == root && tree->stamp == root->treeStamp()) {
        return *tree;
    }
    tree->root = root;
    tree->stamp = root->treeStamp();
    tree->state.clear();
    tree->nodes.clear();
    tree->groups.clear();
    tree->graphics.clear();
    tree->layouts.clear();
    tree->masks.clear();
    tree->canvases.clear();
    Flatten(canvas.transform(), -1, *tree);
    return *tree;
}

void ApplyGroup(const CanvasGroup& g, WalkState& s) {
    if (g.ignoreParentGroups) {
        s.alpha = g.alpha;
        s.interactable = g.interactable;
        s.blocksRaycasts = g.blocksRaycasts;
    } else {
        s.alpha *= g.alpha;
        s.interactable = s.interactable && g.interactable;
        s.blocksRaycasts = s.blocksRaycasts && g.blocksRaycasts;
    }
}

Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// The state at the top of a canvas that sorts on its own (groups and masks of its parents included).
WalkState StartState(Canvas& canvas) {
    WalkState s;
    Transform& t = canvas.transform();
    s.matrix = UiScreenMatrix(t);
    std::vector<const Transform*> above;
    for (const Transform* p = t.parent(); p; p = p->parent()) above.push_back(p);
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
        const GameObject& go = (*it)->gameObject();
        ApplyGroups(go, s);
        const auto mask = go.GetComponent<Mask>();
        const auto rt = go.GetComponent<RectTransform>();
        if (mask && mask->enabled() && rt) {
            const Rect r = rt->ScreenRect();
            s.clip = s.clip ? Intersect(*s.clip, r) : r;
        }
    }
    return s;
}

// Visits every element of a canvas in draw order. `graphicFn(graphic, rectTransform, rect, state)` for each
// graphic; `enterMask` / `leaveMask` around a masked subtree. The rect of each element comes down the walk from
// its parent's (`parentRect`, none when the parent has no rect transform). Below the canvas the walk starts at,
// no element is a root canvas: that canvas is an enabled one above them all. Drawing calls out to the graphics,
// so the walk goes over the live tree, each child list copied before its visit.
template <class GraphicFn, class EnterMask, class LeaveMask>
void Walk(Transform& t, WalkState s, bool isStart, const Rect* parentRect, GraphicFn&& graphicFn,
          EnterMask&& enterMask, LeaveMask&& leaveMask) {
    GameObject& go = t.gameObject();
    if (!go.IsAlive() || !go.activeSelf()) return;
    const UiNode n = Scan(go);
    RectTransform* rt = n.rect;
    Rect rect{};
    if (!isStart) {
        if (n.canvas && n.canvas->enabled() && n.canvas->overrideSorting) return;  // drawn on its own
        s.matrix = s.matrix * UiElementMatrix(t, rt);
        if (rt) rect = rt->RectWithin(parentRect, false);
    } else if (rt) {
        rect = rt->rect();
    }
    if (n.groups) ApplyGroups(go, s);
    const Mask* mask = n.mask;
    const bool masking = mask && mask->enabled() && rt;
    if (n.graphics && rt) {
        const auto& comps = go.components();
        for (std::size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            if (!c->IsAlive()) continue;
            Graphic* g = cast_detail::Apply<Graphic>(c, KindsOf(c).graphic);
            if (!g || !g->enabled()) continue;
            if (masking && !mask->showMaskGraphic) continue;
            graphicFn(*g, *rt, rect, s);
        }
    }
    if (masking) {
        const Rect r = s.matrix.Bounds(rect);
        s.clip = s.clip ? Intersect(*s.clip, r) : r;
        enterMask(*s.clip);
    }
    const Rect* childParent = rt ? &rect : nullptr;
    const std::vector<Transform*> children = t.children();
    for (Transform* child : children) Walk(*child, s, false, childParent, graphicFn, enterMask, leaveMask);
    if (masking) leaveMask();
}

// Walk over a canvas's flat tree: the same visit as Walk, for hit tests (nothing is called out to but the
// graphics' hit checks, so the cached tree cannot change under it).
// Which subtrees of a canvas's tree can take a hit now, worked out from the leaves up in one pass: a subtree
// without an enabled raycast target takes none, and below a canvas group that blocks no raycasts nothing
// does unless a group further down ignores its parents. The hit walk skips the rest, with the same hits.
struct HitReach {
    std::vector<unsigned char> target;  // the element or one below it has an enabled raycast target
    std::vector<unsigned char> resetBelow;  // an element below it has an enabled group that ignores its parents
    void Compute(const CanvasTree& tree) {
        const auto& nodes = tree.nodes;
        target.assign(nodes.size(), 0);
        resetBelow.assign(nodes.size(), 0);
        std::vector<unsigned char>& reset = scratch;
        reset.assign(nodes.size(), 0);  // the element or one below it has one
        for (std::size_t k = nodes.size(); k-- > 0;) {
            const FlatNode& n = nodes[k];
            for (int g = n.graphics; g < n.graphicsEnd && !target[k]; ++g) {
                const Graphic& graphic = *tree.graphics[static_cast<std::size_t>(g)];
                if (graphic.enabled() && graphic.raycastTarget) target[k] = 1;
            }
            reset[k] = resetBelow[k];
            for (int g = n.groups; g < n.groupsEnd; ++g) {
                const CanvasGroup& group = *tree.groups[static_cast<std::size_t>(g)];
                if (group.enabled() && group.ignoreParentGroups) reset[k] = 1;
            }
            if (n.parent >= 0) {
                const auto up = static_cast<std::size_t>(n.parent);
                target[up] = target[up] | target[k];
                resetBelow[up] = resetBelow[up] | reset[k];
            }
        }
    }
    std::vector<unsigned char> scratch;
};

template <class GraphicFn>
void WalkFlat(const CanvasTree& tree, const HitReach& reach, int i, WalkState s, const Rect* parentRect,
              GraphicFn&& graphicFn) {
    if (!reach.target[static_cast<std::size_t>(i)]) return;  // nothing below can be hit
    const FlatNode& n = tree.nodes[static_cast<std::size_t>(i)];
    RectTransform* rt = n.rect;
    Rect rect{};
    if (i > 0) {
        if (n.canvas && n.canvas->enabled() && n.canvas->overrideSorting) return;  // drawn on its own
        s.matrix = s.matrix * UiElementMatrix(*n.t, rt);
        if (rt) rect = rt->RectWithin(parentRect, false);
    } else if (rt) {
        rect = rt->rect();
    }
    for (int g = n.groups; g < n.groupsEnd; ++g) {
        const CanvasGroup& group = *tree.groups[static_cast<std::size_t>(g)];
        if (group.enabled()) ApplyGroup(group, s);
    }
    const Mask* mask = n.mask;
    const bool masking = mask && mask->enabled() && rt;
    if (rt) {
        for (int g = n.graphics; g < n.graphicsEnd; ++g) {
            Graphic& graphic = *tree.graphics[static_cast<std::size_t>(g)];
            if (!graphic.enabled()) continue;
            if (masking && !mask->showMaskGraphic) continue;
            graphicFn(graphic, *rt, rect, s);
        }
    }
    if (masking) {
        const Rect r = s.matrix.Bounds(rect);
        s.clip = s.clip ? Intersect(*s.clip, r) : r;
    }
    if (!s.blocksRaycasts && !reach.resetBelow[static_cast<std::size_t>(i)]) return;  // nothing below takes hits
    const Rect* childParent = rt ? &rect : nullptr;
    for (int c = i + 1; c < n.end; c = tree.nodes[static_cast<std::size_t>(c)].end)
        WalkFlat(tree, reach, c, s, childParent, graphicFn);
}

struct Hit {
    RaycastResult result;
    bool interactable;
};

// Appends the hits in one canvas's tree, in draw order (bottom first).
void HitsIn(Canvas& canvas, const CanvasTree& tree, const Vector2& screen, std::vector<Hit>& hits) {
    static HitReach reach;
    if (tree.nodes.empty()) return;
    reach.Compute(tree);
    if (!reach.target[0]) return;
    WalkFlat(tree, reach, 0, StartState(canvas), nullptr,
             [&](Graphic& g, RectTransform&, const Rect& r, const WalkState& s) {
                 if (!g.raycastTarget || !s.blocksRaycasts) return;
                 if (s.clip && !s.clip->Contains(screen)) return;
                 UiAffine inv;
                 if (!s.matrix.Invert(&inv)) return;
                 const Vector2 local = inv.Apply(screen);
                 if (r.width <= 0 || r.height <= 0 || !r.Contains(local) || !g.HitsLocalPoint(local)) return;
                 hits.push_back(
                     {{Ref<GameObject>(g.gameObject()), Ref<Graphic>(g), Ref<Canvas>(&canvas), screen}, s.interactable});
             });
}

std::vector<Hit> HitsAt(const Vector2& screen, const std::vector<Canvas*>& sorted) {
    std::vector<Hit> hits;  // in draw order, bottom first
    for (Canvas* canvas : sorted) HitsIn(*canvas, TreeOf(*canvas), screen, hits);
    std::reverse(hits.begin(), hits.end());
    return hits;
}

std::vector<Hit> HitsAt(const Vector2& screen) { return HitsAt(screen, SortedCanvases()); }

// ---- pointer events -------------------------------------------------------------------------------------------

template <class H>
std::vector<std::pair<Component*, H*>> HandlersOn(const GameObject& go) {
    std::vector<std::pair<Component*, H*>> out;
    if (!go.IsAlive() || !go.activeInHierarchy()) return out;
    for (const auto& c : go.components())
        if (c->IsAlive() && c->enabled())
            if (auto* h = FastCast<H>(c.get())) out.emplace_back(c.get(), h);
    return out;
}

// The first object from `go` up its parents that has a handler of the kind.
template <class H>
GameObject* HandlerObject(GameObject* go) {
    for (GameObject* o = go; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
        if (!HandlersOn<H>(*o).empty()) return o;
    return nullptr;
}

template <class H, class F>
bool Execute(GameObject* go, const char* what, F&& call) {
    if (!go) return false;
    const auto handlers = HandlersOn<H>(*go);
    for (const auto& [component, handler] : handlers) {
        if (!component->IsAlive()) continue;
        H* const target = handler;
        Guarded(*component, what, [&] { call(*target); });
    }
    return !handlers.empty();
}

std::vector<GameObject*> Chain(GameObject* go) {
    std::vector<GameObject*> out;
    for (GameObject* o = go; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
        out.push_back(o);
    return out;
}

// Two floats bit for bit.
std::uint64_t Bits(const Vector2& v) {
    static_assert(sizeof(Vector2) == sizeof(std::uint64_t));
    return std::bit_cast<std::uint64_t>(v);
}

// The object of the top-most hit under the point (what HitsAt(screen, sorted).front() names), going down the
// sorted canvases from the top. With `keptState` (this frame's layout step went through), a root canvas without
// a parent answers from its tree's last hit when that still stands.
GameObject* TopHitAt(const Vector2& screen, const std::vector<Canvas*>& sorted, bool keptState) {
    static std::vector<Hit> hits;
    const std::uint64_t position = Bits(screen);
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        Canvas& canvas = **it;
        CanvasTree& tree = TreeOf(canvas);
        const bool kept = keptState && !canvas.transform().parent() && !tree.state.empty();
        CanvasTree::LastHit& last = tree.lastHit;
        if (kept && last.valid && last.version == tree.version && last.position == position) {
            if (!last.hit) continue;
            if (GameObject* over = last.over.Get()) return over;
            // (its object is gone, which a new version would have said: look again)
        }
        hits.clear();
        HitsIn(canvas, tree, screen, hits);
        if (hits.empty()) {
            if (kept) last = {true, tree.version, position, false, {}};
            continue;
        }
        GameObject* over = hits.back().result.gameObject.Get();
        if (kept) last = {true, tree.version, position, true, Ref<GameObject>(over)};
        return over;
    }
    return nullptr;
}

class PointerState {
public:
    PointerEventData data;
    bool hasLast = false;

    void Reset() {
        data = PointerEventData{};
        hasLast = false;
    }

    // `laidOut`: this frame's layout step went through, so the trees' kept hits may stand (see TopHitAt).
    void Step(const std::vector<Canvas*>& sorted, bool laidOut) {
        Vector2 pos;
        bool down = false, up = false;
        if (Touchscreen::hasTouch()) {
            const Touch touch = Touchscreen::primaryTouch();
            pos = touch.position;
            down = touch.phase == TouchPhase::Began;
            up = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
        } else {
            pos = Mouse::position();
            down = Mouse::leftButtonPressed();
            up = Mouse::leftButtonReleased();
        }
        data.delta = hasLast ? pos - data.position : Vector2{};
        data.position = pos;
        hasLast = true;

        GameObject* over = TopHitAt(pos, sorted, laidOut);
        UpdateHover(over);

        if (down) Press(over);
        if (data.pointerDrag && !down && !up && data.delta.sqrMagnitude() > 0) {
            data.dragging = true;
            Execute<IDragHandler>(data.pointerDrag.Get(), "OnDrag", [&](IDragHandler& h) { h.OnDrag(data); });
        }
        if (up) Release(over);
    }

private:
    void UpdateHover(GameObject* over) {
        GameObject* last = data.pointerEnter.Get();
        if (last == over) return;
        const auto oldChain = Chain(last);
        const auto newChain = Chain(over);
        auto shared = [](const std::vector<GameObject*>& chain, GameObject* o) {
            return std::find(chain.begin(), chain.end(), o) != chain.end();
        };
        data.pointerEnter = over ? Ref<GameObject>(over) : Ref<GameObject>();
        for (GameObject* o : oldChain)
            if (!shared(newChain, o))
                Execute<IPointerExitHandler>(o, "OnPointerExit", [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
        for (auto it = newChain.rbegin(); it != newChain.rend(); ++it)
            if (!shared(oldChain, *it))
                Execute<IPointerEnterHandler>(*it, "OnPointerEnter",
                                              [&](IPointerEnterHandler& h) { h.OnPointerEnter(data); });
    }

    void Press(GameObject* over) {
        data.pressPosition = data.position;
        data.eligibleForClick = true;
        data.dragging = false;
        GameObject* pressed = HandlerObject<IPointerDownHandler>(over);
        if (pressed)
            Execute<IPointerDownHandler>(pressed, "OnPointerDown", [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
        else
            pressed = HandlerObject<IPointerClickHandler>(over);
        data.pointerPress = pressed ? Ref<GameObject>(pressed) : Ref<GameObject>();
        GameObject* drag = HandlerObject<IDragHandler>(over);
        data.pointerDrag = drag ? Ref<GameObject>(drag) : Ref<GameObject>();
    }

    void Release(GameObject* over) {
        GameObject* pressed = data.pointerPress.Get();
        Execute<IPointerUpHandler>(pressed, "OnPointerUp", [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
        GameObject* clickTarget = HandlerObject<IPointerClickHandler>(over);
        if (pressed && clickTarget == pressed && data.eligibleForClick)
            Execute<IPointerClickHandler>(pressed, "OnPointerClick",
                                          [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
        data.eligibleForClick = false;
        data.dragging = false;
        data.pointerPress = nullptr;
        data.pointerDrag = nullptr;
    }
};

PointerState pointer;

// Lays out a canvas's tree from the top: each element's rect is worked out once and handed to its children.
void LayoutTree(const CanvasTree& tree) {
    static std::vector<Rect> rects;
    const auto& nodes = tree.nodes;
    rects.resize(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const FlatNode& n = nodes[i];
        const bool parentHasRect = n.parent >= 0 && nodes[static_cast<std::size_t>(n.parent)].rect;
        const Rect* parentRect = parentHasRect ? &rects[static_cast<std::size_t>(n.parent)] : nullptr;
        if (!n.rect) continue;  // a layout group without a rect transform arranges nothing
        rects[i] = n.rect->ApplyLayoutWithin(parentRect, i == 0);
        // Groups arrange their children's rects, never their own.
        for (int g = n.layouts; g < n.layoutsEnd; ++g) {
            HorizontalLayoutGroup& group = *tree.layouts[static_cast<std::size_t>(g)];
            if (group.enabled()) group.SetLayoutHorizontalWithin(rects[i]);
        }
    }
}

// ---- skipping work when nothing changed ----------------------------------------------------------------------
// Placing a root canvas and laying out its tree give the same result when run again on their own result (but for
// rows that stretch their children, see SettlesInOneLayout), and the hit tests are a function of the same state and the pointer. So for a root canvas without a parent the UI keeps,
// bit for bit, everything these read (the screen and what the scale factor comes from, the camera of a camera
// canvas, every element's transform pose, rect transform settings and own state (the latter read only when
// RectTransform::ownStateChanges() says it may have moved), and the settings of its graphics, groups, masks,
// nested canvases and layout groups) as it stood after the last layout; when it all reads the same again, both
// steps are skipped,
// and the canvas's last hit test under the same pointer position stands (see TopHitAt).
// Changes of the tree's shape (objects, activation, order, components) rebuild the tree and drop its state.

constexpr std::uint64_t Flags(bool a, bool b, bool c = false, bool d = false, bool e = false, bool f = false) {
    return std::uint64_t{a} | std::uint64_t{b} << 1 | std::uint64_t{c} << 2 | std::uint64_t{d} << 3 |
           std::uint64_t{e} << 4 | std::uint64_t{f} << 5;
}

// Hands the state words of a parentless root canvas to `put` in a fixed order, stopping at the first false. How
// many there are depends on the tree's lists alone (its elements and their parts), so a tree that was not rebuilt
// gives as many as it did when they were kept.
// Without `ownState` the elements' own rect transform state is skipped (`put.Skip(words)`), for when
// RectTransform::ownStateChanges() tells it did not move.
template <class Put>
bool PutCanvasState(const Canvas& canvas, const CanvasTree& tree, const Vector2& screen, bool ownState, Put&& put) {
    const bool onCamera = canvas.renderMode == CanvasRenderMode::ScreenSpaceCamera && canvas.worldCamera;
    Vector2 cam{}, upp{};
    if (onCamera) {
        const Vector3 p = canvas.worldCamera->transform().position();
        cam = {p.x, p.y};
        upp = {canvas.worldCamera->unitsPerPixel(), 1};
    }
    // The scale factor's inputs rather than the scale itself: cheaper to read, and no less strict.
    if (!put(screen) || !put(canvas.referenceResolution) || !put(Vector2{canvas.matchWidthOrHeight, 0}) ||
        !put(cam) || !put(upp))
        return false;
    for (const FlatNode& n : tree.nodes) {
        const Transform& t = *n.t;
        if (!put(Vector2{t.localPosition.x, t.localPosition.y}) || !put(Vector2{t.localPosition.z, t.localRotationZ}) ||
            !put(Vector2{t.localScale.x, t.localScale.y}))
            return false;
        if (!n.rect) continue;
        if (!n.rect->PutLayoutSettings(put)) return false;
        if (!ownState) put.Skip(RectTransform::kOwnStateWords);
        else if (!n.rect->PutOwnState(put)) return false;
    }
    for (const Mask* mask : tree.masks)
        if (!put(Flags(mask->enabled(), mask->showMaskGraphic))) return false;
    for (const Canvas* nested : tree.canvases)
        if (!put(Flags(nested->enabled(), nested->overrideSorting))) return false;
    for (const Graphic* graphic : tree.graphics)
        if (!put(Flags(graphic->enabled(), graphic->raycastTarget))) return false;
    for (const CanvasGroup* group : tree.groups)
        if (!put(Flags(group->enabled(), group->interactable, group->blocksRaycasts, group->ignoreParentGroups)))
            return false;
    for (const HorizontalLayoutGroup* group : tree.layouts) {
        const std::uint64_t flags = Flags(group->enabled(), group->reverseArrangement, group->childControlWidth,
                                          group->childControlHeight, group->childForceExpandWidth,
                                          group->childForceExpandHeight);
        if (!put(flags | static_cast<std::uint64_t>(static_cast<std::uint32_t>(group->childAlignment)) << 32) ||
            !put(Vector2{group->padding.left, group->padding.right}) ||
            !put(Vector2{group->padding.top, group->padding.bottom}) || !put(Vector2{group->spacing, 0}))
            return false;
    }
    return true;
}

// Reads the words against the kept ones (as many as were kept, see PutCanvasState), gathering the differences
// without a branch per word: nearly always there are none.
struct StateCheck {
    const std::uint64_t* at;
    std::uint64_t diff = 0;
    bool operator()(std::uint64_t w) {
        diff |= *at++ ^ w;
        return true;
    }
    bool operator()(const Vector2& v) { return (*this)(Bits(v)); }
    void Skip(int words) { at += words; }
};

// Writes the words over the kept ones of a tree that was not rebuilt (as many, see PutCanvasState)...
struct StateWrite {
    std::uint64_t* at;
    bool operator()(std::uint64_t w) {
        *at++ = w;
        return true;
    }
    bool operator()(const Vector2& v) { return (*this)(Bits(v)); }
    void Skip(int words) { at += words; }
};

// ... or appends them, after a rebuild.
struct StateRecord {
    std::vector<std::uint64_t>* out;
    bool operator()(std::uint64_t w) {
        out->push_back(w);
        return true;
    }
    bool operator()(const Vector2& v) { return (*this)(Bits(v)); }
    void Skip(int words) { out->insert(out->end(), static_cast<std::size_t>(words), 0); }
};

std::uint64_t lastStateVersion = 0;

// A row that stretches its children over it does not settle bit for bit after one layout: once the children have
// their new widths, its sums round anew and the widths may move by a rounding step. Such a tree is laid out every
// frame, as it always was.
bool SettlesInOneLayout(const CanvasTree& tree) {
    for (const HorizontalLayoutGroup* group : tree.layouts)
        if (group->enabled() && group->childControlWidth && group->childForceExpandWidth) return false;
    return true;
}

// The root canvases of the sorted list, each placed on the screen and laid out (unless nothing they read changed
// since their last layout).
void UpdateLayoutOf(const std::vector<Canvas*>& sorted) {
    static std::vector<CanvasTree*> checked;
    checked.clear();
    const Vector2 screen = Ui::ScreenSize();
    const std::uint64_t ownChanges = RectTransform::ownStateChanges();
    for (Canvas* c : sorted) {
        if (c->transform().parent()) {
            if (!c->isRootCanvas()) continue;  // its elements are in the tree of the root canvas it sits in
            c->PlaceOnScreen();
            LayoutTree(TreeOf(*c));
            continue;
        }
        CanvasTree& tree = TreeOf(*c);
        bool same = !tree.state.empty() && SettlesInOneLayout(tree);
        if (same) {
            StateCheck check{tree.state.data()};
            PutCanvasState(*c, tree, screen, tree.ownStateSeen != ownChanges, check);
            same = check.diff == 0 && check.at == tree.state.data() + tree.state.size();
        }
        if (!same) {
            c->PlaceOnScreen();
            LayoutTree(tree);
            if (tree.state.empty()) {
                PutCanvasState(*c, tree, screen, true, StateRecord{&tree.state});
            } else {
                PutCanvasState(*c, tree, screen, true, StateWrite{tree.state.data()});
            }
            tree.version = ++lastStateVersion;
        }
        checked.push_back(&tree);
    }
    // The layouts above wrote only their own trees' elements: every tree checked here holds its elements' own
    // state as it stands now. (Not reached when a layout failed: the next check then reads that state again.)
    const std::uint64_t now = RectTransform::ownStateChanges();
    for (CanvasTree* tree : checked) tree->ownStateSeen = now;
}

class UiSystem : public EngineSystem {
public:
    // After the input snapshot (the input module runs first), before the game's Start and Update.
    UiSystem() : EngineSystem(50) {
        // The UI draws after the world, in the display's overlay pass; script events may name UI elements.
        Renderer::AddOverlay(100, [] {
            if (painterOverride) return;
            RendererPainter painter;
            Ui::Draw(painter);
        });
        Input::AddPositionResolver([](const GameObject& go) -> std::optional<Vector2> {
            const auto rt = go.GetComponent<RectTransform>();
            if (!rt || !rt->canvas()) return std::nullopt;
            Ui::UpdateLayout();
            return rt->ScreenCenter();
        });
    }
    void Reset() override { pointer.Reset(); }
    // Laying out moves no canvas in the drawing order, so both steps go by one sorting of the canvases.
    void BeginFrame() override {
        bool laidOut = false;
        sorted_.clear();
        Guarded("ui layout", [&] {
            SortCanvasesInto(sorted_);
            UpdateLayoutOf(sorted_);
            laidOut = true;
        });
        Guarded("ui pointer", [&] { pointer.Step(sorted_, laidOut); });
    }
    // A painter set by a test draws here, with or without a display.
    void Render() override {
        if (painterOverride) Guarded("ui draw", [] { Ui::Draw(*painterOverride); });
    }

private:
    // Kept from frame to frame: no allocation per frame.
    std::vector<Canvas*> sorted_;
};
UiSystem uiSystem;

}  // namespace

std::vector<RaycastResult> Ui::RaycastAll(const Vector2& screenPos) {
    std::vector<RaycastResult> out;
    for (const Hit& h : HitsAt(screenPos)) out.push_back(h.result);
    return out;
}

bool Ui::IsPointerOverUi(const Vector2& screenPos) { return !HitsAt(screenPos).empty(); }

bool Ui::IsPointerOverUi() {
    if (Touchscreen::hasTouch()) return IsPointerOverUi(Touchscreen::primaryTouch().position);
    return IsPointerOverUi(Mouse::position());
}

void Ui::UpdateLayout() { UpdateLayoutOf(SortedCanvases()); }

Vector2 Ui::ScreenSize() {
    if (screenOverride.x > 0 && screenOverride.y > 0)
        return {static_cast<float>(screenOverride.x), static_cast<float>(screenOverride.y)};
    const Vector2Int s = Display::ScreenSize();
    if (s.x > 0 && s.y > 0) return {static_cast<float>(s.x), static_cast<float>(s.y)};
    return {540, 960};
}

void Ui::SetScreenSizeOverride(Vector2Int size) { screenOverride = size; }

bool Ui::ScreenPositionOf(std::string_view objectName, Vector2* out) {
    const auto p = Input::ScreenPositionOf(std::string(objectName));
    if (!p) return false;
    *out = *p;
    return true;
}

void Ui::Draw(UiPainter& painter) {
    UpdateLayout();
    for (Canvas* canvas : SortedCanvases()) {
        Walk(
            canvas->transform(), StartState(*canvas), true, nullptr,
            [&](Graphic& g, RectTransform&, const Rect& r, const WalkState& s) {
                if (s.alpha <= 0.001f) return;
                UiDrawContext ctx;
                ctx.center = s.matrix.Apply({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
                const Vector2 scale = s.matrix.ScaleXY();
                ctx.size = {r.width * scale.x, r.height * scale.y};
                ctx.rotation = s.matrix.RotationDegrees();
                ctx.alpha = s.alpha;
                ctx.pixelsPerUnit = std::min(scale.x, scale.y);
                if (ctx.size.x <= 0 || ctx.size.y <= 0) return;
                Guarded(g, "Draw", [&] { g.Draw(painter, ctx); });
            },
            [&](const Rect& clip) { painter.PushClip(clip); }, [&] { painter.PopClip(); });
    }
}

void Ui::SetPainter(std::shared_ptr<UiPainter> painter) { painterOverride = std::move(painter); }

}  // namespace engine
