// ThumbnailRenderer: pictures of definitions for the model tree's hover tips. The first level's
// model of a definition is drawn off screen with the preview's framing and light, on a worker
// thread with a render device of its own, and kept in a ThumbnailCache so that the next hover
// finds it at once. A definition or model that cannot be read gives a "cannot read" picture
// that says why.
//
// Threads: Request may be called on the UI thread at any time; it replaces a request the worker
// has not begun. The worker hands each picture to the UI thread through a queued call of
// onReady. The destructor stops the worker (after the picture it is making) and joins it.
#pragma once

#include <QImage>
#include <QObject>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "panels/logic/ThumbnailCache.h"

class CCommonDevice1;

inline constexpr int kThumbnailSize = 160;

class ThumbnailRenderer : public QObject {
 public:
  // Pictures are kept in `cacheFolder`; the device reads its programs from `shaderDirectory`.
  ThumbnailRenderer(std::filesystem::path cacheFolder, std::string shaderDirectory,
                    QObject* parent = nullptr);
  ~ThumbnailRenderer() override;

  // Asks for the picture of the definition at `definitionPath`; the answer comes through
  // onReady on the UI thread.
  void Request(std::u16string definitionPath);
  // Called on the UI thread with a definition path and its picture.
  std::function<void(const std::u16string& definitionPath, const QImage& picture)> onReady;

  // The picture of a definition, from the cache or drawn now, on the calling thread (the
  // worker's job; tests call it directly). Never null.
  QImage Picture(std::u16string_view definitionPath);
  // The cache key of a definition as it is on disk now (definition and first model file).
  std::string KeyOf(std::u16string_view definitionPath) const;
  // Pictures drawn rather than found in the cache, since creation.
  int Drawn() const;

  const ThumbnailCache& Cache() const { return cache_; }

 private:
  void WorkerLoop();
  // Draws the model at `modelPath` into a picture and lists the further files it was made
  // from; when it cannot, the reason, and whether the model file is the cause.
  std::optional<QImage> Draw(std::u16string_view modelPath, std::vector<CacheStamp>* madeFrom,
                             std::string* problem, bool* fileProblem);
  bool EnsureDevice(std::string* problem);

  ThumbnailCache cache_;
  std::string shaderDirectory_;
  std::unique_ptr<CCommonDevice1> device_;
  std::string deviceProblem_;  // why the device could not be made; empty until tried or fine
  std::mutex drawMutex_;       // one picture at a time on the device

  mutable std::mutex mutex_;  // guards the fields below
  std::condition_variable wake_;
  std::optional<std::u16string> request_;
  bool stop_ = false;
  int drawn_ = 0;
  std::thread worker_;
};

// The "cannot read" picture: the preview's background with the words and the reason.
QImage CannotReadPicture(const std::string& reason);
