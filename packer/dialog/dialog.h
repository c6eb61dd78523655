// The packer's dialog: its window, the dialog procedure that dispatches its
// commands, and the file chooser and message box, which tests replace.
#pragma once

#include <cstdint>
#include <functional>

#include <QString>
#include <QStringList>
#include <Qt>

class QBrush;
class QDialog;
class QProgressBar;
class QPushButton;
class QWidget;

// Control ids of the dialog's template; Esc and the close box arrive as IDC_CANCEL.
constexpr int IDC_CANCEL = 2;
constexpr int IDC_QUIT = 1000;
constexpr int IDC_BMP = 1001;
constexpr int IDC_C3 = 1002;
constexpr int IDC_C2 = 1003;
constexpr int IDC_BARS = 1099;

// Dialog units of the 8-point dialog font: 4 units per average character width
// (6 px) and 8 per character height (13 px); each coordinate and size converted
// on its own and rounded half up, as MulDiv does for these positive values.
constexpr int base_unit_x = 6;
constexpr int base_unit_y = 13;
constexpr int mul_div(int a, int b, int c) { return (2 * a * b + c) / (2 * c); }
constexpr int dlu_to_px_x(int dlu) { return mul_div(dlu, base_unit_x, 4); }
constexpr int dlu_to_px_y(int dlu) { return mul_div(dlu, base_unit_y, 8); }

constexpr int dialog_width_dlu = 236;
constexpr int dialog_height_dlu = 102;
constexpr int dialog_font_points = 8;
constexpr int bar_initial_range = 80;
constexpr int command_count = 4;

// One push button of the template, in dialog units.
struct DialogItem {
    int id;
    const char* text;
    int x, y, width, height;
};
extern const DialogItem dialog_items[command_count];

// One progress bar, in pixels of the client area.
struct BarItem {
    int x, y, width, height;
};
extern const BarItem file_bar_item;
extern const BarItem byte_bar_item;

// Messages the dialog procedure handles; painting and keyboard work are Qt's.
enum class DlgMsg { InitDialog, Command };

extern QDialog* hDlg;
extern QProgressBar* hPb;   // file bar: one step per packed file
extern QProgressBar* hPbC;  // byte bar: one step per 10000 input bytes of a C3 packing
extern std::uint32_t progstps;  // range of the byte bar: the packed file's length / 10000
extern std::uint32_t prognx;    // input position at which the byte bar advances next
extern QPushButton* dialog_buttons[command_count];
extern QString DestDir;     // current directory at dialog start; where every file dialog opens
extern const QBrush g_hbrBackground;
extern Qt::CursorShape jc, arr;

// What a command asks of the open-file dialog.
struct FileRequest {
    QString filter;         // Qt filter string, ";;" between entries
    bool multiple;          // several files may be chosen
    bool keep_current_dir;  // false: confirming makes the files' folder current
};
// Returns the chosen paths, empty when the user cancels.
using FileChooser = std::function<QStringList(QWidget* owner, const QString& initial_dir, const FileRequest&)>;
using MessageBoxShow = std::function<void(const QString& text, const QString& caption)>;
extern FileChooser file_chooser;
extern MessageBoxShow message_box;
extern const FileChooser system_file_chooser;
extern const MessageBoxShow system_message_box;

// Builds the dialog and sends it its initialisation; the caller shows it.
QDialog* create_dialog();
// Returns true for the initialisation, false for every command.
bool InitProc(QDialog* dlg, DlgMsg msg, int id);
QPushButton* dialog_button(int id);

// Ends the process at once, as the design's process exit does: no unwinding.
[[noreturn]] void end_process(int code);

// The commands behind the buttons 1001, 1002 and 1003.
void command_convert_bmp();
void command_pack_c3();
void command_pack_c2();

// Opens the file chooser from the dialog; applies the folder change the request implies.
QStringList choose_files(const FileRequest& request);
// Shows the message of a failed file with the caption "Problem".
void report_problem(const QString& text);

// The progress bars as the design's bar messages drive them; a missing bar is skipped.
void bar_set_range(QProgressBar* bar, unsigned range);
void bar_step(QProgressBar* bar);
// The byte bar as the C3 packer reports its input position: the range for a file
// of length bytes, then one step whenever the position has passed prognx.
void byte_bar_start(std::uint32_t length);
void byte_bar_progress(std::uint32_t position);
