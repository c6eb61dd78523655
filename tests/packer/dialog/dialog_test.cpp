// Headless tests of the packer's dialog: its layout, its three commands with the
// file chooser answered by the test, the lock during C3 packing, the message boxes
// for bad files, and the ways the process ends.
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "dialog.h"
#include "dialog_support.h"

using namespace dialogtest;

namespace {

// One opening of the file chooser, with what the dialog passed to it.
struct ChooserCall {
    QWidget* owner;
    QString initial_dir;
    FileRequest request;
};

// Recorded at the moment of the call, since the override cursor may be gone once the click
// returns.
struct ShownBox {
    std::string text;
    std::string caption;
    Qt::CursorShape cursor;  // the override cursor while the box is up
};

// A dialog started in its own folder "start", with a file chooser that gives
// back `answer` and a message box that only records what it was asked to show.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_dir = fs::current_path();
        root = make_temp_dir();
        start = root / "start";
        fs::create_directory(start);
        // The dialog takes its start folder from the current folder, so this has to come before
        // create_dialog().
        fs::current_path(start);
        // Both hooks are in place before the dialog exists, so no real modal window can open and
        // block the test. The lambda reads `answer` at the time of the click; a test can set it
        // after SetUp.
        file_chooser = [this](QWidget* owner, const QString& dir, const FileRequest& request) {
            calls.push_back({owner, dir, request});
            return answer;
        };
        message_box = [this](const QString& text, const QString& caption) {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            // BlankCursor stands for "no override cursor", so a test that expects an arrow also
            // fails when none was set.
            boxes.push_back({text.toStdString(), caption.toStdString(), cursor ? cursor->shape() : Qt::BlankCursor});
        };
        dlg = create_dialog();
        dlg->show();
        // Clicks and grabs need a window that is really shown; ASSERT keeps the test body from
        // running without one.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    }

    void TearDown() override {
        delete dlg;
        // The global would otherwise keep pointing at the deleted dialog when the next test
        // starts.
        hDlg = nullptr;
        file_chooser = system_file_chooser;
        message_box = system_message_box;
        // A test may have moved the process to "start" or D, both inside root, so it goes back
        // before root is deleted.
        fs::current_path(previous_dir);
        fs::remove_all(root);
    }

    // An empty list is what the chooser gives back on cancel, and also the state before the first
    // call.
    void answer_with(const std::vector<fs::path>& paths) {
        answer.clear();
        for (const fs::path& path : paths) answer << QString::fromStdString(path.string());
    }

    // Runs the whole command before it returns: the tests check files and bars right after it.
    static void click(int id) { QTest::mouseClick(dialog_button(id), Qt::LeftButton); }

    // Folder D with the three files of a C3 selection: two programs and a text.
    fs::path make_folder_d() {
        const fs::path d = root / "D";
        fs::create_directory(d);
        // Only the two programs get an .SFX beside their .FIC; the text B.TXT gets a .FIC alone.
        // The programs differ in data and in bss length, which is odd for C.TOS.
        write_file(d / "A.PRG", gemdos_program(sample_text(300), {1, 2, 3, 4, 0, 0, 0, 9}, 64));
        write_file(d / "B.TXT", sample_text(5000));
        write_file(d / "C.TOS", gemdos_program(sample_text(1200), std::vector<uint8_t>(40, 7), 0x012345));
        return d;
    }

    // The command line's output for the same inputs, made in a folder of its own.
    fs::path command_line_output(const std::string& command, const std::vector<fs::path>& inputs) {
        fs::path out = root / "cli_";
        // += appends without a separator, so "c3" gives the folder "cli_c3".
        out += command;
        fs::create_directory(out);
        std::string args = command;
        for (const fs::path& input : inputs) {
            // The inputs are copied so that args can hold bare names. These must not contain
            // spaces, as the shell splits args there.
            fs::copy_file(input, out / input.filename());
            args += ' ';
            args += input.filename().string();
        }
        EXPECT_EQ(run_packer(out, args), 0) << args;
        // With the inputs gone the folder holds only what the command wrote, which is what
        // expect_same_files() walks through.
        for (const fs::path& input : inputs) fs::remove(out / input.filename());
        return out;
    }

