// The missing-texture message: a texture image that cannot be read is reported once per file in
// a message box (caption "Error", error icon, on top), and the tool goes on. Safe to call from
// any thread: the box is opened on the UI thread and the caller does not wait for it.
#pragma once

#include <string>

void ShowMissingTextureMessage(const std::u16string& message);

// Messages shown so far (for tests).
int MissingTextureMessagesShown();
