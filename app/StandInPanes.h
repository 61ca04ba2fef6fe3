// The panes the shell places but does not implement itself: the info pane and the placement
// list. Until their own implementations join, these stand-ins give the builder and the layout
// pass their windows: plain panes in the pane's colour that report no rows.
#pragma once

#include <QWidget>

#include "app/context/PaneInterfaces.h"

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

// The panes the builder creates (the main window, as their parent, deletes them); the info
// pane's and list's own implementations replace these factories.
StandInInfoPane* CreateInfoPane();
StandInPlacementList* CreatePlacementList();
