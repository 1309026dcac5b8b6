/*
 * Prepares what layout, hit testing and drawing walk over: the sorted list of canvases, a flat
 * node list for each canvas, and the state a canvas inherits from its ancestors. Both the order
 * and the flat lists are cached and rebuilt when the stamp on a tree's root changes. The caches
 * are static and shared by all callers, so calls must not overlap.
 */
#include "engine/ui/detail/CanvasTree.h"

#include <algorithm>

namespace engine::ui_detail {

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
        // This filter must match the one in the second loop, or the cache key would describe a
        // different set of canvases than the order.
        if (!c->IsAlive() || !c->enabled() || !c->gameObject().activeInHierarchy() || !c->sortsOnItsOwn()) continue;
        const Transform* root = &c->transform();
        while (root->parent()) root = root->parent();
        entries.push_back({c, c->sortingOrder, root->treeStamp()});
    }
    if (entries == lastEntries) {
        // lastOrder may hold pointers to canvases that are gone, but it is used only when it
        // matches entries just built from live ones.
        out.assign(lastOrder.begin(), lastOrder.end());
        return;
    }
    // The new key is kept and the old buffer is reused on the next call.
    std::swap(entries, lastEntries);

    // Ties in sortingOrder keep scene order: roots by creation, then sibling order down the tree.
    struct Keyed {
        Canvas* canvas;
        std::vector<std::size_t> path;
    };
    static std::vector<Keyed> keyed;  // kept from call to call, paths and all: sorting the canvases allocates nothing
    // Only the first count slots belong to this call; those beyond keep old pointers and must not
    // be read.
    std::size_t count = 0;
    for (Canvas* c : Canvas::All()) {
        if (!c->IsAlive() || !c->enabled() || !c->gameObject().activeInHierarchy() || !c->sortsOnItsOwn()) continue;
        if (count == keyed.size()) keyed.emplace_back();
        Keyed& k = keyed[count++];
        k.canvas = c;
        k.path.clear();
        const Transform* t = &c->transform();
        // Collected from the canvas upwards, then reversed. Child 2 of child 0 under root 17 gives
        // 2, 0, 17 and ends as 17, 0, 2.
        for (; t->parent(); t = t->parent()) k.path.push_back(t->GetSiblingIndex());
        k.path.push_back(static_cast<std::size_t>(t->gameObject().GetInstanceID()));
        std::reverse(k.path.begin(), k.path.end());
    }
    const auto end = keyed.begin() + static_cast<std::ptrdiff_t>(count);
    std::sort(keyed.begin(), end, [](const Keyed& a, const Keyed& b) {
        if (a.canvas->sortingOrder != b.canvas->sortingOrder) return a.canvas->sortingOrder < b.canvas->sortingOrder;
        // A shorter path sorts before its extensions, so on a tie a nested canvas draws after, and
        // so over, its ancestor.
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

TypeTable<UiKinds> kindsTable;

// The reference is good until the next call.
const UiKinds& KindsOf(Component* c) {
    TypeTable<UiKinds>& table = kindsTable;
    // Keyed by the dynamic type, so the casts are worked out once for each concrete class and
    // later components of that class need only a lookup. The pointer must not be null.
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

// Keeps the first live rect, canvas and mask, and for the other kinds only whether there is one.
// Disabled components count too, so callers check enabled() themselves.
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

// Reads the components directly, for objects above a canvas that its flat tree does not include.
// Alpha 0.5 under 0.5 gives 0.25, but with ignoreParentGroups it stays 0.5.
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

// Held apart, so a reference to one stays good while others come and go.
std::vector<std::unique_ptr<CanvasTree>>& Trees() {
    static std::vector<std::unique_ptr<CanvasTree>> trees;
    return trees;
}

// Appends the subtree in depth-first order, parents before children. A node's end is the index
// just past its subtree, so a walker can skip it in one jump: for A with children B (holding C)
// and D, the order is A, B, C, D, with B.end = 3 and A.end = 4. Inactive objects are left out with
// everything below them.
void Flatten(Transform& t, int parent, CanvasTree& tree) {
    GameObject& go = t.gameObject();
    if (!go.IsAlive() || !go.activeSelf()) return;
    const int me = static_cast<int>(tree.nodes.size());
    const UiNode n = Scan(go);
    FlatNode node{&t, n.rect, n.canvas, n.mask, parent, 0, 0, 0, 0, 0, 0, 0};
    // Each start and end pair is a half-open range into the tree's shared lists. It stays
    // contiguous because the components are added before any child is visited.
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
    // Looked up by index because the recursion may have reallocated the vector.
    tree.nodes[static_cast<std::size_t>(me)].end = static_cast<int>(tree.nodes.size());
}

// Returns the cached tree while the root and its stamp are unchanged, and otherwise rebuilds it in
// place. The reference stays valid when other canvases are added, since each tree is allocated
// separately.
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
    // Clearing out happens only when a new canvas appears, so the usual lookup does not pay for
    // it.
    if (!tree) {
        // Entries of canvases that are gone make room first.
        std::erase_if(trees, [](const std::unique_ptr<CanvasTree>& t) {
            const auto& all = Canvas::All();
            return std::none_of(all.begin(), all.end(),
                                [&](const Canvas* c) { return c->GetInstanceID() == t->canvasId; });
        });
        tree = trees.emplace_back(std::make_unique<CanvasTree>()).get();
        tree->canvasId = id;
    } else if (tree->root == root && tree->stamp == root->treeStamp()) {
        return *tree;
    }
    tree->root = root;
    tree->stamp = root->treeStamp();
    // Rebuilt nodes have not been arranged yet, so the earlier layout no longer counts.
    tree->laidOut = false;
    tree->nodes.clear();
    tree->groups.clear();
    tree->graphics.clear();
    tree->layouts.clear();
    Flatten(canvas.transform(), -1, *tree);
    // Done only when the canvas is the root, since a nested canvas also inherits from ancestors
    // that its node list does not contain.
    if (root == &canvas.transform()) {
        // Everything its layout and hit tests read of its elements, in one stamp.
        if (!tree->elements) tree->elements = std::make_unique<StampGroup>();
        StampGroup& group = *tree->elements;
        for (const FlatNode& n : tree->nodes) {
            group.Join(*n.t);
            if (n.rect) group.Join(*n.rect);
            if (n.canvas) group.Join(*n.canvas);
            if (n.mask) group.Join(*n.mask);
        }
        for (CanvasGroup* g : tree->groups) group.Join(*g);
        for (Graphic* g : tree->graphics) group.Join(*g);
        for (HorizontalLayoutGroup* g : tree->layouts) group.Join(*g);
    }
    return *tree;
}

// Does not test enabled(), and Flatten keeps disabled groups, so the caller must check first.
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
    // Rects that do not meet get size 0 rather than a negative one: spans 0..10 and 20..30 give x0
    // = 20, x1 = 10 and width 0.
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// Covers the ancestors only; groups and masks on the canvas's own object are not applied here.
WalkState StartState(Canvas& canvas) {
    WalkState s;
    Transform& t = canvas.transform();
    s.matrix = UiScreenMatrix(t);
    std::vector<const Transform*> above;
    for (const Transform* p = t.parent(); p; p = p->parent()) above.push_back(p);
    // Goes from the outermost ancestor inwards, because ignoreParentGroups has to discard what was
    // gathered above it.
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
        const GameObject& go = (*it)->gameObject();
        ApplyGroups(go, s);
        const auto mask = go.GetComponent<Mask>();
        const auto rt = go.GetComponent<RectTransform>();
        if (mask && mask->enabled() && rt) {
            const Rect r = rt->ScreenRect();
            // The first mask sets the clip and each further one can only narrow it.
            s.clip = s.clip ? Intersect(*s.clip, r) : r;
        }
    }
    return s;
}
}  // namespace engine::ui_detail
