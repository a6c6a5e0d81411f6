/*
 * Shows a modal Yes, No and Cancel question naming the file, and turns the answer into whether the
 * caller may go on, calling `save` only for Yes.
 */
#include "ui/save_question.h"

#include <QMessageBox>

#include "ui/window_texts.h"

namespace kaskom {

bool AskToSaveChanges(QWidget* parent, const QString& fileName, const std::function<bool()>& save) {
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kWindowTitle),
                    QString::fromUtf8(kSaveQuestion).arg(fileName),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return save();  // a failed save counts as Cancel
        case QMessageBox::No:
            return true;
        default:
            // Cancel, Escape and closing the box all end here and stop.
            return false;
    }
}

}  // namespace kaskom
