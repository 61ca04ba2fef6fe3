// The field view's stand-in: until the view itself joins, it gives the builder and the layout
// pass its window, a plain pane in the scene's colour that holds the geometry and the settings
// the controls change (place-as-copy), and reports no frames and no placed models.
#pragma once

#include <QWidget>
#include <atomic>
#include <memory>

#include "app/context/PaneInterfaces.h"

class StandInFieldView : public QWidget, public FieldViewInterface {
 public:
  bool Create(QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height) override;
  QWidget* Window() override { return this; }
  void SetClientSize(int32_t width, int32_t height) override;
  void SetAspectRatio(float aspectRatio) override { aspectRatio_ = aspectRatio; }
  void SeedRandom(uint32_t seed) override { seed_ = seed; }
  void FeedKey(int32_t, bool) override {}
  void ClearKeys() override {}
  void LoadStartModels() override {}
  void Start() override {}
  void RequestStop() override { stopRequested_.store(true); }
  void Join() override {}
  double FramesPerSecond() const override { return 0.0; }
  bool OfferCursorModel(std::u16string_view path) override;
  int32_t TogglePlaceAsCopy() override;
  bool RequestRemoval(int32_t row) override;

  float AspectRatio() const { return aspectRatio_; }
  int32_t OffersReceived() const { return offers_.load(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int32_t clientWidth_ = 0;
  int32_t clientHeight_ = 0;
  float aspectRatio_ = 0.0f;
  uint32_t seed_ = 0;
  int32_t placeAsCopy_ = 0;
  std::atomic<bool> stopRequested_{false};
  std::atomic<int32_t> offers_{0};
};

// The field view the builder creates (the main window, as its parent, deletes it).
FieldViewInterface* CreateFieldView();
