/*
 * Starts a new meta record with its lucky-spin time at Statics::resetDateTime.
 */
#include "game/Scripts/GameMetaData.h"

#include "game/Scripts/Utility/Statics.h"

GameMetaData::GameMetaData() : freeLuckySpinTime(Statics::resetDateTime) {}
