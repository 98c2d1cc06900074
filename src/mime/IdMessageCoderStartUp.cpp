/*
 * Registers all message coders once per process through std::call_once, in the order UUE, XXE,
 * MIME.
 */
#include "mime/IdMessageCoderStartUp.h"

#include <mutex>

#include "mime/IdMessageCoderMIME.h"
#include "mime/IdMessageCoderUUE.h"
#include "mime/IdMessageCoderXXE.h"

void InitializeMessageCoders() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterUUECoders();
        RegisterXXECoders();
        RegisterMIMECoders();
    });
}
