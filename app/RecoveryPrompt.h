// At start: a recovery file left by a crash or a kill is offered back to the designer in a
// message box (Yes, the default button, restores), kept aside when declined, and reported when
// damaged. Never stops the start.
#pragma once

#include <string>

class FieldViewInterface;
class QWidget;

// Looks at the recovery file `nativePath` and restores its placements into `field` when the
// designer says so. UI thread, after the field view is created and before the main window shows.
void OfferRecoveryAtStart(const std::string& nativePath, FieldViewInterface* field, QWidget* parent);
