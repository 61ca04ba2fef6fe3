// ReadColladaMaterials: one material per element of the material library, with the diffuse
// colour and diffuse texture of its effect's "phong" or "lambert" technique. Effects are found
// through an index of the effect library built once (all effects of an id, in document order),
// and what the effects of an id give is worked out once, so that many materials naming the same
// effects cost no repeated reading.
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/collada/ColladaDocument.h"

using namespace collada;

namespace {

using EffectIndex = std::unordered_map<std::string_view, std::vector<pugi::xml_node>>;

EffectIndex IndexEffects(const ColladaDocument& document) {
  EffectIndex index;
  ForEachAtPath(document.xml, {{"COLLADA"}, {"library_effects"}, {"effect"}}, [&](pugi::xml_node effect) {
    std::string_view id;
    if (Attribute(effect, "id", &id)) index[id].push_back(effect);
  });
  return index;
}

pugi::xml_node DiffuseChild(pugi::xml_node effect, std::string_view child) {
  pugi::xml_node found =
      FirstAtPath(effect, {{"profile_COMMON"}, {"technique"}, {"phong"}, {"diffuse"}, {child}});
  if (found) return found;
  return FirstAtPath(effect, {{"profile_COMMON"}, {"technique"}, {"lambert"}, {"diffuse"}, {child}});
}

// An effect whose common profile has no phong or lambert technique gives no colour and no
// texture; the warning names the technique it uses instead.
void WarnOtherTechnique(const ColladaDocument& document, pugi::xml_node effect, std::string_view materialId) {
  pugi::xml_node technique = FirstAtPath(effect, {{"profile_COMMON"}, {"technique"}});
  if (!technique || FirstChild(technique, {"phong"}) || FirstChild(technique, {"lambert"})) return;
  std::string used;
  for (pugi::xml_node child = technique.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element || IsElement(child, "extra") || IsElement(child, "asset")) continue;
    used = std::string(LocalName(child));
    break;
  }
  Warn(document, "material " + Quote(materialId) + ": its effect uses " +
                     (used.empty() ? std::string("no shading technique") : "<" + used + ">") +
                     ", which is not read (no colour, no texture will show): export phong or lambert materials");
}

void ReadTexture(const ColladaDocument& document, pugi::xml_node effect, pugi::xml_node texture,
                 std::string_view materialId, ModelMaterial* material, std::string* scratch) {
  std::string_view sampler;
  if (!Attribute(texture, "texture", &sampler)) {
    Warn(document, "the diffuse texture of material " + Quote(materialId) + " has no \"texture\" and was skipped");
    return;
  }
  pugi::xml_node source =
      FirstAtPath(effect, {{"profile_COMMON"}, {"newparam", "sid", sampler}, {"sampler2D"}, {"source"}});
  if (!source) {
    const bool namesImage = static_cast<bool>(
        FirstAtPath(document.xml, {{"COLLADA"}, {"library_images"}, {"image", "id", sampler}}));
    Warn(document, "material " + Quote(materialId) + ": its diffuse texture " + Quote(sampler) +
                       (namesImage ? " names an image without a sampler" : " names no sampler of the effect") +
                       ", so no texture will show: export the texture through a sampler2D and a surface (newparam)");
    return;
  }
  std::string surface(TextOf(source, scratch));
  if (pugi::xml_node initFrom =
          FirstAtPath(effect, {{"profile_COMMON"}, {"newparam", "sid", surface}, {"surface"}, {"init_from"}})) {
    AssignText(&material->textureName, TextOf(initFrom, scratch));
  } else {
    Warn(document, "material " + Quote(materialId) + ": the sampler " + Quote(sampler) + " names no surface " +
                       Quote(surface) + ", so no texture will show: export the texture through a sampler2D and a surface");
  }
}

void ReadEffect(const ColladaDocument& document, pugi::xml_node effect, std::string_view materialId,
                ModelMaterial* material, std::string* scratch) {
  WarnOtherTechnique(document, effect, materialId);
  if (pugi::xml_node texture = DiffuseChild(effect, "texture")) {
    ReadTexture(document, effect, texture, materialId, material, scratch);
  }
  if (pugi::xml_node color = DiffuseChild(effect, "color")) {
    float rgba[4] = {0, 0, 0, 0};
    int read = 0;
    ForEachFloat(TextOf(color, scratch), 4, [&](float value) { rgba[read++] = value; });
    material->diffuse = {rgba[0], rgba[1], rgba[2], rgba[3]};
  }
}

}  // namespace

bool ReadColladaMaterials(ModelData* model, const ColladaDocument& document) {
  EffectIndex effects = IndexEffects(document);
  std::unordered_map<std::string_view, ModelMaterial> results;  // what the effects of an id give
  std::string scratch;
  ForEachAtPath(document.xml, {{"COLLADA"}, {"library_materials"}, {"material"}}, [&](pugi::xml_node element) {
    std::string_view id;
    std::string_view url;
    if (!Attribute(element, "id", &id)) {
      Warn(document, "a material without \"id\" was skipped");
      return;
    }
    pugi::xml_node instance = FirstChild(element, {"instance_effect"});
    if (!instance || !Attribute(instance, "url", &url)) {
      Warn(document, "material " + Quote(id) + " has no \"instance_effect\" with \"url\" and was skipped");
      return;
    }
    ModelMaterial* material = CreateModelMaterial();
    AssignText(&material->name, id);
    auto found = effects.find(DropFirst(url));
    if (found != effects.end()) {
      auto [result, added] = results.try_emplace(found->first);
      if (added) {
        // Each effect of the id in turn may set the texture and the colour; the last one wins.
        ModelMaterial* read = &result->second;
        *read = ModelMaterial{};
        for (pugi::xml_node effect : found->second) ReadEffect(document, effect, id, read, &scratch);
      }
      material->diffuse = result->second.diffuse;
      material->textureName = result->second.textureName;
    }
    AppendRecord(model->materials, material);
  });
  return true;
}
