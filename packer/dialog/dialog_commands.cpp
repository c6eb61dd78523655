// The dialog's three commands: each asks for its file(s), runs the packer's
// command on them and reports a failed file in a message box; the others go on.
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>

#include "commands.h"
#include "dialog.h"
#include "pacc3.h"

namespace {

const FileRequest bmp_request = {"BMP files (*.BMP);;All Files (*.*)", false, true};
const FileRequest c3_request = {"All Files (*.*)", true, false};
const FileRequest c2_request = {"All Files (*.*)", false, true};

const int locked_commands[] = {IDC_BMP, IDC_C3, IDC_C2};

// The wait cursor for the time of a command.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(jc); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Messages are dispatched while C3 packs, so the three commands that share the
// packer's buffers are switched off meanwhile; QUIT stays live.
class CommandsLocked {
public:
    CommandsLocked() { set(false); }
    ~CommandsLocked() { set(true); }
    CommandsLocked(const CommandsLocked&) = delete;
    CommandsLocked& operator=(const CommandsLocked&) = delete;

private:
    static void set(bool enabled) {
        for (int id : locked_commands) dialog_button(id)->setEnabled(enabled);
    }
};

// Called by the C3 packer at every match: keeps the window alive and the cursor busy.
void pump_messages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QGuiApplication::changeOverrideCursor(jc);
}

Pacc3Hooks dialog_hooks = {byte_bar_start, byte_bar_progress, pump_messages};

std::string local_path(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

void report(const CommandResult& result) {
    if (!result.message.empty()) report_problem(QString::fromStdString(result.message));
}

// Repaints the dialog once the file dialog has closed, before the work starts.
void repaint_dialog() {
    hDlg->repaint();
}

}  // namespace

void command_convert_bmp() {
    const QStringList paths = choose_files(bmp_request);
    if (paths.isEmpty()) return;
    repaint_dialog();
    WaitCursor busy;
    report(convert_bmp(local_path(paths.front())));
}

void command_pack_c3() {
    const QStringList paths = choose_files(c3_request);
    if (paths.isEmpty()) return;
    repaint_dialog();
    WaitCursor busy;
    CommandsLocked locked;
    pacc3_hooks = &dialog_hooks;
    bar_set_range(hPb, static_cast<unsigned>(paths.size()));
    std::vector<std::string> files;
    for (const QString& path : paths) files.push_back(local_path(path));
    pack_files_c3(files, Parse::greedy, [](const CommandResult& result) {
        report(result);
        bar_step(hPb);
    });
}

void command_pack_c2() {
    const QStringList paths = choose_files(c2_request);
    if (paths.isEmpty()) return;
    repaint_dialog();
    WaitCursor busy;
    report(pack_file_c2(local_path(paths.front())));
}
