/*
 * Builds the Find or Replace form in the constructor and only re-emits button clicks as signals;
 * the owner reads the texts through What and With when a signal arrives. The dialog is modeless
 * and deletes itself when closed.
 */
#include "ui/find_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "ui/text_search.h"

namespace kaskom {

FindDialog::FindDialog(bool replace, const QString& what, QWidget* parent)
    : QDialog(parent), replace_(replace), what_(new QLineEdit(what, this)) {
    setWindowTitle(replace ? QStringLiteral("Nahradit") : QStringLiteral("Najít"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    // Both fields are capped at kSearchTextLimit characters.
    what_->setMaxLength(static_cast<int>(kSearchTextLimit));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("&Najít:"), what_);
    auto* buttons = new QDialogButtonBox(this);
    auto* next = buttons->addButton(QStringLiteral("Najít &další"), QDialogButtonBox::ActionRole);
    // As the default button, it makes Enter in a field find the next match.
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, &FindDialog::FindNextRequested);
    if (replace) {
        // with_ exists only in the Replace form; for Find, With returns an empty string.
        with_ = new QLineEdit(this);
        with_->setMaxLength(static_cast<int>(kSearchTextLimit));
        form->addRow(QStringLiteral("Nahradit &čím:"), with_);
        auto* one = buttons->addButton(QStringLiteral("&Nahradit"), QDialogButtonBox::ActionRole);
        auto* all =
            buttons->addButton(QStringLiteral("Nahradit &vše"), QDialogButtonBox::ActionRole);
        connect(one, &QPushButton::clicked, this, &FindDialog::ReplaceRequested);
        connect(all, &QPushButton::clicked, this, &FindDialog::ReplaceAllRequested);
        // Tab goes from the text to find to its replacement, then to the buttons.
        setTabOrder(what_, with_);
        setTabOrder(with_, next);
    }
    buttons->addButton(QStringLiteral("Zavřít"), QDialogButtonBox::RejectRole);
    // Zavřít has the reject role, so it closes the dialog as Escape does, and closing deletes it.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

QString FindDialog::What() const {
    return what_->text();
}

QString FindDialog::With() const {
    return with_ ? with_->text() : QString();
}

}  // namespace kaskom
