/*
 * Builds a hidden status strip holding a selectable label and a "Zrušit" button. Begin shows it
 * with fresh text and re-enables the button, SetText updates the label, and End hides it.
 */
#include "ui/job_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kaskom {

JobBar::JobBar(QWidget* parent)
    : QWidget(parent), text_(new QLabel), cancel_(new QPushButton(QStringLiteral("Zrušit"))) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text_, 1);
    layout->addWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        cancel_->setEnabled(false);  // once is enough; the job leaves within moments
        emit CancelRequested();
    });
    // The bar starts hidden; only Begin shows it.
    hide();
}

void JobBar::Begin(const QString& text) {
    text_->setText(text);
    cancel_->setEnabled(true);
    show();
}

void JobBar::SetText(const QString& text) {
    text_->setText(text);
}

void JobBar::End() {
    hide();
}

QString JobBar::Text() const {
    return text_->text();
}

}  // namespace kaskom
