// BoxWatcher: answers the modal boxes and dialogs a window test opens.
//
// While it lives, a timer on the GUI thread looks at the active modal widget. A message box
// is recorded (its text) and answered with the next queued button, or its default button
// when none is queued; any other dialog goes to the handler, which must close it.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>

namespace kaskom::test {

class BoxWatcher : public QObject {
  public:
    BoxWatcher();

    /// The buttons to press in the next boxes, in order.
    void Answer(QMessageBox::StandardButton button) { answers_.push_back(button); }
    /// Closes dialogs that are not message boxes.
    void HandleDialogs(std::function<void(QDialog*)> handler) { handler_ = std::move(handler); }

    const QStringList& Texts() const { return texts_; }
    /// Processes events until `count` boxes were seen or `ms` passed; true when seen.
    bool WaitForBoxes(int count, int ms = 5000);

  private:
    void Look();

    QTimer timer_;
    std::deque<QMessageBox::StandardButton> answers_;
    std::function<void(QDialog*)> handler_;
    QStringList texts_;
};

}  // namespace kaskom::test
