// Template copies after the first: the recorded plan replayed, or the JSON read again (and recorded) when
// there is none or it does not fit.
#include <memory>
#include <vector>

#include "engine/content/Assets.h"
#include "engine/content/Template.h"
#include "engine/content/detail/ObjectBuilder.h"
#include "engine/content/detail/TemplateAsset.h"
#include "engine/content/detail/TemplatePlan.h"
#include "engine/core/DataAsset.h"
#include "engine/core/World.h"

namespace engine::content_detail {

namespace {

// The components asked for other fields than the record holds: the plan does not fit them.
struct PlanMismatch {};
// Something the record took as given does not hold now (a tag, a layer or an asset that no longer loads, or a
// component's own check): the JSON read says what is wrong.
struct ReplayFailed {};

struct PlannedRef {
    RefBinding binding;
    int object, component;
};

// Hands a component the values its recorded read gave it, checking it asks for the same fields in the same order.
class PlanReader final : public Reflector {
public:
    PlanReader(const TemplatePlan& plan, std::size_t begin, std::size_t end, std::vector<PlannedRef>& refs)
        : fields_(plan.fields), pos_(begin), end_(end), refs_(refs) {}

    bool Reading() const override { return true; }
    bool AtEnd() const { return pos_ == end_; }

    void Field(std::string_view name, bool& v) override {
        if (const auto* f = Next(Op::Bool, name)) v = f->number != 0;
    }
    void Field(std::string_view name, int& v) override {
        if (const auto* f = Next(Op::Int, name)) v = static_cast<int>(f->number);
    }
    void Field(std::string_view name, float& v) override {
        if (const auto* f = Next(Op::Float, name)) v = f->f[0];
    }
    void Field(std::string_view name, double& v) override {
        if (const auto* f = Next(Op::Double, name)) v = f->number;
    }
    void Field(std::string_view name, std::string& v) override {
        if (const auto* f = Next(Op::String, name)) v = f->text;
    }
    void Field(std::string_view name, Vector2& v) override {
        if (const auto* f = Next(Op::Vector2, name)) v = {f->f[0], f->f[1]};
    }
    void Field(std::string_view name, Vector3& v) override {
        if (const auto* f = Next(Op::Vector3, name)) v = {f->f[0], f->f[1], f->f[2]};
    }
    void Field(std::string_view name, Vector2Int& v) override {
        if (const auto* f = Next(Op::Vector2Int, name)) v = {f->i[0], f->i[1]};
    }
    void Field(std::string_view name, Color& v) override {
        if (const auto* f = Next(Op::Color, name)) v = {f->f[0], f->f[1], f->f[2], f->f[3]};
    }
    // Assets are asked for again, as the JSON read would: the caches may have been dropped meanwhile.
    void Field(std::string_view name, Template& v) override {
        const auto* f = Next(Op::Template, name);
        if (!f) return;
        if (f->null) {
            v = Template();
            return;
        }
        try {
            v = Assets::LoadTemplate(f->text);
        } catch (...) {
            throw ReplayFailed{};
        }
    }
    void Field(std::string_view name, std::shared_ptr<Sprite>& v) override {
        const auto* f = Next(Op::Sprite, name);
        if (!f) return;
        if (f->null) {
            v = nullptr;
            return;
        }
        auto sprite = Assets::LoadSprite(f->text);
        if (!sprite) throw ReplayFailed{};
        v = std::move(sprite);
    }
    void Field(std::string_view name, std::shared_ptr<AudioClip>& v) override {
        const auto* f = Next(Op::Clip, name);
        if (!f) return;
        if (f->null) {
            v = nullptr;
            return;
        }
        auto clip = Assets::LoadClip(f->text);
        if (!clip) throw ReplayFailed{};
        v = std::move(clip);
    }
    void Field(std::string_view, ControlEvent&) override { throw PlanMismatch{}; }  // never recorded

    bool BeginList(std::string_view name, std::size_t& size) override {
        const auto* f = Next(Op::List, name);
        if (!f) return false;
        size = static_cast<std::size_t>(f->number);
        return true;
    }
    void EndList() override { Next(Op::EndList, {}); }
    bool BeginObject(std::string_view name) override { return Next(Op::Object, name) != nullptr; }
    void EndObject() override { Next(Op::EndObject, {}); }

    void RefField(std::string_view name, RefBinding binding) override {
        const auto* f = Next(Op::Ref, name);
        if (!f) return;
        if (f->null) {
            binding.clear();
            return;
        }
        refs_.push_back({std::move(binding), f->object, f->component});
    }
    void AssetField(std::string_view name, AssetBinding binding) override {
        const auto* f = Next(Op::Asset, name);
        if (!f) return;
        std::shared_ptr<DataAsset> asset;
        if (!f->null) {
            try {
                asset = Assets::LoadData(f->text);
            } catch (...) {
                throw ReplayFailed{};
            }
        }
        if (!binding.assign(asset)) throw ReplayFailed{};
    }
    void Invalid(std::string_view, std::string_view) override { throw ReplayFailed{}; }

private:
    using Op = TemplatePlan::Op;

