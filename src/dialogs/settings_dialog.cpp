/*
 * Lets the user edit the stored settings on four tabs and writes them back through AppSettings.
 * The constructor builds the controls, lets the caller connect to the signals and only then loads
 * the values, so loading goes through the same handlers as a user's change. Most choices wait for
 * save_settings(), but the theme is stored as soon as it changes, and a confirmed language change
 * or reset is stored at once and asks for a restart. Subtitle font names and colours live in
 * members, with the controls and the preview following them.
 */
#include "dialogs/settings_dialog.h"

#include "dialogs/dialog_host.h"
#include "i18n/translation_manager.h"
#include "platform/app_environment.h"
#include "storage/app_settings.h"
#include "storage/settings_keys.h"
#include "subtitles/subtitle_style.h"

#include <QCheckBox>
#include <QColor>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include <exception>

namespace {

const char *const info_style = "color: #7f8c8d; font-size: 10px; font-style: italic;";
// The Arabic script is not set in italics, and the system's fonts have no oblique face with its
// letters: Arabic and Persian notes drew as empty boxes.
const char *const upright_info_style = "color: #7f8c8d; font-size: 10px;";

// The notes' style for the interface's script; its direction tells the Arabic script apart.
const char *note_style() {
    return QGuiApplication::isRightToLeft() ? upright_info_style : info_style;
}
const char *const warning_style = "color: #e74c3c; font-size: 10px; font-weight: bold;";
// Set on the button itself, this wins over the dialog's blue QPushButton rule; properties not
// named here, such as the rounded corners, still come from the dialog's sheet.
const char *const reset_button_style = "QPushButton { background: #e74c3c; color: white;"
                                       " font-weight: bold; padding: 10px; }\n"
                                       "QPushButton:hover { background: #c0392b; }";

// A tab's page that scrolls when the tab is smaller than the page. It asks for the page's whole
// size (QScrollArea's own hint stops at 24 lines), so that the dialog opens without scrolling
// wherever the screen has room.
class ScrollingPage : public QScrollArea {
public:
    // Takes over the page: the scroll area becomes its parent and deletes it.
    explicit ScrollingPage(QWidget *page) {
        setWidget(page);
        // Lets the page grow with the tab; otherwise it would keep its own size and leave the rest
        // of the tab empty.
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        // The tab pane's background shows through.
        viewport()->setAutoFillBackground(false);
        // Has to follow setWidget(), which switches this property on for the page it is given.
        page->setAutoFillBackground(false);
    }
    QSize sizeHint() const override {
        // The frame takes room on both sides, hence twice its width: a frame of 1 would add 2 to
        // the width and 2 to the height.
        const int frame = 2 * frameWidth();
        return widget()->sizeHint() + QSize(frame, frame);
    }
};

// Puts every page of `tabs` in a ScrollingPage, in place and with its title.
void scroll_tabs(QTabWidget &tabs) {
    for (int i = 0; i < tabs.count(); ++i) {
        QWidget *page = tabs.widget(i);
        // A page that already scrolls is left alone, so a second call does not nest one scroll
        // area in another.
        if (qobject_cast<QScrollArea *>(page))
            continue;
        // Title and current state are read before removeTab(), after which index i belongs to the
        // next tab or to none.
        const QString title = tabs.tabText(i);
        const bool current = tabs.currentIndex() == i;
        // removeTab() takes the page out without deleting it, so it can be wrapped. Inserting at
        // the same index keeps the number of tabs, and the loop meets each page once.
        tabs.removeTab(i);
        tabs.insertTab(i, new ScrollingPage(page), title);
        // Removing the current tab makes another one current, so the choice has to be restored.
        if (current)
            tabs.setCurrentIndex(i);
    }
}

// what() is a plain byte string; it is read in the system's local encoding.
QString error_text(const std::exception &error) {
    return QString::fromLocal8Bit(error.what());
}

QVBoxLayout *tab_layout(QWidget *tab) {
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    return layout;
}

// Word wrap lets a long translation grow downwards instead of widening the whole dialog.
QLabel *info_label(const QString &text, const char *style, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QLatin1String(style));
    label->setWordWrap(true);
    return label;
}