    // Every file the command line wrote is in `dir` with the same bytes.
    static void expect_same_files(const fs::path& dir, const fs::path& expected) {
        // Goes through the expected folder only: a surplus file in `dir` passes here, so the tests
        // also compare file_names(dir) with a full list.
        for (const std::string& name : file_names(expected))
            EXPECT_EQ(read_file(dir / name), read_file(expected / name)) << name;
    }

    fs::path previous_dir, root, start;
    QDialog* dlg = nullptr;
    // Handed out at every click until answer_with() changes it.
    QStringList answer;
    std::vector<ChooserCall> calls;
    std::vector<ShownBox> boxes;
};

TEST_F(DialogTest, TitleSizeAndColours) {
    EXPECT_EQ(dlg->windowTitle(), "Packer for Atari ST");
    EXPECT_EQ(dlg->size(), QSize(354, 166));
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize());
    EXPECT_EQ(dlg->palette().color(QPalette::Window), QColor(217, 217, 217));
    EXPECT_FALSE(dlg->windowIcon().isNull());
    EXPECT_EQ(dlg->font().pointSize(), 8);
}

TEST_F(DialogTest, CentredOnTheDesktop) {
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = dlg->frameGeometry();
    // Half of the space left over goes to the left and top. With a frame 354 wide on a desktop of
    // 800, x is (800 - 354) / 2 = 223.
    EXPECT_EQ(frame.x(), (desktop.width() - frame.width()) / 2);
    EXPECT_EQ(frame.y(), (desktop.height() - frame.height()) / 2);
}

// Dialog units of the template at 6 x 13 pixels per 4 x 8 units, rounded half up.
TEST_F(DialogTest, ButtonsAtTheirTemplatePlaces) {
    struct Case {
        int id;
        const char* text;
        QRect pixels;
    };
    // A width of 50 units gives 50 * 6 / 4 = 75 pixels, a height of 14 units 14 * 13 / 8 = 22.75,
    // so 23.
    const Case cases[] = {
        {IDC_QUIT, "QUIT", {257, 88, 75, 23}},
        {IDC_BMP, "Convert BMP to PI1 and C2", {11, 11, 210, 23}},
        {IDC_C3, "Pack any file(s) with C3", {99, 49, 180, 23}},
        {IDC_C2, "Pack any file with C2", {11, 89, 150, 23}},
    };
    // The loop below finds buttons by id and would miss an extra one; the count catches it.
    EXPECT_EQ(dlg->findChildren<QPushButton*>().size(), std::size(cases));
    for (const Case& c : cases) {
        QPushButton* button = dialog_button(c.id);
        ASSERT_NE(button, nullptr) << c.id;
        EXPECT_EQ(button->text(), c.text);
        EXPECT_EQ(button->geometry(), c.pixels) << c.text;
        EXPECT_TRUE(button->isEnabled()) << c.text;
    }
}

TEST_F(DialogTest, ByteBarAboveFileBar) {
    ASSERT_NE(hPb, nullptr);
    ASSERT_NE(hPbC, nullptr);
    // The byte bar ends at 128 + 8 = 136, 6 pixels above the file bar, which ends at 160, 6 above
    // the lower edge.
    EXPECT_EQ(hPbC->geometry(), QRect(10, 128, 336, 8));
    EXPECT_EQ(hPb->geometry(), QRect(10, 142, 336, 18));
    for (QProgressBar* bar : {hPb, hPbC}) {
        EXPECT_EQ(bar->minimum(), 0);
        // 80 is the range before any command has run; CancelledChoiceDoesNothing uses it as the
        // sign that nothing started.
        EXPECT_EQ(bar->maximum(), 80);
        EXPECT_EQ(bar->value(), 0);
        EXPECT_FALSE(bar->isTextVisible());
    }
}

