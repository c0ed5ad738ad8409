#pragma once

#include <QDialog>
#include <QPointer>

class DialogHost;
class QVBoxLayout;

// The base of the player's dialogs: a QDialog that dresses itself in the light or dark dialog look
// after the theme of the window it belongs to (its DialogHost) and takes its texts from it. A
// dialog without such a window as parent keeps the light look.
class ModernDialog : public QDialog {
    Q_OBJECT

public:
    explicit ModernDialog(QWidget *parent = nullptr);

    // Puts on the dark look when the parent main window is dark, the light look when it is light;
    // changes nothing when the parent is not the main window.
    void apply_theme_based_on_parent();
    // Follows a change of the main window's theme.
    void refresh_theme();
    // The light dialog look.
    void setup_dialog_style();
    // The dark dialog look.
    void apply_dark_theme();

    // The dialog style sheets, for the dialogs that need to compare or extend them.
    static QString light_style_sheet();
    static QString dark_style_sheet();

    // The window given as parent at construction; gone when that window is.
    QPointer<QWidget> parent_window;
    // The parent window's texts and theme, when the parent provides them.
    const DialogHost *host() const;
    // The interface text of `key` in the host's language; the key itself without a host.
    QString text(const QString &key) const;

protected:
    // The opening every titled dialog shares: the window title, the dialog's vertical layout with
    // its margins and spacing, and the centred grey title on top of it.
    QVBoxLayout *setup_header(const QString &title);
    // Once the content is built: opens the dialog at `default_size`, or larger where the content
    // in the user's language asks for more, within the screen. The layout keeps the dialog from
    // being made smaller than the content's minimum; a dialog whose content can scroll may be.
    void fit_to_content(const QSize &default_size);
};
