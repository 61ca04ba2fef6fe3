// The rounded-rectangle fill and the button family; see CustomButton.h.
#include <QMouseEvent>
#include <QPainter>

#include "controls/CustomButton.h"
#include "platform/qt/QtGlue.h"

namespace {

constexpr size_t kLabelCapacity = 1023;  // characters; the buffer holds 1024 with the end mark
constexpr int32_t kTextButtonDiameter = 10;
constexpr int32_t kRimWidth = 2;
constexpr double kLabelPointsPerHeight = 0.3;
const QColor kTextButtonBackground(140, 110, 110);

}  // namespace

// The casts keep the low 8 bits of each channel, because QColor rejects components outside 0 to
// 255.
QColor ToQColor(const Argb& c) {
  return QColor(static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b),
                static_cast<uint8_t>(c.a));
}

void FillRoundRect(QPainter* painter, const QColor& color, float x, float y, float width,
                   float height, int32_t diameter) {
  std::array<RoundRectPiece, 9> pieces;
  const int count = RoundRectPieces(x, y, width, height, diameter, &pieces);
  // The saved state gives the caller back its own pen, brush and render hints; OnPaint goes on to
  // draw the label with the same painter.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setPen(Qt::NoPen);
  painter->setBrush(color);
  for (int i = 0; i < count; ++i) {
    const RoundRectPiece& p = pieces[i];
    const QRectF rect(p.x, p.y, p.width, p.height);
    if (p.pie) {
      // The pieces count angles clockwise (y down); Qt counts them anticlockwise in 1/16 degree.
      painter->drawPie(rect, static_cast<int>(-p.startAngle * 16),
                       static_cast<int>(-p.sweepAngle * 16));
    } else if (p.width > 0 && p.height > 0) {
      // A side piece has no height left when the diameter equals the plate's height: a plate 10
      // high with diameter 10 is drawn from its pies and the top and bottom strips.
      painter->fillRect(rect, color);
    }
  }
  painter->restore();
}

CCustomButton::CCustomButton() {
  // Qt does not erase an opaque widget before painting it, so OnPaint has to cover the whole
  // rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

CCustomButton::~CCustomButton() = default;

bool CCustomButton::OnClick() { return true; }

void CCustomButton::Create(QWidget* parent, int32_t px, int32_t py, int32_t w, int32_t h,
                           float scale) {
  // OnPaint divides the font size by this scale, so it must stay above 0.
  dpiScale = scale > 0.0f ? scale : 1.0f;
  x = px;
  y = py;
  width = w;
  height = h;
  // setParent hides the widget and the geometry is relative to the parent, so the parent comes
  // first and show() last.
  setParent(parent);
  setGeometry(x, y, width, height);
  show();
}

void CCustomButton::LoadImages(std::u16string_view normalPath, std::u16string_view pressedPath) {
  imageMode = true;
  image = LoadPicture(normalPath);
  pressedImage = LoadPicture(pressedPath);
}

void CCustomButton::SetLabel(std::u16string_view text) {
  label.assign(text.substr(0, kLabelCapacity));
}

void CCustomButton::PaintImage(QPainter* painter, const QImage& picture) {
  // The plate shows through transparent parts of the picture and is what remains when the picture
  // is null.
  painter->fillRect(0, 0, width, height, ToQColor(fillColor));
  if (!picture.isNull()) {
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(QRectF(0, 0, width, height), picture);
  }
}

bool CCustomButton::OnPaint(QPainter* target) {
  QImage buffer = MakeOffscreenImage(width, height, dpiScale);
  {
    // The inner block ends this painter before the finished buffer is drawn onto the target.
    QPainter painter(&buffer);
    if (imageMode) {
      PaintImage(&painter, state.pressed ? pressedImage : image);
    } else {
      // This colour stays visible in the four corners outside the rounding.
      buffer.fill(kTextButtonBackground);
      const bool held = state.pressed;
      // Holding the button turns the default text red of 200 into 150. A channel below 50 wraps
      // and becomes bright instead: 40 gives 246.
      const QColor outer(DarkenChannel(textColor.r, held), DarkenChannel(textColor.g, held),
                         DarkenChannel(textColor.b, held));
      const QColor inner(DarkenChannel(fillColor.r, held), DarkenChannel(fillColor.g, held),
                         DarkenChannel(fillColor.b, held));
      FillRoundRect(&painter, outer, 0, 0, width, height, kTextButtonDiameter);
      FillRoundRect(&painter, inner, kRimWidth, kRimWidth, width - 2 * kRimWidth,
                    height - 2 * kRimWidth, kTextButtonDiameter);
      painter.setRenderHint(QPainter::TextAntialiasing, true);
      // A button 30 high gets 9 points at scale 1 and 6 points at scale 1.5.
      painter.setFont(ToolFont(height * kLabelPointsPerHeight / dpiScale));
      painter.setPen(outer);
      // The label sits at a fixed offset and is not centred, so leading spaces, as in
      // kPlaceCopyLabel, move it to the right.
      painter.drawText(QRectF(10, 8, width, height),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, ToQString(label));
    }
  }
  target->drawImage(0, 0, buffer);
  return true;
}

void CCustomButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  OnPaint(&painter);
}

void CCustomButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  ButtonPress(&state);
  repaint();
}

void CCustomButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Qt's implicit grab brings the release here wherever the cursor is: a release after a press
  // on the button is a click.
  if (ButtonRelease(&state)) OnClick();
  // This comes after OnClick so that the same paint shows the released look together with a label
  // or check state the click changed.
  repaint();
}

bool CButtonClose::OnClick() {
  if (window_) window_->Close();
  return true;
}

bool CButtonMinimize::OnClick() {
  if (window_) window_->Minimize();
  return true;
}

bool CButtonMaximize::OnClick() {
  if (window_) window_->ToggleMaximize();
  return true;
}

bool CButtonCopy::OnClick() {
  if (!field_) return false;
  const int32_t placeAsCopy = field_->TogglePlaceAsCopy();
  // The label follows the setting the field view returns, not a flag kept here, so the two cannot
  // drift apart.
  SetLabel(placeAsCopy == 1 ? kPlaceCopyLabel : kPlaceOriginalLabel);
  return true;
}

bool CButtonDelete::OnClick() {
  if (!field_ || !list_) return false;
  // With nothing selected the row is 0, which names no placed model, so RequestRemoval answers
  // false and no check is needed here.
  return field_->RequestRemoval(list_->SelectedRow());
}

bool CButtonWriteFile::OnClick() {
  if (!field_) return false;
  return field_->WritePlacementFiles();
}

bool CCheckBox::OnClick() {
  // The load and the store are separate steps, so a flip is exact as long as a single thread
  // changes the box.
  SetChecked(!Checked());
  return true;
}

bool CCheckBox::OnPaint(QPainter* target) {
  QImage buffer = MakeOffscreenImage(width, height, dpiScale);
  {
    QPainter painter(&buffer);
    // The picture follows the check state, not the mouse button, so a held box looks the same
    // until its release flips it.
    PaintImage(&painter, Checked() ? pressedImage : image);
  }
  target->drawImage(0, 0, buffer);
  return true;
}
