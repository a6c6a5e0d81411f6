/*
 * Adds menu entries that carry an object name and keeps each in a map under that name, so Find
 * returns it later, or null for a name never added or kept.
 */
#include "ui/named_actions.h"

namespace kaskom {

QAction* NamedActions::Add(QObject* context, QMenu* menu, const QString& name, const QString& text,
                           std::function<void()> run, const QKeySequence& shortcut) {
    auto* action = menu->addAction(text);
    action->setObjectName(name);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    // The lambda owns `run`, and with `context` as the receiver Qt drops the connection once that
    // object is destroyed.
    QObject::connect(action, &QAction::triggered, context, [run = std::move(run)] { run(); });
    // A repeated name replaces the earlier map entry, while the earlier action stays in its menu.
    actions_[name] = action;
    return action;
}

QAction* NamedActions::Find(const QString& name) const {
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

}  // namespace kaskom
