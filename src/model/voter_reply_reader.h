#pragma once

// Reads the reply of "/api/voter/center" (after decryption and unpacking: a JSON list of
// voter records) front to back, without building a JSON tree first, into rows of the
// 26 voter fields as the document spells them: UTF-8 text, an integer or nothing. The
// centre download binds these straight to SQLite; records (QString) are made only for
// whoever asks for them.
//
// It is exactly as strict as parsing the whole document and converting each element
// with VoterListLoader::recordOf: the same records, the same failures with the same
// texts. The streaming pass handles the shapes the service sends (texts, nulls and
// integers where the record takes them, any valid JSON under keys it does not know);
// at anything else — a syntax error, a value of the wrong kind, a float or a nested
// value where any value is taken, a document that is not a list — it hands the whole
// text to the tree reading, which gives the reference answer (or the reference error).
//
// Both readings refuse documents nested deeper than `maxDepth` levels. Failures are
// explained in plain Bangla (BulkDataText), the technical reason kept as the detail.
#include "model/voter_model.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The reply's records as the values a row of `voters` takes.
class VoterRows
{
public:
    // One field of a row. A text is UTF-8 that lives as long as the rows.
    struct Field {
        enum class Kind : std::uint8_t { Null, Integer, Text };
        union {
            const char *text;
            qint64 integer;
        };
        std::uint32_t size = 0; // of a text, in bytes
        Kind kind = Kind::Null;

        Field() : text(nullptr) {}
        static Field ofInteger(qint64 value);
        static Field ofText(const char *bytes, std::size_t size);
        static Field ofText(std::string_view bytes) { return ofText(bytes.data(), bytes.size()); }
        // The field as a record holds it: an integer in its text form (when the field is text).
        std::optional<QString> toText() const;
    };

    VoterRows() = default;

    std::size_t size() const { return m_fields.size() / voter_fields::count; }
    bool empty() const { return m_fields.empty(); }
    // The 26 fields of row `i`, in field order.
    const Field *row(std::size_t i) const { return m_fields.data() + i * voter_fields::count; }
    // Row `i` as a record.
    VoterModel record(std::size_t i) const;

    // The list was read, but an element cannot be a record: the conversion's text (as
    // VoterModel::fromJson gives it). The rows are empty then.
    std::optional<QString> recordError;

private:
    friend struct VoterRowsBuilder;
    std::vector<Field> m_fields;
    // What the texts point into (the parser's buffer, texts made here).
    std::shared_ptr<void> m_storage;
};

struct VoterReply {
    // One record per list element, in order.
    std::vector<VoterModel> records;
    // The list was read, but an element cannot be a record: the conversion's text (as
    // VoterModel::fromJson gives it). `records` is empty then.
    std::optional<QString> recordError;
};

namespace VoterReplyReader {

// Containers open at once (the list itself counts as one level).
inline constexpr int maxDepth = 64;

// Reads `text` (well-formed UTF-8); every row gets "centerId" = `centerId`, except
// elements that are no object, which become empty rows (id 0, voter number "", the rest
// nothing). Throws ApiError when the text is no JSON, is nested too deeply or is not a
// list. `text` may be grown (never changed) to give the streaming pass the slack it
// reads past the end; the rows do not point into it.
VoterRows readRows(std::string &text, qint64 centerId);

// The same as records.
VoterReply read(std::string &text, qint64 centerId);

// The reference reading: the whole tree first, then each element converted.
VoterReply readWithTree(const std::string &text, qint64 centerId);

} // namespace VoterReplyReader
