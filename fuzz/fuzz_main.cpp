// The libFuzzer target of one reader; VELMORA_FUZZ_ENTRY names it (fuzz_entries.cpp).
#include "fuzz_entries.h"

#include "platform/credential_store.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Some readers use Qt's file and text classes: give them an application object.
    static QCoreApplication app(*argc, *argv);
    // Files the readers write (the preferences, their damaged copies) go somewhere disposable.
    static QTemporaryDir root;
    Paths::setRoot(root.path());
    CredentialStore::setInstance(CredentialStore::createMemory());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const fuzz_entries::Entry *entry = [] {
        const fuzz_entries::Entry *e = fuzz_entries::find(VELMORA_FUZZ_ENTRY);
        if (!e)
            std::abort();
        return e;
    }();
    entry->run(std::string_view(reinterpret_cast<const char *>(data), size));
    return 0;
}
