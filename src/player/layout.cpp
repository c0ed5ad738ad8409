// The window's widget tree, the button images and the window's reaction to resizing.

#include "player/media_player.h"

#include "widgets/video_view.h"

#include "widgets/clickable_slider.h"
#include "widgets/volume_slider.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The radius of 19 is half the 38 pixel size that setup_ui() gives this button, which makes it
// round.
const char *const play_button_style = R"(
QPushButton {
    background-color: #3498db;
    border: 2px solid #2980b9;
    border-radius: 19px;
    color: white;
    font-size: 14px;
    font-weight: bold;
}
QPushButton:hover {
    background-color: #2980b9;
    border-color: #1f618d;
}
QPushButton:pressed {
    background-color: #1f618d;
})";

// In force until the subtitle settings are applied, and whenever applying them fails.
const char *const subtitle_label_starting_style =
    "color: white; font-size: 20px; font-weight: bold; padding: 8px;"
    " background-color: rgba(0, 0, 0, 180); margin: 0px;"
    " min-height: 70px; max-height: 70px; border-radius: 0px;";

// Wraps a layout in a widget, which then owns the layout. The widget has no parent until the
// caller adds it to another layout, and the margins are zeroed so that nested rows add no padding
// of their own. Spacing is left to the caller.
QWidget *row_widget(QBoxLayout *layout) {
    auto *widget = new QWidget;
    widget->setLayout(layout);
    layout->setContentsMargins(0, 0, 0, 0);
    return widget;
}

} // namespace

// Must run before setup_ui(): the buttons take a copy of each icon when they are made, so a field
// filled later would not reach them.
void MediaPlayer::load_button_images() {
    // Pairs a member of the window with its file through a pointer to member, so one loop can fill
    // every icon. A further image needs a field in the class and a line in the table.
    struct Image {
        QIcon MediaPlayer::*field;
        const char *file;
    };
    static const Image images[] = {
        {&MediaPlayer::play_icon, "play.png"},
        {&MediaPlayer::pause_icon, "pause.png"},
        {&MediaPlayer::stop_icon, "stop.png"},
        {&MediaPlayer::previous_icon, "previous.png"},
        {&MediaPlayer::next_icon, "next.png"},
        {&MediaPlayer::repeat_icon, "repeat.png"},
        {&MediaPlayer::repeat_active_icon, "repeat_active.png"},
        {&MediaPlayer::volume_icon, "volume.png"},
        {&MediaPlayer::volume_mute_icon, "volume_mute.png"},
        {&MediaPlayer::settings_icon, "settings.png"},
        {&MediaPlayer::fullscreen_icon, "fullscreen.png"},
        {&MediaPlayer::fullscreen_exit_icon, "fullscreen_exit.png"},
    };

    const QDir base(base_path);
    // The fallback to the current directory is chosen for the folder as a whole, not for each
    // file. If the images folder under base_path exists but lacks stop.png, the next place tried
    // is base_path itself, and the current directory is not searched.
    QDir folder(base.filePath("images"));
    if (!folder.exists())
        folder = QDir(QDir::current().filePath("images"));

    for (const Image &image : images) {
        const QString name = QString::fromLatin1(image.file);
        QString path = folder.filePath(name);
        if (!QFileInfo::exists(path))
            path = base.filePath(name);
        // A missing image leaves the button without a picture; it works all the same.
        this->*image.field = QFileInfo::exists(path) ? QIcon(path) : QIcon();
    }
}

