// The walking character: a skinned skeleton figure (18 bones, about 45 model units tall, so about
// 18 world units at the 0.4 scale the tool gives it) with a looping walk cycle, a calm idle and a
// capsule collider, under "model/character/skelton/".
#pragma once

#include <string>

#include "tools/make-demo-world/DemoWorld.h"

namespace demo {

bool WriteCharacter(const std::string& root, const WorldOptions& options, std::string* error);

}  // namespace demo
