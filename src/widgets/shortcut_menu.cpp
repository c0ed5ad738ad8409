#include "widgets/shortcut_menu.h"

#include <QStyleOptionMenuItem>

QString ShortcutMenu::keys_text(const QString &keys, Qt::LayoutDirection direction) {
    if (direction != Qt::RightToLeft || keys.isEmpty())
        return keys;
    // Between two left-to-right marks the signs at either end stay with the keys they join.
    const QChar mark(0x200E);
    return mark + keys + mark;
}

void ShortcutMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const {
    QMenu::initStyleOption(option, action);
    // The style draws what follows the tab as the entry's keys.
    const qsizetype tab = option->text.indexOf(u'\t');
    if (tab >= 0)
        option->text =
            option->text.left(tab + 1) + keys_text(option->text.mid(tab + 1), option->direction);
}
