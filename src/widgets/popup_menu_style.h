#pragma once

#include <QString>

// The look of the player's own pop-up menus, the video's context menu and the recent-files
// submenu, in the dark or the light theme. A menu that lists entries which can be disabled (the
// recent files, with its "no recent files" line) also colours its entries and greys the disabled
// ones.
QString popup_menu_style_sheet(bool dark, bool with_disabled_entries);