TEST_F(DialogTest, ZeroRangeShowsAnEmptyBarNotABusyOne) {
    // QProgressBar shows a moving busy indicator when minimum and maximum are both 0, so a range
    // of 0 has to end up as something larger.
    bar_set_range(hPbC, 0);
    EXPECT_GT(hPbC->maximum(), hPbC->minimum());
    EXPECT_EQ(hPbC->value(), 0);
    bar_set_range(hPbC, 2);
    // One step more than the range holds: the third must leave the value at 2.
    for (int i = 0; i < 3; ++i) bar_step(hPbC);
    EXPECT_EQ(hPbC->value(), 2);
}

// The byte bar follows the positions the C3 packer reports: one step each time a
// position passes the next multiple of 10000, never past the range.
TEST_F(DialogTest, ByteBarStepsEvery10000Bytes) {
    // The maximum is length / 10000 rounded down, so 35000 gives 3. For 5000 that is 0, and the
    // bar gets 1 instead so that it does not look busy. Position 10000 is not yet past the first
    // multiple, 10001 is; 15000 and 20000 then add nothing, because the next step needs a position
    // above 20000.
    const struct {
        std::uint32_t length;
        std::vector<std::uint32_t> positions;
        int maximum, value;
    } cases[] = {
        {35000, {}, 3, 0},
        {35000, {10000}, 3, 0},
        {35000, {10001}, 3, 1},
        {35000, {10001, 15000, 20000}, 3, 1},
        {35000, {10001, 20001, 30001, 34999}, 3, 3},
        {25000, {10001, 20001, 25000}, 2, 2},
        {5000, {4000, 5000}, 1, 0},
    };
    for (const auto& c : cases) {
        // All cases share one bar, so the start has to reset value and threshold: the third case
        // leaves the value at 1, and the fourth would otherwise end at 2.
        byte_bar_start(c.length);
        for (std::uint32_t position : c.positions) byte_bar_progress(position);
        EXPECT_EQ(hPbC->maximum(), c.maximum) << c.length << " after " << c.positions.size();
        EXPECT_EQ(hPbC->value(), c.value) << c.length << " after " << c.positions.size();
    }
}

TEST_F(DialogTest, ScreenshotShowsTheGreyDialog) {
    const QImage shot = dlg->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(354, 166));
    EXPECT_EQ(QColor(shot.pixel(3, 3)), QColor(217, 217, 217));
    // Like (3, 3), this point lies outside all buttons and bars: the bars begin at y 128 and the
    // widest ends before x 346.
    EXPECT_EQ(QColor(shot.pixel(350, 120)), QColor(217, 217, 217));
    const QRect quit = dialog_button(IDC_QUIT)->geometry();
    // One pixel in the middle row of QUIT that differs from the background is enough, which keeps
    // the test independent of style and font.
    bool drawn = false;
    for (int x = quit.left(); x <= quit.right(); ++x)
        drawn |= QColor(shot.pixel(x, quit.center().y())) != QColor(217, 217, 217);
    EXPECT_TRUE(drawn);
}

TEST_F(DialogTest, StartFolderIsWhereFileDialogsOpen) {
    EXPECT_EQ(fs::path(DestDir.toStdString()), fs::current_path());
    // The empty answers keep the commands from going on, so the current folder is the same for all
    // three. The order of the ids fixes which entry of `calls` belongs to which command.
    for (int id : {IDC_BMP, IDC_C3, IDC_C2}) click(id);
    ASSERT_EQ(calls.size(), 3u);
    for (const ChooserCall& call : calls) {
        EXPECT_EQ(call.owner, dlg);
        EXPECT_EQ(call.initial_dir, DestDir);
    }
    EXPECT_EQ(calls[0].request.filter, "BMP files (*.BMP);;All Files (*.*)");
    EXPECT_EQ(calls[1].request.filter, "All Files (*.*)");
    EXPECT_EQ(calls[2].request.filter, "All Files (*.*)");
    EXPECT_FALSE(calls[0].request.multiple);
    EXPECT_TRUE(calls[1].request.multiple);
    EXPECT_FALSE(calls[2].request.multiple);
}

