// The dialog "Packer for Atari ST": its template, its initialisation and the
// dialog procedure InitProc, the one place that dispatches commands by id.
#include <cstdio>
#include <cstdlib>
#include <new>

#include <QBrush>
#include <QCloseEvent>
#include <QColor>
#include <QDialog>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "dialog.h"

const DialogItem dialog_items[command_count] = {
    {IDC_QUIT, "QUIT", 171, 54, 50, 14},
    {IDC_BMP, "Convert BMP to PI1 and C2", 7, 7, 140, 14},
    {IDC_C3, "Pack any file(s) with C3", 66, 30, 120, 14},
    {IDC_C2, "Pack any file with C2", 7, 55, 100, 14},
};
const BarItem file_bar_item = {10, 142, 336, 18};
const BarItem byte_bar_item = {10, 128, 336, 8};

QDialog* hDlg = nullptr;
QProgressBar* hPb = nullptr;
QProgressBar* hPbC = nullptr;
std::uint32_t progstps = 0;
std::uint32_t prognx = 0;
QPushButton* dialog_buttons[command_count] = {};
QString DestDir;
const QBrush g_hbrBackground(QColor(217, 217, 217));
Qt::CursorShape jc = Qt::ArrowCursor;
Qt::CursorShape arr = Qt::ArrowCursor;

namespace {

const char* const dialog_caption = "Packer for Atari ST";
const char* const dialog_font_family = "MS Sans Serif";
const char* const icon_resource = ":/icon/100";
constexpr std::uint32_t byte_bar_step_bytes = 10000;  // input bytes per step of the byte bar

// Esc and the close box reach the dialog procedure as the cancel command.
class PackerDialog : public QDialog {
public:
    PackerDialog()
        : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {}

protected:
    void reject() override { InitProc(this, DlgMsg::Command, IDC_CANCEL); }
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        InitProc(this, DlgMsg::Command, IDC_CANCEL);
    }
};

// The dialog's colour requests answered once: grey background, black text.
void set_colours(QDialog* dlg) {
    QPalette palette = dlg->palette();
    palette.setBrush(QPalette::Window, g_hbrBackground);
    palette.setColor(QPalette::WindowText, Qt::black);
    dlg->setPalette(palette);
    dlg->setAutoFillBackground(true);
}

// The native window is made first so that the frame's size is known where the
// platform tells it before the window is shown.
void place_centred(QDialog* dlg) {
    dlg->winId();
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = dlg->frameGeometry();
    dlg->move((desktop.right() + 1 - frame.width()) / 2, (desktop.bottom() + 1 - frame.height()) / 2);
}

QProgressBar* create_bar(QDialog* dlg, const BarItem& item) {
    auto* bar = new (std::nothrow) QProgressBar(dlg);
    if (!bar) {
        system_message_box("Progress Bar Failed.", "Error");
        return nullptr;
    }
    bar->setObjectName(QString::number(IDC_BARS));
    bar->setGeometry(item.x, item.y, item.width, item.height);
    bar->setTextVisible(false);
    bar_set_range(bar, bar_initial_range);
    return bar;
}

void init_dialog(QDialog* dlg) {
    place_centred(dlg);
    dlg->setWindowIcon(QIcon(icon_resource));
    hPb = create_bar(dlg, file_bar_item);
    hPbC = create_bar(dlg, byte_bar_item);
    jc = Qt::WaitCursor;
    arr = Qt::ArrowCursor;
    DestDir = QDir::currentPath();
    QDir::setCurrent(DestDir);
}

QPushButton* create_button(QDialog* dlg, const DialogItem& item) {
    auto* button = new QPushButton(item.text, dlg);
    button->setObjectName(QString::number(item.id));
    button->setGeometry(dlu_to_px_x(item.x), dlu_to_px_y(item.y), dlu_to_px_x(item.width),
                        dlu_to_px_y(item.height));
    QObject::connect(button, &QPushButton::clicked, dlg,
                     [dlg, id = item.id] { InitProc(dlg, DlgMsg::Command, id); });
    return button;
}

}  // namespace

QDialog* create_dialog() {
    auto* dlg = new PackerDialog;
    hDlg = dlg;
    dlg->setWindowTitle(dialog_caption);
    dlg->setFont(QFont(dialog_font_family, dialog_font_points));
    dlg->setFixedSize(dlu_to_px_x(dialog_width_dlu), dlu_to_px_y(dialog_height_dlu));
    set_colours(dlg);
    for (int i = 0; i < command_count; ++i) dialog_buttons[i] = create_button(dlg, dialog_items[i]);
    InitProc(dlg, DlgMsg::InitDialog, 0);
    return dlg;
}

bool InitProc(QDialog* dlg, DlgMsg msg, int id) {
    if (msg == DlgMsg::InitDialog) {
        init_dialog(dlg);
        return true;
    }
    switch (id) {
    case IDC_QUIT:
    case IDC_CANCEL:
        end_process(0);
    case IDC_BMP:
        command_convert_bmp();
        break;
    case IDC_C3:
        command_pack_c3();
        break;
    case IDC_C2:
        command_pack_c2();
        break;
    default:
        break;
    }
    return false;
}

QPushButton* dialog_button(int id) {
    for (int i = 0; i < command_count; ++i)
        if (dialog_items[i].id == id) return dialog_buttons[i];
    return nullptr;
}

void end_process(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

// A zero range would make the bar an animated busy indicator; the design's bar
// shows an empty bar then, so the range becomes 0..1 at position 0.
void bar_set_range(QProgressBar* bar, unsigned range) {
    if (!bar) return;
    bar->setRange(0, range == 0 ? 1 : static_cast<int>(range));
    bar->setValue(0);
}

// Past its maximum the bar stays full.
void bar_step(QProgressBar* bar) {
    if (bar && bar->value() < bar->maximum()) bar->setValue(bar->value() + 1);
}

void byte_bar_start(std::uint32_t length) {
    progstps = length / byte_bar_step_bytes;
    prognx = byte_bar_step_bytes;
    bar_set_range(hPbC, progstps);
}

void byte_bar_progress(std::uint32_t position) {
    if (position <= prognx) return;
    prognx += byte_bar_step_bytes;
    bar_step(hPbC);
}
