// The village: houses along a lane, a well, a windmill, fences, lamps, barrels and crates, a
// signpost at the crossing, a bridge over the dry ditch, and trees, pines and rocks around it.
#include "tools/make-demo-world/Placement.h"

#include <cstdio>
#include <map>

namespace demo {

namespace {

constexpr float kCellSize = 50.0f;

// trunc(c / 50) in single precision, minus 1 for a negative coordinate.
int CellIndex(double c) {
  float v = static_cast<float>(c);
  int i = static_cast<int>(v / kCellSize);
  return v < 0 ? i - 1 : i;
}

struct Placed {
  const char* id;
  double x, y, rotation;
  double sink;  // how far the model is set into the ground
};

// Positions in world units; the village ground is flat at the village height.
const Placed kVillage[] = {
    {"house", 60, 90, 0, 0},      {"house", -80, 95, 0, 0},       {"house", -85, -75, 180, 0},
    {"well", 14, 35, 0, 0},       {"windmill", -70, -150, 30, 0}, {"fence", -125, 130, 0, 0},
    {"fence", -95, 130, 0, 0},    {"fence", -65, 130, 0, 0},      {"fence", 35, 130, 0, 0},
    {"fence", 65, 130, 0, 0},     {"fence", 95, 130, 0, 0},       {"fence", 112, 112, 90, 0},
    {"lamp", 30, -14, 0, 0},      {"lamp", -45, -14, 0, 0},       {"lamp", 115, 18, 0, 0},
    {"barrel", 88, 70, 0, 0},     {"barrel", 94, 75, 0, 0},       {"barrel", -52, 80, 0, 0},
    {"crate", 28, 72, 0, 0},      {"crate", 34, 79, 15, 0},       {"crate", -96, -48, 40, 0},
    {"signpost", 4, -38, 30, 0},  {"bridge", 170, 0, 0, 0},       {"tree", -165, 150, 0, 0.5},
    {"tree", -205, 55, 40, 0.5},  {"tree", 215, 150, 80, 0.5},    {"tree", 265, -65, 120, 0.5},
    {"tree", -60, 205, 200, 0.5}, {"tree", 120, -150, 10, 0.5},   {"pine", -300, 110, 0, 0.5},
    {"pine", 305, 210, 0, 0.5},   {"pine", -150, 300, 0, 0.5},    {"pine", 280, -250, 0, 0.5},
    {"pine", -320, -20, 0, 0.5},  {"rock", 140, -60, 0, 0.8},     {"rock", -170, -40, 70, 0.8},
    {"rock", 215, 90, 150, 0.8},  {"rock", 40, -185, 230, 0.8},
};

}  // namespace

std::string PlacementCellName(double x, double y) {
  int i = CellIndex(x), j = CellIndex(y);
  std::string s;
  s.push_back(i >= 0 ? 'p' : 'm');
  AppendInt(&s, i >= 0 ? i : -i);
  s.push_back(j >= 0 ? 'p' : 'm');
  AppendInt(&s, j >= 0 ? j : -j);
  return s;
}

bool WritePlacements(const std::string& root, const std::vector<Family>& families,
                     const Terrain& terrain, std::string* error) {
  // File contents by level and cell, in a fixed (sorted) order.
  std::map<std::pair<int, std::string>, std::string> files;
  std::map<std::string, int> counters;
  for (const Placed& p : kVillage) {
    const Family* family = nullptr;
    for (const auto& f : families) {
      if (f.id == p.id) family = &f;
    }
    if (family == nullptr) continue;
    std::string cell = PlacementCellName(p.x, p.y);
    int& counter = counters[cell + "_" + family->id];
    char number[16];
    std::snprintf(number, sizeof(number), "%03d", counter++);
    std::string name = cell + "_" + family->id + "_" + number;
    double z = terrain.Height(p.x, p.y) - p.sink;
    for (std::size_t l = 0; l < family->paths.size(); ++l) {
      char line[2048];
      std::snprintf(line, sizeof(line), "%s|%s|%d|%d|%d|%d|%s|%s|%f|%f|%f|%f|%f|%f|%f|%f|%f\n",
                    name.c_str(), family->id.c_str(), 0, family->shader, family->listNumber,
                    family->animated[l], family->paths[l].c_str(), family->paths[0].c_str(), p.x,
                    p.y, z, 1.0, 1.0, 1.0, 0.0, 0.0, p.rotation);
      files[{static_cast<int>(l), cell}] += line;
    }
  }
  for (const auto& [key, text] : files) {
    std::string path =
        root + "/gridfile/lod" + std::to_string(key.first) + "/" + key.second + ".gmf";
    if (!WriteWholeFile(path, ToCp932(text))) {
      *error = "cannot write " + path;
      return false;
    }
  }
  return true;
}

}  // namespace demo