TEST_F(DialogTest, CancelledChoiceDoesNothing) {
    for (int id : {IDC_BMP, IDC_C3, IDC_C2}) click(id);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(fs::current_path(), start);
    EXPECT_TRUE(file_names(start).empty());
    // Still the initial range: a C3 run would have set it to its number of files.
    EXPECT_EQ(hPb->maximum(), 80);
}

TEST_F(DialogTest, PackC3WritesIntoTheChosenFolder) {
    const fs::path d = make_folder_d();
    const std::vector<fs::path> inputs = {d / "A.PRG", d / "B.TXT", d / "C.TOS"};
    answer_with(inputs);
    click(IDC_C3);
    EXPECT_TRUE(boxes.empty());
    // C3 moves the whole process into the folder of the selection, unlike C2 and the BMP
    // conversion.
    EXPECT_EQ(fs::current_path(), d);
    EXPECT_EQ(file_names(d), (std::vector<std::string>{"A.FIC", "A.PRG", "A.SFX", "B.FIC", "B.TXT", "C.FIC",
                                                       "C.SFX", "C.TOS"}));
    EXPECT_TRUE(file_names(start).empty());
    expect_same_files(d, command_line_output("c3", inputs));
    // Makes sure the comparison above had all five outputs to compare and did not pass on an empty
    // folder.
    EXPECT_EQ(file_names(root / "cli_c3"), (std::vector<std::string>{"A.FIC", "A.SFX", "B.FIC", "C.FIC", "C.SFX"}));
    // The file bar has one step for each chosen file, so it is full at the end.
    EXPECT_EQ(hPb->maximum(), 3);
    EXPECT_EQ(hPb->value(), 3);
}

TEST_F(DialogTest, PackC2KeepsTheCurrentFolder) {
    const fs::path d = make_folder_d();
    answer_with({d / "A.PRG"});
    click(IDC_C2);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(fs::current_path(), start);
    // A.PRG is a program, yet C2 writes only the .FIC, and into the current folder instead of D.
    EXPECT_EQ(file_names(start), std::vector<std::string>{"A.FIC"});
    expect_same_files(start, command_line_output("c2", {d / "A.PRG"}));
    EXPECT_EQ(hPb->value(), 0);
}

TEST_F(DialogTest, ConvertBmpKeepsTheCurrentFolder) {
    const fs::path bmp = fs::path(SAMPLES_DIR) / "chelsea16.bmp";
    answer_with({bmp});
    click(IDC_BMP);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(fs::current_path(), start);
    // Sorted by byte value, so the '.' of STP.FIC comes before the 'I' of STPIC.
    EXPECT_EQ(file_names(start), (std::vector<std::string>{"OutSt.PI1", "STP.FIC", "STPIC"}));
    expect_same_files(start, command_line_output("pi1", {bmp}));
}

