#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace engine {

// Shared liveness flag: every Object owns one, every Ref holds a copy. When the object is destroyed the flag
// drops, so handles to it test as none while the memory itself is never touched through them.
struct Liveness {
    bool alive = true;
    std::uint64_t id = 0;
};
using LifeToken = std::shared_ptr<Liveness>;

class MissingReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const LifeToken& life() const { return life_; }
    std::uint64_t GetInstanceID() const { return life_->id; }
    bool IsAlive() const { return alive_; }
    // How the fault guard names this object in its line ("Troop on 'Troop(3)'"); empty names nothing.
    virtual std::string FaultName() const { return {}; }

protected:
    friend class World;
    friend class Bookkeeping;
    void MarkDestroyed() {
        life_->alive = false;
        alive_ = false;
    }

private:
    LifeToken life_;
    bool alive_ = true;  // the flag's own value, read without going through the shared token
};

}  // namespace engine
