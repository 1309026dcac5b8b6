/*
 * Written components remember their place in one shared list, so each is listed or dropped in
 * constant time, while groups borrow reusable indexes into a shared stamp array.
 */
#include "engine/core/Stamp.h"

#include "engine/core/Component.h"

namespace engine {
namespace {
// Written components in the order of their first write since the last look; a slot of one that went away is null.
std::vector<Component*> journal;
}  // namespace

void ChangeStamps::Watch(Component& c) {
    c.watched_ = true;
    c.stamp_ |= Component::kHeard;
}

void ChangeStamps::Journal(Component& c) {
    c.journalAt_ = static_cast<std::uint32_t>(journal.size());
    journal.push_back(&c);
}

void ChangeStamps::Forget(Component& c) {
    // Emptied rather than erased, since erasing would shift later entries and make their
    // journalAt_ wrong. The component must be listed: the index is unchecked.
    journal[c.journalAt_] = nullptr;
    c.journalAt_ = Component::kNoSlot;
}

void ChangeStamps::TakeChanged(std::vector<Component*>& out) {
    out.clear();
    for (Component* c : journal)
        if (c) {
            c->journalAt_ = Component::kNoSlot;
            out.push_back(c);
        }
    journal.clear();
}

void ChangeStamps::Reset() {
    for (Component* c : journal)
        if (c) c->journalAt_ = Component::kNoSlot;
    journal.clear();
}

namespace {
std::vector<std::uint32_t> freeGroupSlots;
}  // namespace

StampGroup::StampGroup() {
    if (freeGroupSlots.empty()) {
        slot_ = static_cast<std::uint32_t>(ChangeStamps::groups_.size());
        ChangeStamps::groups_.push_back(0);
    } else {
        slot_ = freeGroupSlots.back();
        freeGroupSlots.pop_back();
    }
    // A reused slot still holds its former group's stamp; the clock's next one is larger, say 58
    // over 40.
    ChangeStamps::groups_[slot_] = ChangeStamps::Next();
}

StampGroup::~StampGroup() { freeGroupSlots.push_back(slot_); }

void StampGroup::Join(Component& c) {
    // Overwriting the slot drops any earlier group; joining alone does not move stamp().
    c.groupAt_ = slot_;
    c.stamp_ |= Component::kHeard;
}

}  // namespace engine
