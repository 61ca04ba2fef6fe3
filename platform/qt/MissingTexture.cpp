// The missing-texture message box; see MissingTexture.h.
#include "platform/qt/MissingTexture.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <mutex>
#include <set>

#include "platform/qt/QtGlue.h"

namespace {
std::mutex gMutex;
std::set<std::u16string> gShown;  // the message names the file, so one entry per file
}  // namespace

void ShowMissingTextureMessage(const std::u16string& message) {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gShown.insert(message).second) return;
  }
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  const QString text = ToQString(message);
  QMetaObject::invokeMethod(
      app,
      [text] {
        auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Error"), text,
                                    QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
        box->setModal(false);
        box->show();
      },
      Qt::QueuedConnection);
}

int MissingTextureMessagesShown() {
  std::lock_guard<std::mutex> lock(gMutex);
  return static_cast<int>(gShown.size());
}
