// The signed-data check over any bytes, against the built-in trust
// certificate: nothing but a message it signed may pass, so every input
// here must be refused.
#include <cstddef>
#include <cstdint>

#include "foundation/signed_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kelva::foundation::CSignedMessage message;
    message.SetErrorReporter([](const char*, const char*) {});
    if (message.VerifyMessage(data, static_cast<DWORD>(size))) __builtin_trap();
    if (message.VerifyUserMessage(data, static_cast<DWORD>(size))) __builtin_trap();
    if (message.GetMessage() || message.GetSignerSubject()) __builtin_trap();
    return 0;
}
