// What the upload mends so that imported models draw as the designer expects: a missing or zero
// normal is replaced by the face normal (the surface is lit, not black), and texture coordinates
// that were not finite in the document draw.
#include <cmath>

#include "model/collada/ImportCollada.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using namespace rendertest;

TEST_F(RenderTest, SurfacesWithoutUsableNormalsAreLit) {
  enum class Normals { kNoInput, kZero, kNotFinite };
  for (Normals normals : {Normals::kNoInput, Normals::kZero, Normals::kNotFinite}) {
    SCOPED_TRACE(static_cast<int>(normals));
    ModelData* data = NewModelData();
    AddSquare(data, 0, 0, 1, 0, kRedColor);
    const ModelGeometry* geometry = RecordAt<ModelGeometry>(data->geometries, 0);
    PolygonData* list = RecordAt<PolygonData>(geometry->polygons, 0);
    FloatArray* normalArray = FindFloatArray(geometry, list->normalSourceId.View());
    for (int64_t i = 0; i < GrowArrayCount(normalArray->tuples); ++i) {
      float* n = GrowArrayGet<float>(normalArray->tuples, i);
      const float value = normals == Normals::kNotFinite ? std::nanf("") : 0.0f;
      n[0] = n[1] = n[2] = value;
    }
    if (normals == Normals::kNoInput) list->normalOffset = -1;
    RenderFrame({Upload(data)});
    EXPECT_TRUE(Reddish(Centre())) << Centre().r << " " << Centre().g << " " << Centre().b;
  }
}

TEST_F(RenderTest, InfiniteTextureCoordinatesOfADocumentDraw) {
  // A red square facing the camera (no normals), its texture coordinates INF and NaN.
  const std::string document = R"(<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<library_effects><effect id="fx"><profile_COMMON><technique sid="t"><phong><diffuse><color>1 0 0 1</color></diffuse></phong>
</technique></profile_COMMON></effect></library_effects>
<library_materials><material id="red"><instance_effect url="#fx"/></material></library_materials>
<library_geometries><geometry id="g"><mesh>
<source id="p"><float_array count="12">-1 0 -1  1 0 -1  1 0 1  -1 0 1</float_array><technique_common><accessor stride="3"/></technique_common></source>
<source id="t"><float_array count="8">INF 0 NaN 1
-INF INF 0 nan</float_array><technique_common><accessor stride="2"/></technique_common></source>
<vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
<triangles count="2" material="red"><input semantic="VERTEX" source="#v" offset="0"/><input semantic="TEXCOORD" source="#t" offset="0"/>
<p>0 1 2 0 2 3</p></triangles></mesh></geometry></library_geometries></COLLADA>)";
  ModelData* data = NewModelData();
  ASSERT_TRUE(ImportColladaFromMemory(data, u"mem/square.dae", document.data(), document.size()));
  RenderFrame({Upload(data)});
  EXPECT_TRUE(Reddish(Centre())) << Centre().r << " " << Centre().g << " " << Centre().b;
}

}  // namespace
