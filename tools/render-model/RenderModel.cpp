// render-model: loads a text model (.mdl) or a COLLADA document (.dae), frames it as the model
// preview does (target at the centre of its bounding box, zoom twice its half-diagonal, the eye
// at zoom^1.2 on the orbit given by yaw and pitch), draws it headless with the Model pipeline
// (or its collider with the Collider mesh pipeline) and writes a PNG.
//
//   render-model MODEL --out FILE.png [--size WxH] [--yaw D] [--pitch D] [--zoom Z] [--frame N]
//                [--animation FILE.ani ...] [--collider] [--background R,G,B]
//
// Exit status 0 on success, 1 when the model cannot be read or the picture cannot be made,
// 2 for a bad command line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "render/camera/Camera.h"
#include "model/AnimationReader.h"
#include "model/ModelFileKind.h"
#include "model/TextModelReader.h"
#include "model/collada/ImportCollada.h"
#include "platform/TextEncoding.h"
#include "render/CommonDevice.h"
#include "render/GpuModel.h"
#include "render/ModelFraming.h"
#include "render/SceneFrame.h"
#include "render/math/Matrix.h"
#include "tools/render-model/PngWriter.h"

#ifdef MG_HAS_COLLIDER_RUNTIME
#include "collision/ColliderFile.h"
#include "collision/runtime/ColliderRuntime.h"
#endif