// Builds the window from the outside in: a splitter holds the left pane, whose column stacks the
// video, the subtitle band and the control bar. The session must already exist, because its volume
// is read and its slots are connected here. Widgets made without a parent get one when they are
// added to a layout or the splitter, which then also settles who deletes them.
void MediaPlayer::setup_ui() {
    setWindowTitle(ui_text("app_title"));
    setGeometry(100, 100, 716, 500);
    setMinimumWidth(550);

    auto *central = new QWidget(this);
    central->setMouseTracking(true);
    setCentralWidget(central);
    auto *central_layout = new QHBoxLayout(central);
    central_layout->setContentsMargins(0, 0, 0, 0);
    central_layout->setSpacing(0);

    main_splitter = new QSplitter(Qt::Horizontal, central);
    central_layout->addWidget(main_splitter);

    auto *left_pane = new QWidget;
    auto *left_layout = new QVBoxLayout(left_pane);
    left_layout->setContentsMargins(0, 0, 0, 0);
    left_layout->setSpacing(0);
    main_splitter->addWidget(left_pane);

    // Video surface
    video_container = new QWidget;
    auto *video_layout = new QVBoxLayout(video_container);
    video_layout->setContentsMargins(0, 0, 0, 0);
    video_layout->setSpacing(0);
    video_widget = new VideoView(VideoView::choose_presentation());
    video_layout->addWidget(video_widget);
    // The stretch of 10 against the default 0 of the band and the bar gives the video the spare
    // height when the window grows.
    left_layout->addWidget(video_container, 10);

    // Subtitle band, shown once subtitles are loaded
    subtitle_container = new QWidget;
    auto *subtitle_layout = new QVBoxLayout(subtitle_container);
    subtitle_layout->setContentsMargins(0, 0, 0, 0);
    // The band's height is fixed, so a long cue cannot push the video about; the 70 pixel label
    // leaves 10 pixels of it free. While hidden, the band takes no room in the column.
    subtitle_container->setFixedHeight(80);
    subtitle_label = new QLabel;
    subtitle_label->setAlignment(Qt::AlignCenter);
    subtitle_label->setWordWrap(true);
    subtitle_label->setFixedHeight(70);
    subtitle_label->setStyleSheet(subtitle_label_starting_style);
    subtitle_layout->addWidget(subtitle_label);
    subtitle_container->hide();
    left_layout->addWidget(subtitle_container);

    // Control bar: the seek row over the button row
    controls_container = new QWidget;
    auto *controls_layout = new QVBoxLayout(controls_container);
    controls_layout->setContentsMargins(10, 5, 10, 8);
    controls_layout->setSpacing(4);
    // Of the 85 pixels, the margins take 5 + 8, the spacing 4 and the tallest button 38, which
    // leaves 30 for the seek row.
    controls_container->setMaximumHeight(85);
    left_layout->addWidget(controls_container);

    auto *seek_layout = new QHBoxLayout;
    QWidget *seek_row = row_widget(seek_layout);
    time_label = new QLabel("00:00");
    progress_slider = new ClickableSlider(Qt::Horizontal, this);
    // Given as a callback that reads the session when called, so it also answers correctly for
    // media opened later.
    progress_slider->duration_source = [this] { return session_->duration(); };
    progress_slider->setFixedHeight(15);
    duration_label = new QLabel("00:00");
    seek_layout->addWidget(time_label);
    seek_layout->addWidget(progress_slider, 1);
    seek_layout->addWidget(duration_label);
    controls_layout->addWidget(seek_row);

    // Takes the pointer member by reference, so the new button is stored in the window's field as
    // well as set up.
    const auto make_button = [this](QPushButton *&field, int size, int icon_size,
                                    const QIcon &icon) {
        field = new QPushButton(this);
        field->setFixedSize(size, size);
        field->setIconSize(QSize(icon_size, icon_size));
        field->setIcon(icon);
    };
    make_button(prev_btn, 28, 14, previous_icon);
    make_button(play_btn, 38, 14, play_icon);
    make_button(next_btn, 28, 14, next_icon);
    make_button(stop_btn, 28, 10, stop_icon);
    make_button(repeat_btn, 28, 14, repeat_icon);
    make_button(volume_btn, 24, 14, volume_icon);
    make_button(settings_btn, 28, 14, settings_icon);
    make_button(fullscreen_btn, 28, 14, fullscreen_icon);
    play_btn->setStyleSheet(play_button_style);

    // The session is also the context object of the two lambdas below, so Qt drops those
    // connections when it is destroyed and the captured pointer is not used afterwards.
    nuvra::PlaybackSession *session = session_.get();
    using nuvra::PlaybackSession;
    connect(prev_btn, &QPushButton::clicked, session, &PlaybackSession::previous);
    connect(play_btn, &QPushButton::clicked, session, &PlaybackSession::toggle_play);
    connect(next_btn, &QPushButton::clicked, session, &PlaybackSession::next);
    connect(stop_btn, &QPushButton::clicked, session, &PlaybackSession::stop);
    // The current state is read at the click rather than when connecting, so the toggle stays
    // right if repeat was changed elsewhere.
    connect(repeat_btn, &QPushButton::clicked, session,
            [session] { session->set_repeat(!session->repeat()); });
    connect(volume_btn, &QPushButton::clicked, session,
            [session] { session->set_muted(!session->is_muted()); });
    connect(settings_btn, &QPushButton::clicked, this, &MediaPlayer::open_settings);
    connect(fullscreen_btn, &QPushButton::clicked, this, &MediaPlayer::toggle_fullscreen);
    // sliderMoved comes only from the user dragging the handle. Moving the slider from code, as
    // when it follows playback, does not emit it and so causes no seek.
    connect(progress_slider, &QSlider::sliderMoved, this, &MediaPlayer::seek_position);

    volume_slider = new VolumeSlider(Qt::Horizontal, this);
    // A starting range; setup_effects() replaces the maximum with the engine's own limit.
    volume_slider->setRange(0, 100);
    // Set before connecting, so that showing the session's volume does not send it back to the
    // session.
    volume_slider->setValue(session_->volume());
    connect(volume_slider, &QSlider::valueChanged, session, &PlaybackSession::set_volume);
    volume_label = new QLabel(QString::number(session_->volume()) + "%");
    volume_label->setAlignment(Qt::AlignCenter);

    speed_combo = new QComboBox(this);
    for (const double rate : PlaybackSession::rates())
        speed_combo->addItem(nuvra::rate_text(rate));
    // The text must equal one of the items exactly, hence the same rate_text() as in the loop;
    // without a match the first item would stay selected. Choosing it before the connection below
    // keeps construction from triggering a speed change.
    speed_combo->setCurrentText(nuvra::rate_text(1.0));
    speed_combo->setFixedSize(55, 24);
    connect(speed_combo, &QComboBox::currentTextChanged, this, &MediaPlayer::change_playback_speed);

    auto *button_layout = new QHBoxLayout;
    QWidget *button_row = row_widget(button_layout);
    button_layout->setSpacing(8);

    auto *left_group = new QHBoxLayout;
    left_group->setSpacing(4);
    left_group->addWidget(prev_btn);

    auto *centre_group = new QHBoxLayout;
    centre_group->setSpacing(8);
    for (QPushButton *button : {play_btn, next_btn, stop_btn, repeat_btn})
        centre_group->addWidget(button);

    auto *volume_layout = new QHBoxLayout;
    // The mute button, slider and percentage sit in one box with a narrow gap of 2, while the
    // right group spaces its own members by 5.
    QWidget *volume_box = row_widget(volume_layout);
    volume_layout->setSpacing(2);
    volume_layout->addWidget(volume_btn);
    volume_layout->addWidget(volume_slider);
    volume_layout->addWidget(volume_label);

    auto *right_group = new QHBoxLayout;
    right_group->setSpacing(5);
    right_group->addWidget(volume_box);
    right_group->addWidget(speed_combo);
    right_group->addWidget(settings_btn);
    right_group->addWidget(fullscreen_btn);

    button_layout->addLayout(left_group);
    button_layout->addLayout(centre_group);
    // Takes up all the spare width, keeping the playback buttons at the left edge and the volume,
    // speed, settings and fullscreen controls at the right.
    button_layout->addStretch();
    button_layout->addLayout(right_group);
    controls_layout->addWidget(button_row);

    update_play_button();
    update_repeat_button();

    setAcceptDrops(true);

    // The window handles the video surface's mouse and the control bar's enter and leave.
    video_widget->installEventFilter(this);
    controls_container->installEventFilter(this);
    // The band refits its cue to its width whenever that changes.
    subtitle_label->installEventFilter(this);

    // Without tracking, Qt reports moves only while a button is held. Child widgets do not inherit
    // the setting, so it is turned on for each layer over which the pointer may pass.
    setMouseTracking(true);
    central->setMouseTracking(true);
    video_widget->setMouseTracking(true);
    video_container->setMouseTracking(true);

    // Tab walks the control bar as it reads: the seek bar, then the buttons left to right.
    const QList<QWidget *> tab_chain = {progress_slider, prev_btn,     play_btn,      next_btn,
                                        stop_btn,        repeat_btn,   volume_btn,    volume_slider,
                                        speed_combo,     settings_btn, fullscreen_btn};
    // Links neighbours in pairs, starting at 1 so that i - 1 is valid: the 11 widgets give 10
    // links, the first from the seek bar to the previous button.
    for (qsizetype i = 1; i < tab_chain.size(); ++i)
        setTabOrder(tab_chain.at(i - 1), tab_chain.at(i));
}

