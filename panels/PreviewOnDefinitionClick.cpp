// The definition click of the model tree; see PreviewOnDefinitionClick.h.
#include "panels/PreviewOnDefinitionClick.h"

#include "controls/EditWindow.h"
#include "panels/ModelViewerWindow.h"

void PreviewOnDefinitionClick::OnDefinitionClicked(std::u16string_view path) {
  if (preview_) preview_->LoadDefinition(path);
  for (CEditWindow* field : fields_) {
    if (field) field->SetValue(0.0f);
  }
}
