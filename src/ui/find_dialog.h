// FindDialog: the modeless Find and Replace dialogs of the editor.
//
// One dialog in two forms: Find ("Najít další") and Replace (also "Nahradit" and "Nahradit
// vše"). It only collects the texts and says which button was pressed; the window searches.
// There is no direction, case or whole-word choice: the search is always forward and
// case-sensitive. Tab leads from "Najít" to "Nahradit čím" and then to the buttons.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kaskom {

class FindDialog : public QDialog {
    Q_OBJECT

  public:
    FindDialog(bool replace, const QString& what, QWidget* parent);

    QString What() const;
    QString With() const;
    bool IsReplace() const { return replace_; }
    QLineEdit* WhatField() const { return what_; }
    QLineEdit* WithField() const { return with_; }

  signals:
    void FindNextRequested();
    void ReplaceRequested();
    void ReplaceAllRequested();

  private:
    bool replace_;
    QLineEdit* what_;
    QLineEdit* with_ = nullptr;
};

}  // namespace kaskom
