// A stand-in for the field view around the placement editor: placed models kept by name with
// their transforms (a path that is empty or "missing.mdl" fails to load), the cursor model's
// transform, and counts of the repaints and reloads asked for.
#pragma once

#include <string>
#include <vector>

#include "fieldview/editing/PlacementEditor.h"

class FakeEditTargets : public EditTargets {
 public:
  bool PlaceModel(std::u16string_view path, std::u16string_view name, const ModelTransform& t,
                  std::u16string* identifier) override {
    if (path.empty() || path == u"missing.mdl") return false;
    models.push_back({std::u16string(name), t});
    *identifier = u"box";
    return true;
  }
  bool PlacedTransformOf(std::u16string_view name, ModelTransform* t) override {
    for (const auto& m : models) {
      if (m.name == name) {
        *t = m.transform;
        return true;
      }
    }
    return false;
  }
  void SetPlacedTransform(std::u16string_view name, const ModelTransform& t) override {
    for (auto& m : models) {
      if (m.name == name) {
        m.transform = t;
        return;
      }
    }
  }
  void RemovePlacedModel(std::u16string_view name) override {
    for (auto it = models.begin(); it != models.end(); ++it) {
      if (it->name == name) {
        models.erase(it);
        return;
      }
    }
  }
  void SetCursorModelTransform(const ModelTransform& t) override { cursor = t; }
  std::u16string CursorModelIdentifier() override { return u"box"; }
  void RepaintList() override { ++listRepaints; }
  void RepaintMainWindow() override {}
  void RequestPlacementReload() override { ++reloads; }

  struct Model {
    std::u16string name;
    ModelTransform transform;
  };
  std::vector<Model> models;
  ModelTransform cursor{};
  int listRepaints = 0;
  int reloads = 0;
};

