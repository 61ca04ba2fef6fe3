/*
 * Offers the placements of an unfinished session at start-up: the recovery check gets a question
 * to ask, and its outcome decides between restoring, a damage warning and doing nothing.
 */
#include "app/RecoveryPrompt.h"

#include <QMessageBox>
#include <ctime>

#include "app/context/PaneInterfaces.h"
#include "fieldview/recovery/RecoveryStart.h"

namespace {

// Blocks in a modal dialog; any answer but Yes, closing it included, counts as no.
bool AskRestore(QWidget* parent, std::size_t count) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Restore placements"),
                  QStringLiteral("The last session ended before %1 placement(s) were written to the "
                                 "placement files.\nRestore them?")
                      .arg(static_cast<qulonglong>(count)),
                  QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace

void OfferRecoveryAtStart(const std::string& nativePath, FieldViewInterface* field, QWidget* parent) {
  // The check receives the question as a callback and decides itself whether to ask.
  const RecoveryCheck check = CheckRecoveryAtStart(
      nativePath, [parent](std::size_t count) { return AskRestore(parent, count); }, std::time(nullptr));
  if (check.outcome == RecoveryOutcome::kRestore && field != nullptr) {
    const std::size_t restored = field->RestorePlacements(check.placements);
    // A partial restore is kept and the shortfall reported: 7 of 10 restored gives "3 of 10".
    if (restored < check.placements.size()) {
      QMessageBox::warning(parent, QStringLiteral("Restore placements"),
                           QStringLiteral("%1 of %2 placements could not be loaded again.")
                               .arg(static_cast<qulonglong>(check.placements.size() - restored))
                               .arg(static_cast<qulonglong>(check.placements.size())));
    }
  } else if (check.outcome == RecoveryOutcome::kDamaged) {
    // Shown even without a field view.
    QMessageBox::warning(parent, QStringLiteral("Recovery file damaged"),
                         QString::fromStdString(check.message));
  }
}
