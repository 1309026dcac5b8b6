/*
 * Numbers objects from 1 upward and drops their liveness flags on destruction.
 */
#include "engine/base/Object.h"

namespace engine {
namespace {
std::uint64_t nextId = 1;
}

Object::Object() : life_(std::make_shared<Liveness>()) { life_->id = nextId++; }

Object::~Object() {
    life_->alive = false;
    alive_ = false;
}

}  // namespace engine
