#include "mail/MailDialogues.h"

#include "base/Exceptions.h"
#include "mail/AttachmentReader.h"

// A neutral name: the client has no public host name of its own to give.
const char* const ClientHostName = "localhost.localdomain";
const char* const MailBoundary = "Ravenquill_by_Brackmoor";

std::string ReadFileToString(const std::string& path) {
    std::string result;
    try {
        TAttachmentReader file(path);
        constexpr std::size_t Run = 64 * 1024;
        for (;;) {
            const std::size_t used = result.size();
            result.resize(used + Run);
            const std::size_t n = file.ReadRun(result.data() + used, Run);
            result.resize(used + n);
            if (n < Run) break;
        }
    } catch (const EFOpenError&) {
        return {};
    }
    return result;
}