// A row of the Subtitles tab: the caption, then the controls.
QHBoxLayout *caption_row(const QString &caption, QWidget *parent,
                         std::initializer_list<QWidget *> controls) {
    // The row has no parent yet; it gets one when the caller adds it to a group's or the tab's
    // layout. The widgets already have theirs.
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(caption, parent));
    for (QWidget *control : controls)
        row->addWidget(control);
    return row;
}

} // namespace

SettingsDialog::SettingsDialog(QWidget *parent,
                               const std::function<void(SettingsDialog &)> &connect_requests)
    : ModernDialog(parent) {
    // Must come first: connect_requests and load_settings() both reach for controls that are null
    // until this has run.
    setup_ui();
    // Connected before the loading so that the caller also hears signals it sets off. The theme
    // list starts on Dark, for example, so a stored Light emits theme_chosen from within the
    // constructor.
    if (connect_requests)
        connect_requests(*this);
    // The controls are already connected, so loading runs the handlers of every value it changes.
    load_settings();
    apply_theme_based_on_parent();
    // Every tab scrolls rather than squeezing its rows when the dialog is smaller than the tab's
    // content; the dialog opens at 520 by 540, or larger where the tallest or widest tab needs it.
    if (auto *tabs = findChild<QTabWidget *>())
        scroll_tabs(*tabs);
    // Runs after the tabs are wrapped, because it relies on the size hint of ScrollingPage to see
    // the whole height of each page.
    fit_to_content(QSize(520, 540));
}

// Both lists are built once, at the first call. The default family is appended only when it is
// missing, so it does not appear twice, and it then stands last.
const QStringList &SettingsDialog::font_families() {
    static const QStringList families = {
        "Arial",  "Times New Roman", "Courier New",          "Tahoma",  "Verdana", "Georgia",
        "Impact", "Comic Sans MS",   "Microsoft Sans Serif", "Segoe UI"};
    // The default family is offered too where it is the system's own one instead of Segoe UI.
    static const QStringList offered = [] {
        QStringList all = families;
        const QString fallback = settings_keys::default_subtitle_font_family();
        if (!all.contains(fallback))
            all.append(fallback);
        return all;
    }();
    return offered;
}

