// render-model frames what is drawn: a model far wider than the default far plane, and a model
// that its skin's bind-shape matrix moves away from its own box, both fill the picture.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/TextEncoding.h"
#include "platform/image/ImageDecoder.h"

namespace {

// A square of half size `half` in the plane z = 0 (normals left out), placed by a skin whose
// bind shape moves it by (dx, 0, 0).
std::string Square(double half, double dx) {
  const std::string h = std::to_string(half);
  return R"(<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<library_effects><effect id="fx"><profile_COMMON><technique sid="t"><lambert><diffuse><color>1 1 1 1</color></diffuse></lambert>
</technique></profile_COMMON></effect></library_effects>
<library_materials><material id="white"><instance_effect url="#fx"/></material></library_materials>
<library_geometries><geometry id="g"><mesh>
<source id="p"><float_array count="12">-)" + h + " -" + h + " 0 " + h + " -" + h + " 0 " + h + " " + h + " 0 -" + h + " " + h +
         R"( 0</float_array><technique_common><accessor stride="3"/></technique_common></source>
<vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
<triangles count="2" material="white"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2 0 2 3</p></triangles>
</mesh></geometry></library_geometries>
<library_controllers><controller id="c"><skin source="#g"><bind_shape_matrix>1 0 0 )" + std::to_string(dx) +
         R"( 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>
<vertex_weights count="4"><vcount>0 0 0 0</vcount><v></v></vertex_weights></skin></controller></library_controllers>
</COLLADA>)";
}

// The share of the picture's pixels that are not the blue background.
double Covered(const std::string& document, const std::string& name) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("mg_render_model_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path model = dir / (name + ".dae");
  const std::filesystem::path picture = dir / (name + ".png");
  std::ofstream(model) << document;
  const std::string command = std::string("'") + RENDER_MODEL_EXE + "' '" + model.string() + "' --out '" +
                              picture.string() + "' --size 96x96 --background 0,0,255 2>/dev/null";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  DecodedImage image;
  std::string error;
  const bool decoded = DecodeImageFile(Utf8ToUtf16(picture.string()), image, &error);
  std::filesystem::remove_all(dir);
  if (!decoded || image.width == 0) {
    ADD_FAILURE() << error;
    return 0;
  }
  const uint32_t bytes = BytesPerPixel(image.format);
  int64_t covered = 0;
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t* p = &image.pixels[y * image.rowPitch + x * bytes];
      covered += !(p[0] < 20 && p[1] < 20 && p[2] > 235);
    }
  }
  return static_cast<double>(covered) / (static_cast<double>(image.width) * image.height);
}

TEST(RenderModel, FramesWideModelsAndBindShapeOffsets) {
  // Radius about 5000: the preview's distance (2 x radius)^1.2 shows it small, but it shows.
  EXPECT_GT(Covered(Square(3500, 0), "wide"), 0.005);
  EXPECT_GT(Covered(Square(1, 500), "moved"), 0.1);  // the box as drawn is 500 units away
}

}  // namespace
