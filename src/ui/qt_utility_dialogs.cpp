// The utilities' dialogs in Qt: the period dialog, the logo preview, the file chooser.
#include "ui/qt_utility_dialogs.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "utilities/logo_picture.h"

namespace kaskom {
namespace {

// Both reads the preset texts and writes the answer's texts, so a text the dialog hands back reads
// the same when it is given as the next preset.
constexpr const char* kDateFormat = "d.M.yyyy";
constexpr const char* kTimeFormat = "H:mm";

// A text that does not read in kDateFormat, the empty one included, opens the picker on today's
// date.
QDateEdit* DatePicker(const std::string& text, QWidget* parent) {
    QDate date = QDate::fromString(QString::fromStdString(text), kDateFormat);
    if (!date.isValid()) date = QDate::currentDate();
    auto* picker = new QDateEdit(date, parent);
    picker->setDisplayFormat(kDateFormat);
    picker->setCalendarPopup(true);
    return picker;
}

// As with DatePicker, a text that does not read in kTimeFormat opens the picker on the current
// time.
QTimeEdit* TimePicker(const std::string& text, QWidget* parent) {
    QTime time = QTime::fromString(QString::fromStdString(text), kTimeFormat);
    if (!time.isValid()) time = QTime::currentTime();
    auto* picker = new QTimeEdit(time, parent);
    picker->setDisplayFormat(kTimeFormat);
    return picker;
}

// Each filter becomes "label (pattern)" and the filters are joined with ";;", the form Qt's file
// dialogs take; a label "Text" with "*.txt" gives "Text (*.txt)", and no filters give an empty
// string.
QString QtFilters(const std::vector<FileFilter>& filters) {
    QStringList parts;
    for (const FileFilter& f : filters) {
        // "*.*" means every file; Qt writes that "*".
        const QString pattern =
            f.pattern == "*.*" ? QStringLiteral("*") : QString::fromStdString(f.pattern);
        parts << QStringLiteral("%1 (%2)").arg(QString::fromStdString(f.label), pattern);
    }
    return parts.join(QStringLiteral(";;"));
}

// Pixel (x, y) is black[y × width + x], so with width 8 the pixel (3, 2) is index 19; marked rows
// get light red paper instead of white, and indices past the end of either vector read as unmarked
// white.
QImage LogoImage(const LogoPreview& preview) {
    QImage image(preview.width, preview.height, QImage::Format_RGB32);
    for (int y = 0; y < preview.height; ++y) {
        const bool marked = static_cast<std::size_t>(y) < preview.rowMarked.size() &&
                            preview.rowMarked[static_cast<std::size_t>(y)];
        const QRgb paper = marked ? qRgb(255, 200, 200) : qRgb(255, 255, 255);
        for (int x = 0; x < preview.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * preview.width + x);
            const bool black = i < preview.black.size() && preview.black[i];
            image.setPixel(x, y, black ? qRgb(0, 0, 0) : paper);
        }
    }
    return image;
}

}  // namespace

// The pickers are created with the dialog as parent before the body runs, so the layouts below can
// place them and Qt deletes them with the dialog.
PeriodDialog::PeriodDialog(const PeriodPickers& preset, QWidget* parent)
    : QDialog(parent),
      fromDate_(DatePicker(preset.fromDate, this)),
      fromTime_(TimePicker(preset.fromTime, this)),
      toDate_(DatePicker(preset.toDate, this)),
      toTime_(TimePicker(preset.toTime, this)) {
    setWindowTitle(QStringLiteral("Regenerace uzávěrky"));
    auto* form = new QFormLayout;
    auto* from = new QHBoxLayout;
    from->addWidget(fromDate_);
    from->addWidget(fromTime_);
    auto* to = new QHBoxLayout;
    to->addWidget(toDate_);
    to->addWidget(toTime_);
    form->addRow(QStringLiteral("Od:"), from);
    form->addRow(QStringLiteral("Do:"), to);
    // OK and Cancel are Qt's standard buttons, in the language of Qt's translation; Alt+C
    // presses "Celý žurnál".
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    QPushButton* whole =
        buttons->addButton(QStringLiteral("&Celý žurnál"), QDialogButtonBox::ActionRole);
    ok->setDefault(true);
    // OK and "Celý žurnál" both accept the dialog, so each button first records itself in button_,
    // and Answer tells them apart by it.
    connect(ok, &QPushButton::clicked, this, [this] {
        button_ = PeriodButton::Ok;
        accept();
    });
    connect(whole, &QPushButton::clicked, this, [this] {
        button_ = PeriodButton::WholeJournal;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        button_ = PeriodButton::Cancel;
        reject();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Escape or the window's close button rejects the dialog without any button's handler, so the
// result check (with button_ starting as Cancel) still gives Cancel; the pickers' texts come back
// in every case.
PeriodAnswer PeriodDialog::Answer() const {
    PeriodAnswer answer;
    answer.button = result() == QDialog::Rejected ? PeriodButton::Cancel : button_;
    answer.pickers = {fromDate_->date().toString(kDateFormat).toStdString(),
                      fromTime_->time().toString(kTimeFormat).toStdString(),
                      toDate_->date().toString(kDateFormat).toStdString(),
                      toTime_->time().toString(kTimeFormat).toStdString()};
    return answer;
}

QtUtilityDialogs::QtUtilityDialogs(QWidget* parent, JobContext& jobs,
                                   std::function<QString(const FileChoice&)> choose)
    : parent_(parent), jobs_(jobs), choose_(std::move(choose)) {}

// The lambda captures copies of choose_ and the request, so the GUI thread runs the chooser
// without touching this object; an empty path, which the chooser gives on cancel, means no file.
std::optional<std::string> QtUtilityDialogs::ChooseFileToOpen(const OpenFileRequest& request) {
    const FileChoice choice{FileChoice::Open, QString::fromStdString(request.title),
                            QString::fromStdString(request.startDirectory),
                            QtFilters(request.filters),
                            QString::fromStdString(request.defaultExtension)};
    const QString path =
        jobs_.Call<QString>([choose = choose_, choice] { return choose(choice); }, QString());
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

// The dialog is built, run and read inside the call on the GUI thread, and Answer is taken before
// the dialog is destroyed at the lambda's end.
PeriodAnswer QtUtilityDialogs::AskPeriod(const PeriodPickers& preset) {
    return jobs_.Call<PeriodAnswer>(
        [parent = parent_, preset] {
            PeriodDialog dialog(preset, parent);
            dialog.exec();
            return dialog.Answer();
        },
        PeriodAnswer{});
}

// The bool only lets the call wait until the preview is closed; its value is not used.
void QtUtilityDialogs::ShowLogoPreview(const LogoPreview& preview) {
    jobs_.Call<bool>(
        [parent = parent_, preview] {
            QDialog dialog(parent);
            dialog.setWindowTitle(QStringLiteral("Logo"));
            auto* layout = new QVBoxLayout(&dialog);
            auto* picture = new QLabel(&dialog);
            picture->setPixmap(QPixmap::fromImage(LogoImage(preview)));
            layout->addWidget(picture);
            auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
            QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
            layout->addWidget(buttons);
            dialog.exec();
            return true;
        },
        false);
}

}  // namespace kaskom
