// View > Deinterlace: whether the engine deinterlaces the picture when the stream says it is
// interlaced (Auto), always (On) or never (Off). The choice is kept in the settings and applies
// to every media.

#include "player/media_player.h"

#include "engine/media_engine.h"
#include "storage/app_settings.h"
#include "storage/settings_keys.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {

using Deinterlace = nuvra::MediaEngine::Deinterlace;

struct Mode {
    const char *name; // as the settings keep it
    const char *key;  // the menu entry's text
    Deinterlace mode;
};

constexpr Mode modes[] = {{"auto", "deinterlace_auto", Deinterlace::Auto},
                          {"on", "deinterlace_on", Deinterlace::On},
                          {"off", "deinterlace_off", Deinterlace::Off}};

const Mode &mode_named(const QString &name) {
    for (const Mode &mode : modes) {
        if (name == QLatin1String(mode.name))
            return mode;
    }
    return modes[0];
}

} // namespace

QMenu *MediaPlayer::add_deinterlace_menu(QMenu *parent) {
    QMenu *menu = parent->addMenu(ui_text("deinterlace"));
    auto *group = new QActionGroup(menu);
    const Mode &stored = mode_named(
        app_settings->load_setting(settings_keys::deinterlace, settings_keys::deinterlace_default)
            .toString());
    for (const Mode &mode : modes) {
        QAction *action = menu->addAction(ui_text(QLatin1String(mode.key)));
        action->setCheckable(true);
        action->setChecked(&mode == &stored);
        action->setData(QLatin1String(mode.name));
        group->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, name = QString::fromLatin1(mode.name)] { choose_deinterlace(name); });
    }
    // An engine without a deinterlacer shows the entry, disabled.
    menu->menuAction()->setEnabled(session_->engine()->set_deinterlace(stored.mode));
    return menu;
}

void MediaPlayer::choose_deinterlace(const QString &name) {
    const Mode &mode = mode_named(name);
    app_settings->save_setting(settings_keys::deinterlace, QLatin1String(mode.name));
    session_->engine()->set_deinterlace(mode.mode);
}
