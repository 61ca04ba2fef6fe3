// FieldViewPane: the field view's window. A child widget of the main window that hosts the
// field view (CVerolanthMainField), passes its mouse messages on, shows the frames the view's
// frame thread presents (scaled to the pane by the device's read-back) and answers the shell's
// calls (FieldViewInterface). The view reads the three check boxes and the placement list's
// selection every frame through the options the pane gives it.
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>
#include <string>

#include "app/context/PaneInterfaces.h"
#include "fieldview/editing/PlacementEditor.h"
#include "fieldview/view/DispWindow.h"

class CVerolanthMainField;
struct AppContext;

class FieldViewPane : public QWidget,
                      public FieldViewInterface,
                      public FieldViewHost,
                      public PlacementSession {
 public:
  FieldViewPane(AppContext* app, std::string shaderDirectory);
  ~FieldViewPane() override;

  // FieldViewInterface.
  bool Create(QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height) override;
  QWidget* Window() override { return this; }
  void SetClientSize(int32_t width, int32_t height) override;
  void SetAspectRatio(float aspectRatio) override;
  void SeedRandom(uint32_t seed) override { seed_ = seed; }
  void FeedKey(int32_t code, bool down) override;
  void ClearKeys() override;
  void LoadStartModels() override;
  void Start() override;
  void RequestStop() override;
  void Join() override;
  double FramesPerSecond() const override;
  bool OfferCursorModel(std::u16string_view path) override;
  int32_t TogglePlaceAsCopy() override;
  bool RequestRemoval(int32_t row) override;
  // The export belongs to the placement list; the write-file button reaches it here.
  bool WritePlacementFiles() override;
  PlacementSession* Placement() override { return this; }
  std::size_t RestorePlacements(const std::vector<PlacementSnapshot>& placements) override;

  // PlacementSession: the view's editor, once the view exists.
  void WithEditor(const std::function<void(PlacementEditor& editor)>& work) override;

  // FieldViewHost.
  void ShowWindow() override { show(); }
  void RepaintWindow() override;
  void TakeFocus() override { setFocus(Qt::MouseFocusReason); }
  void PresentFrame(const uint8_t* bgra, int width, int height, int stride) override;

  CVerolanthMainField* View() { return view_.get(); }
  // The last presented frame (UI thread).
  const QImage& LastFrame() const { return frame_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  AppContext* app_;
  std::string shaderDirectory_;
  std::unique_ptr<CVerolanthMainField> view_;
  QImage frame_;
  uint32_t seed_ = 0;
};

// The field view the builder creates (the main window, as its parent, deletes it).
FieldViewInterface* CreateFieldView(AppContext* app, const std::string& shaderDirectory);
