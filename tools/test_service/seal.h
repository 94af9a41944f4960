#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bulk-data format: a ZIP archive holding the JSON document, sealed with
// AES-256-GCM as nonce (12) | ciphertext | tag (16).
namespace seal {

struct ZipEntry {
    std::string name;
    std::string content;
    bool directory = false;
    int method = -1; // -1: libzip's default (deflate); ZIP_CM_STORE, ZIP_CM_DEFLATE, ZIP_CM_BZIP2
    std::uint32_t unixMode = 0; // when set: the entry's Unix mode (file type and permissions)
};

std::string zipArchive(const std::vector<ZipEntry> &entries);
std::string encrypt(const std::string &plain, const std::string &key32, const std::string &nonce12 = {});
// JSON text -> "data.json" inside a ZIP -> sealed bytes.
std::string sealJson(const std::string &json, const std::string &key32, const std::string &entryName = "data.json");

// Test-only helpers (the app has its own reader): open a sealed payload again.
std::string decrypt(const std::string &sealed, const std::string &key32, bool *ok);
std::string firstJsonEntry(const std::string &zip, bool *ok);

} // namespace seal