namespace {

// The device and the camera viewport get this fixed size. --size goes only to the present size,
// the aspect ratio and the PNG.
constexpr int kRenderWidth = 1920;
constexpr int kRenderHeight = 1080;

// Holds the defaults until ParseOptions overwrites them. Repeating an option replaces its earlier
// value, except --animation, which adds a file each time.
struct Options {
  std::string model;
  std::string out;
  int width = 960;
  int height = 540;
  float yaw = -90.0f;
  float pitch = 70.0f;
  float zoom = -1.0f;  // negative: twice the half-diagonal
  long frame = -1;     // negative: bind pose unless animations run from frame 0
  std::vector<std::string> animations;
  bool collider = false;
  bool help = false;
  // Components from 0 to 1, the form the clear colour takes: --background 255,0,51 is stored as 1,
  // 0, 0.2.
  float background[3] = {0.75f, 0.70f, 0.70f};
};

constexpr const char* kUsage =
    "usage: render-model MODEL --out FILE.png [--size WxH] [--yaw D] [--pitch D] "
    "[--zoom Z] [--frame N] [--animation FILE.ani ...] [--collider] [--background R,G,B]\n";

// A usage error: what is wrong, then the usage, on stderr; exit status 2.
int Usage(const char* message) {
  std::fprintf(stderr, "render-model: %s\n%s", message, kUsage);
  return 2;
}

// The reason a reader gave for refusing a file: its last warning, or `fallback` without one.
std::string ReasonOf(const WarningSink& warnings, const char* fallback) {
  return warnings.Messages().empty() ? fallback : warnings.Messages().back();
}

// Accepts the text only when all of it is one finite number: "12px" stops before the end, ""
// converts nothing, and "inf", "nan" or "1e99" are not finite. *out is left alone on failure.
bool ParseFloat(const char* text, float* out) {
  char* end = nullptr;
  float value = std::strtof(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

// Fills *options from the command line, or returns false with the reason in *error. Options and
// the model name may come in any order, so the two required values are checked after the loop.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Steps i past the value so that the loop does not read it as an argument of its own. The
    // value is taken as it stands, which is what lets "--yaw -90" work. Null at the end of the
    // line.
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--help" || arg == "-h") {
      options->help = true;
      // Leaves before the checks for a model and an output file, so --help works alone.
      return true;
    } else if (arg == "--out") {
      const char* v = next();
      // The comma operator sets the message first and then returns false; the refusals below use
      // the same form.
      if (!v) return *error = "--out needs a file", false;
      options->out = v;
    } else if (arg == "--size") {
      const char* v = next();
      int w = 0, h = 0;
      // Zero must be refused because FrameCamera divides by the height.
      if (!v || std::sscanf(v, "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0 || w > 8192 || h > 8192)
        return *error = "--size needs WxH (1 to 8192 each)", false;
      options->width = w;
      options->height = h;
    } else if (arg == "--yaw" || arg == "--pitch" || arg == "--zoom") {
      const char* v = next();
      float value = 0;
      if (!v || !ParseFloat(v, &value)) return *error = arg + " needs a number", false;
      if (arg == "--yaw") options->yaw = value;
      if (arg == "--pitch") options->pitch = value;
      if (arg == "--zoom") {
        // A negative zoom in Options means that none was given, and raising a negative number to
        // the power 1.2 in FrameCamera would give NaN.
        if (value <= 0) return *error = "--zoom must be positive", false;
        options->zoom = value;
      }
    } else if (arg == "--frame") {
      const char* v = next();
      char* end = nullptr;
      long value = v ? std::strtol(v, &end, 10) : -1;
      // Without a value, end is still null, so !v has to be tested before *end is read.
      if (!v || *end != '\0' || value < 0) return *error = "--frame needs a frame number", false;
      options->frame = value;
    } else if (arg == "--animation") {
      const char* v = next();
      if (!v) return *error = "--animation needs a file", false;
      options->animations.push_back(v);
    } else if (arg == "--collider") {
      options->collider = true;
    } else if (arg == "--background") {
      const char* v = next();
      int r = 0, g = 0, b = 0;
      if (!v || std::sscanf(v, "%d,%d,%d", &r, &g, &b) != 3 || r < 0 || g < 0 || b < 0 ||
          r > 255 || g > 255 || b > 255)
        return *error = "--background needs R,G,B from 0 to 255", false;
      options->background[0] = r / 255.0f;
      options->background[1] = g / 255.0f;
      options->background[2] = b / 255.0f;
    } else if (!arg.empty() && arg[0] == '-') {
      // A lone "-" ends up here too, as does a model name that begins with a dash; such a name has
      // to be given as "./-name".
      return *error = "unknown option " + arg, false;
    } else if (options->model.empty()) {
      options->model = arg;
    } else {
      return *error = "more than one model given", false;
    }
  }
  if (options->model.empty()) return *error = "no model given", false;
  if (options->out.empty()) return *error = "no --out file given", false;
  return true;
}

// Looks for vs1.spv in "shader" under the working directory, then beside the executable and in
// each folder above it short of the root, and falls back to the directory compiled in. For
// /opt/app/bin/tool the walk tries /opt/app/bin, /opt/app and /opt.
std::string ShaderDirectory(const char* argv0) {
  namespace fs = std::filesystem;
  if (fs::exists("shader/vs1.spv")) return "shader";
  std::error_code ignored;
  // Gives an empty path when argv0 does not lead to a file from the working directory, as when a
  // bare name was found through PATH; the walk is then skipped.
  fs::path exe = fs::canonical(argv0, ignored);
  if (!exe.empty()) {
    for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
      if (fs::exists(dir / "shader" / "vs1.spv")) return (dir / "shader").string();
  }
  return MG_SHADER_DIR;
}

// The preview's framing: target at the centre of the box as drawn, the eye at zoom^1.2 on the
// orbit, the far plane beyond the model.
void FrameCamera(const GpuModel& model, const ModelData* data, const Options& options, Camera* camera) {
  // When the framing is not valid, the centre and radius held by the GpuModel stand in, so the
  // model has to be uploaded before this call.
  const ModelFraming framing = FrameModel(data);
  const float* center = framing.valid ? framing.center : model.center;
  const float radius = framing.valid ? framing.radius : model.radius;
  InitializeCamera(camera);
  camera->viewportWidth = kRenderWidth;
  camera->viewportHeight = kRenderHeight;
  // Taken from the output size rather than the render size, so that the presented picture has the
  // right proportions: 500x500 gives 1 although the viewport is 1920x1080.
  camera->aspectRatio = static_cast<float>(options.width) / static_cast<float>(options.height);
  camera->fieldOfView = 45.0f;
  const float sun[3] = {-10000, 10000, 10000};
  const float shadow[3] = {-100, 30, 60};
  for (int i = 0; i < 3; ++i) {
    camera->sunEye[i] = sun[i];
    camera->sunTarget[i] = 0;
    camera->shadowEye[i] = shadow[i];
    camera->shadowTarget[i] = 0;
    camera->target[i] = center[i];
  }
  camera->lightIntensity = 0.7f;
  // With a radius of 5 and no --zoom, the zoom is 10 and the distance below is 10^1.2, about 15.8.
  camera->zoom = options.zoom > 0 ? options.zoom : 2.0f * radius;
  camera->pitch = options.pitch;
  camera->yaw = options.yaw;
  const double distance = std::pow(static_cast<double>(camera->zoom), 1.2);
  const float yaw = DegreesToRadians(camera->yaw);
  const float pitch = DegreesToRadians(camera->pitch);
  // x and y are not scaled by the cosine of the pitch, so this is not a unit vector and the pitch
  // is not the true elevation. The defaults, yaw -90 and pitch 70, give (0, -1, 0.94), which
  // normalizes to about (0, -0.73, 0.68): 43 degrees of elevation. The length lies between 1 and
  // 1.42, so the elevation never passes 45 degrees.
  float u[3] = {std::cos(yaw), std::sin(yaw), std::sin(pitch)};
  float length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  for (int i = 0; i < 3; ++i)
    camera->eye[i] = static_cast<float>(camera->target[i] + (length > 0 ? u[i] / length : 0) * distance);
  camera->farPlane = FarPlaneForDistance(distance);
}

}  // namespace

// Reads the model and its animations, uploads them, sets the pose, frames the camera, then draws,
// presents and writes the PNG. The model data is released by hand, so every return after
// CreateModelData has to release it; once the GPU model exists, all paths run through the common
// cleanup at the end.
int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) return Usage(error.c_str());
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  const std::u16string path = Utf8ToUtf16(options.model);
  ModelData* data = CreateModelData();
  bool read = false;
  WarningSink warnings;
  const char* fallback = "cannot be read";
  // For kNone no reader runs and there is no warning, so ReasonOf falls back to the text chosen
  // here.
  switch (ChooseModelReader(path, ReaderRule::kExtensionToken)) {
    case ModelFileKind::kTextModel: read = ReadModelFile(data, path, &warnings); break;
    case ModelFileKind::kCollada: read = ImportCollada(data, path, &warnings); break;
    case ModelFileKind::kNone: fallback = "is neither a text model (.mdl) nor a COLLADA document (.dae)"; break;
  }
  if (!read) {
    std::fprintf(stderr, "render-model: %s: %s\n", options.model.c_str(), ReasonOf(warnings, fallback).c_str());
    ReleaseModelData(data);
    return 1;
  }
  // These come from a model that was read all the same; they do not change the exit status.
  for (const std::string& warning : warnings.Messages())
    std::fprintf(stderr, "render-model: warning: %s\n", warning.c_str());
  // Counted before the --animation files are read, so it is also the index of the first animation
  // they add: with two in the model, the first added one is number 2.
  const int64_t ownAnimations = GrowArrayCount(data->animations);
  for (const std::string& file : options.animations) {
    // One sink per file, so that the reason printed is never a warning left by an earlier file. A
    // refused file is skipped and the picture is still made.
    WarningSink animationWarnings;
    if (!ReadAnimationFile(data, Utf8ToUtf16(file), &animationWarnings))
      std::fprintf(stderr, "render-model: %s: %s (skipped)\n", file.c_str(),
                   ReasonOf(animationWarnings, "cannot be read or names another model").c_str());
  }

  CCommonDevice1 device;
  device.SetShaderDirectory(ShaderDirectory(argv[0]));
  if (!device.InitializeAll(nullptr, kRenderWidth, kRenderHeight)) {
    std::fprintf(stderr, "render-model: no render device: %s\n", device.LastError().c_str());
    ReleaseModelData(data);
    return 1;
  }
  // Set before UploadModel so that the handler is already in place when the textures are loaded.
  device.SetTextureFailureHandler([](const std::u16string& message) {
    std::fprintf(stderr, "render-model: %s\n", Utf16ToUtf8(message).c_str());
  });
  // Has to match the size given to WritePngFromBgra, which reads the presented picture as --size
  // pixels.
  device.SetPresentSize(options.width, options.height);

  GpuModel model;
  InitGpuModel(&model);
  UploadModel(&model, &device, data, device.SlotTable(), GrowArrayCount(data->boneArray) > 0);
  // Selects the first added animation. If every file was skipped, the count has not grown and the
  // current animation stays as it was.
  if (!options.animations.empty() && GrowArrayCount(model.animations) > ownAnimations)
    model.currentAnimation = static_cast<int32_t>(ownAnimations);
  int64_t vertices = 0, lists = 0;
  for (int64_t m = 0; m < GrowArrayCount(model.meshes); ++m) {
    // A null mesh adds nothing: the inner loop tests the pointer before its count, and counts the
    // lists as it steps.
    const GpuMesh* mesh = RecordAt<GpuMesh>(model.meshes, m);
    for (int64_t i = 0; mesh && i < GrowArrayCount(mesh->vertexCounts); ++i, ++lists)
      vertices += *GrowArrayGet<int64_t>(mesh->vertexCounts, i);
  }
  std::fprintf(stderr,
               "render-model: %lld meshes, %lld primitive lists, %lld vertices, %lld textures, "
               "%lld bones, %lld animations; centre (%g, %g, %g), radius %g\n",
               static_cast<long long>(GrowArrayCount(model.meshes)), static_cast<long long>(lists),
               static_cast<long long>(vertices), static_cast<long long>(GrowArrayCount(model.textures)),
               static_cast<long long>(GrowArrayCount(model.bones)),
               static_cast<long long>(GrowArrayCount(model.animations)), model.center[0],
               model.center[1], model.center[2], model.radius);
  // No --frame (-1) and --frame 0 both give frame 0. The animation and the frame must be chosen
  // before UpdateModel runs.
  model.animationFrame = options.frame > 0 ? options.frame : 0;
  UpdateModel(&model);

