// NamedActions: a window's menu actions, each found again by its object name.
//
// The main window and the table window add their menu entries through Add, which gives the
// action its name, text, shortcut (active within the window) and what it runs; Find looks an
// action up by that name, as the windows' own code and the tests do. GUI thread only.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QString>
#include <functional>
#include <map>

namespace kaskom {

class NamedActions {
  public:
    /// Adds the entry `text` to `menu` as the action `name`; triggering it runs `run`
    /// (connected with `context` as the receiver, so it ends with that window).
    QAction* Add(QObject* context, QMenu* menu, const QString& name, const QString& text,
                 std::function<void()> run, const QKeySequence& shortcut = {});
    /// Keeps `action`, made elsewhere (an entry of the menu bar itself), as `name`.
    void Keep(const QString& name, QAction* action) { actions_[name] = action; }
    /// The action added or kept as `name`; null when there is none.
    QAction* Find(const QString& name) const;

  private:
    std::map<QString, QAction*> actions_;
};

}  // namespace kaskom