    // The next recorded field, null when the JSON did not have it.
    const TemplatePlan::Field* Next(Op op, std::string_view name) {
        if (pos_ >= end_) throw PlanMismatch{};
        const TemplatePlan::Field& f = fields_[pos_++];
        if (f.op != op || f.name != name) throw PlanMismatch{};
        return f.present ? &f : nullptr;
    }

    const std::vector<TemplatePlan::Field>& fields_;
    std::size_t pos_, end_;
    std::vector<PlannedRef>& refs_;
};

// Makes a copy from the plan, in the order the JSON read makes it: objects depth first with their components,
// then deactivations, settings, references and (in play) the components' own checks. On any failure it destroys
// what it made and throws PlanMismatch or ReplayFailed.
Ref<GameObject> Replay(const TemplatePlan& plan, Transform* parent) {
    std::vector<GameObject*> objects;
    std::vector<Component*> components;
    objects.reserve(plan.objects.size());
    components.reserve(plan.settingsEnd.size());
    try {
        for (const TemplatePlan::Object& o : plan.objects) {
            Transform* under = o.parent < 0 ? parent : &objects[static_cast<std::size_t>(o.parent)]->transform();
            GameObject& go = CreateGameObject(o.name, under);
            objects.push_back(&go);
            if (o.hasTag) {
                if (!Content::IsKnownTag(o.tag)) throw ReplayFailed{};
                go.tag = o.tag;
            }
            if (o.hasLayer) {
                go.layer = o.layerByName ? Layers::NameToLayer(o.layerName) : o.layer;
                if (go.layer < 0) throw ReplayFailed{};
            }
            Transform& tr = go.transform();
            if (o.hasPosition) tr.localPosition = o.position;
            if (o.hasRotation) tr.localRotationZ = o.rotation;
            if (o.hasScale) tr.localScale = o.scale;
            for (const TemplatePlan::Component& c : o.components) {
                Component& comp = go.AddComponentRaw(c.entry->make());
                components.push_back(&comp);
                if (c.disabled) comp.SetEnabled(false);
            }
        }
        if (components.size() != plan.settingsEnd.size()) throw PlanMismatch{};
        for (std::size_t i = 0; i < objects.size(); ++i)
            if (plan.objects[i].inactive) objects[i]->SetActive(false);
        std::vector<PlannedRef> refs;
        std::size_t begin = 0;
        for (std::size_t i = 0; i < components.size(); ++i) {
            PlanReader reader(plan, begin, plan.settingsEnd[i], refs);
            components[i]->Reflect(reader);
            if (!reader.AtEnd()) throw PlanMismatch{};
            begin = plan.settingsEnd[i];
        }
        for (PlannedRef& r : refs) {
            GameObject& go = *objects[static_cast<std::size_t>(r.object)];
            Component* named = r.component < 0 ? nullptr : go.components()[static_cast<std::size_t>(r.component)].get();
            if (!r.binding.assign(go, named)) throw PlanMismatch{};
        }
        if (Application::isPlaying())
            for (Component* c : components)
                if (!c->ContentProblem().empty()) throw ReplayFailed{};
        return Ref<GameObject>(objects.front());
    } catch (...) {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if ((*it)->IsAlive()) DestroyImmediate(**it);
        throw;
    }
}

}  // namespace

Ref<GameObject> BuildTemplateCopy(const TemplateAsset& asset, Transform* parent) {
    if (asset.plan) {
        try {
            CreationBatch batch;
            return Replay(*asset.plan, parent);
        } catch (const PlanMismatch&) {
            // Some component reads its settings differently from one copy to the next: no record for it.
            asset.plan = nullptr;
            asset.planUnusable = true;
        } catch (...) {
            // The JSON read below meets the same fault and reports it as it always has.
        }
    }
    ReadOptions opt;
    opt.file = asset.file;
    opt.recordIds = false;
    ObjectBuilder build(opt);
    std::shared_ptr<TemplatePlan> plan;
    if (!asset.plan && !asset.planUnusable) {
        plan = std::make_shared<TemplatePlan>();
        build.RecordInto(plan.get());
    }
    CreationBatch batch;
    auto roots = build.Run(asset.root, parent, true);
    if (plan) {
        if (plan->unplannable)
            asset.planUnusable = true;
        else
            asset.plan = std::move(plan);
    }
    return roots.empty() ? Ref<GameObject>() : roots.front();
}

}  // namespace engine::content_detail