// Returning true ends the event here, and returning false passes it on to the watched widget.
// Events that no branch claims go to the base class.
bool MediaPlayer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == video_widget) {
        // The window's gestures come first; the widget still sees the press, the move and a
        // handled release, but never the double click.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            video_single_click(static_cast<QMouseEvent *>(event));
            return false;
        // Qt sends a double click as press, release, double click, release. The first release
        // starts the single-click delay and this handler stops it; it also clears the drag, so the
        // second release starts no new delay.
        case QEvent::MouseButtonDblClick:
            video_double_click(static_cast<QMouseEvent *>(event));
            return true;
        case QEvent::MouseMove:
            video_mouse_move(static_cast<QMouseEvent *>(event));
            return false;
        case QEvent::MouseButtonRelease:
            // The handler reports true for success, which is the opposite of what a filter
            // returns, hence the negation. Only a release whose handling threw is withheld from
            // the widget.
            return !video_mouse_release(static_cast<QMouseEvent *>(event));
        default:
            break;
        }
    } else if (watched == subtitle_label) {
        if (event->type() == QEvent::Resize) {
            const auto *resize = static_cast<QResizeEvent *>(event);
            // A change of height alone is ignored, as line wrapping depends on the width.
            if (resize->size().width() != resize->oldSize().width())
                refit_subtitle_band();
        }
    } else if (watched == controls_container) {
        // The bar's own enter and leave handling is replaced by the window's.
        if (event->type() == QEvent::Enter) {
            controls_enter_event(event);
            return true;
        }
        if (event->type() == QEvent::Leave) {
            controls_leave_event(event);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MediaPlayer::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    // A press in progress was measured against the old size, so it is forgotten rather than judged
    // as a drag on release.
    if (!isFullScreen())
        reset_mouse_state();
}
