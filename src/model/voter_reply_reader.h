#pragma once

// Reads the reply of "/api/voter/center" (after decryption and unpacking: a JSON list of
// voter records) straight into VoterModel records, front to back, without building a
// JSON tree first.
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
#include <optional>
#include <string>
#include <vector>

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

// Reads `text` (well-formed UTF-8); every record gets "centerId" = `centerId`, except
// elements that are no object, which become empty records. Throws ApiError when the
// text is no JSON, is nested too deeply or is not a list. `text` may be grown (never
// changed) to give the streaming pass the slack it reads past the end.
VoterReply read(std::string &text, qint64 centerId);

// The reference reading: the whole tree first, then each element converted.
VoterReply readWithTree(const std::string &text, qint64 centerId);

} // namespace VoterReplyReader
