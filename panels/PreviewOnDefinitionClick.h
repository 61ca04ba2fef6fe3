// What a definition click in the model tree does: the preview loads the definition, and the six
// random-range fields are set to 0 (also when the preview ignored the request, because a model
// was still waiting to be taken over).
#pragma once

#include <array>
#include <string_view>

#include "panels/ModelTreeWindow.h"

class CEditWindow;
class CModelViewerWindow;

class PreviewOnDefinitionClick : public DefinitionClickSink {
 public:
  // The preview and the six fields (scale X, Y, Z, rotation X, Y, Z); null entries are skipped.
  PreviewOnDefinitionClick(CModelViewerWindow* preview, std::array<CEditWindow*, 6> fields)
      : preview_(preview), fields_(fields) {}
  void OnDefinitionClicked(std::u16string_view path) override;

 private:
  CModelViewerWindow* preview_;
  std::array<CEditWindow*, 6> fields_;
};
