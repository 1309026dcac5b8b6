#pragma once
#include "engine/core/Ref.h"

class Kingdom;

// What a troop sees of a board cell.
class IGridCell {
public:
    virtual ~IGridCell() = default;
    virtual void OnCellTouched(engine::Ref<Kingdom> kingdom) = 0;
    virtual engine::Ref<Kingdom> GetOwner() const = 0;
};
