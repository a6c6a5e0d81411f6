/*
 * A 10 ms timer polls the active modal widget: each visible message box has its text recorded and
 * a button clicked, and any other dialog goes to the handler when one is set.
 */
#include "box_watcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>

namespace kaskom::test {

BoxWatcher::BoxWatcher() {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &BoxWatcher::Look);
    timer_.start();
}

void BoxWatcher::Look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        texts_.append(box->text());
        QAbstractButton* button = box->defaultButton();
        if (!answers_.empty()) {
            button = box->button(answers_.front());
            answers_.pop_front();
        }
        // When no answer is queued, and the box has no default button or lacks the queued one, the
        // first button is clicked.
        if (button == nullptr) button = box->buttons().value(0);
        button->click();
        return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal); dialog != nullptr && handler_) {
        handler_(dialog);
    }
}

bool BoxWatcher::WaitForBoxes(int count, int ms) {
    return QTest::qWaitFor([&] { return texts_.size() >= count; }, ms);
}

}  // namespace kaskom::test
