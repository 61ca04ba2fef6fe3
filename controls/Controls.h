// The owner-drawn controls in one include: buttons and check boxes, the scroll bar and the
// numeric edit field.
#pragma once

#include "controls/CustomButton.h"
#include "controls/EditWindow.h"
#include "controls/ScrollBar.h"