#ifdef MG_HAS_COLLIDER_RUNTIME
  // Initialized even without --collider, because ReleaseCollider at the end runs in both cases.
  Collider collider{};
  InitCollider(&collider);
  if (options.collider) {
    // The two parts are joined as they are, so the directory has to bring its own trailing
    // separator.
    std::u16string colliderPath(data->directory.View());
    colliderPath.append(data->colliderFilePath.View());
    // The empty name is tested first, since the joined path would then be the directory alone. A
    // collider that cannot be read is reported but does not stop the run.
    if (data->colliderFilePath.Empty() || !ReadColliderFile(&collider, colliderPath))
      std::fprintf(stderr, "render-model: the model has no readable collider; it draws nothing\n");
    BindCollider(&collider, &device, &model);
    RefreshCollider(&collider);
  }
#else
  if (options.collider) std::fprintf(stderr, "render-model: --collider is not available in this build\n");
#endif

  Camera camera;
  FrameCamera(model, data, options, &camera);
  std::vector<uint8_t> picture;
  device.SetPresentHandler([&](const uint8_t* bgra, int width, int height, int stride) {
    // Copies the pixels so that they outlast the callback. The size is computed as size_t, which
    // keeps large pictures from overflowing an int.
    picture.assign(bgra, bgra + static_cast<size_t>(stride) * height);
    (void)width;
  });
  device.ComputeFrameConstants(camera);
  device.ComputeShadowView(camera);
  const float clear[4] = {options.background[0], options.background[1], options.background[2], 1};
  bool ok = RecordSceneFrame(&device, clear, [&](CommandList* commands) {
#ifdef MG_HAS_COLLIDER_RUNTIME
    // Draws the collider instead of the model, never both in one picture.
    if (options.collider) {
      commands->SetPipeline(PipelineRole::kColliderMesh);
      DrawCollider(&collider, commands);
      return;
    }
#endif
    commands->SetPipeline(PipelineRole::kModel);
    DrawModel(&model, commands);
  });
  // Presents only a frame that was recorded; the handler above receives the pixels during this
  // step.
  ok = ok && device.PresentAndWait();
  if (ok && !picture.empty())
    ok = WritePngFromBgra(options.out, picture.data(), options.width, options.height,
                          options.width * 4, &error);
  else if (error.empty())
    error = "the frame could not be rendered: " + device.LastError();
  // The GPU must have finished with the model's and collider's resources before they are released
  // below, after a failure as well.
  device.WaitIdle();
#ifdef MG_HAS_COLLIDER_RUNTIME
  ReleaseCollider(&collider);
#endif
  ReleaseGpuModel(&model);
  ReleaseModelData(data);
  if (!ok) {
    std::fprintf(stderr, "render-model: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
