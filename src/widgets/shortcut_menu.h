#pragma once

#include <QMenu>
#include <QString>

// A menu whose entries show their keys as they are written on the keyboard in a right-to-left
// interface too. Qt lays an entry's keys out in the menu's direction, so that in Arabic or
// Persian "Alt++" read "++Alt" and "Ctrl+-" read "-+Ctrl": the signs at the end of the keys
// belong to neither script and took the menu's side.
class ShortcutMenu : public QMenu {
public:
    using QMenu::QMenu;

    // The keys of an entry as a menu laid out in the given direction shows them.
    static QString keys_text(const QString &keys, Qt::LayoutDirection direction);

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
};
