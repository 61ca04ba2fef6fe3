// Which reader a model path goes to. Two rules are in use, each by its own callers:
// the extension token (the last piece of the path split at "."; exactly "mdl"/"MDL" or
// "dae"/"DAE"), used for the cursor model and the preview, and the suffix (the last four
// characters exactly ".mdl" or ".dae"), used for placed models. Both compare case-sensitively.
#pragma once

#include <string_view>

enum class ModelFileKind { kNone, kTextModel, kCollada };
enum class ReaderRule { kExtensionToken, kSuffix };

// Paths are taken as the callers' buffers hold them: the first 511 characters under the
// extension-token rule, the first 1023 under the suffix rule. kNone when neither reader applies
// (a path without "." has no extension token).
ModelFileKind ChooseModelReader(std::u16string_view path, ReaderRule rule);
