// The program as start-up runs it, with a fetched message that has two
// attachments shown, for the tests that end it from outside
// (ProgramEndTest). It tells on its standard output what it does:
//   "stored PATH" for each attachment's file, then "shown";
//   "returned N left M" once ProgramMain has returned N, with M of those
//   files still there (the windows are gone by then).
// Its argument says what it does once the message is shown:
//   wait         nothing: it runs until something ends it;
//   exit-on-line calls exit(1) from the event loop when a line comes on its
//                standard input, as the display library does when the display
//                goes away;
//   box          opens the error box ("error a box") and says "box closed"
//                once it is gone;
//   fetch PORT   says "fetching", fetches from a POP3 server on 127.0.0.1 at
//                PORT (on the window's thread, as a click does), says "fetched".
//   save PATH    says "saving", saves 1 MiB into PATH (on the window's thread,
//                as the save button does), says "saved".
//   broken-pipe  writes into a pipe nobody reads, as into the display's
//                connection once its server is gone, and says
//                "the write failed" when the write fails with EPIPE;
//   open-url     opens the web address of the main window's link (through
//                the desktop's opener, as a click does), says "opened";
//   stuck        says "stuck", and the window's thread waits as on a hung
//                network mount, where only a fatal signal ends the wait,
//                until a line comes on its standard input; says "released".
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "MessageDump.h"
#include "app/ProgramMain.h"
#include "app/UiServices.h"
#include "app/controls/GlyphButtons.h"
#include "app/controls/ListView.h"
#include "app/controls/SpinEdit.h"
#include "app/uMain.h"
#include "base/FileUtils.h"
#include "base/Streams.h"
#include "mime/IdMessageParts.h"

// Qt and the font library keep caches until the process ends; they are not
// the program's leaks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

const char* const TwoAttachments =
    "From: a@x\nSubject: two files\nContent-Type: multipart/mixed; boundary=b\n\n"
    "--b\nContent-Type: text/plain\n\nthe text\n"
    "--b\nContent-Type: application/octet-stream; name=one.bin\nContent-Transfer-Encoding: base64\n\nAAECAw==\n"
    "--b\nContent-Disposition: attachment; filename=two.txt\n\nsecond file\n"
    "--b--\n";

void Say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The real dialogs, and every error box said first.
class TSayingUi : public TQtUiServices {
public:
    void ShowError(QWidget* owner, const QString& title, const QString& text) override {
        Say("error " + text.toStdString());
        TQtUiServices::ShowError(owner, title, text);
    }
};

// The calling thread waits until a line comes on standard input, in a wait
// that no caught signal cuts short, as a call on a hung network mount
// does: a parent waits so for the child it made with vfork, and the child
// reads the line. The child goes with the parent.
void WaitAsOnAHungMount() {
    const pid_t parent = ::getpid();
    const pid_t child = ::vfork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        char line = 0;
        const bool orphan = ::getppid() != parent;
        ::_exit(orphan || ::read(0, &line, 1) == 1 ? 0 : 1);
    }
    if (child > 0) ::waitpid(child, nullptr, 0);
}

std::vector<std::string> ShowMessage(TfmMain& main) {
    main.lvMails->AppendItem({"from", "to", "subject"}, EmlToRawMessage(TwoAttachments));
    main.lvMails->ItemAt(0)->setSelected(true);
    std::vector<std::string> stored;
    for (const auto& part : main.IdMessage1.Parts)
        if (const auto* attachment = dynamic_cast<const TIdAttachment*>(part.get()))
            stored.push_back(attachment->StoredPath);
    return stored;
}

void AfterShown(TfmMain& main, TUiServices& ui, const std::vector<std::string>& arguments) {
    const std::string mode = arguments.empty() ? "wait" : arguments[0];
    if (mode == "exit-on-line") {
        auto* input = new QSocketNotifier(0, QSocketNotifier::Read, &main);
        QObject::connect(input, &QSocketNotifier::activated, [] { std::exit(1); });
    } else if (mode == "box") {
        ui.ShowError(&main, "Ravenquill", "a box");
        Say("box closed");
    } else if (mode == "fetch" && arguments.size() > 1) {
        main.edPOPServer->setText("127.0.0.1");
        main.sedPOPPort->SetText(QString::fromStdString(arguments[1]));
        main.edPOPLogin->setText("user");
        main.edPOPPassword->setText("secret");
        Say("fetching");
        main.sbtGet->click();
        Say("fetched");
    } else if (mode == "broken-pipe") {
        int ends[2];
        if (::pipe(ends) != 0) return;
        ::close(ends[0]);
        const char byte = 0;
        if (::write(ends[1], &byte, 1) < 0 && errno == EPIPE) Say("the write failed");
        ::close(ends[1]);
    } else if (mode == "open-url") {
        main.laWebSiteAddressClick();
        Say("opened");
    } else if (mode == "stuck") {
        Say("stuck");
        WaitAsOnAHungMount();
        Say("released");
    } else if (mode == "save" && arguments.size() > 1) {
        Say("saving");
        const std::string bytes(1 << 20, 's');
        WriteFileReplacing(arguments[1], [&bytes](TStream& file) { file.WriteBytes(bytes); });
        Say("saved");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    TSayingUi ui;
    std::vector<std::string> stored;
    const int code = ProgramMain(argc, argv, ui, [&](TfmMain& main) {
        // Once the event loop turns, as a click on the list would.
        QTimer::singleShot(0, &main, [&] {
            stored = ShowMessage(main);
            for (const std::string& path : stored) Say("stored " + path);
            Say("shown");
            AfterShown(main, ui, arguments);
        });
    });
    int left = 0;
    struct stat info {};
    for (const std::string& path : stored) left += ::stat(path.c_str(), &info) == 0 ? 1 : 0;
    Say("returned " + std::to_string(code) + " left " + std::to_string(left));
    return code;
}