// A bad file gets a message box with the caption "Problem" and is skipped; the
// other files of a selection are still packed. C2 and BMP write into "start",
// C3 into the folder of the selection.
TEST_F(DialogTest, BadFilesGetAMessageBoxAndAreSkipped) {
    const fs::path d = make_folder_d();
    const fs::path bad = root / "bad";
    fs::create_directory(bad);
    // 32118 is the size of a 320x200 BMP with 16 colours: 14 + 40 bytes of headers, 64 of palette
    // and 32000 of pixels. Only the contents can give this file away.
    write_file(bad / "NOTBMP.BMP", sample_text(32118));
    write_file(bad / "HUGE.BIN", std::vector<uint8_t>(1332033, 'x'));
    // Text under a program's name: it is still packed to BAD.FIC, but gets a message box and no
    // .SFX.
    write_file(bad / "BAD.PRG", sample_text(400));
    // Shares the output name B.FIC with B.TXT. It lies in D, so it appears in both lists of that
    // folder below.
    write_file(d / "B.BIN", sample_text(300));
    struct Case {
        const char* name;
        int command;
        std::vector<fs::path> chosen;
        size_t box_count;
        std::string opening;  // the words the box's text starts with
        fs::path out;
        std::vector<std::string> files;  // what `out` holds afterwards
    };
    const Case cases[] = {
        {"missing file, C2", IDC_C2, {bad / "GONE.BIN"}, 1, "File open error!", start, {"B.FIC"}},
        {"larger than the input buffer, C2", IDC_C2, {bad / "HUGE.BIN"}, 1, "File too large!", start, {"B.FIC"}},
        {"missing file, BMP", IDC_BMP, {bad / "GONE.BMP"}, 1, "File open error!", start, {"B.FIC"}},
        {"not a 16-colour BMP", IDC_BMP, {bad / "NOTBMP.BMP"}, 1, "Not a 320x200 16-colour BMP!", start, {"B.FIC"}},
        {"output cannot be created, C2", IDC_C2, {d / "B.TXT"}, 1, "File create error!", start, {"B.FIC"}},
        {"two files of one output name, C3", IDC_C3, {d / "B.TXT", d / "B.BIN"}, 1,
         "Output name taken! " + (d / "B.TXT").string() + " and " + (d / "B.BIN").string() + " both pack to B.FIC", d,
         {"A.PRG", "B.BIN", "B.FIC", "B.TXT", "C.TOS"}},
        {"missing, too large and not a program among others, C3", IDC_C3,
         {d / "B.TXT", bad / "GONE.BIN", bad / "HUGE.BIN", bad / "BAD.PRG", d / "C.TOS"}, 3, "File open error!", d,
         {"A.PRG", "B.BIN", "B.FIC", "B.TXT", "BAD.FIC", "C.FIC", "C.SFX", "C.TOS"}},
    };
    // A file cannot be created where a folder has its name. The folder is also the only entry of
    // "start", so the same list shows for every C2 and BMP case that nothing was written.
    fs::create_directory(start / "B.FIC");  // in the way of the C2 output of B.TXT
    // The cases build on each other. The C3 ones come last because they move the current folder to
    // D, and the last one finds the B.FIC left by the one before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        answer_with(c.chosen);
        click(c.command);
        // ASSERT, because boxes[0] is read below. In the last case the three boxes follow the
        // order of the selection, so the missing file comes first.
        ASSERT_EQ(boxes.size(), c.box_count);
        for (const ShownBox& box : boxes) {
            EXPECT_EQ(box.caption, "Problem");
            // C3 packs under a wait cursor; while a box is up the user has to see an arrow.
            EXPECT_EQ(box.cursor, Qt::ArrowCursor);
        }
        EXPECT_TRUE(boxes[0].text.starts_with(c.opening)) << boxes[0].text;
        EXPECT_EQ(file_names(c.out), c.files);
    }
    EXPECT_TRUE(fs::is_directory(start / "B.FIC"));
    // From the last case: skipped files count as steps too, so five chosen files fill the bar
    // although three of them had a problem.
    EXPECT_EQ(hPb->maximum(), 5);
    EXPECT_EQ(hPb->value(), 5);
}

