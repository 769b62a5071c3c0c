#pragma once
// The blood-colour option lives with the blood effects.

#include "game/world/blood.h"
