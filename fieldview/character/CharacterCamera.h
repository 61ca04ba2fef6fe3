// The camera behind the walking character, and the character while the skeleton viewpoint is
// off. The camera looks at the character from 30 units behind and 20 above while it stands and
// draws back to 50 behind and 10 above as it speeds up; the height it looks at is the mean of
// the character's last ten heights, which damps steps in the ground. When the keys are let go
// the character stops at once (the "STAND" animation) and the camera eases back over 50 frames.
#pragma once

#include "fieldview/character/CharacterStep.h"

// After the frame's animation pass, while the skeleton viewpoint is on (nothing without a
// character).
void CharacterCamera(const CharacterSurroundings& surroundings, PlacedModel* character,
                     CharacterWalk* walk);

// While the skeleton viewpoint is off: the character stands, unseen, at the focus point (the
// camera's target), which also becomes its last position.
void StandCharacterAtFocus(const CharacterSurroundings& surroundings, PlacedModel* character);