// The C3 packer pumps messages at every match: a timer set before the click runs
// in the middle of the packing and sees the three commands locked, QUIT live.
TEST_F(DialogTest, CommandsLockedDuringC3Packing) {
    const fs::path big = root / "BIG.TXT";
    const size_t length = 123456;
    write_file(big, sample_text(length));
    answer_with({big});
    bool ran = false;
    std::vector<bool> enabled;
    // Starts as an arrow, so the check for the wait cursor fails if no override cursor was set.
    Qt::CursorShape cursor = Qt::ArrowCursor;
    // The timer can fire only when events are processed, which here happens inside the click
    // below. The results are stored and checked after the click.
    QTimer::singleShot(0, dlg, [&] {
        ran = true;
        for (int id : {IDC_QUIT, IDC_BMP, IDC_C3, IDC_C2}) enabled.push_back(dialog_button(id)->isEnabled());
        if (const QCursor* shown = QGuiApplication::overrideCursor()) cursor = shown->shape();
    });
    click(IDC_C3);
    // If packing never processed events, the timer has not run and the checks below would look at
    // unset results.
    ASSERT_TRUE(ran);
    EXPECT_EQ(enabled, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(cursor, Qt::WaitCursor);
    for (int id : {IDC_QUIT, IDC_BMP, IDC_C3, IDC_C2}) EXPECT_TRUE(dialog_button(id)->isEnabled()) << id;
    // Override cursors are stacked; none may be left over from the command.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // 123456 / 10000 gives 12 steps, and the bar may end at 11 or 12.
    const int steps = static_cast<int>(length / 10000);
    EXPECT_EQ(hPbC->maximum(), steps);
    EXPECT_GE(hPbC->value(), steps - 1);
    EXPECT_TRUE(fs::exists(root / "BIG.FIC"));
}

using DialogDeathTest = DialogTest;

TEST_F(DialogDeathTest, QuitEscAndCloseBoxEndTheProcess) {
    // Each statement runs in a child process of its own, so the dialog here survives and the next
    // way out can be tried.
    EXPECT_EXIT(click(IDC_QUIT), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(QTest::keyClick(dlg, Qt::Key_Escape), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(dlg->close(), ::testing::ExitedWithCode(0), "");
}

// QUIT in the middle of a C3 packing ends the process there, before the command
// returns (which would exit with 3).
TEST_F(DialogDeathTest, QuitDuringC3PackingEndsAtOnce) {
    const fs::path big = root / "BIG.TXT";
    write_file(big, sample_text(200000));
    answer_with({big});
    // The timer clicks QUIT while the click on C3 is still on the stack. Exit code 3 would mean
    // that packing ran to its end first.
    EXPECT_EXIT(
        {
            QTimer::singleShot(0, dlg, [] { click(IDC_QUIT); });
            click(IDC_C3);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

// Without a display the dialog is not started: a message on stderr, exit code 1.
TEST(DialogNoDisplay, SaysSoAndPointsToTheCommandLine) {
    // QT_QPA_PLATFORM is removed because main() sets it to "offscreen" and the child would inherit
    // it, and then start without a display. The first line names no display at all, the second one
    // that is expected not to answer.
    const char* const environments[] = {
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",
        "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:97",
    };
    const fs::path dir = make_temp_dir();
    for (const char* environment : environments) {
        const std::string command = std::string(environment) + " '" PACKER_BINARY "' 2>'" +
                                    (dir / "err").string() + "' >/dev/null";
        const int status = std::system(command.c_str());
        // The exit has to be a regular one: an abort by Qt over the missing display ends in a
        // signal and fails here.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << environment;
        const std::vector<uint8_t> err = read_file(dir / "err");
        const std::string text(err.begin(), err.end());
        EXPECT_NE(text.find("no display"), std::string::npos) << text;
        EXPECT_NE(text.find("--help"), std::string::npos) << text;
    }
    EXPECT_TRUE(file_names(dir) == std::vector<std::string>{"err"});
    fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The child of a death test starts the program anew and runs up to the statement, instead of
    // going on in a fork of a process that already holds a QApplication.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Has to be set before QApplication is constructed, which picks the platform then. A value
    // from outside is kept, so the tests can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
