/*
 * Runs the modal "Hromadná změna" dialog and turns its fields into a RangeRequest. BuildForm
 * creates the widgets and hands them back in a RangeForm. AskRange ties every field's change to
 * one update that sets the hint and enables OK, and after exec it reads the change again through
 * RangeChangeFrom. The order of the kind combo's items in BuildForm must match the cases of
 * RangeChangeFrom.
 */
#include "ui/range_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kaskom {

// Any index other than 0 and 1 counts as a percentage, and `step` is used only there.
std::optional<RangeChange> RangeChangeFrom(int kind, const QString& value, std::int64_t step) {
    const std::string text = value.toStdString();
    switch (kind) {
        case 0:
            // The text is kept as typed, the empty one included.
            return RangeChange::Set(text);
        case 1:
            if (const auto amount = ParseWholeNumber(text)) return RangeChange::Amount(*amount);
            return std::nullopt;
        default:
            if (const auto percent = ParsePercent(text))
                return RangeChange::Percent(*percent, step);
            return std::nullopt;
    }
}

namespace {

/// The widgets of the dialog that its answer is read from.
struct RangeForm {
    QRadioButton* selected;
    QRadioButton* filtered;
    QComboBox* column;
    QComboBox* kind;
    QLineEdit* value;
    QComboBox* rounding;
    QLabel* hint;

    // The rounding combo is filled from kRoundingSteps in order, so its index picks the same step.
    std::int64_t Step() const { return kRoundingSteps[rounding->currentIndex()]; }
    std::optional<RangeChange> Change() const {
        return RangeChangeFrom(kind->currentIndex(), value->text(), Step());
    }
};

// The widgets are made without a parent; adding them to the layouts installed on the dialog makes
// them its children, deleted with it.
RangeForm BuildForm(QDialog& dialog, const RangeOffer& offer) {
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    RangeForm f{
        new QRadioButton(QStringLiteral("vybrané řádky (%1)").arg(offer.selectedRows)),
        new QRadioButton(QStringLiteral("řádky, které ukazuje filtr (%1)").arg(offer.shownRows)),
        new QComboBox,
        new QComboBox,
        new QLineEdit,
        new QComboBox,
        new QLabel};
    auto* rows = new QVBoxLayout;
    rows->addWidget(f.selected);
    rows->addWidget(f.filtered);
    form->addRow(QStringLiteral("Použít na:"), rows);
    f.filtered->setEnabled(offer.filtered);
    (offer.filtered && offer.selectedRows <= 1 ? f.filtered : f.selected)->setChecked(true);
    f.column->addItems(offer.columns);
    f.column->setCurrentIndex(offer.currentColumn);
    form->addRow(QStringLiteral("Sloupec:"), f.column);
    f.kind->addItems({QStringLiteral("nastavit na hodnotu"),
                      QStringLiteral("přičíst částku (záporná ubírá)"),
                      QStringLiteral("změnit o procenta")});
    form->addRow(QStringLiteral("Změna:"), f.kind);
    form->addRow(QStringLiteral("Hodnota:"), f.value);
    for (const std::int64_t step : kRoundingSteps) f.rounding->addItem(QString::number(step));
    form->addRow(QStringLiteral("Zaokrouhlit na násobky:"), f.rounding);
    layout->addWidget(f.hint);
    return f;
}

}  // namespace

std::optional<RangeRequest> AskRange(QWidget* parent, const RangeOffer& offer) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Hromadná změna"));
    const RangeForm form = BuildForm(dialog, offer);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    dialog.layout()->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    const auto update = [&] {
        const int kind = form.kind->currentIndex();
        const auto column = static_cast<std::size_t>(form.column->currentIndex());
        // A column beyond the end of numberColumns counts as not numeric.
        const bool numeric = column < offer.numberColumns.size() && offer.numberColumns[column];
        form.rounding->setEnabled(kind == 2);
        // Set accepts any text; an amount or a percentage also needs a number column.
        const bool ok = form.Change().has_value() && (kind == 0 || numeric);
        form.hint->setText(
            ok ? QString()
            : kind != 0 && !numeric
                ? QStringLiteral("Částku a procenta lze použít jen na číselný sloupec.")
                : QStringLiteral(
                      "Zadejte celé číslo, u procent nejvýše se dvěma desetinnými místy."));
        buttons->button(QDialogButtonBox::Ok)->setEnabled(ok);
    };
    QObject::connect(form.kind, &QComboBox::currentIndexChanged, &dialog, update);
    QObject::connect(form.column, &QComboBox::currentIndexChanged, &dialog, update);
    QObject::connect(form.value, &QLineEdit::textChanged, &dialog, update);
    QObject::connect(form.rounding, &QComboBox::currentIndexChanged, &dialog, update);
    // Runs once so that OK and the hint match the fields before the first edit.
    update();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The change is read again from the fields after exec rather than kept from update.
    const std::optional<RangeChange> change = form.Change();
    if (!change) return std::nullopt;
    return RangeRequest{form.filtered->isChecked(), form.column->currentIndex(), *change};
}

}  // namespace kaskom
