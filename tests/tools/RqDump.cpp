// rq-dump: reads one stored message (or a plain .eml, first turned into the
// stored form) through TIdMessage::ParseFromStream and prints what was read
// as one JSON object. A developer's tool; not installed with the program.
//
//   rq-dump [--eml | --raw] FILE
//
// Without an option a file ending in ".eml" is taken as plain text, any
// other as the stored form of a fetched message.
#include <cstdio>
#include <string>
#include <string_view>

#include "FileBytes.h"
#include "MessageDump.h"

namespace {

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

int Usage() {
    std::fputs("usage: rq-dump [--eml | --raw] FILE\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string path;
    int form = 0;  // 0: by the file name, 1: .eml, 2: stored form
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--eml")
            form = 1;
        else if (arg == "--raw")
            form = 2;
        else if (path.empty() && !arg.starts_with("--"))
            path = arg;
        else
            return Usage();
    }
    if (path.empty()) return Usage();
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        std::fprintf(stderr, "rq-dump: cannot read %s\n", path.c_str());
        return 2;
    }
    const bool eml = form == 1 || (form == 0 && EndsWith(path, ".eml"));
    const std::string dump = ParseAndDump(eml ? EmlToRawMessage(bytes) : bytes);
    std::fwrite(dump.data(), 1, dump.size(), stdout);
    return 0;
}
