// Entry of the dialog: checks that a display is there, shows the dialog and runs
// the message loop until a command ends the process.
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QDialog>
#include <QIcon>

#include "dialog.h"
#include "run_dialog.h"

namespace {

// Taken when no display server answers: the dialog is then not shown.
const char* const fallback_platform = "minimal";

bool env_set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// On X11/Wayland systems Qt aborts when it reaches no display; ask for a harmless
// fallback platform instead so that the absence can be reported. A platform the
// user chose is left as it is.
bool display_expected() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (env_set("QT_QPA_PLATFORM")) return true;
    const bool x11 = env_set("DISPLAY"), wayland = env_set("WAYLAND_DISPLAY");
    if (!x11 && !wayland) return false;
    QByteArray platforms = wayland ? "wayland;" : "";
    if (x11) platforms += "xcb;";
    qputenv("QT_QPA_PLATFORM", platforms + fallback_platform);
#endif
    return true;
}

int no_display(const char* program) {
    std::fprintf(stderr, "%s: no display is available for the dialog; use the command line instead (see '%s --help')\n",
                 program, program);
    return 1;
}

}  // namespace

int run_dialog(int argc, char** argv) {
    if (!display_expected()) return no_display(argv[0]);
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() == fallback_platform) return no_display(argv[0]);
    QDialog* dlg = create_dialog();
    QApplication::setWindowIcon(dlg->windowIcon());
    dlg->show();
    return app.exec();
}
