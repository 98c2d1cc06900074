#include "mail/RequestChecks.h"

#include <string_view>

#include "base/Exceptions.h"
#include "base/FixedTexts.h"
#include "base/LineBreaks.h"
#include "mail/Pop3Dialogue.h"
#include "mail/SmtpDialogue.h"

namespace {

// The fields' captions as the tabs show them, in the program's code page.
constexpr const char* ServerField = "\xD1\xE5\xF0\xE2\xE5\xF0";                               // Сервер
constexpr const char* LoginField = "\xCB\xEE\xE3\xE8\xED";                                    // Логин
constexpr const char* PasswordField = "\xCF\xE0\xF0\xEE\xEB\xFC";                             // Пароль
constexpr const char* RecipientField = "\xCA\xEE\xEC\xF3";                                    // Кому
constexpr const char* SenderField = "\xCE\xE1\xF0\xE0\xF2\xED\xFB\xE9 \xE0\xE4\xF0\xE5\xF1";  // Обратный адрес
constexpr const char* SubjectField = "\xD2\xE5\xEC\xE0";                                      // Тема
constexpr const char* AttachmentsField = "\xC2\xEB\xEE\xE6\xE5\xED\xE8\xFF";                  // Вложения

void CheckField(std::string_view text, const char* field) {
    if (HoldsLineBreak(text)) throw EIdLineBreakInField(FormatFixed(FixedTexts::LineBreakInField, {field}));
}

}  // namespace

void CheckSendRequest(const TSendRequest& request) {
    CheckField(request.Server, ServerField);
    // Login and password go out only with authentication; a line break in a
    // disabled field changes nothing on the wire.
    if (request.Authenticate) {
        CheckField(request.Login, LoginField);
        CheckField(request.Password, PasswordField);
    }
    CheckField(request.Recipient, RecipientField);
    CheckField(request.Sender, SenderField);
    CheckField(request.Subject, SubjectField);
    for (const auto& attachment : request.Attachments) CheckField(attachment.Caption, AttachmentsField);
}

void CheckFetchRequest(const TFetchRequest& request) {
    CheckField(request.Server, ServerField);
    CheckField(request.Login, LoginField);
    CheckField(request.Password, PasswordField);
}
