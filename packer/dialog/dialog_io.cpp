// The open-file dialog and the message boxes of the packer's dialog, each behind
// a replaceable function so that tests can answer them.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>

#include "dialog.h"

const FileChooser system_file_chooser = [](QWidget* owner, const QString& initial_dir,
                                           const FileRequest& request) -> QStringList {
    if (request.multiple) return QFileDialog::getOpenFileNames(owner, QString(), initial_dir, request.filter);
    const QString path = QFileDialog::getOpenFileName(owner, QString(), initial_dir, request.filter);
    return path.isEmpty() ? QStringList() : QStringList{path};
};

// Without an owner window, with the stop icon.
const MessageBoxShow system_message_box = [](const QString& text, const QString& caption) {
    QMessageBox::critical(nullptr, caption, text);
};

FileChooser file_chooser = system_file_chooser;
MessageBoxShow message_box = system_message_box;

QStringList choose_files(const FileRequest& request) {
    const QStringList paths = file_chooser(hDlg, DestDir, request);
    if (!paths.isEmpty() && !request.keep_current_dir) QDir::setCurrent(QFileInfo(paths.front()).absolutePath());
    return paths;
}

// The box comes up while the wait cursor is set; it shows the arrow meanwhile.
void report_problem(const QString& text) {
    QGuiApplication::setOverrideCursor(arr);
    message_box(text, "Problem");
    QGuiApplication::restoreOverrideCursor();
}
