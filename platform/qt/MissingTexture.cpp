// The missing-texture message box; see MissingTexture.h.
#include "platform/qt/MissingTexture.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <mutex>
#include <set>

#include "platform/qt/QtGlue.h"

namespace {

constexpr std::u16string_view kDetailSeparator = u"\n\n ";

// Guards gShown only; the box and its list need no lock because they are touched on the UI thread
// alone.
std::mutex gMutex;
std::set<std::u16string> gShown;  // the message names the file, so one entry per file

// UI thread only: the box open now and the messages it lists.
QPointer<QMessageBox> gBox;
std::vector<std::u16string> gBoxMessages;

void AddToBox(const std::u16string& message) {
  // The QPointer turns null once the closed box has been deleted, so the next message starts a new
  // box with an empty list.
  if (!gBox) {
    gBoxMessages.clear();
    gBox = new QMessageBox(QMessageBox::Critical, QStringLiteral("Error"), QString(),
                           QMessageBox::Ok);
    gBox->setAttribute(Qt::WA_DeleteOnClose);
    gBox->setWindowFlag(Qt::WindowStaysOnTopHint);
    gBox->setModal(false);
  }
  gBoxMessages.push_back(message);
  // Rebuilt from the full list each time, because headings and the count of hidden details depend
  // on all the messages.
  gBox->setText(ToQString(GatherMessages(gBoxMessages)));
  gBox->show();
}

}  // namespace

// Compares each message with the latest heading only, so equal headings merge when adjacent.
// "H\n\n a" and "H\n\n b" become "H\n\n a\n b".
std::u16string GatherMessages(const std::vector<std::u16string>& messages) {
  std::u16string text;
  std::u16string heading;
  size_t details = 0;
  size_t hidden = 0;
  for (const std::u16string& message : messages) {
    const size_t split = message.find(kDetailSeparator);
    const bool sameHeading = split != std::u16string::npos && !heading.empty() &&
                             message.compare(0, split, heading) == 0;
    if (sameHeading) {
      // The first detail was counted when its heading was written. With 17 messages under one
      // heading, 15 are listed and 2 hidden.
      if (details++ < kGatheredDetailLimit) {
        text += u"\n ";
        text += message.substr(split + kDetailSeparator.size());
      } else {
        ++hidden;
      }
      continue;
    }
    if (!text.empty()) text += u"\n\n";
    text += message;
    heading = split == std::u16string::npos ? std::u16string() : message.substr(0, split);
    details = 1;
  }
  // One total for all headings, placed at the very end.
  if (hidden > 0) text += u"\n ... " + QString::number(hidden).toStdU16String() + u" more";
  return text;
}

void ShowMissingTextureMessage(const std::u16string& message) {
  {
    // The scope frees the lock before the message is posted; insert reports false for a text
    // already recorded.
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gShown.insert(message).second) return;
  }
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  // The lambda holds its own copy of the text, since it runs later from the event loop, even when
  // the caller is on the UI thread.
  QMetaObject::invokeMethod(app, [message] { AddToBox(message); }, Qt::QueuedConnection);
}

int MissingTextureMessagesShown() {
  std::lock_guard<std::mutex> lock(gMutex);
  return static_cast<int>(gShown.size());
}
