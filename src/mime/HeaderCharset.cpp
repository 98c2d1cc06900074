/*
 * Chooses a message's default header charset, header encoding letter and transfer form from the
 * language part of a locale name. When no name is given, the name comes from the process
 * environment.
 */
#include "mime/HeaderCharset.h"

#include <algorithm>
#include <cstdlib>

#include "base/CharScan.h"

namespace {

// The process locale as the C library would take it for character types.
std::string ProcessLocaleName() {
    // The first variable that is set and non-empty wins; an empty value counts as unset.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    // With none set the name is empty and falls to the ISO-8859-1 default.
    return {};
}

}  // namespace

void HeaderCharsetForLocale(std::string_view localeName, TTransfer& transfer, char& headerEncoding,
                            std::string& charset) {
    const std::string name = AsciiLowerCase(localeName);
    // The language ends at the first "_", "." or "@"; lowercasing first makes "ZH_CN" match
    // "zh_cn".
    const std::size_t languageEnd = std::min(name.find_first_of("_.@"), name.size());
    const std::string language = name.substr(0, languageEnd);
    std::string territory;
    // A territory exists only when "_" follows the language directly. Example: "zh_CN.UTF-8" gives
    // "zh" and "cn", hence GB2312; "zh_TW" gives Big5.
    if (languageEnd < name.size() && name[languageEnd] == '_') {
        const std::size_t start = languageEnd + 1;
        territory = name.substr(start, std::min(name.find_first_of(".@", start), name.size()) - start);
    }

    // Set before the branches so that only the Japanese case changes the transfer and only the
    // fallback changes the letter.
    transfer = TTransfer::bit8;
    headerEncoding = 'B';
    if (language == "zh") {
        charset = territory == "cn" ? "GB2312" : "Big5";
    } else if (language == "ja") {
        charset = "ISO-2022-JP";
        transfer = TTransfer::iso2022jp;
    } else if (language == "ko") {
        charset = "EUC-KR";
    } else {
        charset = "ISO-8859-1";
        headerEncoding = 'Q';
    }
}

void DefaultHeaderCharset(TTransfer& transfer, char& headerEncoding, std::string& charset) {
    HeaderCharsetForLocale(ProcessLocaleName(), transfer, headerEncoding, charset);
}
