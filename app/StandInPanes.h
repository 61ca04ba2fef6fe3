// The panes the shell places but does not implement itself: the field view, the info pane and
// the placement list. Until their own implementations join, these stand-ins give the builder
// and the layout pass their windows: plain panes in the pane's colour that hold the geometry
// and the settings the controls change (place-as-copy), and report no frames, no rows and no
// placed models.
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
  bool WritePlacementFiles() override { return false; }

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

class StandInInfoPane : public QWidget, public InfoPaneInterface {
 public:
  void Create(QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height);
  QWidget* Window() override { return this; }
  void SetSize(int32_t width, int32_t height) override { resize(width, height); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class StandInPlacementList : public QWidget, public PlacementListInterface {
 public:
  void Create(QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height);
  QWidget* Window() override { return this; }
  void SetHeight(int32_t height) override { resize(width(), height); }
  int32_t SelectedRow() const override { return 0; }
  int32_t CurrentPage() const override { return 0; }
  int32_t LastPage() const override { return 0; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The panes the builder creates (the main window, as their parent, deletes them); the field
// view's, info pane's and list's own implementations replace these factories.
FieldViewInterface* CreateFieldView();
StandInInfoPane* CreateInfoPane();
StandInPlacementList* CreatePlacementList();
