// ReadColladaImages: one texture per image of the image library, in document order; the
// texture's name is the image's file name as written, resolved later below the model's folder.
#include "model/collada/ColladaDocument.h"

using namespace collada;

bool ReadColladaImages(ModelData* model, const ColladaDocument& document) {
  std::string scratch;
  ForEachAtPath(document.xml, {{"COLLADA"}, {"library_images"}, {"image"}}, [&](pugi::xml_node image) {
    std::string_view id;
    if (!Attribute(image, "id", &id)) {
      Warn(document, "an image without \"id\" was skipped");
      return;
    }
    pugi::xml_node initFrom = FirstChild(image, {"init_from"});
    if (!initFrom) {
      Warn(document, "image " + Quote(id) + " has no \"init_from\" and was skipped");
      return;
    }
    ModelTexture* texture = CreateModelTexture();
    AssignText(&texture->id, id);
    AssignText(&texture->name, TextOf(initFrom, &scratch));
    AppendRecord(model->textures, texture);
  });
  return true;
}
