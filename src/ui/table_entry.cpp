// Where the main window leads to the table editor: "Otevři jako tabulku…", the Open dialog's
// filter for data files as tables, and the offer below the status screen after a download.
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "core/file_system.h"
#include "core/session.h"
#include "ui/main_window.h"
#include "ui/table_windows.h"

namespace kaskom {

TableWindow* MainWindow::OpenTable(const QString& path) {
    return tables_->Open(path);
}

QWidget* MainWindow::BuildTableOffer() {
    auto* offer = new QWidget;
    auto* row = new QHBoxLayout(offer);
    row->setContentsMargins(4, 0, 4, 0);
    auto* text = new QLabel;
    text->setObjectName(QStringLiteral("tableOfferText"));
    auto* open = new QPushButton(QStringLiteral("Otevřít jako tabulku"));
    open->setObjectName(QStringLiteral("tableOfferButton"));
    row->addWidget(text, 1);
    row->addWidget(open);
    connect(open, &QPushButton::clicked, this, [this] {
        if (!offeredTable_.isEmpty()) OpenTable(offeredTable_);
    });
    offer->hide();
    return offer;
}

void MainWindow::OfferDownloadedTable() {
    // A read of a register file ("/20-…;NAME") leaves NAME.dat and NAME.fds; the journal
    // is text, not a table.
    const CommandEntry& command = session_.command;
    offeredTable_.clear();
    tableOffer_->hide();
    if (command.CommandDigit != '2' || command.JournalCommand || session_.settings.ErrorCode != 0)
        return;
    const std::string dataFile = ProgramPath(session_, command.DataFileName);
    if (!IsRegularFile(dataFile) ||
        !IsRegularFile(ProgramPath(session_, command.DescriptionFileName))) {
        return;
    }
    offeredTable_ =
        QDir(ProgramDirectory()).absoluteFilePath(QString::fromStdString(command.DataFileName));
    tableOffer_->findChild<QLabel*>(QStringLiteral("tableOfferText"))
        ->setText(
            QStringLiteral("Načteno z pokladny: %1").arg(QFileInfo(offeredTable_).fileName()));
    tableOffer_->show();
}

}  // namespace kaskom
