// ImportCollada: opens a COLLADA document and runs the six readers in their fixed order
// (images, materials, geometries, skins, scene, animations): skins need the geometries and
// create the bone array, the scene reuses those bones by name, and the animations find bones
// by the ids the scene set. Cost: one parse of the document plus one pass per reader.
#include "model/collada/ImportCollada.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <optional>

#include "model/collada/ColladaDocument.h"
#include "platform/FileLoad.h"
#include "platform/Paths.h"
#include "platform/WorkerPool.h"

namespace {

// The parse keeps escapes, line-end normalisation and attribute normalisation; it never
// reads a DTD, expands only the predefined and numeric entities, and fetches nothing.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_trim_pcdata;

// The last piece of the path split at "/", "\" and line ends, without a trailing ".dae"
// (lower case only).
std::u16string_view ModelIdOf(std::u16string_view path) {
  auto separator = [](char16_t c) { return c == u'/' || c == u'\\' || c == u'\n' || c == u'\r'; };
  std::size_t end = path.size();
  while (end > 0 && separator(path[end - 1])) --end;
  std::size_t begin = end;
  while (begin > 0 && !separator(path[begin - 1])) --begin;
  std::u16string_view piece = path.substr(begin, end - begin);
  constexpr std::u16string_view kEnding = u".dae";
  if (piece.size() >= kEnding.size() && piece.substr(piece.size() - kEnding.size()) == kEnding) {
    piece.remove_suffix(kEnding.size());
  }
  return piece;
}

bool ReadDocument(ModelData* model, std::u16string_view path, ColladaDocument* document,
                  const pugi::xml_parse_result& parsed) {
  if (!parsed) {
    Warn(document->warnings, std::string("collada: cannot load the document: ") + parsed.description());
    return false;
  }
  model->modelId.Assign(ModelIdOf(path));
  // The animation draft needs nothing the other readers make, so a pool worker may make it
  // while they run.
  ColladaAnimationDraft draft;
  auto makeDraft = [&] {
    try {
      DraftColladaAnimations(*document, &draft);
    } catch (const std::bad_alloc&) {
      draft.outOfMemory = true;
    }
  };
  std::optional<PoolTask> helper;
  if (document->bytes >= kParallelDocumentBytes &&
      collada::FirstAtPath(document->xml, {{"COLLADA"}, {"library_animations"}, {"animation"}})) {
    helper.emplace(makeDraft);
  }
  bool complete = true;
  try {
    ReadColladaImages(model, *document);
    ReadColladaMaterials(model, *document);
    ReadColladaGeometries(model, *document);
    ReadColladaSkins(model, *document);
    ReadColladaScene(model, *document);
  } catch (const std::bad_alloc&) {
    complete = false;
  }
  if (helper) {
    helper->Wait();
  } else if (complete) {
    makeDraft();
  }
  if (complete && !draft.outOfMemory) {
    try {
      FinishColladaAnimations(model, *document, &draft);
    } catch (const std::bad_alloc&) {
      complete = false;
    }
  }
  if (!complete || draft.outOfMemory) {
    // Every record appended so far is complete, so the model stays releasable.
    Warn(document->warnings, "collada: out of memory; the import stopped early");
  }
  return true;
}

// Parses the file in place from a private mapping: the pages are the file cache's own until the
// parser writes to one (text terminators), so big documents are neither copied nor zeroed first.
// Files that cannot be mapped are read the ordinary way. Only regular files up to
// kMaxColladaFileBytes are taken; `refusal` says why another one was not.
pugi::xml_parse_result LoadDocument(std::u16string_view path, ColladaDocument* document,
                                    std::string* refusal) {
  pugi::xml_parse_result refused;
  refused.status = pugi::status_io_error;
  RegularFile file;
  if (!OpenRegularFile(path, kMaxColladaFileBytes, &file, refusal)) return refused;
  std::size_t size = static_cast<std::size_t>(file.size);
  document->bytes = size;
  if (size > 0) {
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, file.descriptor, 0);
    if (data != MAP_FAILED) {
      close(file.descriptor);
      document->mapping.data = data;
      document->mapping.size = size;
      return document->xml.load_buffer_inplace(data, size, kParseOptions, pugi::encoding_auto);
    }
  }
  std::string bytes(size, '\0');
  bool read = ReadFileBytes(file.descriptor, bytes.data(), file.size);
  close(file.descriptor);
  if (!read) {
    *refusal = "cannot be read";
    return refused;
  }
  return document->xml.load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_auto);
}

}  // namespace

ColladaDocument::Mapping::~Mapping() {
  if (data != nullptr) munmap(data, size);
}

bool ImportCollada(ModelData* model, std::u16string_view path, WarningSink* warnings) {
  if (model == nullptr) return false;
  model->directory.Assign(DirectoryOf(path));
  ColladaDocument document;
  document.warnings = warnings;
  std::string refusal;
  pugi::xml_parse_result parsed = LoadDocument(path, &document, &refusal);
  if (!refusal.empty()) {
    Warn(warnings, "COLLADA document " + refusal);
    return false;
  }
  return ReadDocument(model, path, &document, parsed);
}

bool ImportColladaFromMemory(ModelData* model, std::u16string_view path, const void* data,
                             std::size_t size, WarningSink* warnings) {
  if (model == nullptr) return false;
  model->directory.Assign(DirectoryOf(path));
  ColladaDocument document;
  document.warnings = warnings;
  document.bytes = size;
  pugi::xml_parse_result parsed =
      document.xml.load_buffer(data, size, kParseOptions, pugi::encoding_auto);
  return ReadDocument(model, path, &document, parsed);
}
