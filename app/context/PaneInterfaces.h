// What the shell and the controls need of the panes that are not part of the shell: the field
// view, the info pane and the placement list, and of the main window itself. The panes
// implement these; nothing here includes Qt (widgets are only forward-declared).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "controls/ControlSinks.h"

class PlacementSession;
class QWidget;
struct PlacementSnapshot;

// The main window's actions (close sequence, minimise, maximise), called by the title buttons.
class AppShell : public WindowActions {};

// The 3D field view; its placement actions are what the list buttons call.
class FieldViewInterface : public PlacementActions {
 public:
  virtual ~FieldViewInterface() = default;
  // Creates the view's window (not yet shown) as a child of `parent` at the rectangle.
  virtual bool Create(QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual QWidget* Window() = 0;
  // The layout pass: the client size, and the camera's aspect ratio.
  virtual void SetClientSize(int32_t width, int32_t height) = 0;
  virtual void SetAspectRatio(float aspectRatio) = 0;
  // Seeds the generator the random scale and rotation of a placement draw from.
  virtual void SeedRandom(uint32_t seed) = 0;
  // The keyboard feed of the view's device: DirectInput key codes, and all keys up.
  virtual void FeedKey(int32_t code, bool down) = 0;
  virtual void ClearKeys() = 0;
  // The two models that exist from the start: the walking character and the low-detail field.
  virtual void LoadStartModels() = 0;
  // Starts the frame thread and the loader timer.
  virtual void Start() = 0;
  // Raises stopRequested; the frame thread and the timer leave their loops.
  virtual void RequestStop() = 0;
  // Waits until every thread the view started has ended.
  virtual void Join() = 0;
  // The measured frame rate shown in the title.
  virtual double FramesPerSecond() const = 0;
  // Loads the view's own copy of a model the preview took over and switches to placing it.
  // Called from the preview's render thread; false while an earlier model is still pending.
  virtual bool OfferCursorModel(std::u16string_view path) = 0;
  // The placement state the placement list and the info pane show; null without one.
  virtual PlacementSession* Placement() { return nullptr; }
  // Brings back the placements a recovery file kept; how many came back.
  virtual std::size_t RestorePlacements(const std::vector<PlacementSnapshot>&) { return 0; }
};

// The info pane: the current mode's key help and the selected model's transform.
class InfoPaneInterface {
 public:
  virtual ~InfoPaneInterface() = default;
  virtual QWidget* Window() = 0;
  virtual void SetSize(int32_t width, int32_t height) = 0;
  // The field view's end-of-frame repaint (frame thread): waits until the pane has painted, or
  // until `stop` is raised. False when it gave up.
  virtual bool RepaintAndWait(const std::atomic<bool>& stop) = 0;
};

// The list of placed models; its selection is what the delete button reads.
class PlacementListInterface : public RowSelection {
 public:
  virtual ~PlacementListInterface() = default;
  virtual QWidget* Window() = 0;
  virtual void SetHeight(int32_t height) = 0;
  // The page shown and the last page, both counted from 0.
  virtual int32_t CurrentPage() const = 0;
  virtual int32_t LastPage() const = 0;
  // The export of the write-file button.
  virtual bool WriteFiles() = 0;
};