// Creates the controls with their captions and connections but without stored values;
// load_settings() fills those in. Choices with a translated caption carry their stored name as
// item data, so what is saved does not depend on the interface language.
void SettingsDialog::setup_ui() {
    QVBoxLayout *layout = setup_header(text("settings_title"));

    auto *tabs = new QTabWidget(this);
    layout->addWidget(tabs);

    // Appearance.
    auto *appearance = new QWidget(tabs);
    QVBoxLayout *appearance_layout = tab_layout(appearance);

    auto *language_group = new QGroupBox(text("language"), appearance);
    auto *language_layout = new QVBoxLayout(language_group);
    language_combo = new QComboBox(language_group);
    // The languages come from the host's translations, so without a host this list stays empty.
    if (const DialogHost *window = host()) {
        for (const auto &[key, native_name] :
             window->dialog_translations().get_available_languages())
            language_combo->addItem(native_name, key);
    }
    // Connected after the list is filled: the first item added becomes the current one and would
    // already run the handler.
    connect(language_combo, &QComboBox::currentTextChanged, this,
            &SettingsDialog::on_language_changed);
    language_layout->addWidget(language_combo);
    appearance_layout->addWidget(language_group);

    auto *theme_group = new QGroupBox(text("theme"), appearance);
    auto *theme_layout = new QVBoxLayout(theme_group);
    theme_combo = new QComboBox(theme_group);
    // Shown in the user's language; the stored name stays the English one.
    theme_combo->addItem(text("theme_dark"), QStringLiteral("Dark"));
    theme_combo->addItem(text("theme_light"), QStringLiteral("Light"));
    // The handler needs the stored name, so it is taken from the item data and not from the
    // translated text the user sees.
    connect(theme_combo, &QComboBox::currentIndexChanged, this,
            [this] { on_theme_changed(theme_combo->currentData().toString()); });
    theme_layout->addWidget(theme_combo);
    appearance_layout->addWidget(theme_group);

    auto *video_group = new QGroupBox(text("video_settings"), appearance);
    auto *video_layout = new QVBoxLayout(video_group);
    fullscreen_check = new QCheckBox(text("auto_fullscreen"), video_group);
    video_layout->addWidget(fullscreen_check);
    appearance_layout->addWidget(video_group);

    auto *power_group = new QGroupBox(text("power_settings"), appearance);
    auto *power_layout = new QVBoxLayout(power_group);
    prevent_sleep_check = new QCheckBox(text("prevent_sleep"), power_group);
    power_layout->addWidget(prevent_sleep_check);
    power_layout->addWidget(info_label(text("prevent_sleep_info"), note_style(), power_group));
    appearance_layout->addWidget(power_group);
    tabs->addTab(appearance, text("appearance_tab"));

    // Playback.
    auto *playback = new QWidget(tabs);
    QVBoxLayout *playback_layout = tab_layout(playback);
    // Builds one titled group of check boxes on the Playback tab. Each check is given as the
    // address of the member that is to hold it, so the helper creates the box and fills the member
    // in one step; a note goes below when info_key is given.
    const auto add_check_group =
        [&](const char *group_key,
            std::initializer_list<std::pair<QCheckBox **, const char *>> checks,
            const char *info_key = nullptr) {
            auto *group = new QGroupBox(text(group_key), playback);
            auto *group_layout = new QVBoxLayout(group);
            for (const auto &[check, caption_key] : checks) {
                *check = new QCheckBox(text(caption_key), group);
                group_layout->addWidget(*check);
            }
            if (info_key)
                group_layout->addWidget(info_label(text(info_key), note_style(), group));
            playback_layout->addWidget(group);
        };
    add_check_group("subtitles", {{&auto_subtitle_check, "auto_subtitles"}});
    add_check_group("remember_last_file_setting",
                    {{&open_in_running_window_check, "open_in_running_window"},
                     {&remember_last_file_check, "remember_last_file"}},
                    "remember_last_file_info");
    add_check_group("repeat_settings", {{&auto_repeat_check, "auto_repeat_setting"}});
    add_check_group("playback_positions", {{&remember_positions_check, "remember_positions"}});
    add_check_group("playlist_settings", {{&auto_playlist_check, "auto_playlist"},
                                          {&auto_play_next_check, "auto_play_next"}});
    add_check_group("seek_bar", {{&seekbar_preview_check, "preview_on_seek_bar"}});
    // Takes up the spare height, so the groups stay together at the top.
    playback_layout->addStretch();
    tabs->addTab(playback, text("playback_tab"));

    // The tab is made without a parent; addTab() gives it one and with it an owner.
    tabs->addTab(create_subtitles_tab(), text("subtitles_tab"));

    // Reset.
    auto *reset = new QWidget(tabs);
    QVBoxLayout *reset_layout = tab_layout(reset);
    auto *reset_group = new QGroupBox(text("reset_application"), reset);
    auto *reset_group_layout = new QVBoxLayout(reset_group);
    reset_group_layout->addWidget(info_label(text("reset_info"), warning_style, reset_group));
    reset_btn = new QPushButton(text("reset_button"), reset_group);
    reset_btn->setStyleSheet(QLatin1String(reset_button_style));
    connect(reset_btn, &QPushButton::clicked, this, &SettingsDialog::reset_settings);
    reset_group_layout->addWidget(reset_btn);
    reset_layout->addWidget(reset_group);
    reset_layout->addStretch();
    tabs->addTab(reset, text("reset_tab"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    if (const DialogHost *window = host(); window && window->dialog_dark_theme())
        apply_dark_theme();
}

// Returns the page without a parent, for the caller to add to the tabs. Changes to the font, the
// size, the background opacity or a colour redraw the preview label at the bottom, while the
// placement has no part in it.
QWidget *SettingsDialog::create_subtitles_tab() {
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);

    subtitle_place_combo = new QComboBox(tab);
    // This entry must stay first: load_settings() falls back to index 0 when the stored placement
    // is not in the list.
    subtitle_place_combo->addItem(text("subtitles_below_picture"), QStringLiteral("below"));
    subtitle_place_combo->addItem(text("subtitles_over_picture"), QStringLiteral("over"));
    layout->addLayout(caption_row(text("subtitle_place"), tab, {subtitle_place_combo}));

    auto *font_group = new QGroupBox(text("subtitle_font_settings"), tab);
    auto *font_layout = new QVBoxLayout(font_group);

    subtitle_font_family_combo = new QComboBox(font_group);
    // Filled before the signals are connected, so the first family becoming current does not
    // overwrite subtitle_font_family.
    subtitle_font_family_combo->addItems(font_families());
    // Slots run in the order they were connected: this one stores the family before
    // update_preview() below reads it.
    connect(subtitle_font_family_combo, &QComboBox::currentTextChanged, this,
            &SettingsDialog::on_font_family_changed);
    connect(subtitle_font_family_combo, &QComboBox::currentTextChanged, this,
            &SettingsDialog::update_preview);
    font_layout->addLayout(
        caption_row(text("font_family"), font_group, {subtitle_font_family_combo}));

    subtitle_font_weight_combo = new QComboBox(font_group);
    // Each pair holds the stored weight and the key of its caption; the caption is shown, the
    // weight kept as item data.
    for (const auto &[weight, key] :
         {std::pair{"Normal", "weight_normal"}, std::pair{"Bold", "weight_bold"},
          std::pair{"Light", "weight_light"}})
        subtitle_font_weight_combo->addItem(text(key), QString::fromLatin1(weight));
    // Passes the stored weight on, for example "Bold", whatever the caption reads in the user's
    // language.
    connect(subtitle_font_weight_combo, &QComboBox::currentIndexChanged, this, [this] {
        on_font_weight_changed(subtitle_font_weight_combo->currentData().toString());
        update_preview();
    });
    font_layout->addLayout(
        caption_row(text("font_weight"), font_group, {subtitle_font_weight_combo}));

    subtitle_font_size = new QSpinBox(font_group);
    // The box holds values to this range, so a stored 50 would be shown, and later saved, as 40.
    subtitle_font_size->setRange(12, 40);
    subtitle_font_size->setSuffix(" px");
    connect(subtitle_font_size, &QSpinBox::valueChanged, this, &SettingsDialog::update_preview);
    font_layout->addLayout(caption_row(text("font_size"), font_group, {subtitle_font_size}));

    subtitle_text_color_btn = new QPushButton(text("choose_color"), font_group);
    connect(subtitle_text_color_btn, &QPushButton::clicked, this,
            &SettingsDialog::choose_text_color);
    subtitle_text_color_preview = new QLabel(font_group);
    // The swatch has no text and so no size of its own worth showing; style_swatch() gives it only
    // a colour.
    subtitle_text_color_preview->setFixedSize(50, 25);
    font_layout->addLayout(caption_row(text("text_color"), font_group,
                                       {subtitle_text_color_btn, subtitle_text_color_preview}));
    layout->addWidget(font_group);

    auto *background_group = new QGroupBox(text("subtitle_bg_settings"), tab);
    auto *background_layout = new QVBoxLayout(background_group);

    subtitle_bg_color_btn = new QPushButton(text("choose_color"), background_group);
    connect(subtitle_bg_color_btn, &QPushButton::clicked, this, &SettingsDialog::choose_bg_color);
    subtitle_bg_color_preview = new QLabel(background_group);
    subtitle_bg_color_preview->setFixedSize(50, 25);
    background_layout->addLayout(caption_row(text("background_color"), background_group,
                                             {subtitle_bg_color_btn, subtitle_bg_color_preview}));

    subtitle_bg_opacity = new QSlider(Qt::Horizontal, background_group);
    // Starts at 10, so the background cannot be made fully transparent here; a stored 5 would be
    // held as 10.
    subtitle_bg_opacity->setRange(10, 100);
    subtitle_opacity_label = new QLabel(background_group);
    // The label and the preview follow the slider separately; the label shows the bare number with
    // a percent sign.
    connect(subtitle_bg_opacity, &QSlider::valueChanged, this,
            &SettingsDialog::update_opacity_label);
    connect(subtitle_bg_opacity, &QSlider::valueChanged, this, &SettingsDialog::update_preview);
    background_layout->addLayout(caption_row(text("background_opacity"), background_group,
                                             {subtitle_bg_opacity, subtitle_opacity_label}));
    layout->addWidget(background_group);

    auto *preview_group = new QGroupBox(text("preview"), tab);
    auto *preview_layout = new QVBoxLayout(preview_group);
    // Only the style of this label changes; the sample text stays the one set here.
    subtitle_preview_label = new QLabel(text("subtitle_preview_text"), preview_group);
    subtitle_preview_label->setAlignment(Qt::AlignCenter);
    subtitle_preview_label->setMinimumHeight(60);
    preview_layout->addWidget(subtitle_preview_label);
    layout->addWidget(preview_group);

    layout->addStretch();
    return tab;
}

// Reads the store and sets the controls, with their handlers already active. A setter that does
// not change its control's value emits nothing, so the derived displays are refreshed explicitly
// at the end.
void SettingsDialog::load_settings() {
    // One snapshot serves most reads below, so the handlers that run in between do not change what
    // is still to be loaded.
    const SettingsMap stored = AppSettings().get_all_settings();
    const auto text_of = [&](const char *key) { return stored.value(key).toString(); };
    const auto flag = [&](const char *key) { return stored.value(key).toBool(); };

    // An unknown language gives -1 and leaves the list where it stands. When the stored language
    // is the one the window uses, on_language_changed() stops before its question.
    const int language = language_combo->findData(text_of(settings_keys::language));
    if (language >= 0)
        language_combo->setCurrentIndex(language);
    // With Dark current, a stored Light changes the index and so runs on_theme_changed(), which
    // stores the same name again and emits theme_chosen.
    const int theme = theme_combo->findData(text_of(settings_keys::theme));
    if (theme >= 0)
        theme_combo->setCurrentIndex(theme);

    fullscreen_check->setChecked(flag(settings_keys::auto_fullscreen));
    auto_subtitle_check->setChecked(flag(settings_keys::auto_subtitles));
    auto_repeat_check->setChecked(flag(settings_keys::auto_repeat));
    remember_positions_check->setChecked(flag(settings_keys::remember_positions));
    auto_playlist_check->setChecked(flag(settings_keys::auto_playlist));
    auto_play_next_check->setChecked(flag(settings_keys::auto_play_next));
    prevent_sleep_check->setChecked(flag(settings_keys::prevent_sleep));

    subtitle_font_family = text_of(settings_keys::subtitle_font_family);
    // The font style has no control on the tab; it is kept here for the preview and for
    // save_settings() to write back.
    subtitle_font_style = text_of(settings_keys::subtitle_font_style);
    subtitle_font_weight = text_of(settings_keys::subtitle_font_weight);
    // This may already draw the preview while the colours below are not read yet; the update at
    // the end draws the complete one.
    subtitle_font_size->setValue(stored.value(settings_keys::subtitle_font_size).toInt());
    subtitle_text_color = text_of(settings_keys::subtitle_text_color);
    subtitle_bg_color = text_of(settings_keys::subtitle_bg_color);
    subtitle_bg_opacity->setValue(stored.value(settings_keys::subtitle_bg_opacity).toInt());
    remember_last_file_check->setChecked(flag(settings_keys::remember_last_file));
    // Outside the full set: read with its own default.
    open_in_running_window_check->setChecked(
        AppSettings()
            .load_setting(settings_keys::open_in_running_window,
                          settings_keys::open_in_running_window_default)
            .toBool());
    seekbar_preview_check->setChecked(
        AppSettings()
            .load_setting(settings_keys::seekbar_preview, settings_keys::seekbar_preview_default)
            .toBool());
    const int place = subtitle_place_combo->findData(
        AppSettings()
            .load_setting(settings_keys::subtitle_placement,
                          QString::fromLatin1(settings_keys::subtitle_placement_default))
            .toString());
    // findData() gives -1 for an unknown placement, and the maximum turns that into 0, the entry
    // for below the picture.
    subtitle_place_combo->setCurrentIndex(std::max(place, 0));

    // An unlisted family or weight leaves the list as it is and stays the working value, which
    // OK writes back unchanged.
    const int family_index = subtitle_font_family_combo->findText(subtitle_font_family);
    // When the family is found, the handler stores the same name in subtitle_font_family again.
    // Setting the list to some default instead would replace an unlisted family with that default.
    if (family_index >= 0)
        subtitle_font_family_combo->setCurrentIndex(family_index);
    const int weight_index = subtitle_font_weight_combo->findData(subtitle_font_weight);
    if (weight_index >= 0)
        subtitle_font_weight_combo->setCurrentIndex(weight_index);

    // The colours were assigned to plain members, which signal nothing, so the swatches are
    // painted by hand.
    style_swatch(subtitle_text_color_preview, subtitle_text_color);
    style_swatch(subtitle_bg_color_preview, subtitle_bg_color);
    // The slider holds the stored value inside its range; the label shows what the slider holds.
    update_opacity_label(subtitle_bg_opacity->value());
    // Needed even when every control already held its stored value and no handler ran.
    update_preview();
}

// Gathers the subtitle family, style, weight and colours from the members and everything else from
// the controls. The members may hold values the lists do not offer, which reading the lists would
// lose.
void SettingsDialog::save_settings() {
    const SettingsMap values = {
        {settings_keys::language, language_combo->currentData().toString()},
        {settings_keys::theme, theme_combo->currentData().toString()},
        {settings_keys::auto_fullscreen, fullscreen_check->isChecked()},
        {settings_keys::auto_subtitles, auto_subtitle_check->isChecked()},
        {settings_keys::auto_repeat, auto_repeat_check->isChecked()},
        {settings_keys::remember_positions, remember_positions_check->isChecked()},
        {settings_keys::auto_playlist, auto_playlist_check->isChecked()},
        {settings_keys::auto_play_next, auto_play_next_check->isChecked()},
        {settings_keys::subtitle_font_family, subtitle_font_family},
        {settings_keys::subtitle_font_style, subtitle_font_style},
        {settings_keys::subtitle_font_weight, subtitle_font_weight},
        {settings_keys::subtitle_font_size, subtitle_font_size->value()},
        {settings_keys::subtitle_text_color, subtitle_text_color},
        {settings_keys::subtitle_bg_color, subtitle_bg_color},
        {settings_keys::subtitle_bg_opacity, subtitle_bg_opacity->value()},
        {settings_keys::remember_last_file, remember_last_file_check->isChecked()},
        {settings_keys::prevent_sleep, prevent_sleep_check->isChecked()},
        {settings_keys::open_in_running_window, open_in_running_window_check->isChecked()},
        {settings_keys::seekbar_preview, seekbar_preview_check->isChecked()},
        {settings_keys::subtitle_placement, subtitle_place_combo->currentData().toString()},
    };
    // Stored before the signal goes out, so a receiver that reads the store finds the new values;
    // the same map travels with the signal.
    AppSettings().save_all_settings(values);
    emit settings_accepted(values);
}

// Turns the chosen native name back into a language key, asks for confirmation, stores the
// language and requests a restart. It also runs when code changes the list, during loading and
// when the choice is taken back, and must end without a question in those cases where the language
// is already in use.
void SettingsDialog::on_language_changed(const QString &native_name) {
    const DialogHost *window = host();
    if (!window)
        return;
    const QString language_in_use = window->dialog_language();
    QString new_language;
    // The signal carries the visible text, so the key is looked up by name; the first match
    // counts.
    for (const auto &[key, name] : window->dialog_translations().get_available_languages()) {
        if (name == native_name) {
            new_language = key;
            break;
        }
    }
    // Covers a name without a language and the language in use, which needs neither a question nor
    // a restart.
    if (new_language.isEmpty() || new_language == language_in_use)
        return;

    // No is the default button, so pressing Enter by reflex keeps the language.
    const auto answer = QMessageBox::question(this, text("confirm_language_change"),
                                              text("language_change_message"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        // Back to the language in use; the handler runs again and stops at once.
        const int current = language_combo->findData(language_in_use);
        // Without this the list would go on showing the refused language, and save_settings()
        // would store it.
        if (current >= 0)
            language_combo->setCurrentIndex(current);
        return;
    }

    {
        // The set is read afresh from the store and only its language replaced, so other choices
        // still open in the dialog are not saved along with it. The braces end the life of the
        // store object before the message below waits for the user.
        AppSettings store;
        SettingsMap all = store.get_all_settings();
        all.insert(settings_keys::language, new_language);
        store.save_all_settings(all);
    }
    // text() would use the window's language, so the new language is named explicitly and the user
    // reads the confirmation in it.
    const TranslationManager &texts = window->dialog_translations();
    QMessageBox::information(this, texts.get_string(new_language, "confirm_language_change"),
                             texts.get_string(new_language, "language_change_success"));
    // Emitted after the message is closed, as information() waits for the user.
    emit restart_requested();
}

// Takes effect without waiting for OK: the name is stored, and nothing here brings the former
// theme back on Cancel. The signal must come before refresh_theme(), which asks the window for its
// look; a window that switches in a directly connected slot has the new theme by then.
void SettingsDialog::on_theme_changed(const QString &theme) {
    AppSettings().save_setting(settings_keys::theme, theme);
    emit theme_chosen(theme);
    refresh_theme();
    reapply_styles_to_widgets();
}

// Makes every child work out its style again after the dialog's sheet was exchanged. Each widget
// has its own try block, so an exception in one does not end the loop.
void SettingsDialog::reapply_styles_to_widgets() {
    try {
        const QList<QWidget *> widgets = findChildren<QWidget *>();
        for (QWidget *widget : widgets) {
            try {
                QStyle *style = widget->style();
                style->unpolish(widget);
                style->polish(widget);
                // Asks for a repaint, since polishing alone need not cause one.
                widget->update();
            } catch (const std::exception &) {
                // One widget that cannot be re-polished keeps its look; the others go on.
            }
        }
    } catch (const std::exception &error) {
        nuvra::print_line(QStringLiteral("Error reapplying styles: ") + error_text(error));
    }
}

// Changes `colour` only when the user confirms a choice; on false the caller's value is as before.
// The chooser opens on the present colour.
bool SettingsDialog::pick_colour(QString &colour) {
    // Parented to this dialog, the chooser wears its look and opens over it.
    const QColor chosen = QColorDialog::getColor(QColor(colour), this);
    // A cancelled chooser returns an invalid colour.
    if (!chosen.isValid())
        return false;
    // name() gives "#rrggbb", so pure red becomes "#ff0000". Transparency is no part of it; for
    // the background that is the slider's matter.
    colour = chosen.name();
    return true;
}

// Puts the colour text into the sheet as it is: "#ff0000" gives "background-color: #ff0000" with a
// thin grey border, which keeps a swatch visible when its colour equals the dialog's.
void SettingsDialog::style_swatch(QLabel *swatch, const QString &colour) {
    swatch->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid #ccc;").arg(colour));
}

void SettingsDialog::choose_text_color() {
    try {
        // The member itself is handed over, so it already holds the new colour when the swatch and
        // preview are drawn; after a cancel nothing needs redrawing.
        if (!pick_colour(subtitle_text_color))
            return;
        style_swatch(subtitle_text_color_preview, subtitle_text_color);
        update_preview();
    } catch (const std::exception &error) {
        nuvra::print_line(QStringLiteral("Error in choose_text_color: ") + error_text(error));
    }
}

// Works like choose_text_color() on the background's member and swatch. The opacity stays with its
// slider and joins the colour in update_preview().
void SettingsDialog::choose_bg_color() {
    try {
        if (!pick_colour(subtitle_bg_color))
            return;
        style_swatch(subtitle_bg_color_preview, subtitle_bg_color);
        update_preview();
    } catch (const std::exception &error) {
        nuvra::print_line(QStringLiteral("Error in choose_bg_color: ") + error_text(error));
    }
}

// The member is the value that gets saved; it changes only when the list does, which lets an
// unlisted stored family survive.
void SettingsDialog::on_font_family_changed(const QString &font_family) {
    subtitle_font_family = font_family;
    update_preview();
}

// Expects the stored weight name, not the caption; the lambda in create_subtitles_tab() sees to
// that.
void SettingsDialog::on_font_weight_changed(const QString &font_weight) {
    subtitle_font_weight = font_weight;
    update_preview();
}

void SettingsDialog::update_opacity_label(int value) {
    subtitle_opacity_label->setText(QString::number(value) + QLatin1Char('%'));
}

// Collects the working values into a BandStyle and lets nuvra::band_style_sheet() write the sheet,
// so no style text is put together here beyond the rounded corners. Names and colours come from
// the members, size and opacity from their controls. It only reads, so it may run at any time once
// the tab exists, even several times for one change.
void SettingsDialog::update_preview() {
    try {
        nuvra::BandStyle preview;
        preview.font_family = subtitle_font_family;
        preview.font_style = subtitle_font_style;
        preview.font_weight = subtitle_font_weight;
        preview.font_size = subtitle_font_size->value();
        preview.text_color = subtitle_text_color;
        preview.background_color = subtitle_bg_color;
        preview.background_opacity = subtitle_bg_opacity->value();
        // The size is passed on as chosen, without scaling; the list adds a declaration for the
        // preview.
        const QString style = nuvra::band_style_sheet(preview, preview.font_size,
                                                      {QStringLiteral("border-radius: 5px")});
        subtitle_preview_label->setStyleSheet(style);
    } catch (const std::exception &error) {
        nuvra::print_line(QStringLiteral("Error in update_preview: ") + error_text(error));
    }
}

QString SettingsDialog::hex_to_rgb(const QString &hex_color) {
    return nuvra::hex_to_rgb(hex_color);
}

// Runs in a fixed order: confirm, reset the store, announce it, tell the user, close, ask for the
// restart. Each step relies on the one before having succeeded.
void SettingsDialog::reset_settings() {
    const auto answer = QMessageBox::question(this, text("confirm_reset"), text("reset_message"),
                                              QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;

    // On failure the dialog stays open with its values, and neither signal is sent.
    if (!AppSettings().reset_to_defaults()) {
        QMessageBox::critical(this, text("error_title"), text("reset_error"));
        return;
    }
    // The restart must begin from the defaults: the window stores nothing more from now on.
    emit reset_succeeded();
    // Waits for the user, so reset_succeeded has to be emitted before it; the window could
    // otherwise store something while the message is open.
    QMessageBox::information(this, text("success_title"), text("reset_success"));
    // Closed at once: an OK in the second before the restart would store the old values again.
    reject();
    // Comes last, when the dialog is already closed and the message read.
    emit restart_requested();
}

// Gives the pair of steps a restart consists of: start a program, then leave this one. The program
// is started detached, so it outlives this process, and the result tells whether it could be
// started.
SettingsDialog::RestartActions SettingsDialog::default_restart_actions() {
    return {[](const QString &program, const QStringList &arguments) {
                return QProcess::startDetached(program, arguments);
            },
            [] { QCoreApplication::quit(); }};
}

// One set of actions for the whole process, created at the first call. The reference is writable,
// so a caller can put other actions in their place, and they stay in force until replaced again.
SettingsDialog::RestartActions &SettingsDialog::restart_actions() {
    static RestartActions actions = default_restart_actions();
    return actions;
}
