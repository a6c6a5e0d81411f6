// JobBar: the line below the window's editors while a job runs.
//
// It tells what the job waits for or does ("Čekám, až skončí jiný běh programu v této
// složce…", the progress of a transfer) and offers "Zrušit", which stops the job. Hidden
// while no job runs. GUI thread only.
//
//   auto* bar = new JobBar;
//   connect(bar, &JobBar::CancelRequested, ...);
//   bar->Begin(QStringLiteral("Komunikuji…"));  ...  bar->End();
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace kaskom {

class JobBar : public QWidget {
    Q_OBJECT

  public:
    explicit JobBar(QWidget* parent = nullptr);

    /// Shows the bar with `text` and an enabled "Zrušit".
    void Begin(const QString& text);
    void SetText(const QString& text);
    /// Hides the bar.
    void End();
    QString Text() const;
    QPushButton* CancelButton() const { return cancel_; }

  signals:
    void CancelRequested();

  private:
    QLabel* text_;
    QPushButton* cancel_;
};

}  // namespace kaskom
