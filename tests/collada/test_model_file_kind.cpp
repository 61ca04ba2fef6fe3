// Reader choice by the extension-token and suffix rules.
#include <gtest/gtest.h>

#include <string>

#include "model/ModelFileKind.h"

namespace {

// The token rule takes an extension in all lower or all upper case but not "Mdl"; the suffix rule
// takes lower case only. Their length limits differ too: a path of 604 units passes the suffix
// rule and fails the token rule.
TEST(ModelFileKind, BothRulesCompareCaseSensitively) {
  using K = ModelFileKind;
  struct Case {
    std::u16string path;
    K token;
    K suffix;
  } cases[] = {
      {u"model/a.mdl", K::kTextModel, K::kTextModel},
      {u"model/a.MDL", K::kTextModel, K::kNone},
      {u"model/a.Mdl", K::kNone, K::kNone},
      {u"model/a.dae", K::kCollada, K::kCollada},
      {u"model/a.DAE", K::kCollada, K::kNone},
      {u"model\\noextension", K::kNone, K::kNone},
      {u"mdl", K::kNone, K::kNone},
      {u"./model/a", K::kNone, K::kNone},
      {u"a.mdl.", K::kTextModel, K::kNone},  // the last non-empty piece counts
      {u"a.mdl.txt", K::kNone, K::kNone},
      {u"...", K::kNone, K::kNone},
      {u".dae", K::kCollada, K::kCollada},
      {u"", K::kNone, K::kNone},
      {std::u16string(600, u'x') + u".mdl", K::kNone, K::kTextModel},  // past 511 units
      {std::u16string(1100, u'x') + u".dae", K::kNone, K::kNone},
  };
  for (const Case& c : cases) {
    // The paths are plain ASCII, so narrowing each unit to char loses nothing. The cut keeps the
    // long "x" paths from filling the failure output.
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()).substr(0, 40));
    EXPECT_EQ(ChooseModelReader(c.path, ReaderRule::kExtensionToken), c.token);
    EXPECT_EQ(ChooseModelReader(c.path, ReaderRule::kSuffix), c.suffix);
  }
}

}  // namespace
