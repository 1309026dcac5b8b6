#pragma once
#include <memory>
#include <string>

namespace engine {

class Reflector;

// A design-data asset (content/data/*.json): a plain record with settings, shared by every user.
class DataAsset {
public:
    virtual ~DataAsset() = default;
    std::string name;  // the asset's id, "data/house" for content/data/house.json
    virtual void Reflect(Reflector& /*r*/) {}
    // Called after loading and resolving; throw ContentError for a value the asset cannot work with.
    virtual void Validate() const {}
};

}  // namespace engine
