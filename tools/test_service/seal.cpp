/*
 * Packs a JSON text into a ZIP archive in memory and encrypts it with AES-256-GCM, and undoes both
 * steps. Sealing runs zipArchive and then encrypt; reading back runs decrypt and then
 * firstJsonEntry, each telling its outcome through an ok flag. The sealing side throws when the
 * archive cannot be built or the key has the wrong length. The functions share no state.
 */
#include "seal.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace seal {

std::string zipArchive(const std::vector<ZipEntry> &entries)
{
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t *src = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!src)
        throw std::runtime_error("zip source");
    zip_t *za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
    if (!za) {
        zip_source_free(src);
        throw std::runtime_error("zip open");
    }
    // zip_close gives up the archive's own reference to the source; this extra one keeps the
    // finished bytes readable afterwards.
    zip_source_keep(src);
    for (const ZipEntry &e : entries) {
        if (e.directory) {
            const zip_int64_t idx = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8);
            // The Unix mode of a ZIP entry sits in the upper 16 bits of its external attributes:
            // octal 100644, which is 0x81A4, is stored as 0x81A40000.
            if (idx >= 0 && e.unixMode)
                zip_file_set_external_attributes(za, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, e.unixMode << 16);
            continue;
        }
        // libzip reads the buffer at close time: copy it so it outlives this loop. An empty
        // buffer is never taken over by libzip (and would leak): give it none at all.
        void *copy = nullptr;
        if (!e.content.empty()) {
            // libzip releases this buffer with free(), as the last argument of zip_source_buffer
            // asks, so it has to come from malloc.
            copy = malloc(e.content.size());
            memcpy(copy, e.content.data(), e.content.size());
        }
        zip_source_t *fs = zip_source_buffer(za, copy, e.content.size(), copy ? 1 : 0);
        // A later entry with the same name replaces the earlier one. Once added, the source
        // belongs to the archive; after a failed add it is still ours to free.
        const zip_int64_t idx = zip_file_add(za, e.name.c_str(), fs, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(fs);
            throw std::runtime_error("zip add");
        }
        if (e.method >= 0)
            zip_set_file_compression(za, zip_uint64_t(idx), e.method, 0);
        if (e.unixMode)
            zip_file_set_external_attributes(za, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, e.unixMode << 16);
    }
    // Compression and writing happen only here, so src holds no archive to read before this call.
    if (zip_close(za) < 0)
        throw std::runtime_error("zip close");
    zip_source_open(src);
    zip_source_seek(src, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(src);
    zip_source_seek(src, 0, SEEK_SET);
    std::string out(size_t(size), '\0');
    zip_source_read(src, out.data(), zip_uint64_t(size));
    zip_source_close(src);
    zip_source_free(src);
    return out;
}

std::string encrypt(const std::string &plain, const std::string &key32, const std::string &nonce12)
{
    if (key32.size() != 32)
        throw std::invalid_argument("key must be 32 bytes");
    // A nonce given by the caller has to be 12 bytes, because the ciphertext is written from
    // offset 12. GCM must not see the same nonce twice under one key, hence the random default.
    std::string nonce = nonce12;
    if (nonce.empty()) {
        nonce.resize(12);
        RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), 12);
    }
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    // The nonce length has to be set before the nonce itself, which is why the cipher is
    // initialised in two calls.
    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr);
    EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key32.data()),
                       reinterpret_cast<const unsigned char *>(nonce.data()));
    std::string out = nonce;
    // GCM adds no padding, so the size is known beforehand: 100 bytes of text make 128, with the
    // ciphertext at 12 to 111 and the tag at 112 to 127.
    out.resize(12 + plain.size() + 16);
    int len = 0;
    EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data() + 12), &len,
                      reinterpret_cast<const unsigned char *>(plain.data()), int(plain.size()));
    int fin = 0;
    EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data() + 12 + len), &fin);
    // The tag can be fetched only after the final step has completed it.
    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, out.data() + 12 + plain.size());
    return out;
}

std::string sealJson(const std::string &json, const std::string &key32, const std::string &entryName)
{
    return encrypt(zipArchive({{entryName, json}}), key32);
}

std::string decrypt(const std::string &sealed, const std::string &key32, bool *ok)
{
    *ok = false;
    // Exactly 28 bytes is a nonce and a tag around an empty text, which can open as an empty
    // string with ok true. Callers have to look at ok, not at whether the result is empty.
    if (sealed.size() < 28 || key32.size() != 32)
        return {};
    const size_t n = sealed.size() - 28;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr);
    EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key32.data()),
                       reinterpret_cast<const unsigned char *>(sealed.data()));
    std::string out(n, '\0');
    int len = 0;
    EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &len,
                      reinterpret_cast<const unsigned char *>(sealed.data() + 12), int(n));
    // The expected tag has to be in place before the final step, which compares it with the
    // computed one.
    std::string tag = sealed.substr(12 + n, 16);
    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, tag.data());
    int fin = 0;
    *ok = EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data() + len), &fin) == 1;
    // Bytes decrypted before the tag was checked are unproven, so a mismatch hands none of them
    // out.
    return *ok ? out : std::string();
}

std::string firstJsonEntry(const std::string &zipBytes, bool *ok)
{
    *ok = false;
    zip_error_t err;
    zip_error_init(&err);
    // The 0 leaves the buffer with the caller: the archive reads straight from zipBytes and is
    // closed before this function returns.
    zip_source_t *src = zip_source_buffer_create(zipBytes.data(), zipBytes.size(), 0, &err);
    zip_t *za = zip_open_from_source(src, ZIP_RDONLY, &err);
    if (!za) {
        zip_source_free(src);
        return {};
    }
    std::string out;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        std::string name = zip_get_name(za, zip_uint64_t(i), 0);
        std::string lower = name;
        // The unsigned char parameter keeps bytes of UTF-8 names from reaching tolower as negative
        // values, which it does not accept.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // The length test comes first so that size() - 5 cannot wrap around. "Data.JSON" matches;
        // the first match in archive order is the one returned.
        if (lower.size() < 5 || lower.compare(lower.size() - 5, 5, ".json") != 0 || name.back() == '/')
            continue;
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        zip_file_t *f = zip_fopen_index(za, zip_uint64_t(i), 0);
        out.resize(size_t(st.size));
        zip_fread(f, out.data(), st.size);
        zip_fclose(f);
        *ok = true;
        break;
    }
    zip_close(za);
    return out;
}

} // namespace seal
