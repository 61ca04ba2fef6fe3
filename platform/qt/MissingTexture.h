// The missing-texture message: a texture image that cannot be read is reported once per file in
// a message box (caption "Error", error icon, on top), and the tool goes on. Messages that come
// while the box is open join it, so the textures a model lacks are listed in one box rather
// than in boxes stacked on top of each other. Safe to call from any thread: the box is opened
// on the UI thread and the caller does not wait for it.
#pragma once

#include <string>
#include <vector>

void ShowMissingTextureMessage(const std::u16string& message);

// Messages shown so far (for tests).
int MissingTextureMessagesShown();

// The text of one box for several messages: messages of the form "HEADING\n\n DETAIL" that share
// their heading are written as the heading once and one detail per line; others follow whole.
// At most kGatheredDetailLimit details are listed, then how many more there are.
inline constexpr size_t kGatheredDetailLimit = 15;
std::u16string GatherMessages(const std::vector<std::u16string>& messages);
